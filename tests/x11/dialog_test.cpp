// The configuration dialog on a private Xvfb through the GTK dialog
// manager: every control where the template puts it, one full round of
// picture, check box, scale and OK by synthetic input ending in the store,
// the keys and the close button that end it, mnemonics and tab order, a
// refusal's message box, Remove by keys, long lines, the desktop's font,
// the DPI and the window scale on a large screen, what a screen reader
// finds, and its owner in "C" mode.
#include <gtest/gtest.h>
// (before the X headers, whose None macro it would clash with)
#include "platform/dialogs/dlgtemplate.h"
#include "platform/dialogs/messagebox.h"
#include "resources/dialog_2003_ids.h"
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
#include <set>
#include <sstream>

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

constexpr int kIdAddImage = IDC_ADD_IMAGE, kIdSound = IDC_SOUND, kIdOk = IDOK, kIdSpeed = IDC_SPEED;
const char kAddPictures[] = "Add Pictures"; // the Add Image chooser's title

// The dialog as the trace reports it once it is on the screen.
struct CShownDialog {
    Window m_window = 0;
    int m_nX = 0, m_nY = 0;         // the client area's top left, on the root (in the scale's units)
    int m_nBaseX = 0, m_nBaseY = 0; // the dialog font's base units
    int m_nDpi = 0, m_nScale = 1;   // the logical DPI and the window scale
    std::string m_strFont;          // the desktop's font as the dialog took it
    int m_nFocusId = 0;             // the control with the focus when it opened
    int m_bFocusVisible = 0;
    std::string m_strEllipsize; // how the picture list shortens a long line
    struct CPlace {
        int m_nId, m_nX, m_nY, m_nWidth, m_nHeight;
    };
    std::vector<CPlace> m_items; // template order

    // An unknown id is recorded as a failure, yet the first control is returned so that the
    // reference is valid and the test can go on. That needs a non-empty m_items, which StartDialog
    // makes sure of by comparing the count with the template's. The reference lives as long as
    // this object.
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
    // Xlib ignores the value. What matters is that the handler returns, since the default one ends
    // the process.
    return 0;
}

// Rounds halves up for values that are not negative: 25 units at a base of 6 over 4 are 37.5, and
// (150 + 2) / 4 gives 38.
int MulDivRound(int n, int nMul, int nDiv)
{
    return (n * nMul + nDiv / 2) / nDiv;
}

class DialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The handler holds for the whole process, not for one connection, so setting it once
        // covers the display of every test.
        XSetErrorHandler(&IgnoreXError);
        s_xvfb.Start(1024, 768);
    }
    static void TearDownTestSuite() { s_xvfb.Stop(); }

    void SetUp() override
    {
        PIXSAV_NEED_XVFB(Server());
        m_pDisplay = XOpenDisplay(Server().GetDisplayName().c_str());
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

    // The server of the suite the test is in.
    virtual CSuiteXvfb& Server() const { return s_xvfb; }

    std::map<std::string, std::string> Environment() const
    {
        const fs::path root = m_config.Root();
        std::string strLsan = std::string("print_suppressions=0:suppressions=") + PIXSAV_LSAN_SUPPRESSIONS;
        if (const char* pszLsan = std::getenv("LSAN_OPTIONS"); pszLsan != nullptr && *pszLsan != '\0') {
            strLsan = std::string(pszLsan) + ":" + strLsan;
        }
        return {{"DISPLAY", Server().GetDisplayName()},
                {"XDG_CONFIG_HOME", (root / "home").string()},
                {"XDG_DATA_HOME", (root / "data").string()},
                {"XDG_CACHE_HOME", (root / "cache").string()},
                {"HOME", root.string()},
                {"GSETTINGS_BACKEND", "memory"},
                {"NO_AT_BRIDGE", "1"},
                {"LSAN_OPTIONS", strLsan},
                {"PIXSAV_TEST_TRACE", "1"},
                {"GDK_SCALE", m_strScale}};
    }

    // Settings holding these pictures, as the store writes them.
    void StorePictures(const std::vector<fs::path>& pictures)
    {
        std::string strText = "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Corvale Software\\PixSav\\Config]\n";
        char szCount[16];
        std::snprintf(szCount, sizeof szCount, "%08zx", pictures.size());
        strText += "\"NumImages\"=dword:" + std::string(szCount) + "\n";
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            CTempConfig::WriteText(pictures[i], "BM");
            strText += "\"Image" + std::to_string(i + 1) + "\"=\"" + pictures[i].string() + "\"\n";
        }
        CTempConfig::WriteText(m_config.UserFile(), strText);
    }
    // The desktop's font, as GTK reads it from its settings file.
    void SetDesktopFont(const std::string& strFont)
    {
        CTempConfig::WriteText(m_config.Root() / "home/gtk-3.0/settings.ini",
                               "[Settings]\ngtk-font-name = " + strFont + "\n");
    }
    void SetXftDpi(int nDpi)
    {
        const std::string strResources = "Xft.dpi:\t" + std::to_string(nDpi) + "\n";
        XChangeProperty(m_pDisplay, DefaultRootWindow(m_pDisplay), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(strResources.data()), int(strResources.size()));
        XSync(m_pDisplay, False);
    }
    // The window's size on the screen, in the screen's pixels.
    std::pair<int, int> WindowSize(Window w)
    {
        Window root = 0;
        int x = 0, y = 0;
        unsigned nWidth = 0, nHeight = 0, nBorder = 0, nDepth = 0;
        XGetGeometry(m_pDisplay, w, &root, &x, &y, &nWidth, &nHeight, &nBorder, &nDepth);
        return {int(nWidth), int(nHeight)};
    }

    // Starts pixsav with args and reads the dialog's place from the trace.
    void StartDialog(CSaverProcess& saver, std::vector<std::string> args, CShownDialog* pShown)
    {
        args.insert(args.begin(), PIXSAV_PROGRAM);
        ASSERT_TRUE(saver.Start(args, Environment()));
        const std::string strLast = "list " + std::to_string(IDC_IMAGES) + " ellipsize";
        ASSERT_TRUE(saver.WaitForLine(strLast, 20s)) << saver.GetOutput();
        std::istringstream lines(saver.GetOutput());
        std::string strLine;
        while (std::getline(lines, strLine)) {
            unsigned long nWindow = 0;
            std::size_t nIndex = 0;
            CShownDialog::CPlace place{};
            char szText[256] = "";
            int nId = 0;
            if (std::sscanf(
                    strLine.c_str(),
                    "pixsav-trace: dialog window 0x%lx at %d %d base units %d %d dpi %d scale %d font %255[^\n]",
                    &nWindow, &pShown->m_nX, &pShown->m_nY, &pShown->m_nBaseX, &pShown->m_nBaseY, &pShown->m_nDpi,
                    &pShown->m_nScale, szText) >= 7) {
                pShown->m_window = nWindow;
                pShown->m_strFont = szText;
            } else if (std::sscanf(strLine.c_str(), "pixsav-trace: focus id %d visible %d", &pShown->m_nFocusId,
                                   &pShown->m_bFocusVisible) == 2) {
            } else if (std::sscanf(strLine.c_str(), "pixsav-trace: list %d ellipsize %255s", &nId, szText) == 2 &&
                       nId == IDC_IMAGES) {
                pShown->m_strEllipsize = szText;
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
        // The server refuses a window that is not viewable; IgnoreXError swallows that, and the
        // focus stays where it was.
        XSetInputFocus(m_pDisplay, w, RevertToPointerRoot, CurrentTime);
        XSync(m_pDisplay, False);
    }
    // Takes root coordinates. The pointer has to move first because a button event carries no
    // position of its own. XSync returns once the server has handled the input, not once the
    // dialog has reacted, so callers wait for an effect they can observe.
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
    // The whole time goes into the nanosecond field, which must stay below one second: 300 ms
    // become 300,000,000 ns, while 1000 ms would be refused.
    static void Pause(std::chrono::milliseconds ms)
    {
        struct timespec ts {
            0, long(ms.count()) * 1000 * 1000
        };
        nanosleep(&ts, nullptr);
    }
    // The modifier stays down around one complete press and release. Its own release must follow,
    // or the server would apply it to all later keys, even those of the next test.
    void ChordKey(KeySym modifier, KeySym keysym)
    {
        const KeyCode code = XKeysymToKeycode(m_pDisplay, modifier);
        XTestFakeKeyEvent(m_pDisplay, code, True, CurrentTime);
        Key(keysym);
        XTestFakeKeyEvent(m_pDisplay, code, False, CurrentTime);
        XSync(m_pDisplay, False);
    }
    // Sends the key that carries keysym but never adds Shift, so a capital letter would arrive in
    // lower case. This is why Type is limited to characters that need no Shift.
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
            // Keysyms of Latin letters and digits equal their character codes, 'a' being 0x61 in
            // both, so a cast is enough.
            const KeySym keysym = c == '/' ? XK_slash : c == '-' ? XK_minus : c == '.' ? XK_period : KeySym(c);
            // A fatal assertion only leaves this function, so callers wrap Type in
            // ASSERT_NO_FATAL_FAILURE to stop as well.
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
        // Lists direct children of the root only, so a window placed inside another one would not
        // be found. If the request fails, nChildren stays 0 and the result is 0.
        XQueryTree(m_pDisplay, DefaultRootWindow(m_pDisplay), &root, &parent, &pChildren, &nChildren);
        for (unsigned i = 0; i < nChildren && found == 0; ++i) {
            char* pszName = nullptr;
            XWindowAttributes wa;
            // Hidden windows are passed over before their name is fetched, so a window that exists
            // but is not shown does not count as open.
            if (XGetWindowAttributes(m_pDisplay, pChildren[i], &wa) && wa.map_state == IsViewable &&
                XFetchName(m_pDisplay, pChildren[i], &pszName) && pszName != nullptr) {
                if (strTitle == pszName && pChildren[i] != except) {
                    found = pChildren[i];
                }
            }
            // Xlib allocated the name, so it is freed whether it matched or not.
            if (pszName != nullptr) {
                XFree(pszName);
            }
        }
        if (pChildren != nullptr) {
            XFree(pChildren);
        }
        return found;
    }

    // Call it after WaitForExit, when the process can no longer be writing the file.
    std::string StoredText() const { return CTempConfig::ReadText(m_config.UserFile()); }

    static CSuiteXvfb s_xvfb;
    CTempConfig m_config;
    Display* m_pDisplay = nullptr;
    CDialogTemplate m_template;
    fs::path m_pictures;
    std::string m_strScale = "1"; // GDK_SCALE for the dialog
};

CSuiteXvfb DialogTest::s_xvfb;

TEST_F(DialogTest, EveryControlIsWhereTheTemplatePutsIt)
{
    CSaverProcess saver;
    CShownDialog shown;
    ASSERT_NO_FATAL_FAILURE(StartDialog(saver, {"/c"}, &shown));
    const int bx = shown.m_nBaseX, by = shown.m_nBaseY;
    // GTK's own 10-point text at 96 DPI (no desktop font is set here).
    EXPECT_EQ(shown.m_strFont, "Sans 10");
    EXPECT_EQ(shown.m_nDpi, 96);
    EXPECT_GE(bx, 6);
    EXPECT_LE(bx, 10);
    EXPECT_GE(by, 13);
    EXPECT_LE(by, 19);
    // The focus is on the list, and shows.
    EXPECT_EQ(shown.m_nFocusId, IDC_IMAGES);
    EXPECT_EQ(shown.m_bFocusVisible, 1);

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
        // All three cases share one settings folder. Without this, the file saved by Return would
        // still be there when Escape is checked for saving nothing.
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
            // With an empty event mask the server delivers the event to the client that created
            // the window, whatever that client has selected.
            XSendEvent(m_pDisplay, shown.m_window, False, NoEventMask, &ev);
            XSync(m_pDisplay, False);
        } else {
            Key(XStringToKeysym(c.pszAction));
        }
        EXPECT_EQ(saver.WaitForExit(10s), 0) << c.pszAction << saver.GetOutput();
        EXPECT_NE(saver.GetOutput().find(c.bSaved ? "dialog ended with 1" : "dialog ended with 0"), std::string::npos)
            << c.pszAction << saver.GetOutput();
        // Cancel must not even create the file, rather than write it back with the old values.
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
    // No such file is created: the field's text is expected in the store just as typed.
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
    const fs::path picture = m_pictures / "notes.txt";
    CTempConfig::WriteText(picture, "not a picture");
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

TEST_F(DialogTest, TheCLetterOwnsTheDialogToTheFocusedWindow)
{
    const Window owner = XCreateSimpleWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), 20, 20, 300, 200, 0, 0,
                                             WhitePixel(m_pDisplay, 0));
    // Select the events before mapping, or the MapNotify awaited below could be missed and the
    // loop would never end.
    XSelectInput(m_pDisplay, owner, StructureNotifyMask);
    XMapWindow(m_pDisplay, owner);
    XEvent ev;
    do {
        // A window can take the focus only once it is viewable, so wait for the map to happen.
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
        // The previous pass left the focus with its own dialog. It has to be back on this window
        // before pixsav starts, as the focused window is the owner the test expects.
        Focus(owner);
        CSaverProcess saver;
        CShownDialog shown;
        ASSERT_NO_FATAL_FAILURE(StartDialog(saver, c.args, &shown));
        Window transientFor = 0;
        // Returns 0 when the hint is not set, and transientFor means something only otherwise.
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

// Remove as a person presses it: Alt+R twice on the second of four lines
// removes that line only, as no line stays selected; the list keeps its
// cursor where the line was, so the next Down selects the line that took
// its place (a GTK list's first move selects an unselected cursor line).
TEST_F(DialogTest, RemoveByKeysTakesExactlyTheLineMeant)
{
    const std::vector<fs::path> pictures = {m_pictures / "a.bmp", m_pictures / "b.bmp", m_pictures / "c.bmp",
                                            m_pictures / "d.bmp"};
    StorePictures(pictures);
    CSaverProcess saver;
    CShownDialog shown;
    ASSERT_NO_FATAL_FAILURE(StartDialog(saver, {}, &shown));
    ASSERT_EQ(shown.m_nFocusId, IDC_IMAGES);
    Key(XK_Down); // selects the first line, where the cursor is
    Key(XK_Down); // and the second: b
    ChordKey(XK_Alt_L, XK_r);
    ChordKey(XK_Alt_L, XK_r); // nothing is selected now: nothing happens
    Key(XK_Down);             // the list still has the focus: c, where b was
    ChordKey(XK_Alt_L, XK_r);
    ClickCentre(shown.Find(kIdOk));
    EXPECT_EQ(saver.WaitForExit(10s), 0) << saver.GetOutput();
    const std::string strStored = StoredText();
    EXPECT_NE(strStored.find("\"NumImages\"=dword:00000002"), std::string::npos) << strStored;
    EXPECT_NE(strStored.find("\"Image1\"=\"" + pictures[0].string() + "\""), std::string::npos) << strStored;
    EXPECT_NE(strStored.find("\"Image2\"=\"" + pictures[3].string() + "\""), std::string::npos) << strStored;
}

// A settings file the dialog cannot read whole is told in a box over the
// dialog when it opens, with its one OK button; the dialog shows what was read.
TEST_F(DialogTest, ADamagedSettingsFileIsToldOverTheOpenDialog)
{
    const fs::path picture = m_pictures / "kept.bmp";
    StorePictures({picture});
    CTempConfig::WriteText(m_config.UserFile(), StoredText() + "a damaged line\n");
    CSaverProcess saver;
    CShownDialog shown;
    ASSERT_NO_FATAL_FAILURE(StartDialog(saver, {}, &shown));
    ASSERT_TRUE(saver.WaitForLine("message box: Part of the settings could not be read from " +
                                      m_config.UserFile().string() + ": line 6 is damaged",
                                  10s))
        << saver.GetOutput();
    Window box = 0;
    ASSERT_TRUE(WaitUntil([&] { return (box = FindTopLevel("Pixwell Screen Saver", shown.m_window)) != 0; }, 10s));
    Window transientFor = 0;
    EXPECT_TRUE(XGetTransientForHint(m_pDisplay, box, &transientFor));
    EXPECT_EQ(transientFor, shown.m_window) << "the box belongs to the dialog";
    Focus(box);
    Key(XK_Return); // its one button, OK
    ASSERT_TRUE(WaitUntil([&] { return FindTopLevel("Pixwell Screen Saver", shown.m_window) == 0; }, 10s));
    ClickCentre(shown.Find(kIdOk)); // what was read is saved
    EXPECT_EQ(saver.WaitForExit(10s), 0) << saver.GetOutput();
    EXPECT_NE(StoredText().find("\"Image1\"=\"" + picture.string() + "\""), std::string::npos) << StoredText();
    EXPECT_TRUE(fs::exists(m_config.UserFile().string() + ".bad")) << "the damaged file is kept aside";
}

// A photo deep in folders: its line loses its start, never its file name.
TEST_F(DialogTest, ALongPathKeepsItsFileNameInView)
{
    const fs::path picture =
        m_pictures / "2019/Holidays/Crete/a-rather-long-folder-name/another-long-folder-name/harbour-at-dawn.bmp";
    StorePictures({picture, m_pictures / "short.bmp"});
    CSaverProcess saver;
    CShownDialog shown;
    ASSERT_NO_FATAL_FAILURE(StartDialog(saver, {}, &shown));
    EXPECT_EQ(shown.m_strEllipsize, "start");
    if (const char* pszShots = std::getenv("PIXSAV_TEST_SCREENSHOTS")) {
        XTestFakeMotionEvent(m_pDisplay, 0, 0, 0, CurrentTime); // no tooltip over the list
        Pause(500ms);
        CWindowPixels pixels;
        ASSERT_TRUE(pixels.Read(m_pDisplay, shown.m_window));
        pixels.Save(std::string(pszShots) + "/config-dialog-long-path.ppm");
    }
    Key(XK_Escape);
    EXPECT_EQ(saver.WaitForExit(10s), 0) << saver.GetOutput();
}

// The dialog's text is the desktop's font, and its dialog units follow it.
TEST_F(DialogTest, TheDesktopsFontSetsTheDialogUnits)
{
    int nBaseYAt8 = 0, nWidthAt8 = 0;
    for (const char* pszFont : {"DejaVu Sans 8", "DejaVu Sans 12"}) {
        SetDesktopFont(pszFont);
        CSaverProcess saver;
        CShownDialog shown;
        ASSERT_NO_FATAL_FAILURE(StartDialog(saver, {}, &shown));
        EXPECT_EQ(shown.m_strFont, pszFont);
        const int nWidth = WindowSize(shown.m_window).first;
        EXPECT_EQ(nWidth, MulDivRound(m_template.m_units.cx, shown.m_nBaseX, 4)) << pszFont;
        if (nBaseYAt8 == 0) {
            nBaseYAt8 = shown.m_nBaseY;
            nWidthAt8 = nWidth;
        } else {
            // 12 points are 1.5 times 8.
            EXPECT_NEAR(shown.m_nBaseY, 1.5 * nBaseYAt8, 2) << pszFont;
            EXPECT_NEAR(nWidth, 1.5 * nWidthAt8, 0.1 * nWidthAt8) << pszFont;
        }
        Key(XK_Escape);
        EXPECT_EQ(saver.WaitForExit(10s), 0) << saver.GetOutput();
    }
}

// What a screen reader finds, read through at-spi on a private session bus
// by tests/x11/dialog_atspi.py: every control's name, each label related
// to its control, the speed's ends told as "Slow" and "Fast", and the
// focus on the list.
TEST_F(DialogTest, AScreenReaderFindsNamesLabelsAndTheSpeedsEnds)
{
    for (const char* pszNeeded : {"/usr/bin/dbus-run-session", "/usr/bin/dbus-daemon", "/usr/bin/python3",
                                  "/usr/libexec/at-spi-bus-launcher"}) {
        if (!fs::exists(pszNeeded)) {
            GTEST_SKIP() << pszNeeded
                         << " is not installed (Debian packages dbus-daemon, at-spi2-core, python3-pyatspi)";
        }
    }
    StorePictures({m_pictures / "a.bmp"});
    const fs::path out = m_config.Root() / "atspi.txt";
    std::map<std::string, std::string> env = Environment();
    env.erase("PIXSAV_TEST_TRACE");
    CSaverProcess reader;
    ASSERT_TRUE(reader.Start(
        {"/usr/bin/dbus-run-session", "--", "/usr/bin/python3", PIXSAV_ATSPI_SCRIPT, out.string(), PIXSAV_PROGRAM},
        env));
    const int nStatus = reader.WaitForExit(60s);
    if (nStatus == 77) {
        GTEST_SKIP() << "at-spi cannot be used here: " << reader.GetOutput();
    }
    ASSERT_EQ(nStatus, 0) << reader.GetOutput();

    std::istringstream lines(CTempConfig::ReadText(out));
    std::set<std::string> found;
    std::string strLine;
    while (std::getline(lines, strLine)) {
        found.insert(strLine);
    }
    const char* kExpected[] = {
        // object, role, name, labelled by, label for
        "object\ttable\tPictures\tImages\t",
        "object\tlabel\tImages\t\tPictures",
        "object\ttext\tMIDI file\tPlay MIDI Music:\t",
        "object\tcheck box\tPlay MIDI Music:\t\tMIDI file",
        "object\tslider\tSpeed\tSlow|Fast\t",
        "object\tlabel\tSlow\t\tSpeed",
        "object\tlabel\tFast\t\tSpeed",
        "object\tpush button\tAdd Image...\t\t",
        "object\tpush button\tRemove Image\t\t",
        "object\tcheck box\tEnable Transitions\t\t",
        "object\tcheck box\tPlay Sound\t\t",
        "object\tpush button\tBrowse...\t\t",
        "object\tpush button\tOK\t\t",
        "object\tpush button\tCancel\t\t",
        "value\tSpeed\t0\tSlow",
        "value\tSpeed\t50\t50",
        "value\tSpeed\t100\tFast",
        "focus\ttable\tPictures",
    };
    for (const char* pszLine : kExpected) {
        EXPECT_EQ(found.count(pszLine), 1u) << pszLine << "\nfound:\n" << CTempConfig::ReadText(out);
    }
    for (const std::string& str : found) {
        EXPECT_EQ(str.find("Slider1"), std::string::npos) << "the template's own text is no name: " << str;
    }
}

// A HiDPI desktop on a 2560 x 1440 screen: the dialog is scaled once.
class DialogOnALargeScreenTest : public DialogTest {
protected:
    static void SetUpTestSuite()
    {
        XSetErrorHandler(&IgnoreXError);
        s_large.Start(2560, 1440);
    }
    static void TearDownTestSuite() { s_large.Stop(); }
    CSuiteXvfb& Server() const override { return s_large; }

    static CSuiteXvfb s_large;
};

CSuiteXvfb DialogOnALargeScreenTest::s_large;

// Xft.dpi doubles the text and the dialog at scale 1; at scale 2 with the
// same Xft.dpi 192 the dialog is as large, twice its size at 96 DPI, not
// four times, and every control is on the screen.
TEST_F(DialogOnALargeScreenTest, TheDpiAndTheWindowScaleCountOnce)
{
    SetDesktopFont("DejaVu Sans 9");
    const struct {
        const char* pszScale;
        int nXftDpi;
        int nLogicalDpi;
        double dTimes;     // the window's size, as a multiple of its size at scale 1 and 96 DPI
        double dTolerance; // of that size
    } cases[] = {
        {"1", 96, 96, 1.0, 0.0},
        {"1", 192, 192, 2.0, 0.1}, // the text's own hinting and whole base units
        {"2", 192, 96, 2.0, 0.05}, // the same layout, each pixel doubled
    };
    int nWidthAt1 = 0, nHeightAt1 = 0, nBaseXAt1 = 0;
    for (const auto& c : cases) {
        SetXftDpi(c.nXftDpi);
        m_strScale = c.pszScale;
        CSaverProcess saver;
        CShownDialog shown;
        ASSERT_NO_FATAL_FAILURE(StartDialog(saver, {}, &shown));
        const std::string strCase = std::string("scale ") + c.pszScale + ", Xft.dpi " + std::to_string(c.nXftDpi);
        EXPECT_EQ(shown.m_nDpi, c.nLogicalDpi) << strCase;
        EXPECT_EQ(shown.m_nScale, std::atoi(c.pszScale)) << strCase;
        const auto [nWidth, nHeight] = WindowSize(shown.m_window);
        if (nWidthAt1 == 0) {
            nWidthAt1 = nWidth;
            nHeightAt1 = nHeight;
            nBaseXAt1 = shown.m_nBaseX;
        }
        EXPECT_NEAR(nWidth, c.dTimes * nWidthAt1, c.dTolerance * c.dTimes * nWidthAt1) << strCase;
        EXPECT_NEAR(nHeight, c.dTimes * nHeightAt1, c.dTolerance * c.dTimes * nHeightAt1) << strCase;
        EXPECT_NEAR(shown.m_nBaseX * shown.m_nScale, c.dTimes * nBaseXAt1, 1) << strCase;
        // The trace gives places in the scale's units.
        const int s = shown.m_nScale;
        for (const CShownDialog::CPlace& place : shown.m_items) {
            EXPECT_GE(place.m_nX * s, 0) << strCase << " control " << place.m_nId;
            EXPECT_GE(place.m_nY * s, 0) << strCase << " control " << place.m_nId;
            EXPECT_LE((place.m_nX + place.m_nWidth) * s, 2560) << strCase << " control " << place.m_nId;
            EXPECT_LE((place.m_nY + place.m_nHeight) * s, 1440) << strCase << " control " << place.m_nId;
        }
        if (const char* pszShots = std::getenv("PIXSAV_TEST_SCREENSHOTS")) {
            XTestFakeMotionEvent(m_pDisplay, 0, 0, 0, CurrentTime);
            Pause(500ms);
            CWindowPixels pixels;
            ASSERT_TRUE(pixels.Read(m_pDisplay, shown.m_window));
            pixels.Save(std::string(pszShots) + "/config-dialog-scale" + c.pszScale + "-dpi" +
                        std::to_string(c.nXftDpi) + ".ppm");
        }
        Key(XK_Escape);
        EXPECT_EQ(saver.WaitForExit(10s), 0) << saver.GetOutput();
    }
}

} // namespace
