// The saver program on a private Xvfb: a slide drawn into a preview child
// and into a given window (caption band and picture placement read back),
// the preview following its parent, the ends of each kind of run, the
// single full-screen instance, and the failures that must exit cleanly.
#include <gtest/gtest.h>
// (before the X headers, whose None macro it would clash with)
#include "platform/types/wintypes.h"
#include "tests/x11/harness.h"
#include "tests/x11/suite_xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace std::chrono_literals;

namespace {

// CountFullScreenWindows recognises a full-screen saver by exactly this size. The pointer
// positions used in the tests are plain numbers, (400, 300) being the middle of this screen, so a
// change here means checking them too.
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
// The test picture: one colour, small enough to be shown at natural size.
constexpr int kPictureWidth = 64;
// ExpectSlide compares the measured picture with these two numbers. They hold only while the test
// windows leave room for 64 by 48 between the caption bands, since a picture that had to shrink
// would fail the natural-size check.
constexpr int kPictureHeight = 48;

// The tests share one X server, but each gets its own fixture object, and with it a new display
// connection and a new settings folder. CSaverProcess objects are locals of the test bodies, so
// they are gone before TearDown closes the connection. Closing it also makes the server destroy
// the windows the test made and did not destroy. State of the server itself, such as the pointer
// position or a key held down, does carry over from one test to the next.
class SaverTest : public ::testing::Test {
protected:
    // Start returns nothing here. A missing or failed server is remembered in s_xvfb and turns
    // into a skip or a failure in each test's SetUp.
    static void SetUpTestSuite() { s_xvfb.Start(kScreenWidth, kScreenHeight); }
    static void TearDownTestSuite() { s_xvfb.Stop(); }

    // A skip or a fatal failure in here keeps the test body from running, but googletest still
    // calls TearDown.
    void SetUp() override
    {
        // This has to come first: GetDisplayName goes through a pointer that is null when Xvfb is
        // not installed.
        PIXSAV_NEED_XVFB(s_xvfb);
        m_pDisplay = XOpenDisplay(s_xvfb.GetDisplayName().c_str());
        ASSERT_NE(m_pDisplay, nullptr);
        // Default settings for the tests. A test that needs sound or a larger picture calls
        // WriteSettings again before it starts the saver. The colour matters to ExpectSlide, which
        // tells the picture from the caption by its not being grey.
        m_home.WriteSettings(kPictureWidth, kPictureHeight, 230, 180, 60);
        // The pointer in a known place, away from any edge.
        XTestFakeMotionEvent(m_pDisplay, 0, 400, 300, CurrentTime);
        // Makes sure the server has handled the motion before a saver starts, so that a
        // full-screen run does not take it for the user moving the pointer.
        XSync(m_pDisplay, False);
    }
    void TearDown() override
    {
        // Null when SetUp skipped the test or could not open the display.
        if (m_pDisplay != nullptr) {
            XCloseDisplay(m_pDisplay);
        }
    }

    // Returned by value, so a test can replace single entries, such as DISPLAY or SDL_AUDIODRIVER,
    // before it passes the map to Start.
    std::map<std::string, std::string> SaverEnvironment() const
    {
        const char* pszLsan = std::getenv("LSAN_OPTIONS");
        std::string strLsan = std::string("print_suppressions=0:suppressions=") + PIXSAV_LSAN_SUPPRESSIONS;
        // Options already in the environment are kept and put in front, joined by a colon:
        // "verbosity=1" becomes "verbosity=1:print_suppressions=0:suppressions=...". An empty
        // variable counts as unset, which avoids a leading colon. The print_suppressions=0 part
        // matters to ExpectOnlyTrace, which would take the leak checker's list of matched
        // suppressions for a complaint by the saver.
        if (pszLsan != nullptr && *pszLsan != '\0') {
            strLsan = std::string(pszLsan) + ":" + strLsan;
        }
        return {{"DISPLAY", s_xvfb.GetDisplayName()},
                {"XDG_CONFIG_HOME", m_home.GetFolder()},
                {"SDL_AUDIODRIVER", "dummy"},
                {"LSAN_OPTIONS", strLsan},
                {"PIXSAV_TEST_TRACE", "1"}};
    }
    // Callers pass the options only; the program's path goes in front as the first argument. Tests
    // that need a changed environment call saver.Start themselves.
    bool StartSaver(CSaverProcess& saver, std::vector<std::string> args)
    {
        args.insert(args.begin(), PIXSAV_PROGRAM);
        return saver.Start(args, SaverEnvironment());
    }

    // Returns only once the window is mapped, so callers may hand its id to a saver or give it the
    // focus at once. The background is white on purpose for the checks: ExpectSlide takes white
    // for caption text, so an area the saver left undrawn stretches the caption's box and fails
    // the test.
    Window MakeWindow(int nWidth, int nHeight, int nX = 10, int nY = 10)
    {
        const Window w = XCreateSimpleWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), nX, nY, unsigned(nWidth),
                                             unsigned(nHeight), 0, 0, WhitePixel(m_pDisplay, 0));
        // Selected before the window is mapped; the other way round, the MapNotify could be missed
        // and the loop below would wait for ever.
        XSelectInput(m_pDisplay, w, StructureNotifyMask);
        XMapWindow(m_pDisplay, w);
        XEvent ev;
        // XWindowEvent blocks until an event for this window comes. Other structure events are
        // dropped on the way to the MapNotify.
        do {
            XWindowEvent(m_pDisplay, w, StructureNotifyMask, &ev);
        } while (ev.type != MapNotify);
        return w;
    }

    // Top-level windows that are mapped and override-redirect: full-screen savers.
    int CountFullScreenWindows()
    {
        Window root;
        Window parent;
        Window* pChildren = nullptr;
        unsigned nChildren = 0;
        int nCount = 0;
        // Lists the direct children of the root window only, so a preview child inside a test's
        // window is not looked at.
        XQueryTree(m_pDisplay, DefaultRootWindow(m_pDisplay), &root, &parent, &pChildren, &nChildren);
        for (unsigned i = 0; i < nChildren; ++i) {
            XWindowAttributes wa;
            // All four conditions are needed. The demo window, for one, is also 800 by 600 but is
            // not override-redirect, so it does not count.
            if (XGetWindowAttributes(m_pDisplay, pChildren[i], &wa) && wa.override_redirect &&
                wa.map_state == IsViewable && wa.width == kScreenWidth && wa.height == kScreenHeight) {
                ++nCount;
            }
        }
        // XQueryTree leaves the list null when there are no children.
        if (pChildren != nullptr) {
            XFree(pChildren);
        }
        return nCount;
    }

    // Everything the saver wrote is the trace: no X error, no complaint.
    static void ExpectOnlyTrace(const std::string& strOut, const std::string& strContext)
    {
        // Goes through the output line by line. No output at all passes, while an empty line
        // fails, as it lacks the prefix.
        std::size_t i = 0;
        while (i < strOut.size()) {
            // A last line without a newline ends at the end of the text: find gives npos there,
            // and min cuts it to the size. The step to j + 1 then ends the loop.
            const std::size_t j = std::min(strOut.find('\n', i), strOut.size());
            EXPECT_EQ(strOut.compare(i, 14, "pixsav-trace: "), 0) << strContext << " said: " << strOut.substr(i, j - i);
            i = j + 1;
        }
    }

    // The checks of one drawn slide: the picture at natural size, centred
    // between the bands; the caption in white, centred in the bottom band;
    // black elsewhere.
    void ExpectSlide(Display* pDisplay, Window w, const char* pszName)
    {
        CWindowPixels pixels;
        // A failed ASSERT returns from this helper only; the calling test goes on with its next
        // statement.
        ASSERT_TRUE(pixels.Read(pDisplay, w));
        // An aid for looking at a failure: with the variable set to a folder, each checked slide
        // is saved there under its name. The checks themselves do not depend on it.
        if (const char* pszDir = std::getenv("PIXSAV_TEST_SNAPSHOT_DIR")) {
            pixels.Save(std::string(pszDir) + "/" + pszName + ".ppm");
        }
        const int nW = pixels.GetWidth();
        const int nH = pixels.GetHeight();
        // The picture: the warm colour's bounding box (the effect changes
        // the colour, never into grey).
        CRect rcPicture(nW, nH, -1, -1);
        // Both boxes start inside out, so the first matching pixel sets all four edges, and a box
        // that no pixel touched still counts as empty. In a 300 by 220 window the start is (300,
        // 220, -1, -1), and a first pixel at (118, 86) makes it (118, 86, 119, 87).
        CRect rcText(nW, nH, -1, -1);
        int nOther = 0;
        long nRed = 0;
        long nBlue = 0;
        long nPictureCount = 0;
        for (int y = 0; y < nH; ++y) {
            for (int x = 0; x < nW; ++x) {
                const CRgb c = pixels.Get(x, y);
                // Grey means that red and green, and green and blue, each differ by less than 24.
                // The picture's 230, 180, 60 differs by 50 and 120 and so is colour. White and
                // black are grey and are told apart by red below: over 200 is caption, 25 to 200
                // is an edge pixel, and the rest is background.
                const bool bGrey = std::abs(c.r - c.g) < 24 && std::abs(c.g - c.b) < 24;
                CRect* pBox = nullptr;
                if (!bGrey) {
                    pBox = &rcPicture;
                    nRed += c.r;
                    nBlue += c.b;
                    ++nPictureCount;
                } else if (c.r > 200) {
                    pBox = &rcText;
                } else if (c.r > 24) {
                    ++nOther; // antialiased edges of the text
                }
                if (pBox != nullptr) {
                    pBox->left = std::min<int>(pBox->left, x);
                    pBox->top = std::min<int>(pBox->top, y);
                    // Right and bottom are exclusive, so that Width and Height count pixels:
                    // columns 118 to 181 give left 118, right 182 and a width of 64.
                    pBox->right = std::max<int>(pBox->right, x + 1);
                    pBox->bottom = std::max<int>(pBox->bottom, y + 1);
                }
            }
        }
        // Has to stop the function here, because the averages below divide by the number of
        // picture pixels.
        ASSERT_FALSE(rcPicture.IsRectEmpty()) << "no picture in " << pszName;
        // The picture's warm colour (red 230, blue 60) keeps red over blue.
        EXPECT_GT(nRed / nPictureCount, nBlue / nPictureCount + 80) << "channels mixed up";
        EXPECT_NEAR(rcPicture.Width(), kPictureWidth, 2) << "natural size";
        EXPECT_NEAR(rcPicture.Height(), kPictureHeight, 2);
        // Left plus right is twice the centre, so it equals the window's width when centred: 118 +
        // 182 = 300. The tolerance of 2 therefore allows the centre to be off by one pixel, and
        // the caption's 4 by two.
        EXPECT_NEAR(rcPicture.left + rcPicture.right, nW, 2) << "centred across";
        ASSERT_FALSE(rcText.IsRectEmpty()) << "no caption in " << pszName;
        EXPECT_GT(rcText.top, rcPicture.bottom) << "the caption lies below the picture";
        EXPECT_GT(rcText.top, nH * 3 / 4) << "in the bottom band";
        EXPECT_NEAR(rcText.left + rcText.right, nW, 4) << "centred";
        // Picture centred in {2 lh, H - lh}: its centre lies lh / 2 below the
        // window's; the caption's band is lh high, so lh >= the text height.
        const int nLine = nH - rcText.top; // at least the caption's height
        // With a window 220 high and a line height of 20, the picture's space runs from 40 to 200
        // and its centre lies at 120. That is above the 110 of the window's middle and below 110 +
        // nLine, since nLine is at least the height of the text. The exact line height depends on
        // the font, hence a range and not a value.
        const double dCentre = (rcPicture.top + rcPicture.bottom) / 2.0;
        EXPECT_GT(dCentre, nH / 2.0) << "the top keeps two bands, the bottom one";
        EXPECT_LT(dCentre, nH / 2.0 + nLine) << "the picture is not centred between the bands";
        // Allows two per cent of the window for the soft edges of the letters: 1320 pixels at 300
        // by 220.
        EXPECT_LT(nOther, nW * nH / 50) << "stray colour outside picture and caption";
    }

    static CSuiteXvfb s_xvfb;
    Display* m_pDisplay = nullptr;
    CSaverHome m_home;
};

CSuiteXvfb SaverTest::s_xvfb;

TEST_F(SaverTest, PreviewDrawsASlideFollowsItsParentAndEndsWithIt)
{
    const Window parent = MakeWindow(300, 220); // below 320: no promotional line
    CSaverProcess saver;
    // The id goes over in decimal here; other tests pass it in hexadecimal, in lower and upper
    // case, so the different spellings are covered between them.
    ASSERT_TRUE(StartSaver(saver, {"/p", std::to_string(parent)}));
    ASSERT_TRUE(saver.WaitForLine("slide drawn", 20s)) << saver.GetOutput();

    Window root;
    Window dummy;
    Window* pChildren = nullptr;
    unsigned nChildren = 0;
    XQueryTree(m_pDisplay, parent, &root, &dummy, &pChildren, &nChildren);
    // Exactly one child must be there before pChildren[0] is read.
    ASSERT_EQ(nChildren, 1u) << "one preview child";
    const Window child = pChildren[0];
    XFree(pChildren);
    XWindowAttributes wa;
    ASSERT_TRUE(XGetWindowAttributes(m_pDisplay, child, &wa));
    // A child's position is relative to its parent, so (0, 0) with the parent's size means that it
    // covers the parent fully.
    EXPECT_EQ(wa.x, 0);
    EXPECT_EQ(wa.y, 0);
    EXPECT_EQ(wa.width, 300);
    EXPECT_EQ(wa.height, 220);
    ExpectSlide(m_pDisplay, child, "preview");

    // Input does not end a preview.
    XTestFakeKeyEvent(m_pDisplay, XKeysymToKeycode(m_pDisplay, XK_space), True, CurrentTime);
    XTestFakeKeyEvent(m_pDisplay, XKeysymToKeycode(m_pDisplay, XK_space), False, CurrentTime);
    XSync(m_pDisplay, False);

    XResizeWindow(m_pDisplay, parent, 280, 200);
    XSync(m_pDisplay, False);
    // Polled, because the saver learns of the new size by an event and resizes its child in its
    // own time.
    EXPECT_TRUE(WaitUntil(
        [&] { return XGetWindowAttributes(m_pDisplay, child, &wa) && wa.width == 280 && wa.height == 200; }, 10s))
        << "the preview follows its parent's size";
    // The pixels are read again only after another slide, since the layout has to be worked out
    // anew for 280 by 200.
    ASSERT_TRUE(saver.WaitForLine("slide drawn", 20s)) << saver.GetOutput();
    ExpectSlide(m_pDisplay, child, "preview-resized");
    EXPECT_TRUE(saver.IsRunning());

    // The server destroys the child along with its parent, so the saver loses its window without
    // having asked for it. It must still go through its normal end, which the WM_DESTROY line
    // shows.
    XDestroyWindow(m_pDisplay, parent);
    XSync(m_pDisplay, False);
    EXPECT_EQ(saver.WaitForExit(10s), 0) << saver.GetOutput();
    EXPECT_NE(saver.GetOutput().find("WM_DESTROY"), std::string::npos);
}

TEST_F(SaverTest, WindowIdModeDrawsIntoTheWindowAndEndsOnSigterm)
{
    const Window w = MakeWindow(300, 240);
    char szId[32];
    std::snprintf(szId, sizeof szId, "0x%lx", static_cast<unsigned long>(w));
    CSaverProcess saver;
    ASSERT_TRUE(StartSaver(saver, {"-root", "--window-id", szId}));
    ASSERT_TRUE(saver.WaitForLine("slide drawn", 20s)) << saver.GetOutput();
    ExpectSlide(m_pDisplay, w, "window-id");

    // Two things are checked together: the process ends by the signal itself and not by an exit
    // status, and the trace shows that the cleaning up ran before that.
    saver.Signal(SIGTERM);
    EXPECT_TRUE(EndsBySignal(saver, SIGTERM, 10s)) << saver.GetOutput();
    EXPECT_NE(saver.GetOutput().find("pixsav-trace: WM_DESTROY"), std::string::npos) << saver.GetOutput();
    XWindowAttributes wa;
    EXPECT_TRUE(XGetWindowAttributes(m_pDisplay, w, &wa)) << "the window is not the saver's to destroy";
}

// XScreenSaver's window may go under the mode (a monitor unplugged, the
// preview closed), and its one SIGTERM may come while a slide is being
// drawn: either ends the run at once with nothing said, the window going
// with status 0, SIGTERM by the signal once the run is cleaned up.
TEST_F(SaverTest, TheWindowGoingOrASigtermEndsTheRunCleanlyAtAnyPoint)
{
    // A picture large enough that its transition takes a second or more.
    m_home.WriteSettings(320, 200, 230, 180, 60);
    // The moment of the stroke and its kind are separate flags, so another combination needs only
    // another row.
    struct {
        const char* pszName;
        bool bWhileDrawing; // right after the tick starts, else after its slide
        bool bDestroy;      // the window destroyed, else SIGTERM
    } cases[] = {
        {"window destroyed between slides", false, true},
        {"window destroyed while a slide is drawn", true, true},
        {"SIGTERM while a slide is drawn", true, false},
    };
    for (const auto& c : cases) {
        const Window w = MakeWindow(400, 300);
        char szId[32];
        std::snprintf(szId, sizeof szId, "0x%lX", static_cast<unsigned long>(w)); // as XScreenSaver writes it
        std::map<std::string, std::string> env = SaverEnvironment();
        // Here the window comes by the environment and not by an option, together with the
        // "--root" spelling of the mode.
        env["XSCREENSAVER_WINDOW"] = szId;
        CSaverProcess saver;
        ASSERT_TRUE(saver.Start({PIXSAV_PROGRAM, "--root"}, env)) << c.pszName;
        ASSERT_TRUE(saver.WaitForLine(c.bWhileDrawing ? "pixsav-trace: tick" : "slide drawn", 20s))
            << c.pszName << ": " << saver.GetOutput();
        if (c.bDestroy) {
            XDestroyWindow(m_pDisplay, w);
        } else {
            saver.Signal(SIGTERM);
        }
        // Xlib keeps requests in a buffer. Without this the destroy request might not leave the
        // test while it waits for the saver to exit.
        XSync(m_pDisplay, False);
        if (c.bDestroy) {
            EXPECT_EQ(saver.WaitForExit(10s), 0) << c.pszName << ": " << saver.GetOutput();
        } else {
            EXPECT_TRUE(EndsBySignal(saver, SIGTERM, 10s)) << c.pszName;
        }
        EXPECT_NE(saver.GetOutput().find("pixsav-trace: WM_DESTROY"), std::string::npos) << c.pszName;
        ExpectOnlyTrace(saver.GetOutput(), c.pszName);
        // In the other cases the window is gone already. Destroying it a second time would raise a
        // BadWindow error, which Xlib's default handler answers by ending the test program.
        if (!c.bDestroy) {
            XDestroyWindow(m_pDisplay, w);
        }
    }
}

// XScreenSaver runs one mode per monitor, each in its own window, and a
// full-screen saver may start beside them: none stands in another's way.
TEST_F(SaverTest, SeveralSaversRunAtOnce)
{
    // The two windows lie side by side, columns 10 to 309 and 400 to 699, so neither hides the
    // other when the pixels are read.
    const Window left = MakeWindow(300, 220, 10, 10);
    const Window right = MakeWindow(300, 220, 400, 10);
    CSaverProcess savers[2];
    const Window windows[2] = {left, right};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(StartSaver(savers[i], {"-root", "-window-id", std::to_string(windows[i])}));
    }
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(savers[i].WaitForLine("slide drawn", 20s)) << i << ": " << savers[i].GetOutput();
        ExpectSlide(m_pDisplay, windows[i], i == 0 ? "several-left" : "several-right");
    }

    // Started only after both slides have been checked, since its window covers the whole screen.
    CSaverProcess full;
    ASSERT_TRUE(StartSaver(full, {"/s"}));
    ASSERT_TRUE(full.WaitForLine("pixsav-trace: window", 20s))
        << "the window savers kept it from starting: " << full.GetOutput();
    // The trace line alone does not show that the window is up. The key is sent once the window is
    // viewable.
    ASSERT_TRUE(WaitUntil([&] { return CountFullScreenWindows() == 1; }, 10s));
    XTestFakeKeyEvent(m_pDisplay, XKeysymToKeycode(m_pDisplay, XK_a), True, CurrentTime);
    XTestFakeKeyEvent(m_pDisplay, XKeysymToKeycode(m_pDisplay, XK_a), False, CurrentTime);
    XSync(m_pDisplay, False);
    EXPECT_EQ(full.WaitForExit(10s), 0) << full.GetOutput();

    for (CSaverProcess& saver : savers) {
        EXPECT_TRUE(saver.IsRunning()) << "the key ended a window saver too";
        // Both are signalled before either is waited for, so the two runs clean up at the same
        // time.
        saver.Signal(SIGTERM);
    }
    for (CSaverProcess& saver : savers) {
        EXPECT_TRUE(EndsBySignal(saver, SIGTERM, 10s)) << saver.GetOutput();
    }
}

// Processed pictures beyond the budget go to a cache file of the run,
// which SIGTERM's clean end removes; a file a killed run left is removed
// at the start.
TEST_F(SaverTest, TheCacheFileIsTheRunsAndGoesWithIt)
{
    const std::string strCache = m_home.GetFolder() + "/cache";
    const std::string strFolder = strCache + "/pixsav";
    std::filesystem::create_directories(strFolder);
    const std::string strLeft = strFolder + "/pictures-killed.cache";
    std::ofstream(strLeft) << "left by a killed run";
    // Lists the folder anew on each call, so the same helper serves for the state during the run
    // and after it.
    auto cacheFiles = [&] {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(strFolder))
            files.push_back(entry.path());
        return files;
    };
    const Window w = MakeWindow(300, 240);
    char szId[32];
    std::snprintf(szId, sizeof szId, "0x%lx", static_cast<unsigned long>(w));
    std::map<std::string, std::string> env = SaverEnvironment();
    env["XDG_CACHE_HOME"] = strCache;
    // The budget is far below one picture: 64 by 48 is 3072 pixels, more than 1 KB even at one
    // byte each.
    env["PIXSAV_TEST_PICTURE_BUDGET_KB"] = "1"; // only the picture shown stays in memory
    CSaverProcess saver;
    ASSERT_TRUE(saver.Start({PIXSAV_PROGRAM, "-window-id", szId}, env));
    ASSERT_TRUE(saver.WaitForLine("slide drawn", 20s)) << saver.GetOutput();
    ASSERT_TRUE(saver.WaitForLine("slide drawn", 20s)) << saver.GetOutput();
    // Has to be taken while the saver runs, because its clean end removes the file.
    const auto during = cacheFiles();
    // A single count checks both halves: two files would mean that the old one was kept, none that
    // the run wrote nothing to disk.
    ASSERT_EQ(during.size(), 1u) << "the killed run's file is still there, or the run made none";
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(during[0].filename().string().rfind("pictures-", 0), 0u) << during[0];
    // Mode 0600: the owner may read and write, nobody else has access.
    EXPECT_EQ(std::filesystem::status(during[0]).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    saver.Signal(SIGTERM);
    EXPECT_TRUE(EndsBySignal(saver, SIGTERM, 10s)) << saver.GetOutput();
    EXPECT_TRUE(cacheFiles().empty());
}

TEST_F(SaverTest, WithoutASoundDeviceTheSaverSaysNothing)
{
    // The added true turns the sound on; without it the run would not try the device at all and
    // the test would prove nothing.
    m_home.WriteSettings(kPictureWidth, kPictureHeight, 230, 180, 60, true);
    std::map<std::string, std::string> env = SaverEnvironment();
    env["SDL_AUDIODRIVER"] = "alsa";
    env["ALSA_CARD"] = "pixsav-no-such-card"; // ALSA complains about it on stderr
    const Window w = MakeWindow(200, 150);
    CSaverProcess saver;
    ASSERT_TRUE(saver.Start({PIXSAV_PROGRAM, "-window-id", std::to_string(w)}, env));
    ASSERT_TRUE(saver.WaitForLine("slide drawn", 20s)) << saver.GetOutput();
    saver.Signal(SIGTERM);
    ASSERT_TRUE(EndsBySignal(saver, SIGTERM, 10s)) << saver.GetOutput();
    ExpectOnlyTrace(saver.GetOutput(), "without a sound device, the saver");
}

TEST_F(SaverTest, FullScreenEndsOnAKey)
{
    CSaverProcess saver;
    ASSERT_TRUE(StartSaver(saver, {"/S"}));
    ASSERT_TRUE(saver.WaitForLine("pixsav-trace: window", 20s)) << saver.GetOutput();
    ASSERT_TRUE(WaitUntil([&] { return CountFullScreenWindows() == 1; }, 10s));
    XTestFakeKeyEvent(m_pDisplay, XKeysymToKeycode(m_pDisplay, XK_a), True, CurrentTime);
    // The release matters as much as the press: the server is shared, and a key left down would
    // stay down for the tests that follow.
    XTestFakeKeyEvent(m_pDisplay, XKeysymToKeycode(m_pDisplay, XK_a), False, CurrentTime);
    XSync(m_pDisplay, False);
    EXPECT_EQ(saver.WaitForExit(10s), 0) << saver.GetOutput();
    EXPECT_NE(saver.GetOutput().find("WM_DESTROY"), std::string::npos);
}

TEST_F(SaverTest, FullScreenIgnoresASmallPointerMoveButEndsOnALargerOne)
{
    CSaverProcess saver;
    ASSERT_TRUE(StartSaver(saver, {"-s"}));
    ASSERT_TRUE(saver.WaitForLine("pixsav-trace: window", 20s)) << saver.GetOutput();
    // From the starting point (400, 300) these moves reach offsets of (2, 1) and (3, -2), which
    // must be ignored. The later one to (420, 300) is 20 pixels away and must end the run. The
    // numbers depend on the position set in SetUp.
    XTestFakeMotionEvent(m_pDisplay, 0, 402, 301, CurrentTime);
    XTestFakeMotionEvent(m_pDisplay, 0, 403, 298, CurrentTime);
    XSync(m_pDisplay, False);
    // The first slide comes after the motion has been handled.
    ASSERT_TRUE(saver.WaitForLine("slide drawn", 20s)) << saver.GetOutput();
    EXPECT_TRUE(saver.IsRunning()) << "a move within the slack ended the run";
    CWindowPixels pixels;
    XTestFakeMotionEvent(m_pDisplay, 0, 420, 300, CurrentTime);
    XSync(m_pDisplay, False);
    EXPECT_EQ(saver.WaitForExit(10s), 0) << saver.GetOutput();
}

TEST_F(SaverTest, FullScreenEndsWhenAnotherWindowTakesTheFocus)
{
    // Must be viewable before it can take the focus, or the server answers XSetInputFocus with an
    // error; MakeWindow sees to that by waiting for the mapping.
    const Window other = MakeWindow(100, 100);
    CSaverProcess saver;
    ASSERT_TRUE(StartSaver(saver, {"/s"}));
    ASSERT_TRUE(saver.WaitForLine("pixsav-trace: window", 20s)) << saver.GetOutput();
    XSetInputFocus(m_pDisplay, other, RevertToParent, CurrentTime);
    XSync(m_pDisplay, False);
    EXPECT_EQ(saver.WaitForExit(10s), 0) << saver.GetOutput();
    EXPECT_NE(saver.GetOutput().find("WM_DESTROY"), std::string::npos);
}

// The click on every slide and the music once, through the program's own
// sound device: SDL's disk driver writes what it plays to a file.
TEST_F(SaverTest, SlideSoundAndMusicReachTheSoundDevice)
{
    const std::string strMidi = m_home.GetFolder() + "/tune.mid";
    // The pieces contain zero bytes, so each is given with its length; a plain literal would be
    // cut at the first zero. A changed piece needs its count changed too.
    const std::string strTrack = std::string("\x00\xC0\x00", 3) + std::string("\x00\x90\x3C\x64", 4) +
                                 std::string("\x60\x80\x3C\x40", 4) + std::string("\x00\xFF\x2F\x00", 4);
    // The track's length field takes four bytes, highest first. Three zeros and one char are
    // enough here, as the track has 3 + 4 + 4 + 4 = 15 bytes.
    std::ofstream(strMidi, std::ios::binary) << std::string("MThd\0\0\0\6\0\0\0\1\0\x60", 14) << "MTrk"
                                             << std::string("\0\0\0", 3) << char(strTrack.size()) << strTrack;
    m_home.WriteSettings(kPictureWidth, kPictureHeight, 230, 180, 60, true, strMidi);
    const std::string strAudio = m_home.GetFolder() + "/audio.raw";
    std::map<std::string, std::string> env = SaverEnvironment();
    env["SDL_AUDIODRIVER"] = "disk";
    env["SDL_DISKAUDIOFILE"] = strAudio;
    const Window w = MakeWindow(200, 150);
    CSaverProcess saver;
    ASSERT_TRUE(saver.Start({PIXSAV_PROGRAM, "-window-id", std::to_string(w)}, env));
    // The first slide comes at once, its click over the music: two more
    // slides bring two clicks after silences.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(saver.WaitForLine("slide drawn", 20s)) << saver.GetOutput();
    // The sound file is read only after the process has ended, when nothing more is being written
    // to it.
    saver.Signal(SIGTERM);
    ASSERT_TRUE(EndsBySignal(saver, SIGTERM, 10s)) << saver.GetOutput();

    // 44.1 kHz stereo 16-bit: count the stretches of sound.
    std::ifstream file(strAudio, std::ios::binary);
    // The braces are needed: with round brackets this line would declare a function.
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const auto* p = reinterpret_cast<const std::int16_t*>(bytes.data());
    // A frame is one 16-bit sample for each of the two channels, hence four bytes, with left at 2
    // * f and right at 2 * f + 1. An incomplete frame at the end is dropped.
    const std::size_t nFrames = bytes.size() / 4;
    int nBursts = 0;
    // Starts above the quarter-second limit, so that a sound in the very first frame counts as a
    // burst.
    std::size_t nQuiet = 44100; // frames since the last sound
    std::size_t nSounding = 0;
    for (std::size_t f = 0; f < nFrames; ++f) {
        const bool bLoud = std::abs(p[2 * f]) > 64 || std::abs(p[2 * f + 1]) > 64;
        if (bLoud) {
            // The limit is 11025 frames. Shorter gaps, such as the zero crossings within a tone,
            // do not split a sound, so music with a click over it counts as one burst.
            if (nQuiet > 44100 / 4) {
                ++nBursts; // a new sound after a quarter second of silence
            }
            nQuiet = 0;
            ++nSounding;
        } else {
            ++nQuiet;
        }
    }
    // The music at the start (with the first click), then a click before
    // each of the next two slides.
    EXPECT_GE(nBursts, 3) << bytes.size() << " bytes";
    // More than 22050 loud frames, half a second in all. Short clicks alone would not be expected
    // to add up to that, so this shows that the music was played.
    EXPECT_GT(nSounding, 44100u / 2) << "the half-second note and the clicks";
}

// The sound module and the libraries behind it are loaded only by a run
// that plays something, at its first sound: a silent run opens no device,
// writes no sound file and leaves no sound-server folder behind.
TEST_F(SaverTest, OnlyASaverThatPlaysLoadsTheSoundLibraries)
{
    for (const bool bSound : {false, true}) {
        SCOPED_TRACE(bSound ? "sound on" : "sound off");
        // Each case has its own folder, so a sound file or a pulse folder from one cannot be
        // mistaken for the other's.
        CSaverHome home;
        home.WriteSettings(kPictureWidth, kPictureHeight, 230, 180, 60, bSound);
        const std::string strAudio = home.GetFolder() + "/audio.raw";
        std::map<std::string, std::string> env = SaverEnvironment();
        env["XDG_CONFIG_HOME"] = home.GetFolder();
        env["SDL_AUDIODRIVER"] = "disk";
        env["SDL_DISKAUDIOFILE"] = strAudio;
        const Window w = MakeWindow(200, 150);
        CSaverProcess saver;
        ASSERT_TRUE(saver.Start({PIXSAV_PROGRAM, "-window-id", std::to_string(w)}, env));
        ASSERT_TRUE(saver.WaitForLine("slide drawn", 20s)) << saver.GetOutput();
        // Read while the saver is alive, since the process's entry under /proc goes away with it,
        // and after a slide, by which time a run with sound has played its first click.
        std::ifstream maps("/proc/" + std::to_string(saver.GetPid()) + "/maps");
        const std::string strMaps{std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
        saver.Signal(SIGTERM);
        ASSERT_TRUE(EndsBySignal(saver, SIGTERM, 10s)) << saver.GetOutput();
        // Without this check a list that could not be read would be empty, and the silent case
        // would pass for the wrong reason.
        ASSERT_NE(strMaps.find("pixsav"), std::string::npos) << "the program's own mapping is listed";
        for (const char* pszLibrary : {"pixsav-sound.so", "libSDL2", "libasound", "libpulse", "libfluidsynth"}) {
            // Works in both directions: the library must be mapped when sound is on and must be
            // absent when it is off.
            EXPECT_EQ(strMaps.find(pszLibrary) != std::string::npos, bSound) << pszLibrary;
        }
        EXPECT_EQ(std::filesystem::exists(strAudio), bSound);
        if (!bSound) {
            EXPECT_FALSE(std::filesystem::exists(home.GetFolder() + "/pulse"));
        }
        XDestroyWindow(m_pDisplay, w);
    }
}

TEST_F(SaverTest, ASecondFullScreenStartLeavesOneSaver)
{
    CSaverProcess first;
    ASSERT_TRUE(StartSaver(first, {"/s"}));
    // The first saver must have its window before the second starts; otherwise either of them
    // might become the one that stays.
    ASSERT_TRUE(first.WaitForLine("pixsav-trace: window", 20s)) << first.GetOutput();
    CSaverProcess second;
    ASSERT_TRUE(StartSaver(second, {"/s"}));
    EXPECT_EQ(second.WaitForExit(20s), 0) << second.GetOutput();
    // Status 0 alone would also fit a saver that ran and then ended, so the trace has to show that
    // the second never opened a window.
    EXPECT_EQ(second.GetOutput().find("pixsav-trace: window"), std::string::npos) << "the second one ran";
    EXPECT_TRUE(first.IsRunning());
    EXPECT_EQ(CountFullScreenWindows(), 1);
    XTestFakeButtonEvent(m_pDisplay, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_pDisplay, 1, False, CurrentTime);
    XSync(m_pDisplay, False);
    EXPECT_EQ(first.WaitForExit(10s), 0) << "a button ends it" << first.GetOutput();
}

TEST_F(SaverTest, DemoWindowClosesByItsCloseButtonOrEscape)
{
    for (const bool bEscape : {false, true}) {
        CSaverProcess saver;
        ASSERT_TRUE(StartSaver(saver, {"--demo"}));
        ASSERT_TRUE(saver.WaitForLine("pixsav-trace: window", 20s)) << saver.GetOutput();
        const std::string strOut = saver.GetOutput();
        // Takes the id from the trace. Adding 7 skips "window " and leaves the text starting at
        // "0x", which strtoul accepts in base 16; it stops at the first character that is no
        // hexadecimal digit. "window 0x400003" thus gives 0x400003.
        const Window w = Window(std::strtoul(strOut.substr(strOut.find("window 0x") + 7).c_str(), nullptr, 16));
        XWindowAttributes wa;
        ASSERT_TRUE(
            WaitUntil([&] { return XGetWindowAttributes(m_pDisplay, w, &wa) && wa.map_state == IsViewable; }, 10s));
        EXPECT_EQ(wa.width, 800);
        EXPECT_EQ(wa.height, 600);
        EXPECT_FALSE(wa.override_redirect) << "an ordinary window";
        char* pszName = nullptr;
        ASSERT_TRUE(XFetchName(m_pDisplay, w, &pszName));
        EXPECT_STRNE(pszName, "");
        XFree(pszName);

        if (bEscape) {
            // Other keys leave it open; Escape closes it.
            XSetInputFocus(m_pDisplay, w, RevertToParent, CurrentTime);
            for (KeySym key : {KeySym(XK_space), KeySym(XK_Escape)}) {
                XTestFakeKeyEvent(m_pDisplay, XKeysymToKeycode(m_pDisplay, key), True, CurrentTime);
                XTestFakeKeyEvent(m_pDisplay, XKeysymToKeycode(m_pDisplay, key), False, CurrentTime);
            }
        } else {
            // Built by hand, this is the message a window manager sends when the close button is
            // pressed. The protocol's atom goes in the first long and a time stamp in the second;
            // format 32 is what makes the data be read as longs.
            XEvent ev{};
            ev.xclient.type = ClientMessage;
            ev.xclient.window = w;
            ev.xclient.message_type = XInternAtom(m_pDisplay, "WM_PROTOCOLS", False);
            ev.xclient.format = 32;
            ev.xclient.data.l[0] = long(XInternAtom(m_pDisplay, "WM_DELETE_WINDOW", False));
            ev.xclient.data.l[1] = CurrentTime;
            // With an empty event mask the server delivers the event to the client that created
            // the window, which is the saver.
            XSendEvent(m_pDisplay, w, False, NoEventMask, &ev);
        }
        XSync(m_pDisplay, False);
        EXPECT_EQ(saver.WaitForExit(10s), 0) << saver.GetOutput();
        EXPECT_NE(saver.GetOutput().find("WM_DESTROY"), std::string::npos);
    }
}

TEST_F(SaverTest, FailuresSayWhyAndExit)
{
    // Each row gives the options, changes to the environment, the expected status and a part of
    // the message. The rows with a bad command line expect 2, those that fail at run time expect
    // 1, and "/a" explains itself and ends with 0.
    struct {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        int nExit;
        const char* pszSays;
    } cases[] = {
        {{"-window-id", "0x7ffffff0"}, {}, 1, "no window"},
        {{"/p", "2147483000"}, {}, 1, "no window"},
        {{"/s"}, {{"DISPLAY", ":4711"}}, 1, "display"},
        {{"/c"}, {{"DISPLAY", ":4711"}}, 1, "cannot open the display :4711"},
        {{}, {{"DISPLAY", ":4711"}}, 1, "cannot open the display :4711"},
        {{"/a", "123"}, {}, 0, "screen locker"},
        {{"/q"}, {}, 2, "pixsav: unknown mode 'q'; try 'pixsav --help'"},
        {{"--bogus", "/s"}, {}, 2, "pixsav: unknown option '--bogus'; try 'pixsav --help'"},
        {{"-window-id"}, {}, 2, "pixsav: option '-window-id' needs an argument; try 'pixsav --help'"},
        {{"--stop"}, {}, 2, "pixsav: unknown option '--stop'; try 'pixsav --help'"},
        {{"/save"}, {}, 2, "pixsav: unknown mode 'save'; try 'pixsav --help'"},
        {{"--quit"}, {}, 1, "no full-screen saver is running"},
        {{"--quit"}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, 1, "no full-screen saver is running"},
        {{"--backend", "x11", "--quit"}, {{"DISPLAY", ":4711"}}, 1, "cannot open the display \":4711\""},
    };
    for (auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), PIXSAV_PROGRAM);
        std::map<std::string, std::string> env = SaverEnvironment();
        // The row's entries replace the usual ones. An empty value still sets the variable, as in
        // the row that clears both display names.
        for (const auto& [k, v] : c.env) {
            env[k] = v;
        }
        CSaverProcess saver;
        ASSERT_TRUE(saver.Start(args, env));
        // Waiting for the exit comes before the search, so the output is complete when the message
        // is looked for.
        EXPECT_EQ(saver.WaitForExit(10s), c.nExit) << saver.GetOutput();
        EXPECT_NE(saver.GetOutput().find(c.pszSays), std::string::npos) << saver.GetOutput();
    }
}

// A 16-bit display: the frame buffer goes through the visual's masks, not
// the 32-bit fast path.
TEST_F(SaverTest, ASixteenBitRootWindowShowsTheSlide)
{
    // Needs a server of its own, because the depth is fixed when the server starts. That is also
    // why ExpectSlide takes the display as a parameter and does not use m_pDisplay.
    CXvfb xvfb;
    std::string strError;
    ASSERT_TRUE(xvfb.Start(300, 220, &strError, 16)) << strError;
    std::map<std::string, std::string> env = SaverEnvironment();
    env["DISPLAY"] = xvfb.GetDisplayName();
    CSaverProcess saver;
    ASSERT_TRUE(saver.Start({PIXSAV_PROGRAM, "-root"}, env));
    ASSERT_TRUE(saver.WaitForLine("slide drawn", 20s)) << saver.GetOutput();
    Display* pDisplay = XOpenDisplay(xvfb.GetDisplayName().c_str());
    ASSERT_NE(pDisplay, nullptr);
    // Makes sure that the display really has 16 bits; on a deeper one the slide could look right
    // without the masks being used.
    ASSERT_EQ(DefaultDepth(pDisplay, 0), 16);
    ExpectSlide(pDisplay, DefaultRootWindow(pDisplay), "root-16bit");
    XCloseDisplay(pDisplay);
    // SIGINT in place of the SIGTERM used elsewhere, so the clean end is checked for both signals.
    saver.Signal(SIGINT);
    EXPECT_TRUE(EndsBySignal(saver, SIGINT, 10s)) << saver.GetOutput();
}

// On the real root window the desktop gets its background back at the end,
// not the half-drawn slide.
TEST_F(SaverTest, TheRootWindowIsClearedWhenTheRunEnds)
{
    CXvfb xvfb;
    std::string strError;
    ASSERT_TRUE(xvfb.Start(320, 240, &strError)) << strError;
    // Opened before the saver starts and closed after the last read. An X server by default resets
    // itself when its last client leaves, so without this connection the root window could be
    // cleared by the server and not by the saver.
    Display* pDisplay = XOpenDisplay(xvfb.GetDisplayName().c_str());
    ASSERT_NE(pDisplay, nullptr);
    CWindowPixels before;
    ASSERT_TRUE(before.Read(pDisplay, DefaultRootWindow(pDisplay)));
    std::map<std::string, std::string> env = SaverEnvironment();
    env["DISPLAY"] = xvfb.GetDisplayName();
    CSaverProcess saver;
    ASSERT_TRUE(saver.Start({PIXSAV_PROGRAM, "-root"}, env));
    ASSERT_TRUE(saver.WaitForLine("slide drawn", 20s)) << saver.GetOutput();
    CWindowPixels during;
    ASSERT_TRUE(during.Read(pDisplay, DefaultRootWindow(pDisplay)));
    saver.Signal(SIGTERM);
    EXPECT_TRUE(EndsBySignal(saver, SIGTERM, 10s)) << saver.GetOutput();
    CWindowPixels after;
    ASSERT_TRUE(after.Read(pDisplay, DefaultRootWindow(pDisplay)));
    XCloseDisplay(pDisplay);
    int nDrawn = 0;
    int nLeft = 0;
    for (int y = 0; y < before.GetHeight(); ++y) {
        for (int x = 0; x < before.GetWidth(); ++x) {
            const CRgb b = before.Get(x, y);
            const CRgb d = during.Get(x, y);
            const CRgb a = after.Get(x, y);
            // A comparison adds 1 for a pixel that differs in at least one channel. nDrawn
            // compares the slide with the first state, nLeft the final state with the first.
            nDrawn += b.r != d.r || b.g != d.g || b.b != d.b;
            nLeft += b.r != a.r || b.g != a.g || b.b != a.b;
        }
    }
    // Guards the next check: if no slide had been drawn, nothing could be left over either. At
    // least half the picture's 3072 pixels, over 1536, must have changed.
    EXPECT_GT(nDrawn, kPictureWidth * kPictureHeight / 2) << "the slide was on the root window";
    EXPECT_EQ(nLeft, 0) << "pixels of the slide left on the desktop";
}

TEST_F(SaverTest, TheServerGoingAwayEndsTheRunCleanly)
{
    // A private server, since killing the suite's would take it from the other tests.
    CXvfb xvfb;
    std::string strError;
    ASSERT_TRUE(xvfb.Start(320, 240, &strError)) << strError;
    std::map<std::string, std::string> env = SaverEnvironment();
    env["DISPLAY"] = xvfb.GetDisplayName();
    CSaverProcess saver;
    ASSERT_TRUE(saver.Start({PIXSAV_PROGRAM, "-root"}, env));
    ASSERT_TRUE(saver.WaitForLine("slide drawn", 20s)) << saver.GetOutput();
    xvfb.Kill();
    // Xlib's default answer to a lost connection is to exit with status 1. A status of 0 together
    // with the WM_DESTROY line shows that the saver went through its own end.
    EXPECT_EQ(saver.WaitForExit(10s), 0) << "still running, or not a clean end: " << saver.GetOutput();
    EXPECT_NE(saver.GetOutput().find("WM_DESTROY"), std::string::npos);
}

} // namespace
