// Frames on the X11 screen's own path: two monitors, each window asking
// for one frame per WM_FRAME. The frames come at each monitor's refresh,
// never faster, the two windows' frames interleave instead of taking
// turns, each window's frames are counted on their own, and a key ends the
// run with no frame after it.
#include <gtest/gtest.h>
// (before the X headers, whose None macro it would clash with)
#include "platform/host/clientdc.h"
#include "platform/host/msgloop.h"
#include "platform/host/scrnsave.h"
#include "platform/host/wnd.h"
#include "platform/x11/x11screen.h"
#include "tests/x11/suite_xvfb.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kFramesEach = 60;

struct CFrameSeen {
    int nWindow;
    std::chrono::steady_clock::time_point at;
};
std::vector<CFrameSeen>* g_pSeen = nullptr;
std::vector<int> g_framesLeft;
Display* g_pTestDisplay = nullptr; // the test's own connection, for the key
bool g_bKeySent = false;
bool g_bFrameAfterKey = false;

// Each window draws a white band per frame and asks for the next, for
// ever; once both have drawn kFramesEach, the key is sent (and reaches the
// server before this returns): the run must end with no frame after it.
LRESULT FrameProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    const int n = pWnd->GetIndex();
    switch (message) {
    case WM_CREATE: pWnd->RequestFrame(); break;
    case WM_FRAME: {
        if (g_bKeySent) {
            g_bFrameAfterKey = true;
        }
        g_pSeen->push_back(CFrameSeen{n, std::chrono::steady_clock::now()});
        CClientDC dc(pWnd);
        const int nLeft = --g_framesLeft[std::size_t(n)];
        dc.PatBlt(0, (nLeft & 127) * 4, 200, 4, WHITENESS);
        dc.MarkFrameDrawn();
        pWnd->RequestFrame();
        if (g_framesLeft[0] <= 0 && g_framesLeft[1] <= 0 && !g_bKeySent) {
            const KeyCode key = XKeysymToKeycode(g_pTestDisplay, XK_a);
            XTestFakeKeyEvent(g_pTestDisplay, key, True, CurrentTime);
            XTestFakeKeyEvent(g_pTestDisplay, key, False, CurrentTime);
            XSync(g_pTestDisplay, False);
            g_bKeySent = true;
        }
        break;
    }
    default: break;
    }
    return DefScreenSaverProc(hWnd, message, wParam, lParam);
}

class X11FrameTest : public testing::Test {
protected:
    static void SetUpTestSuite() { s_xvfb.Start(1600, 600); }
    static void TearDownTestSuite() { s_xvfb.Stop(); }
    static CSuiteXvfb s_xvfb;
};

CSuiteXvfb X11FrameTest::s_xvfb;

TEST_F(X11FrameTest, EachMonitorsFramesComeAtItsRefreshAndInterleave)
{
    PIXSAV_NEED_XVFB(s_xvfb);
    Display* pDisplay = XOpenDisplay(s_xvfb.GetDisplayName().c_str());
    ASSERT_NE(pDisplay, nullptr);
    for (int i = 0; i < 2; ++i) {
        XRRMonitorInfo* pInfo = XRRAllocateMonitor(pDisplay, 0);
        pInfo->name = XInternAtom(pDisplay, ("pixsav-frames-" + std::to_string(i)).c_str(), False);
        pInfo->x = 800 * i;
        pInfo->y = 0;
        pInfo->width = 800;
        pInfo->height = 600;
        pInfo->mwidth = 200;
        pInfo->mheight = 150;
        XRRSetMonitor(pDisplay, DefaultRootWindow(pDisplay), pInfo);
        XFree(pInfo);
    }
    XTestFakeMotionEvent(pDisplay, 0, 100, 100, CurrentTime);
    XSync(pDisplay, False);
    setenv("DISPLAY", s_xvfb.GetDisplayName().c_str(), 1);

    CX11Screen screen;
    std::string strError;
    CSaverCommand cmd;
    cmd.m_nMode = CSaverCommand::modeFullScreen;
    ASSERT_EQ(screen.Open(cmd, &strError), CX11Screen::openReady) << strError;
    ASSERT_EQ(screen.GetWindowCount(), 2);
    const double dPeriodMs = 1000.0 / screen.GetRefreshHz(0);

    std::vector<CFrameSeen> seen;
    g_pSeen = &seen;
    g_framesLeft.assign(2, kFramesEach);
    g_pTestDisplay = pDisplay;
    g_bKeySent = false;
    g_bFrameAfterKey = false;
    RunScreenSaverWindow(&screen, &FrameProc, TRUE);
    g_pSeen = nullptr;
    g_pTestDisplay = nullptr;

    EXPECT_TRUE(g_bKeySent);
    EXPECT_FALSE(g_bFrameAfterKey) << "a frame was drawn after the key";
    std::vector<std::vector<std::chrono::steady_clock::time_point>> times(2);
    int nLongestRow = 0;
    int nRow = 0;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        times[std::size_t(seen[i].nWindow)].push_back(seen[i].at);
        nRow = i > 0 && seen[i].nWindow == seen[i - 1].nWindow ? nRow + 1 : 1;
        nLongestRow = std::max(nLongestRow, nRow);
    }
    EXPECT_LE(nLongestRow, 3) << "the windows took turns instead of drawing together";
    for (int w = 0; w < 2; ++w) {
        const std::size_t nDrawn = times[std::size_t(w)].size();
        ASSERT_GE(nDrawn, std::size_t(kFramesEach)) << "window " << w;
        times[std::size_t(w)].resize(kFramesEach);
        // One frame per refresh: the span is at least the periods between
        // them, less one for the first frame, which may come late in its
        // slot while the others come early in theirs.
        const double dSpanMs = std::chrono::duration<double, std::milli>(times[std::size_t(w)].back() -
                                                                         times[std::size_t(w)].front())
                                   .count();
        EXPECT_GE(dSpanMs, (kFramesEach - 2) * dPeriodMs) << "window " << w << ": frames faster than the refresh";
        double dSpan = 0.0;
        EXPECT_EQ(std::size_t(screen.TakeFrameCount(&dSpan, w)), nDrawn)
            << "window " << w << "'s frames counted on their own";
        EXPECT_EQ(screen.TakeFrameCount(&dSpan, w), 0) << "window " << w;
    }
    XCloseDisplay(pDisplay);
}

} // namespace
