// Listing monitors: XRandR's monitor list where the server has version 1.5,
// the Xinerama screens otherwise.
#include "platform/x11/monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace {

// Edges may coincide, so a rectangle contains itself; a caller looking for a strictly larger one
// must rule out equals first.
bool Contains(const CRect& outer, const CRect& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

std::vector<CRect> GetRandrMonitors(Display* pDisplay, int nScreen)
{
    std::vector<CRect> monitors;
    int nEventBase = 0;
    int nErrorBase = 0;
    int nMajor = 0;
    int nMinor = 0;
    // The monitor requests came with XRandR 1.5, so 1.4 (104) gives an empty list, which sends
    // GetX11Monitors on to Xinerama.
    if (!XRRQueryExtension(pDisplay, &nEventBase, &nErrorBase) || !XRRQueryVersion(pDisplay, &nMajor, &nMinor) ||
        nMajor * 100 + nMinor < 105) {
        return monitors;
    }
    int nCount = 0;
    XRRMonitorInfo* pInfo = XRRGetMonitors(pDisplay, RootWindow(pDisplay, nScreen), True, &nCount);
    for (int i = 0; pInfo != nullptr && i < nCount; ++i) {
        // Right and bottom are exclusive: x 1920 with width 1280 gives 1920 to 3200, so neighbours
        // share an edge value without overlapping.
        monitors.emplace_back(pInfo[i].x, pInfo[i].y, pInfo[i].x + pInfo[i].width, pInfo[i].y + pInfo[i].height);
    }
    if (pInfo != nullptr) {
        XRRFreeMonitors(pInfo);
    }
    return monitors;
}

std::vector<CRect> GetXineramaMonitors(Display* pDisplay)
{
    std::vector<CRect> monitors;
    int nEventBase = 0;
    int nErrorBase = 0;
    // The extension can be present yet inactive, and then there are no screens to ask for.
    if (!XineramaQueryExtension(pDisplay, &nEventBase, &nErrorBase) || !XineramaIsActive(pDisplay)) {
        return monitors;
    }
    int nCount = 0;
    XineramaScreenInfo* pInfo = XineramaQueryScreens(pDisplay, &nCount);
    for (int i = 0; pInfo != nullptr && i < nCount; ++i) {
        monitors.emplace_back(pInfo[i].x_org, pInfo[i].y_org, pInfo[i].x_org + pInfo[i].width,
                              pInfo[i].y_org + pInfo[i].height);
    }
    if (pInfo != nullptr) {
        XFree(pInfo);
    }
    return monitors;
}

} // namespace

// Each rectangle is tested against the full input rather than against those kept so far, so the
// listing order does not decide which go. With 0-3840 listed beside its halves 0-1920 and
// 1920-3840 at equal height, the first goes and both halves stay.
std::vector<CRect> DropEnclosingMonitors(const std::vector<CRect>& monitors)
{
    std::vector<CRect> kept;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const CRect& rc = monitors[i];
        if (rc.IsRectEmpty() || std::find(kept.begin(), kept.end(), rc) != kept.end()) {
            continue;
        }
        bool bEncloses = false;
        for (std::size_t j = 0; j < monitors.size() && !bEncloses; ++j) {
            // Equal rectangles do not count as enclosed; otherwise two mirrored monitors would
            // rule each other out and neither would be kept.
            bEncloses = j != i && !monitors[j].IsRectEmpty() && monitors[j] != rc && Contains(rc, monitors[j]);
        }
        if (!bEncloses) {
            kept.push_back(rc);
        }
    }
    return kept;
}

std::vector<CRect> GetX11Monitors(Display* pDisplay, int nScreen)
{
    std::vector<CRect> monitors = DropEnclosingMonitors(GetRandrMonitors(pDisplay, nScreen));
    // This also covers an XRandR list that held only empty rectangles.
    if (monitors.empty()) {
        monitors = DropEnclosingMonitors(GetXineramaMonitors(pDisplay));
    }
    // Monitors reach outside the screen only on a confused server: cut them to it.
    const CRect rcScreen(0, 0, DisplayWidth(pDisplay, nScreen), DisplayHeight(pDisplay, nScreen));
    std::vector<CRect> inside;
    for (const CRect& rc : monitors) {
        CRect cut;
        // A monitor wholly outside the screen has no intersection and is left out; one at
        // 1280-3200 on a 1920 wide screen becomes 1280-1920.
        if (cut.IntersectRect(rc, rcScreen)) {
            inside.push_back(cut);
        }
    }
    // Callers rely on at least one entry: the full-screen run takes its first window from it.
    if (inside.empty()) {
        inside.push_back(rcScreen);
    }
    return inside;
}

bool GetLargestMonitorSize(const char* pszDisplay, int& nWidth, int& nHeight)
{
    Display* pDisplay = XOpenDisplay(pszDisplay);
    if (pDisplay == nullptr) {
        return false;
    }
    long long nBest = 0;
    for (const CRect& rc : GetX11Monitors(pDisplay, DefaultScreen(pDisplay))) {
        const long long nArea = static_cast<long long>(rc.Width()) * rc.Height();
        // On equal areas the first listed wins, and the outputs stay untouched if nothing is
        // found.
        if (nArea > nBest) {
            nBest = nArea;
            nWidth = rc.Width();
            nHeight = rc.Height();
        }
    }
    XCloseDisplay(pDisplay);
    return nBest > 0;
}

int WatchX11Monitors(Display* pDisplay, int nScreen)
{
    const Window root = RootWindow(pDisplay, nScreen);
    XWindowAttributes wa{};
    XGetWindowAttributes(pDisplay, root, &wa);
    // XSelectInput replaces this client's whole mask on the window, so the events already selected
    // on the root are carried over.
    XSelectInput(pDisplay, root, wa.your_event_mask | StructureNotifyMask);
    int nEventBase = 0;
    int nErrorBase = 0;
    int nMajor = 1;
    int nMinor = 5;
    if (!XRRQueryExtension(pDisplay, &nEventBase, &nErrorBase) || !XRRQueryVersion(pDisplay, &nMajor, &nMinor)) {
        // The root's ConfigureNotify is already selected here, so size changes are still noticed
        // without XRandR.
        return -1;
    }
    XRRSelectInput(pDisplay, root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    return nEventBase;
}

bool IsX11MonitorEvent(Display* pDisplay, int nScreen, int nEventBase, void* pEvent)
{
    XEvent& ev = *static_cast<XEvent*>(pEvent);
    if (ev.type == ConfigureNotify) {
        // A ConfigureNotify of a saver window must answer false, because Translate asks here first
        // and would otherwise never handle that window's resize.
        return ev.xconfigure.window == RootWindow(pDisplay, nScreen);
    }
    if (nEventBase < 0) {
        return false;
    }
    if (ev.type == nEventBase + RRScreenChangeNotify) {
        // This refreshes the screen size Xlib has cached; without it GetX11Monitors would cut the
        // new monitors to the old DisplayWidth and DisplayHeight.
        XRRUpdateConfiguration(&ev);
        return true;
    }
    return ev.type == nEventBase + RRNotify;
}

// Two passes pair old with new, and taken keeps a new monitor from serving two old ones. From A
// 0,0 1920x1080 and B 1920,0 to a list of B, then A at 1280x720, the first pass sets kept[1] = 0,
// the second kept[0] = 1, and nothing is added.
CMonitorChanges CompareMonitors(const std::vector<CRect>& before, const std::vector<CRect>& after)
{
    CMonitorChanges changes;
    changes.kept.assign(before.size(), -1);
    std::vector<bool> taken(after.size(), false);
    // Unchanged ones first, so that a resize never takes another's place.
    for (std::size_t i = 0; i < before.size(); ++i) {
        for (std::size_t j = 0; j < after.size(); ++j) {
            if (!taken[j] && after[j] == before[i]) {
                changes.kept[i] = int(j);
                taken[j] = true;
                break;
            }
        }
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
        // The test on kept skips monitors paired in the first pass and also ends the search after
        // a match.
        for (std::size_t j = 0; j < after.size() && changes.kept[i] < 0; ++j) {
            if (!taken[j] && after[j].left == before[i].left && after[j].top == before[i].top) {
                changes.kept[i] = int(j);
                taken[j] = true;
            }
        }
    }
    for (std::size_t j = 0; j < after.size(); ++j) {
        if (!taken[j]) {
            changes.added.push_back(int(j));
        }
    }
    return changes;
}

bool CMonitorChanges::IsNone(const std::vector<CRect>& before, const std::vector<CRect>& after) const
{
    if (!added.empty()) {
        return false;
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // A resized monitor has a valid index but still counts as a change, while a mere
        // reordering does not. The sign is tested first because -1 cannot index the new list.
        if (kept[i] < 0 || after[std::size_t(kept[i])] != before[i]) {
            return false;
        }
    }
    return true;
}
