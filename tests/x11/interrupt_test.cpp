// Input, SIGTERM and pixsav --quit during a transition of a 12-megapixel photograph on a
// 1920 x 1080 full screen: the run ends within a tenth of a second, without
// drawing the rest of the transition.
#include <gtest/gtest.h>
// (before the X headers, whose None macro it would clash with)
#include "tests/x11/harness.h"
#include "tests/x11/suite_xvfb.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Optimised builds must end within a tenth of a second; the sanitizers make
// a single frame of this picture take longer than that.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
constexpr auto kEndLimit = 100ms;
#else
constexpr auto kEndLimit = 1500ms;
#endif

struct InterruptCase {
    const char* pszName;
    std::function<void(Display*, CSaverProcess&)> interrupt;
    int nEndSignal = 0; // the signal the saver ends by after its clean-up, 0: it exits with status 0
};

void PrintTo(const InterruptCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class InterruptTest : public testing::TestWithParam<InterruptCase> {
protected:
    static void SetUpTestSuite()
    {
        s_xvfb.Start(1920, 1080);
        if (!s_xvfb.IsRunning()) {
            return;
        }
        // One photograph for every case: 4000 x 3000, shown shrunk to 1352 x 1014.
        s_pHome = new CSaverHome;
        s_pHome->WriteSettings(4000, 3000, 200, 120, 40);
    }
    static void TearDownTestSuite()
    {
        delete s_pHome;
        s_pHome = nullptr;
        s_xvfb.Stop();
    }

    static CSuiteXvfb s_xvfb;
    static CSaverHome* s_pHome;
};

CSuiteXvfb InterruptTest::s_xvfb;
CSaverHome* InterruptTest::s_pHome = nullptr;

TEST_P(InterruptTest, EndsTheRunWithinATenthOfASecondMidTransition)
{
    PIXSAV_NEED_XVFB(s_xvfb);
    Display* pDisplay = XOpenDisplay(s_xvfb.GetDisplayName().c_str());
    ASSERT_NE(pDisplay, nullptr);
    XTestFakeMotionEvent(pDisplay, 0, 960, 540, CurrentTime);
    XSync(pDisplay, False);

    // A line per frame shown: "window W shown NANOS slot NANOS period NANOS".
    const std::string strFrameLog = s_pHome->GetFolder() + "/frames-" + GetParam().pszName + ".log";
    CSaverProcess saver;
    ASSERT_TRUE(
        saver.Start({PIXSAV_PROGRAM, "/s"},
                    {{"DISPLAY", s_xvfb.GetDisplayName()},
                     {"XDG_CONFIG_HOME", s_pHome->GetFolder()},
                     {"SDL_AUDIODRIVER", "dummy"},
                     {"LSAN_OPTIONS", std::string("print_suppressions=0:suppressions=") + PIXSAV_LSAN_SUPPRESSIONS},
                     {"PIXSAV_TEST_TRACE", "1"},
                     {"PIXSAV_TEST_FRAME_LOG", strFrameLog}}));
    ASSERT_TRUE(saver.WaitForLine("pixsav-trace: first frame", 60s)) << saver.GetOutput();
    // Well inside the transition: closing from the sides takes 339 frames here.
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(saver.IsRunning());

    const auto start = std::chrono::steady_clock::now();
    GetParam().interrupt(pDisplay, saver);
    const int nExit = saver.WaitForExit(10s);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(saver.GetEndSignal(), GetParam().nEndSignal) << saver.GetOutput();
    EXPECT_EQ(nExit, GetParam().nEndSignal == 0 ? 0 : 128 + GetParam().nEndSignal) << saver.GetOutput();
    EXPECT_LE(took, kEndLimit) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";

    // The tick ended early: far fewer frames than the whole transition, and
    // none shown after the interruption but one already on its way (both
    // clocks are the monotonic one).
    const std::string& strOut = saver.GetOutput();
    const long long nStart = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    std::ifstream log(strFrameLog);
    int nFrames = 0;
    int nAfter = 0;
    std::string strWindow, strShown;
    int nWindow = 0;
    long long nShown = 0;
    for (std::string strLine; std::getline(log, strLine);) {
        std::istringstream line(strLine);
        if (line >> strWindow >> nWindow >> strShown >> nShown) {
            ++nFrames;
            nAfter += nShown > nStart;
        }
    }
    EXPECT_GT(nFrames, 0) << strOut;
    EXPECT_LT(nFrames, 300) << strOut;
    EXPECT_LE(nAfter, 1) << "frames shown after the interruption";
    EXPECT_NE(strOut.find("pixsav-trace: WM_DESTROY"), std::string::npos) << strOut;
    XCloseDisplay(pDisplay);
}

// A preview whose parent is resized during a transition: the transition
// goes on in the frame buffer it holds, and the new size comes after it.
TEST_F(InterruptTest, APreviewResizedMidTransitionDrawsOnAtItsNewSize)
{
    PIXSAV_NEED_XVFB(s_xvfb);
    Display* pDisplay = XOpenDisplay(s_xvfb.GetDisplayName().c_str());
    ASSERT_NE(pDisplay, nullptr);
    // A smaller photograph: the transitions take a few seconds even under the sanitizers.
    CSaverHome home;
    home.WriteSettings(1600, 1200, 60, 140, 200);
    const Window parent = XCreateSimpleWindow(pDisplay, DefaultRootWindow(pDisplay), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow(pDisplay, parent);
    XSync(pDisplay, False);
    CSaverProcess saver;
    ASSERT_TRUE(
        saver.Start({PIXSAV_PROGRAM, "/p", std::to_string(parent)},
                    {{"DISPLAY", s_xvfb.GetDisplayName()},
                     {"XDG_CONFIG_HOME", home.GetFolder()},
                     {"SDL_AUDIODRIVER", "dummy"},
                     {"LSAN_OPTIONS", std::string("print_suppressions=0:suppressions=") + PIXSAV_LSAN_SUPPRESSIONS},
                     {"PIXSAV_TEST_TRACE", "1"}}));
    ASSERT_TRUE(saver.WaitForLine("pixsav-trace: first frame", 60s)) << saver.GetOutput();
    for (int i = 0; i < 5; ++i) {
        XResizeWindow(pDisplay, parent, unsigned(640 + 100 * i), unsigned(480 + 50 * i));
        XSync(pDisplay, False);
        std::this_thread::sleep_for(50ms);
    }
    // The first slide ends, the second is drawn at the last size.
    ASSERT_TRUE(saver.WaitForLine("slide drawn", 60s)) << saver.GetOutput();
    ASSERT_TRUE(saver.WaitForLine("first frame", 60s)) << saver.GetOutput();
    EXPECT_TRUE(saver.IsRunning());
    XDestroyWindow(pDisplay, parent);
    XSync(pDisplay, False);
    EXPECT_EQ(saver.WaitForExit(40s), 0) << saver.GetOutput();
    XCloseDisplay(pDisplay);
}

void PressKey(Display* pDisplay, CSaverProcess&)
{
    const KeyCode key = XKeysymToKeycode(pDisplay, XK_a);
    XTestFakeKeyEvent(pDisplay, key, True, CurrentTime);
    XTestFakeKeyEvent(pDisplay, key, False, CurrentTime);
    XSync(pDisplay, False);
}

void PressButton(Display* pDisplay, CSaverProcess&)
{
    XTestFakeButtonEvent(pDisplay, 1, True, CurrentTime);
    XTestFakeButtonEvent(pDisplay, 1, False, CurrentTime);
    XSync(pDisplay, False);
}

void MovePointer(Display* pDisplay, CSaverProcess&)
{
    XTestFakeMotionEvent(pDisplay, 0, 1000, 580, CurrentTime);
    XSync(pDisplay, False);
}

void Terminate(Display*, CSaverProcess& saver)
{
    saver.Signal(SIGTERM);
}

// The request pixsav --quit sends (the program itself is tried in the saver
// and multi-monitor tests; sent from here, the moment it leaves is known).
void AskToQuit(Display* pDisplay, CSaverProcess&)
{
    const Window owner = XGetSelectionOwner(
        pDisplay,
        XInternAtom(pDisplay, ("_PIXSAV_FULLSCREEN_" + std::to_string(DefaultScreen(pDisplay))).c_str(), False));
    ASSERT_NE(owner, 0ul) << "no saver owns the selection";
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = owner;
    ev.xclient.message_type = XInternAtom(pDisplay, "_PIXSAV_QUIT", False);
    ev.xclient.format = 32;
    XSendEvent(pDisplay, owner, False, NoEventMask, &ev);
    XSync(pDisplay, False);
}

INSTANTIATE_TEST_SUITE_P(Inputs, InterruptTest,
                         testing::Values(InterruptCase{"Key", &PressKey}, InterruptCase{"Button", &PressButton},
                                         InterruptCase{"Motion", &MovePointer},
                                         InterruptCase{"Sigterm", &Terminate, SIGTERM},
                                         InterruptCase{"Quit", &AskToQuit}),
                         [](const testing::TestParamInfo<InterruptCase>& info) {
                             return std::string(info.param.pszName);
                         });

} // namespace
