// The saver's own resource module: textures, edge masks, the slide sound,
// the demo pictures and the configuration dialog, embedded in the executable.
#pragma once

#include "platform/resources/resource.h"

HINSTANCE GetPixsavModule();
