// Monitors coming and going under a full-screen run (XRandR monitors set and
// deleted by the test while the saver runs): a monitor added gets a window
// of its own with a slide within a second, a resized one has its window
// re-fitted, a deleted one loses its window while the rest runs on, and a
// key or SIGTERM (by the signal, once every window is gone) still ends
// everything.
#include <gtest/gtest.h>
// (before the X headers, whose None macro it would clash with)
#include "platform/types/wintypes.h"
#include "tests/x11/harness.h"
#include "tests/x11/suite_xvfb.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr int kScreenWidth = 2400;
constexpr int kScreenHeight = 600;
// A new monitor lights up within a second in an optimised build; the
// sanitizers make preparing its first slide take longer than that.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
constexpr auto kLitLimit = 1000ms;
#else
constexpr auto kLitLimit = 5000ms;
#endif
const CRect kLeft(0, 0, 1200, 600);
const CRect kRight(1200, 0, 2400, 600);

class HotplugTest : public testing::Test {
protected:
    static void SetUpTestSuite() { s_xvfb.Start(kScreenWidth, kScreenHeight); }
    static void TearDownTestSuite() { s_xvfb.Stop(); }

    void SetUp() override
    {
        PIXSAV_NEED_XVFB(s_xvfb);
        // The monitors live as long as the connection that made them.
        m_pDisplay = XOpenDisplay(s_xvfb.GetDisplayName().c_str());
        ASSERT_NE(m_pDisplay, nullptr);
        XTestFakeMotionEvent(m_pDisplay, 0, 100, 100, CurrentTime);
        XSync(m_pDisplay, False);
        m_home.WriteSettings(64, 48, 230, 180, 60);
    }
    void TearDown() override
    {
        if (m_pDisplay != nullptr) {
            XCloseDisplay(m_pDisplay);
        }
    }

    void SetMonitor(const char* pszName, const CRect& rc)
    {
        XRRMonitorInfo* pInfo = XRRAllocateMonitor(m_pDisplay, 0);
        pInfo->name = XInternAtom(m_pDisplay, pszName, False);
        pInfo->x = rc.left;
        pInfo->y = rc.top;
        pInfo->width = rc.Width();
        pInfo->height = rc.Height();
        pInfo->mwidth = pInfo->width / 4;
        pInfo->mheight = pInfo->height / 4;
        XRRSetMonitor(m_pDisplay, DefaultRootWindow(m_pDisplay), pInfo);
        XFree(pInfo);
        XSync(m_pDisplay, False);
    }
    void DeleteMonitor(const char* pszName)
    {
        XRRDeleteMonitor(m_pDisplay, DefaultRootWindow(m_pDisplay), XInternAtom(m_pDisplay, pszName, False));
        XSync(m_pDisplay, False);
    }

    bool StartSaver(CSaverProcess& saver)
    {
        return saver.Start({PIXSAV_PROGRAM, "/s"}, {{"DISPLAY", s_xvfb.GetDisplayName()},
                                                    {"XDG_CONFIG_HOME", m_home.GetFolder()},
                                                    {"SDL_AUDIODRIVER", "dummy"},
                                                    {"LSAN_OPTIONS", std::string("print_suppressions=0:suppressions=") +
                                                                         PIXSAV_LSAN_SUPPRESSIONS},
                                                    {"PIXSAV_TEST_TRACE", "1"}});
    }

    // The saver's full-screen windows: mapped, override-redirect top levels,
    // by place.
    std::vector<std::pair<CRect, Window>> FindSaverWindows()
    {
        std::vector<std::pair<CRect, Window>> found;
        Window root;
        Window parent;
        Window* pChildren = nullptr;
        unsigned nChildren = 0;
        XQueryTree(m_pDisplay, DefaultRootWindow(m_pDisplay), &root, &parent, &pChildren, &nChildren);
        for (unsigned i = 0; i < nChildren; ++i) {
            XWindowAttributes wa;
            if (XGetWindowAttributes(m_pDisplay, pChildren[i], &wa) && wa.override_redirect &&
                wa.map_state == IsViewable) {
                found.emplace_back(CRect(wa.x, wa.y, wa.x + wa.width, wa.y + wa.height), pChildren[i]);
            }
        }
        if (pChildren != nullptr) {
            XFree(pChildren);
        }
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            return std::pair(a.first.left, a.first.top) < std::pair(b.first.left, b.first.top);
        });
        return found;
    }
    std::vector<CRect> FindSaverRects()
    {
        std::vector<CRect> rects;
        for (const auto& [rc, w] : FindSaverWindows()) {
            rects.push_back(rc);
        }
        return rects;
    }

    // Where the picture's warm colour lies in the saver's window at rc
    // (empty when nowhere), and how many of its pixels there are.
    CRect FindPicture(const CRect& rc, int* pnPixels = nullptr)
    {
        CRect rcPicture(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
        int n = 0;
        for (const auto& [rcWindow, w] : FindSaverWindows()) {
            CWindowPixels pixels;
            if (rcWindow != rc || !pixels.Read(m_pDisplay, w)) {
                continue;
            }
            for (int y = 0; y < pixels.GetHeight(); ++y) {
                for (int x = 0; x < pixels.GetWidth(); ++x) {
                    const CRgb c = pixels.Get(x, y);
                    if (c.r > 150 && c.b < 120) {
                        ++n;
                        rcPicture.SetRect(std::min<int>(rcPicture.left, x), std::min<int>(rcPicture.top, y),
                                          std::max<int>(rcPicture.right, x + 1),
                                          std::max<int>(rcPicture.bottom, y + 1));
                    }
                }
            }
        }
        if (pnPixels != nullptr) {
            *pnPixels = n;
        }
        return n > 0 ? rcPicture : CRect();
    }
    int CountPicturePixels(const CRect& rc)
    {
        int n = 0;
        FindPicture(rc, &n);
        return n;
    }

    static CSuiteXvfb s_xvfb;
    Display* m_pDisplay = nullptr;
    CSaverHome m_home;
};

CSuiteXvfb HotplugTest::s_xvfb;

// One monitor on the left half, then a second on the right while the saver
// runs: it gets a window and a slide of its own within a second. Deleting
// the first leaves the second running; a key ends it.
TEST_F(HotplugTest, AMonitorAddedGetsItsShowAndOneDeletedLeavesTheRestRunning)
{
    SetMonitor("pixsav-left", kLeft);
    CSaverProcess saver;
    ASSERT_TRUE(StartSaver(saver));
    ASSERT_TRUE(saver.WaitForLine("slide drawn", 30s)) << saver.GetOutput();
    ASSERT_EQ(FindSaverRects(), std::vector<CRect>{kLeft});

    SetMonitor("pixsav-right", kRight);
    const auto added = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitUntil(
        [&] {
            return FindSaverRects() == std::vector<CRect>{kLeft, kRight};
        },
        kLitLimit))
        << "no window on the new monitor in time";
    EXPECT_TRUE(WaitUntil([&] { return CountPicturePixels(kRight) > 0; }, kLitLimit))
        << "no slide on the new monitor in time";
    RecordProperty(
        "new_monitor_lit_ms",
        int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - added).count()));

    DeleteMonitor("pixsav-left");
    EXPECT_TRUE(WaitUntil([&] { return FindSaverRects() == std::vector<CRect>{kRight}; }, 2s))
        << "the deleted monitor's window stayed";
    EXPECT_TRUE(saver.IsRunning()) << saver.GetOutput();
    // The right half goes on: its picture is there, at the latest a slide
    // period later.
    EXPECT_TRUE(WaitUntil([&] { return CountPicturePixels(kRight) > 0; }, 3s)) << "the right half went dark";
    EXPECT_TRUE(saver.IsRunning()) << saver.GetOutput();

    const KeyCode key = XKeysymToKeycode(m_pDisplay, XK_a);
    XTestFakeKeyEvent(m_pDisplay, key, True, CurrentTime);
    XTestFakeKeyEvent(m_pDisplay, key, False, CurrentTime);
    XSync(m_pDisplay, False);
    EXPECT_EQ(saver.WaitForExit(10s), 0) << saver.GetOutput();
    EXPECT_TRUE(FindSaverRects().empty()) << "every window went";
    DeleteMonitor("pixsav-right");
}

// A monitor given a new size gets its window re-fitted to it; the monitor
// that comes afterwards gets its own; SIGTERM ends every window.
TEST_F(HotplugTest, AResizedMonitorIsRefittedAndSigtermStillEndsEverything)
{
    SetMonitor("pixsav-left", kLeft);
    CSaverProcess saver;
    ASSERT_TRUE(StartSaver(saver));
    ASSERT_TRUE(saver.WaitForLine("slide drawn", 30s)) << saver.GetOutput();
    // (Xvfb does not let a monitor be set twice: the narrower one comes
    // under a name of its own.)
    const CRect rcNarrow(0, 0, 1000, 600);
    SetMonitor("pixsav-narrow", rcNarrow);
    DeleteMonitor("pixsav-left");
    EXPECT_TRUE(WaitUntil([&] { return FindSaverRects() == std::vector<CRect>{rcNarrow}; }, 1s))
        << "the window was not re-fitted to its monitor";
    // The slides are drawn at the new size: the whole picture, centred in it.
    EXPECT_TRUE(WaitUntil(
        [&] {
            const CRect rc = FindPicture(rcNarrow);
            return rc.Width() == 64 && std::abs(rc.left + rc.right - rcNarrow.Width()) <= 2;
        },
        5s))
        << "the show was not re-fitted: picture at " << FindPicture(rcNarrow).left << ".."
        << FindPicture(rcNarrow).right;
    SetMonitor("pixsav-right", CRect(1000, 0, 2400, 600));
    EXPECT_TRUE(WaitUntil([&] { return FindSaverRects().size() == 2; }, 1s));
    saver.Signal(SIGTERM);
    EXPECT_TRUE(EndsBySignal(saver, SIGTERM, 10s)) << saver.GetOutput();
    for (const char* pszWindow : {"WM_DESTROY on window 0", "WM_DESTROY on window 1"}) {
        EXPECT_NE(saver.GetOutput().find(pszWindow), std::string::npos) << saver.GetOutput();
    }
    EXPECT_TRUE(FindSaverRects().empty()) << "every window went";
}

} // namespace
