// Dialog templates: the configuration dialog as the resources hold it, and
// the text form's errors, each named with its line.
#include "platform/dialogs/dlgtemplate.h"
#include "resources/dialog_2003_ids.h"
#include "resources/module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace {

// The table below is compared with m_items index by index, so moving a control in the template
// fails this test even when its id and text stay the same.
TEST(DialogTemplate, TheConfigurationDialogHoldsItsControlsInTabOrder)
{
    CDialogTemplate t;
    CString strError;
    ASSERT_TRUE(LoadDialogTemplate(GetPixsavModule(), 2003, &t, &strError)) << strError;
    EXPECT_EQ(t.m_strCaption, "Pixwell Screen Saver");
    EXPECT_EQ(t.m_nPointSize, 8);
    EXPECT_EQ(t.m_strFace, "MS Sans Serif");
    // The style must match exactly, so one extra style bit on the dialog fails as surely as a
    // missing one.
    EXPECT_EQ(t.m_nStyle, UINT(styleModalFrame | styleCaption | styleSysMenu));
    EXPECT_EQ((std::vector<int>{t.m_units.x, t.m_units.y, t.m_units.cx, t.m_units.cy}),
              (std::vector<int>{182, 149, 274, 198}));
    using K = EControlKind;
    // The ids the saver has always used; the names are the template's own.
    const struct {
        // Empty for OK and Cancel, which the template leaves unnamed; those two are found by their
        // ids 1 and 2.
        const char* pszName;
        // Five rows share -1, although two controls with id 1 are refused in the broken texts
        // below. An id of -1 therefore tells nothing apart, and such items are reached by name or
        // index.
        int nId;
        K kind;
        const char* pszText;
        int x, y, cx, cy;
        UINT nStyle;
    } expected[] = {
        {"IDC_IMAGES", 150, K::ListBox, "", 11, 15, 250, 51,
         styleBorder | styleVScroll | styleHScroll | styleTabStop | styleNotify | styleNoIntegralHeight},
        {"IDC_ADD_IMAGE", 151, K::PushButton, "&Add Image...", 136, 68, 57, 14, styleTabStop},
        {"IDC_REMOVE_IMAGE", 152, K::PushButton, "&Remove Image", 198, 68, 63, 14, styleTabStop},
        {"IDC_TRANSITIONS", 154, K::AutoCheckBox, "Enable Transitions", 14, 107, 74, 10, styleTabStop},
        {"IDC_SOUND", 153, K::AutoCheckBox, "Play &Sound", 140, 106, 52, 10, styleTabStop},
        {"IDC_MUSIC", 155, K::AutoCheckBox, "Play &MIDI Music:", 140, 119, 69, 10, styleTabStop},
        {"IDC_MIDI_FILE", 157, K::Edit, "", 152, 130, 100, 14, styleBorder | styleAutoHScroll | styleTabStop},
        {"IDC_BROWSE", 156, K::PushButton, "&Browse...", 212, 148, 40, 14, styleTabStop},
        {"", 1, K::DefPushButton, "OK", 164, 180, 50, 14, styleTabStop},
        {"", 2, K::PushButton, "Cancel", 217, 180, 50, 14, styleTabStop},
        {"IDC_TRANSITIONS_GROUP", -1, K::GroupBox, "Transitions", 5, 93, 122, 75, 0},
        {"IDC_SLOW", -1, K::LeftText, "Slow", 15, 124, 30, 8, 0},
        {"IDC_FAST", -1, K::RightText, "Fast", 84, 124, 30, 8, 0},
        {"IDC_IMAGES_GROUP", -1, K::GroupBox, "Images", 5, 3, 262, 84, 0},
        {"IDC_SOUNDS_GROUP", -1, K::GroupBox, "Sounds and Music", 133, 93, 133, 75, 0},
        {"IDC_SPEED", 158, K::Trackbar, "Slider1", 14, 136, 100, 15,
         styleHorz | styleTabStop | styleBothWays | styleNoTicks},
    };
    // This has to stop the test on a mismatch: the loop indexes expected with the position in
    // m_items, and a longer template would read past the end of the table.
    ASSERT_EQ(t.m_items.size(), std::size(expected));
    for (std::size_t i = 0; i < t.m_items.size(); ++i) {
        const CDialogItemTemplate& item = t.m_items[i];
        const auto& e = expected[i];
        EXPECT_EQ(item.m_nId, e.nId) << i;
        EXPECT_EQ(item.m_strName, e.pszName) << i;
        EXPECT_EQ(item.m_kind, e.kind) << i;
        EXPECT_EQ(item.m_strText, e.pszText) << i;
        EXPECT_EQ((std::vector<int>{item.m_units.x, item.m_units.y, item.m_units.cx, item.m_units.cy}),
                  (std::vector<int>{e.x, e.y, e.cx, e.cy}))
            << i;
        EXPECT_EQ(item.m_nStyle, e.nStyle) << i;
    }
    EXPECT_EQ(t.FindItem(IDC_MIDI_FILE)->m_kind, K::Edit);
    // FindItem searches by numeric id and answers with a pointer, null when no control has that
    // id. No row of the table uses 3.
    EXPECT_EQ(t.FindItem(3), nullptr);

    // The generated header holds the template's ids under their names.
    for (const auto& [pszName, nId] : {std::pair{"IDC_IMAGES", IDC_IMAGES}, std::pair{"IDC_ADD_IMAGE", IDC_ADD_IMAGE},
                                       std::pair{"IDC_REMOVE_IMAGE", IDC_REMOVE_IMAGE},
                                       std::pair{"IDC_SOUND", IDC_SOUND}, std::pair{"IDC_TRANSITIONS", IDC_TRANSITIONS},
                                       std::pair{"IDC_MUSIC", IDC_MUSIC}, std::pair{"IDC_BROWSE", IDC_BROWSE},
                                       std::pair{"IDC_MIDI_FILE", IDC_MIDI_FILE}, std::pair{"IDC_SPEED", IDC_SPEED}}) {
        // FindNamedItem answers with an index into m_items, or -1 for an unknown name. The check
        // must come before the cast, since -1 as a size_t would index far outside the vector.
        const int nItem = t.FindNamedItem(pszName);
        ASSERT_NE(nItem, -1) << pszName;
        EXPECT_EQ(t.m_items[std::size_t(nItem)].m_nId, nId) << pszName;
    }

    // What a screen reader is told.
    auto item = [&](const char* pszName) { return t.m_items[std::size_t(t.FindNamedItem(pszName))]; };
    EXPECT_EQ(item("IDC_IMAGES").m_strAccessibleName, "Pictures");
    // Labels are kept as indexes into m_items, not as ids; the group box has id -1 and could not
    // be identified otherwise. With the table's order this list is {13}, the position of
    // IDC_IMAGES_GROUP.
    EXPECT_EQ(item("IDC_IMAGES").m_labels, (std::vector<int>{t.FindNamedItem("IDC_IMAGES_GROUP")}));
    EXPECT_EQ(item("IDC_MIDI_FILE").m_strAccessibleName, "MIDI file");
    EXPECT_EQ(item("IDC_MIDI_FILE").m_labels, (std::vector<int>{t.FindNamedItem("IDC_MUSIC")}));
    EXPECT_EQ(item("IDC_SPEED").m_strAccessibleName, "Speed");
    // The trackbar's two ends are indexes as well: IDC_SLOW is item 11 and IDC_FAST item 12. Both
    // appear again in m_labels, low end first, so that list is {11, 12}.
    EXPECT_EQ(item("IDC_SPEED").m_nLowEndLabel, t.FindNamedItem("IDC_SLOW"));
    EXPECT_EQ(item("IDC_SPEED").m_nHighEndLabel, t.FindNamedItem("IDC_FAST"));
    EXPECT_EQ(item("IDC_SPEED").m_labels, (std::vector<int>{t.FindNamedItem("IDC_SLOW"), t.FindNamedItem("IDC_FAST")}));
    EXPECT_EQ(item("IDC_BROWSE").m_strAccessibleName, "") << "its own text names it";
}

TEST(DialogTemplate, TextsTakeDoubledQuotesAndCommentsAreSkipped)
{
    // The text mixes line ends on purpose of coverage: the DIALOG line ends in CR LF, the others
    // in LF, and the last line has no line end at all. All three must parse.
    const char kText[] = "# a comment\n"
                         "DIALOG 1 2 30 40\r\n"
                         "  # an indented comment\n"
                         "\n"
                         "CAPTION \"Say \"\"hi\"\"\"\n"
                         "CONTROL 7 LTEXT 0 0 10 8 \"a & b\"";
    CDialogTemplate t;
    CString strError;
    // The length is passed separately and strlen leaves out the terminating NUL. Passing
    // sizeof(kText) would hand that NUL to the parser, which refuses NUL bytes.
    ASSERT_TRUE(ParseDialogTemplate(kText, std::strlen(kText), &t, &strError)) << strError;
    EXPECT_EQ(t.m_strCaption, "Say \"hi\"");
    ASSERT_EQ(t.m_items.size(), 1u);
    EXPECT_EQ(t.m_items[0].m_strText, "a & b");
    // The 40 stands directly before the CR, so this also shows that the carriage return is not
    // taken as part of the last number.
    EXPECT_EQ(t.m_units.cy, 40);
}

TEST(DialogTemplate, BrokenTextsAreRefusedWithTheirLine)
{
    const char kDialog[] = "DIALOG 0 0 100 100\n";
    const char kControl[] = "CONTROL 1 PUSHBUTTON 0 0 10 10 \"OK\"\n";
    const struct {
        // A std::string rather than a C string, because one case holds a NUL inside its caption.
        // Its explicit length of 14 counts that NUL and the final newline; without it the text
        // would end after the letter a.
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
        {std::string(kDialog) + "CONTROL idc_x=1 PUSHBUTTON 0 0 10 10 \"OK\"\n", "line 2: expected CONTROL"},
        {std::string(kDialog) + "CONTROL IDC_X= PUSHBUTTON 0 0 10 10 \"OK\"\n", "line 2: expected CONTROL"},
        {std::string(kDialog) + "CONTROL A=1 LTEXT 0 0 10 10 \"a\"\nCONTROL A=2 LTEXT 0 0 10 10 \"b\"\n",
         "line 3: control name A is used twice"},
        {std::string(kDialog) + "CONTROL A=1 LTEXT 0 0 10 10 \"a\"\nACCESSIBLE B \"b\"\n",
         "line 3: no control named B"},
        {std::string(kDialog) + "CONTROL A=1 LTEXT 0 0 10 10 \"a\"\nACCESSIBLE A LABELS C\n",
         "line 3: no control named C"},
        {std::string(kDialog) + "CONTROL A=1 LTEXT 0 0 10 10 \"a\"\nACCESSIBLE A ENDS A A\n",
         "line 3: ENDS names two labels, and only of a trackbar"},
        {std::string(kDialog) + "CONTROL A=1 LTEXT 0 0 10 10 \"a\"\nACCESSIBLE A \"x\" \"y\"\n",
         "line 3: expected ACCESSIBLE"},
        {std::string(kDialog) + "ACCESSIBLE A \"x\"\nCONTROL A=1 LTEXT 0 0 10 10 \"a\"\n",
         "line 2: no control named A"}, // names come before they are used
        {std::string(kDialog) + std::string("CAPTION \"a\0b\"\n", 14) + kControl, "line 2: a NUL byte"},
    };
    // Every case starts from a fresh template with a known caption. The parser must leave it
    // untouched even when the error comes after a valid DIALOG line, so results may reach the
    // caller's template only once the whole text is accepted.
    for (const auto& c : cases) {
        CDialogTemplate t;
        t.m_strCaption = "kept";
        CString strError;
        EXPECT_FALSE(ParseDialogTemplate(c.strText.data(), c.strText.size(), &t, &strError)) << c.strText;
        // Only a part of the message is looked for, so pszSays can be the beginning of a longer
        // one. The line number is in that part for the cases that have one.
        EXPECT_NE(strError.find(c.pszSays), CString::npos) << strError;
        EXPECT_EQ(t.m_strCaption, "kept") << "a refused text leaves the template alone";
    }
}

TEST(DialogTemplate, AMissingResourceIsNamed)
{
    CDialogTemplate t;
    CString strError;
    // No dialog has the id 2004, so loading fails before there is any text to parse. The whole
    // message is compared, and it must carry the id that was asked for.
    EXPECT_FALSE(LoadDialogTemplate(GetPixsavModule(), 2004, &t, &strError));
    EXPECT_EQ(strError, "dialog resource 2004 is missing");
}

} // namespace
