// What the display says about itself that the show needs: its DPI (text and
// transition steps scale by it) and its refresh rate (frames are paced by it).
#pragma once

#include <X11/Xlib.h>

// Xft.dpi from the resource database when set, else the screen's physical
// size as the server reports it, else 96.
int GetX11Dpi(Display* pDisplay, int nScreen);
// The DPI an "Xft.dpi" value in a resource string gives, or 0 when absent.
int ParseXftDpi(const char* pszResources);

// Refresh rate in Hz of the output showing window w (XRandR), 60 when unknown.
double GetX11RefreshRate(Display* pDisplay, Window w);
