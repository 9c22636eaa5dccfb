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
