// pixsav /s under a private headless sway: a slide with its caption on
// every output, each in its own place; the outputs animating at once, one
// transition frame per output frame; a key mid-transition ends the run
// within 100 ms, SIGTERM by the signal once every output's window is gone;
// a second start leaves the first alone; a scaled output gets device pixels
// and a matching DPI; an output given a new size gets a new frame buffer;
// without the layer shell, full-screen windows do the same; the compositor
// going away ends the run.
// gtest before Xlib, whose macros clash with its names.
#include <gtest/gtest.h>

#include "platform/types/wintypes.h"
#include "tests/wayland/sway.h"
#include "tests/x11/harness.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <regex>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;
const std::vector<CSwayOutput> kTwoOutputs = {{800, 600, 1}, {640, 480, 1}};
// Output 0's first transition (close from the sides, 800 pixels wide) takes
// about a second; this is its middle.
constexpr auto kIntoTheTransition = 400ms;

class WaylandSaverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string strMissing;
        if (!CSway::IsInstalled(&strMissing)) {
            GTEST_SKIP() << "the Wayland tests need " << strMissing << " (scripts/deps.sh installs them)";
        }
        m_home.WriteSettings(kPictureWidth, kPictureHeight, 230, 180, 60);
    }

    // Starts the compositor with these outputs; fails the test when it cannot.
    bool StartSway(const std::vector<CSwayOutput>& outputs)
    {
        std::string strError;
        const bool bStarted = m_sway.Start(outputs, &strError);
        EXPECT_TRUE(bStarted) << strError;
        return bStarted;
    }

    bool StartSaver(CSaverProcess& saver, std::vector<std::string> args = {"/s"})
    {
        std::map<std::string, std::string> env = m_sway.GetClientEnvironment();
        const char* pszLsan = std::getenv("LSAN_OPTIONS");
        std::string strLsan = std::string("print_suppressions=0:suppressions=") + PIXSAV_LSAN_SUPPRESSIONS;
        if (pszLsan != nullptr && *pszLsan != '\0') {
            strLsan = std::string(pszLsan) + ":" + strLsan;
        }
        env["LSAN_OPTIONS"] = strLsan;
        env["XDG_CONFIG_HOME"] = m_home.GetFolder();
        env["SDL_AUDIODRIVER"] = "dummy";
        env["PIXSAV_TEST_TRACE"] = "1";
        env["DISPLAY"] = ""; // no X server to fall back on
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
        if (!StartSway(kTwoOutputs) || !StartSaver(saver)) {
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

    // The checks of one drawn slide on an output: the picture (its warm
    // colour) at natural size in the middle, the caption in white in the
    // bottom band below it, the promotional line in the top band above it.
    void ExpectSlide(const std::string& strOutput, int nScale)
    {
        CShot shot;
        std::string strError;
        // A shot taken the moment the slide is reported drawn sometimes still
        // shows the output as it was (seen with full-screen windows, whose
        // configure the compositor may hold for up to 200 ms); a later one
        // shows the slide.
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (true) {
            ASSERT_TRUE(m_sway.Screenshot(strOutput, &shot, &strError)) << strError;
            if (CountColoured(shot) > 0 || std::chrono::steady_clock::now() >= deadline) {
                break;
            }
            std::this_thread::sleep_for(100ms);
        }
        if (const char* pszDir = std::getenv("PIXSAV_TEST_SNAPSHOT_DIR")) {
            SaveShot(shot, std::string(pszDir) + "/wayland-" + strOutput + ".ppm");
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

    // The run ended through each window's close, not by a crash: with
    // status 0, or after a signal by that signal once the windows are gone.
    void ExpectEveryOutputDestroyed(CSaverProcess& saver, int nEndSignal = 0)
    {
        if (nEndSignal != 0) {
            ASSERT_TRUE(EndsBySignal(saver, nEndSignal, 10s));
        } else {
            ASSERT_EQ(saver.WaitForExit(10s), 0) << saver.GetOutput();
        }
        const std::string strOutput = saver.GetOutput();
        for (int m = 0; m < 2; ++m) {
            EXPECT_NE(strOutput.find("WM_DESTROY on output " + std::to_string(m)), std::string::npos) << strOutput;
        }
    }

    CSaverHome m_home;
    CSway m_sway;
    std::map<std::string, std::string> m_env; // more for the saver
};

} // namespace

TEST_F(WaylandSaverTest, EveryOutputShowsItsOwnSlidePacedByItsFrames)
{
    CSaverProcess saver;
    ASSERT_TRUE(StartOnTwoOutputs(saver));
    ASSERT_TRUE(Expect(saver, "output 0 at 0,0 size 800x600 scale 1 dpi 96"));
    ASSERT_TRUE(Expect(saver, "output 1 at 800,0 size 640x480 scale 1 dpi 96"));
    for (int m = 0; m < 2; ++m) {
        ASSERT_TRUE(Expect(saver, " output frames on output " + std::to_string(m)));
    }
    // Each slide stays 1.5 s before the next transition starts.
    ExpectSlide("HEADLESS-1", 1);
    ExpectSlide("HEADLESS-2", 1);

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
    EXPECT_NE(strOutput.find("layer yes"), std::string::npos) << "sway has the layer shell";
    // The outputs animate at once: both first slides begin before either is drawn.
    const std::size_t nFirstDrawn = strOutput.find("slide drawn");
    EXPECT_LT(strOutput.find("tick on output 0"), nFirstDrawn) << strOutput;
    EXPECT_LT(strOutput.find("tick on output 1"), nFirstDrawn) << strOutput;

    std::string strError;
    ASSERT_TRUE(m_sway.SendKey(&strError)) << strError;
    EXPECT_EQ(saver.WaitForExit(5s), 0) << saver.GetOutput();
}

TEST_F(WaylandSaverTest, WithoutTheLayerShellEveryOutputGetsAFullScreenWindow)
{
    CSaverProcess saver;
    m_env["PIXSAV_TEST_NO_LAYER_SHELL"] = "1";
    ASSERT_TRUE(StartOnTwoOutputs(saver));
    ASSERT_TRUE(Expect(saver, "output 0 at 0,0 size 800x600 scale 1 dpi 96 refresh 60.00 layer no"));
    ASSERT_TRUE(Expect(saver, "output 1 at 800,0 size 640x480 scale 1 dpi 96 refresh 60.00 layer no"));
    for (int m = 0; m < 2; ++m) {
        ASSERT_TRUE(Expect(saver, " output frames on output " + std::to_string(m)));
    }
    ExpectSlide("HEADLESS-1", 1);
    ExpectSlide("HEADLESS-2", 1);
    std::string strError;
    ASSERT_TRUE(m_sway.SendKey(&strError)) << strError;
    ExpectEveryOutputDestroyed(saver);
    const std::string strOutput = saver.GetOutput();
    const std::string strSaid = "no layer shell; using a full-screen window on each output";
    ASSERT_NE(strOutput.find(strSaid), std::string::npos) << strOutput;
    EXPECT_EQ(strOutput.find(strSaid, strOutput.find(strSaid) + 1), std::string::npos) << "said more than once";
}

TEST_F(WaylandSaverTest, AKeyMidTransitionEndsTheRunWithin100Ms)
{
    CSaverProcess saver;
    ASSERT_TRUE(StartOnTwoOutputs(saver, true));
    std::string strError;
    ASSERT_TRUE(m_sway.SendKey(&strError)) << strError;
    // Both windows destroyed (what follows is the processes' teardown, which
    // a sanitizer build lengthens by its leak check), and the desktop back.
    for (int m = 0; m < 2; ++m) {
        EXPECT_TRUE(Expect(saver, "WM_DESTROY on output " + std::to_string(m), 100ms))
            << "not ended within 100 ms of the key";
    }
    for (const char* pszOutput : {"HEADLESS-1", "HEADLESS-2"}) {
        CShot shot;
        ASSERT_TRUE(m_sway.Screenshot(pszOutput, &shot, &strError)) << strError;
        EXPECT_EQ(CountColoured(shot), 0) << pszOutput << " still shows the slide";
    }
    ExpectEveryOutputDestroyed(saver);
}

TEST_F(WaylandSaverTest, SigtermMidTransitionEndsTheRunByTheSignal)
{
    CSaverProcess saver;
    ASSERT_TRUE(StartOnTwoOutputs(saver, true));
    saver.Signal(SIGTERM);
    ExpectEveryOutputDestroyed(saver, SIGTERM);
}

TEST_F(WaylandSaverTest, ASecondStartLeavesTheRunningSaverAlone)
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

TEST_F(WaylandSaverTest, AScaledOutputGetsDevicePixelsAndTheirDpi)
{
    if (!StartSway({{640, 480, 2}})) {
        return;
    }
    CSaverProcess saver;
    ASSERT_TRUE(StartSaver(saver, {"--backend", "wayland", "/s"}));
    ASSERT_TRUE(Expect(saver, "output 0 at 0,0 size 640x480 scale 2 dpi 192"));
    ASSERT_TRUE(Expect(saver, " output frames on output 0"));
    ExpectSlide("HEADLESS-1", 2);
    saver.Signal(SIGINT);
    EXPECT_TRUE(EndsBySignal(saver, SIGINT, 5s));
}

TEST_F(WaylandSaverTest, AnOutputGivenANewSizeMidTransitionShowsTheNextSlideAtIt)
{
    CSaverProcess saver;
    ASSERT_TRUE(StartOnTwoOutputs(saver, true));
    ASSERT_TRUE(m_sway.Command("output HEADLESS-1 resolution 1024x768"));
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
    ASSERT_TRUE(m_sway.Screenshot("HEADLESS-1", &shot, &strError)) << strError;
    EXPECT_EQ(shot.nWidth, 1024);
    ExpectSlide("HEADLESS-1", 1);
    saver.Signal(SIGTERM);
    ExpectEveryOutputDestroyed(saver, SIGTERM);
}

TEST_F(WaylandSaverTest, TheCompositorGoingAwayEndsTheRun)
{
    CSaverProcess saver;
    ASSERT_TRUE(StartOnTwoOutputs(saver));
    ASSERT_TRUE(Expect(saver, "tick on output 1"));
    ASSERT_TRUE(m_sway.Stop());
    EXPECT_EQ(saver.WaitForExit(5s), 0) << saver.GetOutput();
    ExpectEveryOutputDestroyed(saver);
}
