// Full screen on several monitors (XRandR monitors set by the test, beside
// the server's whole-screen one): a window covering exactly each monitor,
// each with a whole slide and its caption inside it, the monitors animating
// at the same time, and a key or pixsav --quit ending all.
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
#include <cstdint>
#include <thread>
#include <cstdlib>
#include <ostream>
#include <string>

using namespace std::chrono_literals;

namespace {

// Lays out monitors on one virtual screen, runs the saver against it as a child process and judges
// it from outside, by window geometry and pixels. One X server serves the whole suite, while each
// test opens a connection of its own. The order matters: monitors are set before the saver starts,
// the saver's trace lines are awaited before its windows are looked up, and the connection is
// closed last because the layout goes with it.
constexpr int kScreenWidth = 2400;
constexpr int kScreenHeight = 600;

struct MonitorsCase {
    const char* pszName;
    // Left, top, right, bottom in root coordinates, the last two exclusive. The same rectangles
    // are the layout set and the window rectangles expected back, so they must fit the screen
    // above.
    std::vector<CRect> monitors;
    bool bQuit = false; // ended by pixsav --quit, not by a key
};

// The test's output names the case, not its bytes.
void PrintTo(const MonitorsCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class MultiMonitorTest : public testing::TestWithParam<MonitorsCase> {
protected:
    static void SetUpTestSuite() { s_xvfb.Start(kScreenWidth, kScreenHeight); }
    static void TearDownTestSuite() { s_xvfb.Stop(); }

    // The saver's full-screen windows: mapped, override-redirect top levels.
    static std::vector<CRect> FindSaverWindows(Display* pDisplay, std::vector<Window>* pWindows)
    {
        std::vector<CRect> rects;
        Window root;
        Window parent;
        Window* pChildren = nullptr;
        unsigned nChildren = 0;
        // Only direct children of the root are listed, so each position read below is already in
        // root coordinates and compares directly with a monitor's rectangle. They come in stacking
        // order, bottom first, not in layout order.
        XQueryTree(pDisplay, DefaultRootWindow(pDisplay), &root, &parent, &pChildren, &nChildren);
        for (unsigned i = 0; i < nChildren; ++i) {
            XWindowAttributes wa;
            if (XGetWindowAttributes(pDisplay, pChildren[i], &wa) && wa.override_redirect &&
                wa.map_state == IsViewable) {
                // Both lists grow together, so equal indices mean the same window as long as
                // pWindows came in empty; it is appended to, never cleared here.
                rects.emplace_back(wa.x, wa.y, wa.x + wa.width, wa.y + wa.height);
                pWindows->push_back(pChildren[i]);
            }
        }
        if (pChildren != nullptr) {
            XFree(pChildren);
        }
        return rects;
    }

    static CSuiteXvfb s_xvfb;
};

CSuiteXvfb MultiMonitorTest::s_xvfb;

// Sets the monitors, which live as long as pDisplay's connection.
void SetMonitors(Display* pDisplay, const std::vector<CRect>& monitors)
{
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        // Zero outputs: the monitor is a bare rectangle, tied to no output of the server.
        XRRMonitorInfo* pInfo = XRRAllocateMonitor(pDisplay, 0);
        // The names must differ, since setting a monitor under a name already in use replaces the
        // earlier one.
        pInfo->name = XInternAtom(pDisplay, ("pixsav-test-" + std::to_string(i)).c_str(), False);
        pInfo->x = monitors[i].left;
        pInfo->y = monitors[i].top;
        pInfo->width = monitors[i].Width();
        pInfo->height = monitors[i].Height();
        // The physical size in millimetres, made up from the pixels: 1200 pixels become 300 mm,
        // about 102 DPI.
        pInfo->mwidth = pInfo->width / 4;
        pInfo->mheight = pInfo->height / 4;
        XRRSetMonitor(pDisplay, DefaultRootWindow(pDisplay), pInfo);
        XFree(pInfo);
    }
    XTestFakeMotionEvent(pDisplay, 0, 100, 100, CurrentTime);
    // Waits until the server has handled every request above, so a saver connecting afterwards
    // finds the whole layout, and the pointer's move is not input during its run.
    XSync(pDisplay, False);
}

// A sum of a window's pixels that any drawn frame changes.
std::uint64_t SumPixels(Display* pDisplay, Window w)
{
    CWindowPixels pixels;
    if (!pixels.Read(pDisplay, w)) {
        // A failed read gives 0 as well, so two failures in a row look like a window standing
        // still.
        return 0;
    }
    std::uint64_t nSum = 0;
    for (int y = 0; y < pixels.GetHeight(); ++y) {
        for (int x = 0; x < pixels.GetWidth(); ++x) {
            const CRgb c = pixels.Get(x, y);
            // Multiplying before adding makes the order count: pixel values 1, 2 give 33 and 2, 1
            // give 63. Overflow simply wraps, which is fine as sums are only compared for
            // equality.
            nSum = nSum * 31 + std::uint64_t(c.r * 65536 + c.g * 256 + c.b);
        }
    }
    return nSum;
}

TEST_P(MultiMonitorTest, EachMonitorHasAWindowWithAWholeSlideAndItsCaption)
{
    PIXSAV_NEED_XVFB(s_xvfb);
    // The monitors live as long as the connection that made them.
    Display* pDisplay = XOpenDisplay(s_xvfb.GetDisplayName().c_str());
    ASSERT_NE(pDisplay, nullptr);
    const std::vector<CRect>& monitors = GetParam().monitors;
    SetMonitors(pDisplay, monitors);

    CSaverHome home;
    home.WriteSettings(64, 48, 230, 180, 60);
    CSaverProcess saver;
    ASSERT_TRUE(
        saver.Start({PIXSAV_PROGRAM, "/s"},
                    {{"DISPLAY", s_xvfb.GetDisplayName()},
                     {"XDG_CONFIG_HOME", home.GetFolder()},
                     {"SDL_AUDIODRIVER", "dummy"},
                     {"LSAN_OPTIONS", std::string("print_suppressions=0:suppressions=") + PIXSAV_LSAN_SUPPRESSIONS},
                     {"PIXSAV_TEST_TRACE", "1"}}));
    // Every window's first slide.
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        ASSERT_TRUE(saver.WaitForLine("slide drawn", 30s)) << saver.GetOutput();
    }
    std::vector<Window> windows;
    std::vector<CRect> rects = FindSaverWindows(pDisplay, &windows);
    std::vector<CRect> sorted = rects;
    std::vector<CRect> expected = monitors;
    auto byPlace = [](const CRect& a, const CRect& b) { return std::pair(a.left, a.top) < std::pair(b.left, b.top); };
    // Stacking order need not follow the layout, so both sides are sorted by left, then top. The
    // windows list keeps its stacking order, so "window 0" in a message need not be the leftmost
    // monitor.
    std::sort(sorted.begin(), sorted.end(), byPlace);
    std::sort(expected.begin(), expected.end(), byPlace);
    EXPECT_EQ(sorted, expected) << "a window covering exactly each monitor, none over the whole screen";

    for (std::size_t i = 0; i < windows.size(); ++i) {
        CWindowPixels pixels;
        ASSERT_TRUE(pixels.Read(pDisplay, windows[i]));
        if (const char* pszDir = std::getenv("PIXSAV_TEST_SNAPSHOT_DIR")) {
            pixels.Save(std::string(pszDir) + "/" + GetParam().pszName + "-" + std::to_string(i) + ".ppm");
        }
        const int nW = pixels.GetWidth();
        const int nH = pixels.GetHeight();
        // Both boxes start inside out, so the first matching pixel sets all four sides: one at
        // (500, 200) gives 500, 200, 501, 201. With no match the box stays empty, which the
        // assertions below catch.
        CRect rcPicture(nW, nH, -1, -1);
        CRect rcCaption(nW, nH, -1, -1);
        for (int y = 0; y < nH; ++y) {
            for (int x = 0; x < nW; ++x) {
                const CRgb c = pixels.Get(x, y);
                // Colour tells the two apart: 230, 180, 60 has red and green 50 apart and counts
                // as picture. A bright grey counts as caption only in the bottom quarter, below
                // row 450 of 600; other greys are ignored.
                const bool bGrey = std::abs(c.r - c.g) < 24 && std::abs(c.g - c.b) < 24;
                CRect* pBox = !bGrey ? &rcPicture : (c.r > 200 && y > nH * 3 / 4) ? &rcCaption : nullptr;
                if (pBox != nullptr) {
                    pBox->left = std::min<LONG>(pBox->left, x);
                    pBox->top = std::min<LONG>(pBox->top, y);
                    pBox->right = std::max<LONG>(pBox->right, x + 1);
                    pBox->bottom = std::max<LONG>(pBox->bottom, y + 1);
                }
            }
        }
        ASSERT_FALSE(rcPicture.IsRectEmpty()) << "window " << i;
        EXPECT_NEAR(rcPicture.Width(), 64, 2) << "window " << i << ": the whole picture";
        // Left plus right equals the width when centred: 568 and 632 in a window 1200 wide. A
        // tolerance of 2 on the sum allows one pixel off centre.
        EXPECT_NEAR(rcPicture.left + rcPicture.right, nW, 2) << "window " << i << ": centred in its monitor";
        ASSERT_FALSE(rcCaption.IsRectEmpty()) << "window " << i << ": no caption";
        EXPECT_GT(rcCaption.left, 0) << "window " << i << ": the caption lies inside the monitor";
        EXPECT_LT(rcCaption.right, nW) << "window " << i;
        EXPECT_NEAR(rcCaption.left + rcCaption.right, nW, 4) << "window " << i << ": centred in its monitor";
    }

    if (GetParam().bQuit) {
        CSaverProcess quit;
        ASSERT_TRUE(quit.Start({PIXSAV_PROGRAM, "--quit"}, {{"DISPLAY", s_xvfb.GetDisplayName()}}));
        EXPECT_EQ(quit.WaitForExit(10s), 0) << quit.GetOutput();
        std::vector<Window> left;
        // Looked up as soon as the quitting process has ended, without waiting for the saver
        // itself.
        EXPECT_TRUE(FindSaverWindows(pDisplay, &left).empty()) << "--quit returned before every window went";
    } else {
        const KeyCode key = XKeysymToKeycode(pDisplay, XK_a);
        XTestFakeKeyEvent(pDisplay, key, True, CurrentTime);
        // The release matters too: the server is shared by the suite, and a key left down would
        // still be down in the next test.
        XTestFakeKeyEvent(pDisplay, key, False, CurrentTime);
        XSync(pDisplay, False);
    }
    EXPECT_EQ(saver.WaitForExit(10s), 0) << saver.GetOutput();
    // Emptied first because the search appends to it.
    windows.clear();
    EXPECT_TRUE(FindSaverWindows(pDisplay, &windows).empty()) << "every window went";
    XCloseDisplay(pDisplay);
}

// Both monitors animate at the same time: during the first transitions,
// grabs 50 ms apart see both windows change in the same interval, where
// monitors taking turns would show one standing still for the other.
TEST_F(MultiMonitorTest, BothMonitorsAnimateAtOnce)
{
    PIXSAV_NEED_XVFB(s_xvfb);
    Display* pDisplay = XOpenDisplay(s_xvfb.GetDisplayName().c_str());
    ASSERT_NE(pDisplay, nullptr);
    SetMonitors(pDisplay, {CRect(0, 0, 1200, 600), CRect(1200, 0, 2400, 600)});
    // A picture whose transitions take seconds: closing from the sides over
    // 1000 pixels is about 250 frames.
    CSaverHome home;
    home.WriteSettings(1000, 500, 230, 180, 60);
    CSaverProcess saver;
    ASSERT_TRUE(
        saver.Start({PIXSAV_PROGRAM, "/s"},
                    {{"DISPLAY", s_xvfb.GetDisplayName()},
                     {"XDG_CONFIG_HOME", home.GetFolder()},
                     {"SDL_AUDIODRIVER", "dummy"},
                     {"LSAN_OPTIONS", std::string("print_suppressions=0:suppressions=") + PIXSAV_LSAN_SUPPRESSIONS},
                     {"PIXSAV_TEST_TRACE", "1"}}));
    ASSERT_TRUE(saver.WaitForLine("first frame", 30s)) << saver.GetOutput();
    std::vector<Window> windows;
    FindSaverWindows(pDisplay, &windows);
    // Must stop the test on failure, as windows 0 and 1 are indexed from here on.
    ASSERT_EQ(windows.size(), 2u);
    std::uint64_t nLast[2] = {SumPixels(pDisplay, windows[0]), SumPixels(pDisplay, windows[1])};
    int nBoth = 0;
    int nOne = 0;
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(50ms);
        bool bChanged[2];
        for (int w = 0; w < 2; ++w) {
            const std::uint64_t nSum = SumPixels(pDisplay, windows[std::size_t(w)]);
            bChanged[w] = nSum != nLast[w];
            // Each grab is compared with the one before it, not with the first.
            nLast[w] = nSum;
        }
        // An interval in which neither window changed counts in neither total.
        nBoth += bChanged[0] && bChanged[1];
        nOne += bChanged[0] != bChanged[1];
    }
    EXPECT_GE(nBoth, 10) << nOne << " intervals saw one window change alone\n" << saver.GetOutput();
    // Needed beside the minimum: 12 shared intervals against 20 lone ones would pass the check
    // above, yet mean mostly taking turns.
    EXPECT_GT(nBoth, nOne) << saver.GetOutput();

    const KeyCode key = XKeysymToKeycode(pDisplay, XK_a);
    XTestFakeKeyEvent(pDisplay, key, True, CurrentTime);
    XTestFakeKeyEvent(pDisplay, key, False, CurrentTime);
    XSync(pDisplay, False);
    EXPECT_EQ(saver.WaitForExit(10s), 0) << saver.GetOutput();
    XCloseDisplay(pDisplay);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, MultiMonitorTest,
    testing::Values(MonitorsCase{"Two", {CRect(0, 0, 1200, 600), CRect(1200, 0, 2400, 600)}},
                    MonitorsCase{
                        "Three", {CRect(0, 0, 800, 600), CRect(800, 0, 1600, 600), CRect(1600, 0, 2400, 600)}, true},
                    // Monitors of different sizes, not filling the screen.
                    MonitorsCase{"Uneven", {CRect(0, 0, 1024, 576), CRect(1024, 0, 2304, 600)}}),
    [](const testing::TestParamInfo<MonitorsCase>& info) { return std::string(info.param.pszName); });

} // namespace
