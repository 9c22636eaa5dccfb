// The screen-saver framework's calls: the saver provides ScreenSaverProc and
// RegisterDialogClasses; the framework provides DefScreenSaverProc, which
// ends a full-screen run on input and closes the window.
#pragma once

#include "platform/host/winmsg.h"
#include "platform/resources/resource.h"
#include "platform/types/wintypes.h"

// Provided by the saver. The framework calls RegisterDialogClasses and, when
// it answers TRUE, runs the configuration dialog (template 2003) modally
// with ScreenSaverConfigureDialog as its dialog procedure.
LRESULT ScreenSaverProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL ScreenSaverConfigureDialog(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
BOOL RegisterDialogClasses(HINSTANCE hInst);
constexpr unsigned kConfigureDialogTemplate = 2003;

// The default handling every saver message is passed on to:
// - key, button, focus loss, or the pointer moving more than
//   kPointerSlack pixels from where it was first seen: WM_CLOSE is posted,
//   in a window made to close on input only;
// - WM_CLOSE destroys the window, WM_DESTROY ends the message loop;
// - WM_ERASEBKGND blackens the client area and answers 1.
LRESULT DefScreenSaverProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

constexpr int kPointerSlack = 4;

// Whether the run is over or will be once the queued messages are handled:
// the window (or another of the run's windows) is destroyed or closing, or
// input is waiting that DefScreenSaverProc will close the window on. Takes
// the screen's pending events first, without waiting. Drawing that takes
// long asks it between frames so that input ends the run at once.
BOOL IsRunOver(HWND hWnd);
