// The configuration dialog on a private Xvfb through the GTK dialog
// manager: every control where the template puts it, one full round of
// picture, check box, scale and OK by synthetic input ending in the store,
// the keys and the close button that end it, mnemonics and tab order, a
// refusal's message box, the DPI, and its owner in "C" mode.
#include <gtest/gtest.h>
// (before the X headers, whose None macro it would clash with)
#include "platform/dialogs/dlgtemplate.h"
#include "resources/module.h"
#include "tests/registry/temp_config.h"
#include "tests/x11/harness.h"
#include "tests/x11/suite_xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <functional>
#include <sstream>

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

constexpr int kIdAddImage = 151, kIdSound = 153, kIdOk = 1, kIdSpeed = 158;
const char kAddPictures[] = "Add Pictures"; // the Add Image chooser's title

// The dialog as the trace reports it once it is on the screen.
struct CShownDialog {
    Window m_window = 0;
    int m_nX = 0, m_nY = 0;         // the client area's top left, on the root
    int m_nBaseX = 0, m_nBaseY = 0; // the dialog font's base units
    struct CPlace {
        int m_nId, m_nX, m_nY, m_nWidth, m_nHeight;
    };
    std::vector<CPlace> m_items; // template order

    const CPlace& Find(int nId) const
    {
        for (const CPlace& place : m_items) {
            if (place.m_nId == nId) {
                return place;
            }
        }
        ADD_FAILURE() << "no control " << nId;
        return m_items.front();
    }
};

// Windows the dialog opens and closes come and go between a listing and
// the look at each one; such a failed request just finds nothing.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

int MulDivRound(int n, int nMul, int nDiv)
{
    return (n * nMul + nDiv / 2) / nDiv;
}

class DialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        XSetErrorHandler(&IgnoreXError);
        s_xvfb.Start(1024, 768);
    }
    static void TearDownTestSuite() { s_xvfb.Stop(); }

    void SetUp() override
    {
        PIXSAV_NEED_XVFB(s_xvfb);
        m_pDisplay = XOpenDisplay(s_xvfb.GetDisplayName().c_str());
        ASSERT_NE(m_pDisplay, nullptr);
        CString strError;
        ASSERT_TRUE(LoadDialogTemplate(GetPixsavModule(), 2003, &m_template, &strError)) << strError;
        // In the home folder the chooser opens in, so that a short name
        // without capitals reaches it.
        m_pictures = m_config.Root() / "pics";
        fs::create_directories(m_pictures);
    }
    void TearDown() override
    {
        if (m_pDisplay != nullptr) {
            XCloseDisplay(m_pDisplay);
        }
    }

    std::map<std::string, std::string> Environment() const
    {
        const fs::path root = m_config.Root();
        std::string strLsan = std::string("print_suppressions=0:suppressions=") + PIXSAV_LSAN_SUPPRESSIONS;
        if (const char* pszLsan = std::getenv("LSAN_OPTIONS"); pszLsan != nullptr && *pszLsan != '\0') {
            strLsan = std::string(pszLsan) + ":" + strLsan;
        }
        return {{"DISPLAY", s_xvfb.GetDisplayName()},
                {"XDG_CONFIG_HOME", (root / "home").string()},
                {"XDG_DATA_HOME", (root / "data").string()},
                {"XDG_CACHE_HOME", (root / "cache").string()},
                {"HOME", root.string()},
                {"GSETTINGS_BACKEND", "memory"},
                {"NO_AT_BRIDGE", "1"},
                {"LSAN_OPTIONS", strLsan},
                {"PIXSAV_TEST_TRACE", "1"}};
    }

    // Starts pixsav with args and reads the dialog's place from the trace.
    void StartDialog(CSaverProcess& saver, std::vector<std::string> args, CShownDialog* pShown)
    {
        args.insert(args.begin(), PIXSAV_PROGRAM);
        ASSERT_TRUE(saver.Start(args, Environment()));
        const std::string strLast = "item " + std::to_string(m_template.m_items.size() - 1) + " id";
        ASSERT_TRUE(saver.WaitForLine(strLast, 20s)) << saver.GetOutput();
        std::istringstream lines(saver.GetOutput());
        std::string strLine;
        while (std::getline(lines, strLine)) {
            unsigned long nWindow = 0;
            int nDpi = 0;
            std::size_t nIndex = 0;
            CShownDialog::CPlace place{};
            if (std::sscanf(strLine.c_str(), "pixsav-trace: dialog window 0x%lx at %d %d base units %d %d dpi %d",
                            &nWindow, &pShown->m_nX, &pShown->m_nY, &pShown->m_nBaseX, &pShown->m_nBaseY, &nDpi) == 6) {
                pShown->m_window = nWindow;
            } else if (std::sscanf(strLine.c_str(), "pixsav-trace: item %zu id %d at %d %d size %d %d", &nIndex,
                                   &place.m_nId, &place.m_nX, &place.m_nY, &place.m_nWidth, &place.m_nHeight) == 6) {
                pShown->m_items.push_back(place);
            }
        }
        ASSERT_NE(pShown->m_window, 0u) << saver.GetOutput();
        ASSERT_EQ(pShown->m_items.size(), m_template.m_items.size()) << saver.GetOutput();
        Focus(pShown->m_window);
    }

    void Focus(Window w)
    {
        XSetInputFocus(m_pDisplay, w, RevertToPointerRoot, CurrentTime);
        XSync(m_pDisplay, False);
    }
    void Click(int x, int y)
    {
        XTestFakeMotionEvent(m_pDisplay, 0, x, y, CurrentTime);
        XTestFakeButtonEvent(m_pDisplay, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_pDisplay, 1, False, CurrentTime);
        XSync(m_pDisplay, False);
    }
    void ClickCentre(const CShownDialog::CPlace& place)
    {
        Click(place.m_nX + place.m_nWidth / 2, place.m_nY + place.m_nHeight / 2);
    }
    static void Pause(std::chrono::milliseconds ms)
    {
        struct timespec ts {
            0, long(ms.count()) * 1000 * 1000
        };
        nanosleep(&ts, nullptr);
    }
    void ChordKey(KeySym modifier, KeySym keysym)
    {
        const KeyCode code = XKeysymToKeycode(m_pDisplay, modifier);
        XTestFakeKeyEvent(m_pDisplay, code, True, CurrentTime);
        Key(keysym);
        XTestFakeKeyEvent(m_pDisplay, code, False, CurrentTime);
        XSync(m_pDisplay, False);
    }
    void Key(KeySym keysym)
    {
        const KeyCode code = XKeysymToKeycode(m_pDisplay, keysym);
        XTestFakeKeyEvent(m_pDisplay, code, True, CurrentTime);
        XTestFakeKeyEvent(m_pDisplay, code, False, CurrentTime);
        XSync(m_pDisplay, False);
    }
    // Lower-case letters, digits and "/-._" only.
    void Type(const std::string& str)
    {
        for (const char c : str) {
            const KeySym keysym = c == '/' ? XK_slash : c == '-' ? XK_minus : c == '.' ? XK_period : KeySym(c);
            ASSERT_TRUE(c == '/' || c == '-' || c == '.' || std::islower(c) || std::isdigit(c)) << c;
            Key(keysym);
            Pause(20ms); // a person's pace, which the chooser's completion follows
        }
    }

    // Types path, relative to the home folder the Add Image chooser opens in, into
    // its location field (Ctrl+L) and presses Enter, until taken() says the
    // dialog acted on it. A key that comes while the field opens may be
    // lost, so the whole path is typed over it, and again should nothing
    // have happened. An Enter that only closes the field's completion list
    // is pressed again while the chooser is still open.
    void ChooseFile(const fs::path& path, const std::function<bool()>& taken)
    {
        Window chooser = 0;
        ASSERT_TRUE(WaitUntil([&] { return (chooser = FindTopLevel(kAddPictures)) != 0; }, 10s));
        const std::string strTyped = path.lexically_relative(m_config.Root()).string();
        for (int nTry = 0; nTry < 3; ++nTry) {
            Focus(chooser);
            ChordKey(XK_Control_L, XK_l);
            Pause(300ms);
            ChordKey(XK_Control_L, XK_a);
            ASSERT_NO_FATAL_FAILURE(Type(strTyped));
            Pause(300ms);
            if (const char* pszShots = std::getenv("PIXSAV_TEST_SCREENSHOTS")) {
                CWindowPixels pixels;
                if (pixels.Read(m_pDisplay, chooser)) {
                    pixels.Save(std::string(pszShots) + "/chooser-" + std::to_string(nTry) + ".ppm");
                }
            }
            for (int nEnter = 0; nEnter < 2 && FindTopLevel(kAddPictures) == chooser; ++nEnter) {
                Key(XK_Return);
                if (taken()) {
                    return;
                }
            }
        }
        FAIL() << "the chooser did not take " << path;
    }

    // A mapped top-level window titled strTitle other than except, or 0.
    Window FindTopLevel(const std::string& strTitle, Window except = 0)
    {
        Window root = 0, parent = 0;
        Window* pChildren = nullptr;
        unsigned nChildren = 0;
        Window found = 0;
        XQueryTree(m_pDisplay, DefaultRootWindow(m_pDisplay), &root, &parent, &pChildren, &nChildren);
        for (unsigned i = 0; i < nChildren && found == 0; ++i) {
            char* pszName = nullptr;
            XWindowAttributes wa;
            if (XGetWindowAttributes(m_pDisplay, pChildren[i], &wa) && wa.map_state == IsViewable &&
                XFetchName(m_pDisplay, pChildren[i], &pszName) && pszName != nullptr) {
                if (strTitle == pszName && pChildren[i] != except) {
                    found = pChildren[i];
                }
            }
            if (pszName != nullptr) {
                XFree(pszName);
            }
        }
        if (pChildren != nullptr) {
            XFree(pChildren);
        }
        return found;
    }

    std::string StoredText() const { return CTempConfig::ReadText(m_config.UserFile()); }

    static CSuiteXvfb s_xvfb;
    CTempConfig m_config;
    Display* m_pDisplay = nullptr;
    CDialogTemplate m_template;
    fs::path m_pictures;
};

CSuiteXvfb DialogTest::s_xvfb;

TEST_F(DialogTest, EveryControlIsWhereTheTemplatePutsIt)
{
    CSaverProcess saver;
    CShownDialog shown;
    ASSERT_NO_FATAL_FAILURE(StartDialog(saver, {"/c"}, &shown));
    const int bx = shown.m_nBaseX, by = shown.m_nBaseY;
    // 8-point text at 96 to 100 DPI: base units near the platform's 6 x 13.
    EXPECT_GE(bx, 5);
    EXPECT_LE(bx, 9);
    EXPECT_GE(by, 11);
    EXPECT_LE(by, 17);

    Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, nBorder = 0, nDepth = 0;
    ASSERT_TRUE(XGetGeometry(m_pDisplay, shown.m_window, &root, &x, &y, &w, &h, &nBorder, &nDepth));
    ASSERT_TRUE(XTranslateCoordinates(m_pDisplay, shown.m_window, root, 0, 0, &x, &y, &child));
    EXPECT_EQ(x, shown.m_nX);
    EXPECT_EQ(y, shown.m_nY);
    EXPECT_EQ(int(w), MulDivRound(m_template.m_units.cx, bx, 4));
    EXPECT_EQ(int(h), MulDivRound(m_template.m_units.cy, by, 8));
    for (std::size_t i = 0; i < m_template.m_items.size(); ++i) {
        const CDialogUnits& u = m_template.m_items[i].m_units;
        const CShownDialog::CPlace& place = shown.m_items[i];
        EXPECT_EQ(place.m_nId, m_template.m_items[i].m_nId) << i;
        EXPECT_EQ(place.m_nX - shown.m_nX, MulDivRound(u.x, bx, 4)) << "item " << i;
        EXPECT_EQ(place.m_nY - shown.m_nY, MulDivRound(u.y, by, 8)) << "item " << i;
        EXPECT_EQ(place.m_nWidth, MulDivRound(u.cx, bx, 4)) << "item " << i;
        EXPECT_EQ(place.m_nHeight, MulDivRound(u.cy, by, 8)) << "item " << i;
    }
    char* pszTitle = nullptr;
    ASSERT_TRUE(XFetchName(m_pDisplay, shown.m_window, &pszTitle));
    EXPECT_STREQ(pszTitle, "Pixwell Screen Saver");
    XFree(pszTitle);

    if (const char* pszShots = std::getenv("PIXSAV_TEST_SCREENSHOTS")) {
        CWindowPixels pixels;
        ASSERT_TRUE(pixels.Read(m_pDisplay, shown.m_window));
        pixels.Save(std::string(pszShots) + "/config-dialog.ppm");
    }
    Key(XK_Escape);
    EXPECT_EQ(saver.WaitForExit(10s), 0) << saver.GetOutput();
}

TEST_F(DialogTest, OneRoundOfPictureBoxScaleAndOkReachesTheStore)
{
    const fs::path picture = m_pictures / "photo.bmp";
    CTempConfig::WriteText(picture, "BM");
    CSaverProcess saver;
    CShownDialog shown;
    ASSERT_NO_FATAL_FAILURE(StartDialog(saver, {}, &shown));

    // Add Image, then the path typed into the chooser.
    ClickCentre(shown.Find(kIdAddImage));
    ASSERT_TRUE(saver.WaitForLine("open-file dialog", 10s)) << saver.GetOutput();
    ASSERT_NO_FATAL_FAILURE(
        ChooseFile(picture, [&] { return WaitUntil([&] { return FindTopLevel(kAddPictures) == 0; }, 3s); }));
    Focus(shown.m_window);

    // The box's pixels change when it is ticked.
    const CShownDialog::CPlace& sound = shown.Find(kIdSound);
    CWindowPixels before, after;
    ASSERT_TRUE(before.Read(m_pDisplay, shown.m_window));
    ClickCentre(sound);
    ASSERT_TRUE(WaitUntil(
        [&] {
            after.Read(m_pDisplay, shown.m_window);
            for (int y = sound.m_nY - shown.m_nY; y < sound.m_nY - shown.m_nY + sound.m_nHeight; ++y) {
                for (int x = sound.m_nX - shown.m_nX; x < sound.m_nX - shown.m_nX + sound.m_nHeight; ++x) {
                    const CRgb a = before.Get(x, y), b = after.Get(x, y);
                    if (a.r != b.r || a.g != b.g || a.b != b.b) {
                        return true;
                    }
                }
            }
            return false;
        },
        5s))
        << "the check box looks the same after the click";

    // The scale: a click on it, then End to its fast end.
    const CShownDialog::CPlace& speed = shown.Find(kIdSpeed);
    Click(speed.m_nX + speed.m_nWidth / 2, speed.m_nY + speed.m_nHeight / 2);
    Key(XK_End);

    ClickCentre(shown.Find(kIdOk));
    EXPECT_EQ(saver.WaitForExit(10s), 0) << saver.GetOutput();
    EXPECT_NE(saver.GetOutput().find("dialog ended with 1"), std::string::npos) << saver.GetOutput();
    const std::string strStored = StoredText();
    EXPECT_NE(strStored.find("\"NumImages\"=dword:00000001"), std::string::npos) << strStored;
    EXPECT_NE(strStored.find("\"Image1\"=\"" + picture.string() + "\""), std::string::npos) << strStored;
    EXPECT_NE(strStored.find("\"EnableSound\"=dword:00000001"), std::string::npos) << strStored;
    EXPECT_NE(strStored.find("\"EnableTransitions\"=dword:00000000"), std::string::npos) << strStored;
    EXPECT_NE(strStored.find("\"Speed\"=dword:00000064"), std::string::npos) << strStored;
}

TEST_F(DialogTest, EnterIsOkWhileEscapeAndTheCloseButtonAreCancel)
{
    const struct {
        const char* pszAction;
        bool bSaved;
    } cases[] = {
        {"Return", true},
        {"Escape", false},
        {"close", false},
    };
    for (const auto& c : cases) {
        std::error_code error;
        fs::remove(m_config.UserFile(), error);
        CSaverProcess saver;
        CShownDialog shown;
        ASSERT_NO_FATAL_FAILURE(StartDialog(saver, {"c"}, &shown));
        if (std::string(c.pszAction) == "close") {
            // What a window manager sends for the title bar's close button.
            XEvent ev{};
            ev.xclient.type = ClientMessage;
            ev.xclient.window = shown.m_window;
            ev.xclient.message_type = XInternAtom(m_pDisplay, "WM_PROTOCOLS", False);
            ev.xclient.format = 32;
            ev.xclient.data.l[0] = long(XInternAtom(m_pDisplay, "WM_DELETE_WINDOW", False));
            ev.xclient.data.l[1] = CurrentTime;
            XSendEvent(m_pDisplay, shown.m_window, False, NoEventMask, &ev);
            XSync(m_pDisplay, False);
        } else {
            Key(XStringToKeysym(c.pszAction));
        }
        EXPECT_EQ(saver.WaitForExit(10s), 0) << c.pszAction << saver.GetOutput();
        EXPECT_NE(saver.GetOutput().find(c.bSaved ? "dialog ended with 1" : "dialog ended with 0"), std::string::npos)
            << c.pszAction << saver.GetOutput();
        EXPECT_EQ(fs::exists(m_config.UserFile()), c.bSaved) << c.pszAction;
    }
}

TEST_F(DialogTest, MnemonicsTabOrderAndEnterInTheFieldWork)
{
    CSaverProcess saver;
    CShownDialog shown;
    ASSERT_NO_FATAL_FAILURE(StartDialog(saver, {"/c"}, &shown));
    // Alt+M ticks "Play &MIDI Music:"; Tab goes on to the MIDI field, the
    // next control in tab order; Enter there is OK.
    ChordKey(XK_Alt_L, XK_m);
    Key(XK_Tab);
    ASSERT_NO_FATAL_FAILURE(Type("/music/theme.mid"));
    Key(XK_Return);
    EXPECT_EQ(saver.WaitForExit(10s), 0) << saver.GetOutput();
    const std::string strStored = StoredText();
    EXPECT_NE(strStored.find("\"EnableMusic\"=dword:00000001"), std::string::npos) << strStored;
    EXPECT_NE(strStored.find("\"EnableSound\"=dword:00000000"), std::string::npos) << strStored;
    EXPECT_NE(strStored.find("\"MidiFileName\"=\"/music/theme.mid\""), std::string::npos) << strStored;
}

TEST_F(DialogTest, ARefusedPictureIsToldInAMessageBox)
{
    const fs::path picture = m_pictures / "photo.jpg";
    CTempConfig::WriteText(picture, "JPEG");
    CSaverProcess saver;
    CShownDialog shown;
    ASSERT_NO_FATAL_FAILURE(StartDialog(saver, {}, &shown));
    ClickCentre(shown.Find(kIdAddImage));
    ASSERT_NO_FATAL_FAILURE(ChooseFile(picture, [&] {
        return saver.WaitForLine("message box: This version only supports the BMP file format.", 3s);
    }));
    Window box = 0;
    ASSERT_TRUE(WaitUntil([&] { return (box = FindTopLevel("Pixwell Screen Saver", shown.m_window)) != 0; }, 10s));
    Focus(box);
    Key(XK_Return); // its one button, OK
    ASSERT_TRUE(WaitUntil([&] { return FindTopLevel("Pixwell Screen Saver", shown.m_window) == 0; }, 10s));
    ClickCentre(shown.Find(kIdOk)); // (Enter would press Add Image, which has the focus)
    EXPECT_EQ(saver.WaitForExit(10s), 0) << saver.GetOutput();
    EXPECT_NE(StoredText().find("\"NumImages\"=dword:00000000"), std::string::npos) << StoredText();
}

TEST_F(DialogTest, TextAndSizesFollowTheDpi)
{
    const Window root = DefaultRootWindow(m_pDisplay);
    int nBaseAt96 = 0;
    for (const int nDpi : {96, 192}) {
        const std::string strResources = "Xft.dpi:\t" + std::to_string(nDpi) + "\n";
        XChangeProperty(m_pDisplay, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(strResources.data()), int(strResources.size()));
        XSync(m_pDisplay, False);
        CSaverProcess saver;
        CShownDialog shown;
        ASSERT_NO_FATAL_FAILURE(StartDialog(saver, {}, &shown));
        EXPECT_NE(saver.GetOutput().find("dpi " + std::to_string(nDpi)), std::string::npos) << saver.GetOutput();
        if (nDpi == 96) {
            nBaseAt96 = shown.m_nBaseX;
        } else {
            EXPECT_NEAR(shown.m_nBaseX, 2 * nBaseAt96, 1);
        }
        // However large, the dialog stays on the 1024 x 768 screen.
        const int nWidth = MulDivRound(m_template.m_units.cx, shown.m_nBaseX, 4);
        const int nHeight = MulDivRound(m_template.m_units.cy, shown.m_nBaseY, 8);
        EXPECT_GE(shown.m_nX, 0);
        EXPECT_GE(shown.m_nY, 0);
        EXPECT_LE(shown.m_nX + nWidth, 1024) << nDpi;
        EXPECT_LE(shown.m_nY + nHeight, 768) << nDpi;
        Key(XK_Escape);
        EXPECT_EQ(saver.WaitForExit(10s), 0) << saver.GetOutput();
    }
    XDeleteProperty(m_pDisplay, root, XA_RESOURCE_MANAGER);
    XSync(m_pDisplay, False);
}

TEST_F(DialogTest, TheCLetterOwnsTheDialogToTheFocusedWindow)
{
    const Window owner = XCreateSimpleWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), 20, 20, 300, 200, 0, 0,
                                             WhitePixel(m_pDisplay, 0));
    XSelectInput(m_pDisplay, owner, StructureNotifyMask);
    XMapWindow(m_pDisplay, owner);
    XEvent ev;
    do {
        XWindowEvent(m_pDisplay, owner, StructureNotifyMask, &ev);
    } while (ev.type != MapNotify);
    const struct {
        std::vector<std::string> args;
        bool bOwned;
    } cases[] = {
        {{"/c"}, true},
        {{"-C"}, true},
        {{}, false},
    };
    for (const auto& c : cases) {
        Focus(owner);
        CSaverProcess saver;
        CShownDialog shown;
        ASSERT_NO_FATAL_FAILURE(StartDialog(saver, c.args, &shown));
        Window transientFor = 0;
        const bool bHasOwner = XGetTransientForHint(m_pDisplay, shown.m_window, &transientFor) != 0;
        EXPECT_EQ(bHasOwner, c.bOwned);
        if (c.bOwned) {
            EXPECT_EQ(transientFor, owner);
        }
        Key(XK_Escape);
        EXPECT_EQ(saver.WaitForExit(10s), 0) << saver.GetOutput();
    }
    XDestroyWindow(m_pDisplay, owner);
}

} // namespace
