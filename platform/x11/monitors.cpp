// Monitor sizes from XRandR's monitor list, the whole screen without it.
#include "platform/x11/monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

bool GetLargestMonitorSize(const char* pszDisplay, int& nWidth, int& nHeight)
{
    Display* pDisplay = XOpenDisplay(pszDisplay);
    if (pDisplay == nullptr)
        return false;
    const int nScreen = DefaultScreen(pDisplay);
    long long nBest = 0;
    int nEventBase = 0, nErrorBase = 0, nMajor = 0, nMinor = 0;
    if (XRRQueryExtension(pDisplay, &nEventBase, &nErrorBase) &&
        XRRQueryVersion(pDisplay, &nMajor, &nMinor) && (nMajor > 1 || nMinor >= 5)) {
        int nMonitors = 0;
        XRRMonitorInfo* pMonitors =
            XRRGetMonitors(pDisplay, RootWindow(pDisplay, nScreen), True, &nMonitors);
        for (int i = 0; pMonitors != nullptr && i < nMonitors; ++i) {
            const long long nArea = static_cast<long long>(pMonitors[i].width) * pMonitors[i].height;
            if (nArea > nBest) {
                nBest = nArea;
                nWidth = pMonitors[i].width;
                nHeight = pMonitors[i].height;
            }
        }
        if (pMonitors != nullptr)
            XRRFreeMonitors(pMonitors);
    }
    if (nBest == 0) {
        nWidth = DisplayWidth(pDisplay, nScreen);
        nHeight = DisplayHeight(pDisplay, nScreen);
    }
    XCloseDisplay(pDisplay);
    return nWidth > 0 && nHeight > 0;
}
