// The monitors of an X display: the list a full-screen run puts a saver
// window on each of (XRandR 1.5 monitors, else Xinerama screens, else the
// whole X screen), and the largest one's size, for tools that make
// pictures to fit the screen.
#pragma once

#include "platform/types/wintypes.h"

#include <vector>

// Xlib's display type, without Xlib's macros for the tools that include this.
struct _XDisplay;
typedef struct _XDisplay Display;

// The monitors of nScreen in root coordinates, never empty.
std::vector<CRect> GetX11Monitors(Display* pDisplay, int nScreen);

// The listed monitors without those that wholly contain another listed one
// (a server may list the whole screen beside the monitors it is split into)
// and without repeats, in their order; empty rectangles are dropped.
std::vector<CRect> DropEnclosingMonitors(const std::vector<CRect>& monitors);

// How the monitor list changed while a full-screen run covers it: each old
// monitor's place in the new list (-1: gone), and the new monitors no old
// one became, in the new list's order. A monitor stays itself when its
// rectangle is unchanged, or else when it keeps its top left corner (it
// was resized); anything else is one gone and one added.
struct CMonitorChanges {
    std::vector<int> kept;  // by old index: the new index, or -1
    std::vector<int> added; // new indices
    bool IsNone(const std::vector<CRect>& before, const std::vector<CRect>& after) const;
};
CMonitorChanges CompareMonitors(const std::vector<CRect>& before, const std::vector<CRect>& after);

// Asks for the events that tell of the monitors changing (XRandR screen,
// CRTC and output changes, the root window's size) and answers the XRandR
// event base, or -1 without XRandR. Not every server tells of every change
// (Xvfb says nothing when a monitor is set): a run looks again now and then.
int WatchX11Monitors(Display* pDisplay, int nScreen);
// Whether the event (type as Xlib gives it) says that the monitors may have
// changed; XRandR's screen change is passed on to Xlib on the way.
// pEvent: an XEvent.
bool IsX11MonitorEvent(Display* pDisplay, int nScreen, int nEventBase, void* pEvent);

// Width and height in pixels of the largest monitor (by area) of the
// display named by pszDisplay (NULL: $DISPLAY), as GetX11Monitors lists
// them. FALSE when no display can be opened.
bool GetLargestMonitorSize(const char* pszDisplay, int& nWidth, int& nHeight);
