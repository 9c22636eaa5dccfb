// Where the two roots are stored, by the XDG base-directory rules: the user's
// root in $XDG_CONFIG_HOME, the machine's along $XDG_CONFIG_DIRS.
#pragma once

#include "platform/types/wintypes.h"

// $XDG_CONFIG_HOME/pixsav/registry.reg, with ~/.config when the variable is
// unset, empty or relative. Empty when no home folder is known.
CString GetUserRegistryPath();

// The first pixsav/registry.reg that exists along $XDG_CONFIG_DIRS (default
// /etc/xdg; relative entries are ignored); when none exists, the place in
// the first folder where a write would create it.
CString GetMachineRegistryPath();
