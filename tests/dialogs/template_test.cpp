// Dialog templates: the configuration dialog as the resources hold it, and
// the text form's errors, each named with its line.
#include "platform/dialogs/dlgtemplate.h"
#include "resources/module.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Loads a dialog from the program's resources and compares it with a table, then feeds short
// handwritten texts to the parser to check quoting, comments and refusals. Loading and parsing
// report in the same way: a false return with the reason in strError. For the parser, a refusal
// must also leave the caller's template as it was.
TEST(DialogTemplate, TheConfigurationDialogHoldsItsControlsInTabOrder)
{
    CDialogTemplate t;
    CString strError;
    ASSERT_TRUE(LoadDialogTemplate(GetPixsavModule(), 2003, &t, &strError)) << strError;
    EXPECT_EQ(t.m_strCaption, "Pixwell Screen Saver");
    EXPECT_EQ(t.m_nPointSize, 8);
    EXPECT_EQ(t.m_strFace, "MS Sans Serif");
    EXPECT_EQ(t.m_nStyle, UINT(styleModalFrame | styleCaption | styleSysMenu));
    // The four numbers go into vectors so that one check compares them together and prints them
    // all on failure.
    EXPECT_EQ((std::vector<int>{t.m_units.x, t.m_units.y, t.m_units.cx, t.m_units.cy}),
              (std::vector<int>{182, 149, 274, 198}));
    using K = EControlKind;
    // The rows stand in the order of the resource, which is the tab order, so moving a control
    // there fails the test even if its place on the dialog stays the same. Id -1 marks labels and
    // group boxes and may repeat, while a repeated id such as 1 is refused, as the broken texts
    // show.
    const struct {
        int nId;
        K kind;
        const char* pszText;
        int x, y, cx, cy;
        UINT nStyle;
    } expected[] = {
        {150, K::ListBox, "", 11, 15, 250, 51,
         styleBorder | styleVScroll | styleHScroll | styleTabStop | styleNotify | styleNoIntegralHeight},
        {151, K::PushButton, "&Add Image...", 136, 68, 57, 14, styleTabStop},
        {152, K::PushButton, "&Remove Image", 198, 68, 63, 14, styleTabStop},
        {154, K::AutoCheckBox, "Enable Transitions", 14, 107, 74, 10, styleTabStop},
        {153, K::AutoCheckBox, "Play &Sound", 140, 106, 52, 10, styleTabStop},
        {155, K::AutoCheckBox, "Play &MIDI Music:", 140, 119, 69, 10, styleTabStop},
        {157, K::Edit, "", 152, 130, 100, 14, styleBorder | styleAutoHScroll | styleTabStop},
        {156, K::PushButton, "&Browse...", 212, 148, 40, 14, styleTabStop},
        {1, K::DefPushButton, "OK", 164, 180, 50, 14, styleTabStop},
        {2, K::PushButton, "Cancel", 217, 180, 50, 14, styleTabStop},
        {-1, K::GroupBox, "Transitions", 5, 93, 122, 75, 0},
        {-1, K::LeftText, "Slow", 15, 124, 30, 8, 0},
        {-1, K::RightText, "Fast", 84, 124, 30, 8, 0},
        {-1, K::GroupBox, "Images", 5, 3, 262, 84, 0},
        {-1, K::GroupBox, "Sounds and Music", 133, 93, 133, 75, 0},
        {158, K::Trackbar, "Slider1", 14, 136, 100, 15, styleHorz | styleTabStop | styleBothWays | styleNoTicks},
    };
    // This has to stop the test on a mismatch, since the loop uses the template's count to index
    // the table.
    ASSERT_EQ(t.m_items.size(), std::size(expected));
    for (std::size_t i = 0; i < t.m_items.size(); ++i) {
        const CDialogItemTemplate& item = t.m_items[i];
        const auto& e = expected[i];
        EXPECT_EQ(item.m_nId, e.nId) << i;
        EXPECT_EQ(item.m_kind, e.kind) << i;
        EXPECT_EQ(item.m_strText, e.pszText) << i;
        EXPECT_EQ((std::vector<int>{item.m_units.x, item.m_units.y, item.m_units.cx, item.m_units.cy}),
                  (std::vector<int>{e.x, e.y, e.cx, e.cy}))
            << i;
        EXPECT_EQ(item.m_nStyle, e.nStyle) << i;
    }
    EXPECT_EQ(t.FindItem(157)->m_kind, K::Edit);
    // An id that no control has gives a null pointer, which callers must check before use.
    EXPECT_EQ(t.FindItem(3), nullptr);
}

TEST(DialogTemplate, TextsTakeDoubledQuotesAndCommentsAreSkipped)
{
    // The text mixes both kinds of line end, and its last line has none. In the caption each
    // doubled quote stands for one quote and the single one after them closes the text, which
    // gives Say "hi".
    const char kText[] = "# a comment\n"
                         "DIALOG 1 2 30 40\r\n"
                         "  # an indented comment\n"
                         "\n"
                         "CAPTION \"Say \"\"hi\"\"\"\n"
                         "CONTROL 7 LTEXT 0 0 10 8 \"a & b\"";
    CDialogTemplate t;
    CString strError;
    ASSERT_TRUE(ParseDialogTemplate(kText, std::strlen(kText), &t, &strError)) << strError;
    EXPECT_EQ(t.m_strCaption, "Say \"hi\"");
    ASSERT_EQ(t.m_items.size(), 1u);
    EXPECT_EQ(t.m_items[0].m_strText, "a & b");
    // The 40 is followed by a carriage return, which must not spoil the last number of the line.
    EXPECT_EQ(t.m_units.cy, 40);
}

TEST(DialogTemplate, BrokenTextsAreRefusedWithTheirLine)
{
    const char kDialog[] = "DIALOG 0 0 100 100\n";
    const char kControl[] = "CONTROL 1 PUSHBUTTON 0 0 10 10 \"OK\"\n";
    // Numbers out of range are refused, not cut down: 70000 does not fit in 16 bits, and
    // 99999999999 does not fit in 32. The last case gives its length, 14, because the zero byte
    // inside would otherwise end the string early.
    const struct {
        std::string strText;
        const char* pszSays;
    } cases[] = {
        {"", "no DIALOG line or no CONTROL"},
        {kDialog, "no DIALOG line or no CONTROL"},
        {kControl, "line 1: the template must start with DIALOG"},
        {std::string(kDialog) + kDialog + kControl, "line 2: expected DIALOG"},
        {"DIALOG 0 0 0 100\n", "line 1: expected DIALOG"},
        {"DIALOG 0 0 100\n", "line 1: expected DIALOG"},
        {std::string(kDialog) + "CONTROL 1 SPINNER 0 0 10 10 \"\"\n", "line 2: expected CONTROL"},
        {std::string(kDialog) + "CONTROL 1 PUSHBUTTON 0 0 10 10 OK\n", "line 2: expected CONTROL"},
        {std::string(kDialog) + "CONTROL 1 PUSHBUTTON 0 0 10 -1 \"OK\"\n", "line 2: expected CONTROL"},
        {std::string(kDialog) + "CONTROL 70000 PUSHBUTTON 0 0 10 10 \"OK\"\n", "line 2: expected CONTROL"},
        {std::string(kDialog) + "CONTROL 1 PUSHBUTTON 0 0 99999999999 10 \"OK\"\n", "line 2: expected CONTROL"},
        {std::string(kDialog) + "CONTROL 1 PUSHBUTTON 0 0 10 10 \"OK\" SHINY\n", "line 2: unknown style SHINY"},
        {std::string(kDialog) + "CAPTION \"open\n" + kControl, "line 2: a text has no closing quote"},
        {std::string(kDialog) + "FONT 0 \"Sans\"\n" + kControl, "line 2: expected FONT"},
        {std::string(kDialog) + kControl + kControl, "line 3: control id 1 is used twice"},
        {std::string(kDialog) + "MENU 1\n", "line 2: unknown statement MENU"},
        {std::string(kDialog) + std::string("CAPTION \"a\0b\"\n", 14) + kControl, "line 2: a NUL byte"},
    };
    for (const auto& c : cases) {
        CDialogTemplate t;
        // A marker to show whether a refused text wrote anything. Some cases fail only after valid
        // lines, so the parser may not store those lines in the caller's template as it goes.
        t.m_strCaption = "kept";
        CString strError;
        EXPECT_FALSE(ParseDialogTemplate(c.strText.data(), c.strText.size(), &t, &strError)) << c.strText;
        // Just a part of the message is compared, so it may say more than the table does.
        EXPECT_NE(strError.find(c.pszSays), CString::npos) << strError;
        EXPECT_EQ(t.m_strCaption, "kept") << "a refused text leaves the template alone";
    }
}

TEST(DialogTemplate, AMissingResourceIsNamed)
{
    CDialogTemplate t;
    CString strError;
    // This fails before there is a text to parse, so the message names the resource id and not a
    // line.
    EXPECT_FALSE(LoadDialogTemplate(GetPixsavModule(), 2004, &t, &strError));
    EXPECT_EQ(strError, "dialog resource 2004 is missing");
}

} // namespace
