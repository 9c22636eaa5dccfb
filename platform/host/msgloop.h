// The saver's one message loop: creates the saver window on a screen, runs
// until the window is gone, and answers the exit code.
#pragma once

#include "platform/host/screen.h"
#include "platform/host/winmsg.h"

// Creates the window with pfnWndProc (normally ScreenSaverProc), sends
// WM_CREATE, dispatches messages until WM_QUIT, flushing the screen after
// each one. A window still alive when the screen reports kindClose gets
// WM_CLOSE, so WM_DESTROY always reaches the procedure.
int RunScreenSaverWindow(CScreen* pScreen, WNDPROC pfnWndProc, BOOL bCloseOnInput);
