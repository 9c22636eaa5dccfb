// The saver's one message loop: creates the saver window on a screen (one
// per monitor when the screen has several), runs until a window is gone,
// and answers the exit code.
#pragma once

#include "platform/host/screen.h"
#include "platform/host/winmsg.h"

#include <functional>

// Called after each message has been handled and the screens flushed: a
// tool watching a run saves what it wants there, and may end the run.
using CMessageHook = std::function<void(const MSG& msg)>;

// Creates a window with pfnWndProc (normally ScreenSaverProc) for each of
// the screen's windows, sends each WM_CREATE in order, dispatches messages
// until WM_QUIT (a window closed, or the last one whose monitor went),
// flushing the screens after each one. A monitor that comes (kindAdded)
// gets a window created then; one that goes (kindRemoved) loses its own. Every window still alive then is destroyed, so WM_DESTROY
// always reaches the procedure for each.
int RunScreenSaverWindow(CScreen* pScreen, WNDPROC pfnWndProc, BOOL bCloseOnInput,
                         const CMessageHook& afterMessage = CMessageHook());
