// Which display the saver runs on. Full-screen mode runs on Wayland when
// WAYLAND_DISPLAY names a live compositor and on X11 otherwise; the preview,
// -root, -window-id and demo modes always use X11 (they exist for X window
// ids and XScreenSaver). "--backend x11|wayland" anywhere on the command
// line forces one.
#pragma once

#include "platform/x11/cmdline.h"

#include <string>
#include <vector>

enum class EBackend { automatic, x11, wayland };

// Removes "--backend NAME" or "--backend=NAME" from args and answers the
// backend asked for (automatic when none); false with the error for an
// unknown or missing name or a second --backend.
bool TakeBackendOption(std::vector<std::string>* pArgs, EBackend* pBackend, std::string* pstrError);

// The backend to use for a run in nMode; bWaylandLive: WAYLAND_DISPLAY
// names a compositor that answers. False with the error when the backend
// asked for cannot serve the mode or is not there.
bool ChooseBackend(EBackend asked, CSaverCommand::Mode nMode, bool bWaylandLive, EBackend* pChosen,
                   std::string* pstrError);
