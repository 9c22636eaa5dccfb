// pixsav /s under a private headless compositor. Under sway and phoc (both
// with the layer shell): a slide with its caption on every output, each in
// its own place; the outputs animating at once, one transition frame per
// output frame; SIGTERM ends the run by the signal once every output's
// window is gone, pixsav --quit mid-transition within a moment, also while
// the compositor sends no frames; a second start leaves the first alone;
// the compositor going away ends the run. Under sway, which has a keyboard and output commands: a key
// mid-transition ends the run within 100 ms; a scaled output gets device
// pixels and a matching DPI; an output given a new size gets a new frame
// buffer; an output plugged in gets its own show; without the layer shell,
// full-screen windows do the same. Under weston (no layer shell, no seat):
// the full-screen window on its output, with nothing said on stderr unless
// PIXSAV_DEBUG asks; with weston's outputs as windows on a sway, an output
// closed ends only its own show.
// gtest before Xlib, whose macros clash with its names.
#include <gtest/gtest.h>

#include "platform/types/wintypes.h"
#include "tests/wayland/compositor.h"
#include "tests/x11/harness.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>
#include <thread>
#include <unistd.h>

// In the enumeration's own namespace, where the test's output looks for it:
// the compositor's name, not its bytes.
static void PrintTo(ECompositor kind, std::ostream* pOut)
{
    *pOut << CCompositor::GetName(kind);
}

namespace {

using namespace std::chrono_literals;

constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;
const std::vector<CCompositorOutput> kTwoOutputs = {{800, 600, 1}, {640, 480, 1}};
// A new output lights up within a second in an optimised build; the
// sanitizers make preparing its first slide take longer than that.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
constexpr auto kLitLimit = 1000ms;
#else
constexpr auto kLitLimit = 5000ms;
#endif
// Output 0's first transition (close from the sides, 800 pixels wide) takes
// about a second; this is its middle.
constexpr auto kIntoTheTransition = 400ms;

// The saver on one kind of compositor; the kind is the fixture's.
class CWaylandSaverFixture : public ::testing::Test {
protected:
    explicit CWaylandSaverFixture(ECompositor kind) : m_compositor(kind) {}

    void SetUp() override
    {
        std::string strMissing;
        if (!CCompositor::IsInstalled(m_compositor.GetKind(), &strMissing)) {
            GTEST_SKIP() << "the " << CCompositor::GetName(m_compositor.GetKind()) << " tests need " << strMissing
                         << " (scripts/deps.sh installs them)";
        }
        m_home.WriteSettings(kPictureWidth, kPictureHeight, 230, 180, 60);
    }

    // Starts the compositor with these outputs; fails the test when it cannot.
    bool StartCompositor(const std::vector<CCompositorOutput>& outputs)
    {
        std::string strError;
        const bool bStarted = m_compositor.Start(outputs, &strError);
        EXPECT_TRUE(bStarted) << strError;
        return bStarted;
    }

    std::map<std::string, std::string> ClientEnvironment() const
    {
        std::map<std::string, std::string> env = m_compositor.GetClientEnvironment();
        const char* pszLsan = std::getenv("LSAN_OPTIONS");
        std::string strLsan = std::string("print_suppressions=0:suppressions=") + PIXSAV_LSAN_SUPPRESSIONS;
        if (pszLsan != nullptr && *pszLsan != '\0') {
            strLsan = std::string(pszLsan) + ":" + strLsan;
        }
        env["LSAN_OPTIONS"] = strLsan;
        env["DISPLAY"] = ""; // no X server to fall back on
        return env;
    }

    bool StartSaver(CSaverProcess& saver, std::vector<std::string> args = {"/s"})
    {
        std::map<std::string, std::string> env = ClientEnvironment();
        env["XDG_CONFIG_HOME"] = m_home.GetFolder();
        env["SDL_AUDIODRIVER"] = "dummy";
        env["PIXSAV_TEST_TRACE"] = "1";
        for (const auto& [strName, strValue] : m_env) {
            env[strName] = strValue;
        }
        args.insert(args.begin(), PIXSAV_PROGRAM);
        return saver.Start(args, env);
    }

    // The two-output compositor and the saver on it; with bIntoTransition,
    // returns in the middle of output 0's first transition.
    bool StartOnTwoOutputs(CSaverProcess& saver, bool bIntoTransition = false)
    {
        if (!StartCompositor(kTwoOutputs) || !StartSaver(saver)) {
            return false;
        }
        if (bIntoTransition) {
            if (!Expect(saver, "tick on output 0")) {
                return false;
            }
            std::this_thread::sleep_for(kIntoTheTransition);
        }
        return true;
    }

    // Pixels that are not grey: the picture's (the desktop has none).
    static int CountColoured(const CShot& shot)
    {
        int n = 0;
        for (int y = 0; y < shot.nHeight; ++y) {
            for (int x = 0; x < shot.nWidth; ++x) {
                const unsigned char* p = shot.At(x, y);
                n += std::abs(p[0] - p[1]) >= 24 || std::abs(p[1] - p[2]) >= 24;
            }
        }
        return n;
    }

    // No output shows the slide any more.
    void ExpectDesktopBack(int nOutputs)
    {
        std::string strError;
        for (int m = 0; m < nOutputs; ++m) {
            CShot shot;
            ASSERT_TRUE(m_compositor.Screenshot(m, &shot, &strError)) << strError;
            EXPECT_EQ(CountColoured(shot), 0) << m_compositor.GetOutputName(m) << " still shows the slide";
        }
    }

    // The checks of one drawn slide on an output: the picture (its warm
    // colour) at natural size in the middle, the caption in white in the
    // bottom band below it, the promotional line in the top band above it.
    void ExpectSlide(int nOutput, int nScale)
    {
        const std::string strOutput = m_compositor.GetOutputName(nOutput);
        CShot shot;
        std::string strError;
        // A shot taken the moment the slide is reported drawn sometimes still
        // shows the output as it was (seen with full-screen windows, whose
        // configure the compositor may hold for up to 200 ms); a later one
        // shows the slide.
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (true) {
            ASSERT_TRUE(m_compositor.Screenshot(nOutput, &shot, &strError)) << strError;
            if (CountColoured(shot) > 0 || std::chrono::steady_clock::now() >= deadline) {
                break;
            }
            std::this_thread::sleep_for(100ms);
        }
        if (const char* pszDir = std::getenv("PIXSAV_TEST_SNAPSHOT_DIR")) {
            SaveShot(shot, std::string(pszDir) + "/wayland-" + CCompositor::GetName(m_compositor.GetKind()) + "-" +
                               strOutput + ".ppm");
        }
        CRect rcPicture(shot.nWidth, shot.nHeight, -1, -1);
        CRect rcBottomText(shot.nWidth, shot.nHeight, -1, -1);
        CRect rcTopText(shot.nWidth, shot.nHeight, -1, -1);
        for (int y = 0; y < shot.nHeight; ++y) {
            for (int x = 0; x < shot.nWidth; ++x) {
                const unsigned char* p = shot.At(x, y);
                const bool bGrey = std::abs(p[0] - p[1]) < 24 && std::abs(p[1] - p[2]) < 24;
                CRect* pBox = nullptr;
                if (!bGrey) {
                    pBox = &rcPicture;
                } else if (p[0] > 200) {
                    pBox = y < shot.nHeight / 2 ? &rcTopText : &rcBottomText;
                }
                if (pBox != nullptr) {
                    pBox->SetRect(std::min<int>(pBox->left, x), std::min<int>(pBox->top, y),
                                  std::max<int>(pBox->right, x + 1), std::max<int>(pBox->bottom, y + 1));
                }
            }
        }
        ASSERT_FALSE(rcPicture.IsRectEmpty()) << "no picture on " << strOutput;
        EXPECT_NEAR(rcPicture.Width(), kPictureWidth, 2) << strOutput << ": natural size";
        EXPECT_NEAR(rcPicture.Height(), kPictureHeight, 2) << strOutput;
        EXPECT_NEAR(rcPicture.left + rcPicture.right, shot.nWidth, 2) << strOutput << ": centred across";
        ASSERT_FALSE(rcBottomText.IsRectEmpty()) << "no caption on " << strOutput;
        EXPECT_GT(rcBottomText.top, rcPicture.bottom) << strOutput << ": the caption lies below the picture";
        EXPECT_NEAR(rcBottomText.left + rcBottomText.right, shot.nWidth, 4 * nScale)
            << strOutput << ": caption centred";
        // 16-pixel text at 96 DPI, twice that on a doubled output.
        EXPECT_GT(rcBottomText.Height(), 8 * nScale) << strOutput << ": caption size";
        EXPECT_LT(rcBottomText.Height(), 24 * nScale) << strOutput << ": caption size";
        ASSERT_FALSE(rcTopText.IsRectEmpty()) << "no promotional line on " << strOutput;
        EXPECT_LT(rcTopText.bottom, rcPicture.top) << strOutput << ": the promotional line lies above the picture";
    }

    // Waits until the output holds the line (the output processes write in
    // any order); false (and a failure naming it) at the limit.
    bool Expect(CSaverProcess& saver, const std::string& strLine, std::chrono::milliseconds limit = 15s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (saver.GetOutput().find(strLine) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ADD_FAILURE() << "no \"" << strLine << "\" in:\n" << saver.GetOutput();
                return false;
            }
            saver.WaitForLine("pixsav", 50ms);
        }
        return true;
    }

    // pixsav --quit (with its arguments) as a client of the compositor: its
    // exit status and what it said.
    int RunQuit(std::string* pstrOutput, std::vector<std::string> args = {"--quit"})
    {
        args.insert(args.begin(), PIXSAV_PROGRAM);
        CSaverProcess quit;
        if (!quit.Start(args, ClientEnvironment())) {
            return -1;
        }
        const int nExit = quit.WaitForExit(10s);
        *pstrOutput = quit.GetOutput();
        return nExit;
    }

    // The run ended through each window's close, not by a crash: with
    // status 0, or after a signal by that signal once the windows are gone.
    void ExpectEveryOutputDestroyed(CSaverProcess& saver, int nEndSignal = 0, int nOutputs = 2)
    {
        if (nEndSignal != 0) {
            ASSERT_TRUE(EndsBySignal(saver, nEndSignal, 10s));
        } else {
            ASSERT_EQ(saver.WaitForExit(10s), 0) << saver.GetOutput();
        }
        const std::string strOutput = saver.GetOutput();
        for (int m = 0; m < nOutputs; ++m) {
            EXPECT_NE(strOutput.find("WM_DESTROY on output " + std::to_string(m)), std::string::npos) << strOutput;
        }
    }

    CSaverHome m_home;
    CCompositor m_compositor;
    std::map<std::string, std::string> m_env; // more for the saver
};

// What every compositor with the layer shell must give.
class LayerShellTest : public CWaylandSaverFixture, public ::testing::WithParamInterface<ECompositor> {
protected:
    LayerShellTest() : CWaylandSaverFixture(GetParam()) {}
};

// What needs sway: a keyboard, output commands.
class WaylandSaverTest : public CWaylandSaverFixture {
protected:
    WaylandSaverTest() : CWaylandSaverFixture(ECompositor::sway) {}
};

// A compositor without the layer shell and without a seat.
class WestonFallbackTest : public CWaylandSaverFixture {
protected:
    WestonFallbackTest() : CWaylandSaverFixture(ECompositor::weston) {}
};

// Without the layer shell, with outputs that can be closed (weston's
// windows on a sway).
class WestonOutputsTest : public CWaylandSaverFixture {
protected:
    WestonOutputsTest() : CWaylandSaverFixture(ECompositor::westonInSway) {}
};

} // namespace

TEST_P(LayerShellTest, EveryOutputShowsItsOwnSlidePacedByItsFrames)
{
    CSaverProcess saver;
    ASSERT_TRUE(StartOnTwoOutputs(saver));
    ASSERT_TRUE(Expect(saver, "at 0,0 size 800x600 scale 1 dpi 96"));
    ASSERT_TRUE(Expect(saver, "at 800,0 size 640x480 scale 1 dpi 96"));
    for (int m = 0; m < 2; ++m) {
        ASSERT_TRUE(Expect(saver, " output frames on output " + std::to_string(m)));
    }
    // Each slide stays 1.5 s before the next transition starts.
    ExpectSlide(0, 1);
    ExpectSlide(1, 1);

    // Every transition frame waited for a frame of its output's clock.
    const std::regex frames("slide drawn, (\\d+) frames in \\d+ ms, (\\d+) output frames on output (\\d)");
    int nLines = 0;
    const std::string strOutput = saver.GetOutput();
    for (std::sregex_iterator it(strOutput.begin(), strOutput.end(), frames), end; it != end; ++it, ++nLines) {
        const int nFrames = std::stoi((*it)[1]);
        const int nClock = std::stoi((*it)[2]);
        EXPECT_GT(nFrames, 20) << "a transition on output " << (*it)[3];
        EXPECT_NEAR(nClock, nFrames, 1) << "output " << (*it)[3] << ": not one frame per output frame";
    }
    EXPECT_GE(nLines, 2);
    EXPECT_NE(strOutput.find("layer yes"), std::string::npos) << "it has the layer shell";
    EXPECT_EQ(strOutput.find("CRITICAL"), std::string::npos) << strOutput;
    EXPECT_EQ(strOutput.find("WARNING"), std::string::npos) << strOutput;
    // The outputs animate at once: both first slides begin before either is drawn.
    const std::size_t nFirstDrawn = strOutput.find("slide drawn");
    EXPECT_LT(strOutput.find("tick on output 0"), nFirstDrawn) << strOutput;
    EXPECT_LT(strOutput.find("tick on output 1"), nFirstDrawn) << strOutput;

    saver.Signal(SIGTERM);
    ExpectEveryOutputDestroyed(saver, SIGTERM);
}

// The locker that follows the saver: pixsav --quit ends every output's show
// mid-transition and returns once the desktop is back; with no saver
// running it says so and fails.
TEST_P(LayerShellTest, QuitEndsEveryOutputMidTransitionAndReturnsWhenTheDesktopIsBack)
{
    CSaverProcess saver;
    ASSERT_TRUE(StartOnTwoOutputs(saver, true));
    std::string strSaid;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunQuit(&strSaid), 0) << strSaid;
    const auto took = std::chrono::steady_clock::now() - start;
    for (int m = 0; m < 2; ++m) {
        EXPECT_TRUE(Expect(saver, "WM_DESTROY on output " + std::to_string(m), 100ms)) << "not ended by --quit";
    }
    // A process start and a run's end: well under a slide period.
    EXPECT_LT(took, 1000ms) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    ExpectDesktopBack(2);
    ExpectEveryOutputDestroyed(saver);

    EXPECT_EQ(RunQuit(&strSaid), 1);
    EXPECT_NE(strSaid.find("no full-screen saver is running"), std::string::npos) << strSaid;
}

// A compositor that sends no frames (as under a session lock, whose surface
// covers the saver's; here it is stopped outright): the saver neither spins
// nor stops, it waits for its frames with little CPU and ends at once on
// --quit, which does not go through the compositor.
TEST_P(LayerShellTest, WithoutFramesTheSaverWaitsQuietlyAndStillEndsOnQuit)
{
    CSaverProcess saver;
    ASSERT_TRUE(StartOnTwoOutputs(saver, true));
    m_compositor.Freeze(true);
    // The CPU time the process took, in clock ticks.
    auto cpuTicks = [&] {
        std::ifstream stat("/proc/" + std::to_string(saver.GetPid()) + "/stat");
        std::string strStat((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(strStat.substr(strStat.rfind(')') + 2));
        std::string strField;
        long nTicks = 0;
        for (int i = 3; i <= 15 && fields >> strField; ++i) {
            if (i == 14 || i == 15) {
                nTicks += std::stol(strField); // utime, stime
            }
        }
        return nTicks;
    };
    std::this_thread::sleep_for(500ms);
    const long nBefore = cpuTicks();
    std::this_thread::sleep_for(2s);
    const long nUsed = cpuTicks() - nBefore;
    EXPECT_TRUE(saver.IsRunning()) << saver.GetOutput();
    EXPECT_LT(nUsed, ::sysconf(_SC_CLK_TCK) / 2) << "busy while no frames come: " << nUsed << " ticks in 2 s";
    std::string strSaid;
    EXPECT_EQ(RunQuit(&strSaid), 0) << strSaid;
    for (int m = 0; m < 2; ++m) {
        EXPECT_TRUE(Expect(saver, "WM_DESTROY on output " + std::to_string(m), 100ms));
    }
    m_compositor.Freeze(false);
    ExpectEveryOutputDestroyed(saver);
}

TEST_P(LayerShellTest, SigtermMidTransitionEndsTheRunByTheSignal)
{
    CSaverProcess saver;
    ASSERT_TRUE(StartOnTwoOutputs(saver, true));
    saver.Signal(SIGTERM);
    ExpectEveryOutputDestroyed(saver, SIGTERM);
}

TEST_P(LayerShellTest, ASecondStartLeavesTheRunningSaverAlone)
{
    CSaverProcess first;
    ASSERT_TRUE(StartOnTwoOutputs(first));
    ASSERT_TRUE(Expect(first, "output 1 at"));
    CSaverProcess second;
    ASSERT_TRUE(StartSaver(second));
    EXPECT_EQ(second.WaitForExit(5s), 0) << second.GetOutput();
    EXPECT_EQ(second.GetOutput().find("output 0 at"), std::string::npos) << "a second show started";
    EXPECT_TRUE(first.IsRunning());
    first.Signal(SIGTERM);
    EXPECT_TRUE(EndsBySignal(first, SIGTERM, 5s));
}

TEST_P(LayerShellTest, TheCompositorGoingAwayEndsTheRun)
{
    CSaverProcess saver;
    ASSERT_TRUE(StartOnTwoOutputs(saver));
    ASSERT_TRUE(Expect(saver, "tick on output 1"));
    ASSERT_TRUE(m_compositor.Stop());
    EXPECT_EQ(saver.WaitForExit(5s), 0) << saver.GetOutput();
    ExpectEveryOutputDestroyed(saver);
}

INSTANTIATE_TEST_SUITE_P(Compositors, LayerShellTest, ::testing::Values(ECompositor::sway, ECompositor::phoc),
                         [](const ::testing::TestParamInfo<ECompositor>& info) {
                             return std::string(CCompositor::GetName(info.param));
                         });

TEST_F(WaylandSaverTest, AKeyMidTransitionEndsTheRunWithin100Ms)
{
    CSaverProcess saver;
    ASSERT_TRUE(StartOnTwoOutputs(saver, true));
    std::string strError;
    ASSERT_TRUE(m_compositor.SendKey(&strError)) << strError;
    // Both windows destroyed (what follows is the processes' teardown, which
    // a sanitizer build lengthens by its leak check), and the desktop back.
    for (int m = 0; m < 2; ++m) {
        EXPECT_TRUE(Expect(saver, "WM_DESTROY on output " + std::to_string(m), 100ms))
            << "not ended within 100 ms of the key";
    }
    ExpectDesktopBack(2);
    ExpectEveryOutputDestroyed(saver);
}

TEST_F(WaylandSaverTest, WithoutTheLayerShellEveryOutputGetsAFullScreenWindow)
{
    CSaverProcess saver;
    m_env["PIXSAV_TEST_NO_LAYER_SHELL"] = "1";
    m_env["PIXSAV_DEBUG"] = "1";
    ASSERT_TRUE(StartOnTwoOutputs(saver));
    ASSERT_TRUE(Expect(saver, "output 0 at 0,0 size 800x600 scale 1 dpi 96 refresh 60.00 layer no"));
    ASSERT_TRUE(Expect(saver, "output 1 at 800,0 size 640x480 scale 1 dpi 96 refresh 60.00 layer no"));
    for (int m = 0; m < 2; ++m) {
        ASSERT_TRUE(Expect(saver, " output frames on output " + std::to_string(m)));
    }
    ExpectSlide(0, 1);
    ExpectSlide(1, 1);
    std::string strError;
    ASSERT_TRUE(m_compositor.SendKey(&strError)) << strError;
    ExpectEveryOutputDestroyed(saver);
    const std::string strOutput = saver.GetOutput();
    const std::string strSaid = "no layer shell; using a full-screen window on each output\n";
    ASSERT_NE(strOutput.find(strSaid), std::string::npos) << strOutput;
    EXPECT_EQ(strOutput.find(strSaid, strOutput.find(strSaid) + 1), std::string::npos) << "said more than once";
}

TEST_F(WaylandSaverTest, AScaledOutputGetsDevicePixelsAndTheirDpi)
{
    if (!StartCompositor({{640, 480, 2}})) {
        return;
    }
    CSaverProcess saver;
    ASSERT_TRUE(StartSaver(saver, {"--backend", "wayland", "/s"}));
    ASSERT_TRUE(Expect(saver, "output 0 at 0,0 size 640x480 scale 2 dpi 192"));
    ASSERT_TRUE(Expect(saver, " output frames on output 0"));
    ExpectSlide(0, 2);
    saver.Signal(SIGINT);
    EXPECT_TRUE(EndsBySignal(saver, SIGINT, 5s));
}

TEST_F(WaylandSaverTest, AnOutputGivenANewSizeMidTransitionShowsTheNextSlideAtIt)
{
    CSaverProcess saver;
    ASSERT_TRUE(StartOnTwoOutputs(saver, true));
    ASSERT_TRUE(m_compositor.Command("output HEADLESS-1 resolution 1024x768"));
    // The transition under way finishes on the frame buffer it holds; the
    // next slide is drawn on the new one.
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    auto countDrawn = [&] {
        const std::string strOutput = saver.GetOutput();
        int n = 0;
        for (std::size_t i = strOutput.find("output frames on output 0"); i != std::string::npos;
             i = strOutput.find("output frames on output 0", i + 1)) {
            ++n;
        }
        return n;
    };
    while (countDrawn() < 2 && std::chrono::steady_clock::now() < deadline) {
        saver.WaitForLine("pixsav", 50ms);
    }
    ASSERT_GE(countDrawn(), 2) << saver.GetOutput();
    CShot shot;
    std::string strError;
    ASSERT_TRUE(m_compositor.Screenshot(0, &shot, &strError)) << strError;
    EXPECT_EQ(shot.nWidth, 1024);
    ExpectSlide(0, 1);
    saver.Signal(SIGTERM);
    ExpectEveryOutputDestroyed(saver, SIGTERM);
}

// An output plugged in while the saver runs gets a surface and a show of
// its own within a second, on its own frame clock; SIGTERM still ends
// everything. (The headless sway of Debian 12 cannot take an output away:
// "output HEADLESS-2 disable" fails to commit; removal is tested on X11.)
TEST_F(WaylandSaverTest, AnOutputPluggedInGetsItsOwnShowWithinASecond)
{
    CSaverProcess saver;
    ASSERT_TRUE(StartOnTwoOutputs(saver));
    ASSERT_TRUE(Expect(saver, "slide drawn"));
    ASSERT_TRUE(m_compositor.Command("create_output"));
    const auto added = std::chrono::steady_clock::now();
    std::string strOutputs;
    ASSERT_TRUE(m_compositor.Command("-t get_outputs", &strOutputs));
    ASSERT_NE(strOutputs.find("HEADLESS-3"), std::string::npos) << strOutputs;
    ASSERT_TRUE(Expect(saver, "output 2 at ", kLitLimit)) << "no surface on the new output in time";
    // Lit within a second: the picture's colour on the new output.
    CShot shot;
    std::string strError;
    bool bLit = false;
    while (!bLit && std::chrono::steady_clock::now() < added + kLitLimit) {
        ASSERT_TRUE(m_compositor.Screenshot(2, &shot, &strError)) << strError;
        bLit = CountColoured(shot) > 0;
    }
    EXPECT_TRUE(bLit) << "no slide on the new output in time";
    RecordProperty(
        "new_output_lit_ms",
        int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - added).count()));
    ASSERT_TRUE(Expect(saver, " output frames on output 2"));
    ExpectSlide(2, 1);

    saver.Signal(SIGTERM);
    ExpectEveryOutputDestroyed(saver, SIGTERM, 3);
}

// The full-screen window on weston's one output, drawn like a layer
// surface; neither GDK's complaint about the missing seat nor
// gtk-layer-shell's about the missing protocol reaches stderr, and the
// one-line notice only with PIXSAV_DEBUG. Without a seat nothing can be
// typed: --quit and SIGTERM end it.
TEST_F(WestonFallbackTest, TheOutputGetsAFullScreenWindowAndNothingIsSaid)
{
    if (!StartCompositor({{800, 600, 1}})) {
        return;
    }
    for (const bool bDebug : {false, true}) {
        if (bDebug) {
            m_env["PIXSAV_DEBUG"] = "1";
        }
        CSaverProcess saver;
        ASSERT_TRUE(StartSaver(saver));
        ASSERT_TRUE(Expect(saver, "output 0 at 0,0 size 800x600 scale 1 dpi 96 refresh 60.00 layer no"));
        ASSERT_TRUE(Expect(saver, " output frames on output 0"));
        ExpectSlide(0, 1);
        std::string strSaid;
        if (bDebug) {
            saver.Signal(SIGTERM);
        } else {
            EXPECT_EQ(RunQuit(&strSaid), 0) << strSaid;
        }
        ExpectEveryOutputDestroyed(saver, bDebug ? SIGTERM : 0, 1);
        ExpectDesktopBack(1);
        // Only the trace, and with PIXSAV_DEBUG the one notice first.
        std::istringstream lines(saver.GetOutput());
        std::string strLine;
        int nNotices = 0;
        while (std::getline(lines, strLine)) {
            if (strLine.rfind("pixsav-trace: ", 0) == 0) {
                continue;
            }
            ++nNotices;
            EXPECT_TRUE(bDebug) << "said without PIXSAV_DEBUG: " << strLine;
            EXPECT_EQ(strLine, "pixsav: the compositor has no layer shell; using a full-screen window on each output; "
                               "it has no seat, so only pixsav --quit or a signal ends the run");
        }
        EXPECT_EQ(nNotices, bDebug ? 1 : 0) << saver.GetOutput();
    }
}

// An output that goes while the saver runs ends only its own show: the
// other output's show goes on, and SIGTERM still ends it with status 0.
TEST_F(WestonOutputsTest, AnOutputClosedEndsOnlyItsShow)
{
    if (!StartCompositor({{500, 400, 1}, {500, 400, 1}})) {
        return;
    }
    CSaverProcess saver;
    ASSERT_TRUE(StartSaver(saver));
    ASSERT_TRUE(Expect(saver, "output 1 at 500,0 size 500x400 scale 1 dpi 96 refresh 60.00 layer no"));
    for (int m = 0; m < 2; ++m) {
        ASSERT_TRUE(Expect(saver, " output frames on output " + std::to_string(m)));
    }
    ASSERT_TRUE(m_compositor.CloseOutput(1));
    ASSERT_TRUE(Expect(saver, "WM_DESTROY on output 1", 2s)) << "the closed output's show did not end";
    const std::size_t nGone = saver.GetOutput().find("WM_DESTROY on output 1");
    // Under load weston's Wayland back end has been seen to end the whole
    // compositor with one of its windows (or to end both windows): the run
    // then ends as it must, and there is nothing left to test.
    if (saver.WaitForExit(300ms) >= 0 && !m_compositor.IsRunning()) {
        GTEST_SKIP() << "weston ended with its output's window";
    }
    EXPECT_TRUE(saver.IsRunning()) << saver.GetOutput();
    // The other output's next slide comes.
    EXPECT_TRUE(WaitUntil(
        [&] {
            saver.WaitForLine("pixsav", 50ms);
            return saver.GetOutput().find("output frames on output 0", nGone) != std::string::npos;
        },
        15s))
        << saver.GetOutput();
    EXPECT_EQ(saver.GetOutput().find("WM_DESTROY on output 0"), std::string::npos) << saver.GetOutput();
    saver.Signal(SIGTERM);
    ExpectEveryOutputDestroyed(saver, SIGTERM);
}
