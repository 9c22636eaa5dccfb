// Window handles, window procedures and the window messages the saver and
// its framework exchange, with their standard numbers.
#pragma once

#include "platform/types/wintypes.h"

#include <cstdint>

struct HWND__;
using HWND = HWND__*;
using UINT_PTR = std::uintptr_t;
using WNDPROC = LRESULT (*)(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
using TIMERPROC = void (*)(HWND hWnd, UINT message, UINT_PTR nIDEvent, DWORD dwTime);

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005; // lParam: MAKELPARAM(width, height)
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;        // wParam: exit code; never dispatched
constexpr UINT WM_ERASEBKGND = 0x0014;  // wParam: device context (0 here: unused)
constexpr UINT WM_ACTIVATEAPP = 0x001C; // wParam FALSE: focus went elsewhere
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_TIMER = 0x0113;     // wParam: timer identifier
constexpr UINT WM_MOUSEMOVE = 0x0200; // lParam: MAKELPARAM(x, y)
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_APP = 0x8000;
// The frame a window asked for (CWnd::RequestFrame) may be drawn now.
constexpr UINT WM_FRAME = WM_APP + 1;
// A monitor came while the saver runs: the message loop opens a saver window
// on the screen's window wParam (a thread message: no window yet).
constexpr UINT WM_SCREENADDED = WM_APP + 2;
// The window's monitor went: the window is destroyed, the others go on.
constexpr UINT WM_SCREENREMOVED = WM_APP + 3;

constexpr LPARAM MAKELPARAM(int lo, int hi)
{
    return static_cast<LPARAM>(static_cast<DWORD>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
constexpr int GET_X_LPARAM(LPARAM lp)
{
    return static_cast<std::int16_t>(lp & 0xFFFF);
}
constexpr int GET_Y_LPARAM(LPARAM lp)
{
    return static_cast<std::int16_t>((lp >> 16) & 0xFFFF);
}
