// DrawText in the default font: measuring, wrapping, placement, background
// modes, clipping, and a font that cannot be found.
#include "tests/draw/test_surface.h"

#include "platform/draw/font.h"

#include <gtest/gtest.h>

namespace {

// Checks CDC::DrawText by its measured rectangles, its return value and the pixels it leaves on a
// CTestSurface. Expected sizes come mostly from measuring short texts in the same font first, so
// the tests do not depend on exact glyph widths. The fixture supplies that measuring and a search
// for the inked area, and skips its tests when no default font is loaded. The last test stands
// outside the fixture because it needs no installed font.
const COLORREF kBack = RGB(250, 251, 252);

class DrawText : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the bodies may rely on a loaded
        // font.
        if (!draw::GetDefaultFont().IsLoaded())
            GTEST_SKIP() << "no default font installed";
    }

    // The height and width DT_CALCRECT gives for text in a rect.
    static CRect Measure(const char* text, UINT nFormat, int nWidth = 1000, int nDpi = 96)
    {
        // A tiny surface is enough, because DT_CALCRECT only changes the rectangle. The colour
        // check below holds the call to that.
        CTestSurface surface(4, 4);
        surface.Get().nDpi = nDpi;
        CDC dc;
        dc.AttachSurface(surface.Get());
        // Starts away from the origin and with no height: left and top must come back unchanged,
        // while right and bottom are worked out from the text.
        CRect rc(10, 20, 10 + nWidth, 20);
        dc.DrawText(text, -1, rc, nFormat | DT_CALCRECT);
        EXPECT_EQ(surface.At(0, 0), kBack) << "measuring draws nothing";
        return rc;
    }

    // The bounding box of every pixel that differs from the background.
    static CRect Ink(const CTestSurface& surface, COLORREF crBack = kBack)
    {
        // Starts inside out, so the first inked pixel sets all four sides. If there is no ink it
        // stays that way and counts as empty. Right and bottom are one past the last inked pixel.
        CRect box(surface.Width(), surface.Height(), 0, 0);
        for (int y = 0; y < surface.Height(); ++y)
            for (int x = 0; x < surface.Width(); ++x)
                if (surface.At(x, y) != crBack) {
                    box.left = std::min<int>(box.left, x);
                    box.top = std::min<int>(box.top, y);
                    box.right = std::max<int>(box.right, x + 1);
                    box.bottom = std::max<int>(box.bottom, y + 1);
                }
        return box;
    }
};

TEST_F(DrawText, MeasuringGivesOneLineHeightAndTheTextWidth)
{
    const CRect one = Measure("Hello", DT_SINGLELINE);
    EXPECT_EQ(one.left, 10);
    EXPECT_EQ(one.top, 20);
    // 16 px type: a line of DejaVu-like metrics is a little taller.
    EXPECT_GE(one.Height(), 16);
    EXPECT_LE(one.Height(), 22);
    EXPECT_GT(one.Width(), 30);
    const CRect longer = Measure("Hello, world", DT_SINGLELINE);
    EXPECT_EQ(longer.Height(), one.Height());
    EXPECT_GT(longer.Width(), one.Width() + 30);
    // Twice the DPI: twice the size, to a pixel or so.
    const CRect big = Measure("Hello", DT_SINGLELINE, 1000, 192);
    EXPECT_NEAR(big.Height(), 2 * one.Height(), 2);
    EXPECT_NEAR(big.Width(), 2 * one.Width(), 4);
    // Empty text measures as nothing.
    const CRect empty = Measure("", 0);
    EXPECT_EQ(empty.Width(), 0);
    EXPECT_EQ(empty.Height(), 0);
}

TEST_F(DrawText, WordBreakWrapsAtSpacesToTheRectangleWidth)
{
    // Widths are measured rather than written down, so the wrapping cases below hold for whichever
    // font is installed.
    const int nLine = Measure("x", DT_SINGLELINE).Height();
    const int nWord = Measure("wwww", DT_SINGLELINE).Width();
    const int nTwoWords = Measure("wwww wwww", DT_SINGLELINE).Width();
    struct CCase {
        const char* text;
        int nWidth;
        int nLines;
    };
    // Two words and their space fit into nTwoWords + 2, which gives 2 lines; one pixel less than
    // nTwoWords leaves each word alone, which gives 3. An empty line between two line breaks
    // counts as a line, and a run of spaces at a wrap does not add one.
    const CCase cases[] = {
        {"wwww wwww wwww", nTwoWords + 2, 2},
        {"wwww wwww wwww", nTwoWords - 1, 3},
        {"wwww wwww wwww", 10000, 1},
        // A word wider than the rectangle stays whole, on a line of its own.
        {"wwwwwwwwwwww w", nWord, 2},
        {"wwww\nwwww wwww", 10000, 2},
        {"wwww\n\nwwww", 10000, 3},
        {"wwww   wwww", nWord, 2},
    };
    for (const CCase& c : cases) {
        const CRect rc = Measure(c.text, DT_WORDBREAK, c.nWidth);
        EXPECT_EQ(rc.Height(), c.nLines * nLine) << c.text << " in " << c.nWidth;
        // Only lines that wrapped for lack of room are bound by the width. The limit allows for
        // the twelve-letter word, which is kept whole even where it is wider than the rectangle.
        if (c.nLines > 1 && std::string(c.text).find('\n') == std::string::npos) {
            EXPECT_LE(rc.Width(), std::max(c.nWidth, Measure("wwwwwwwwwwww", DT_SINGLELINE).Width())) << c.text;
        }
    }
    // DT_SINGLELINE never wraps, and the return value is the text height.
    CTestSurface surface(200, 100);
    CDC dc;
    dc.AttachSurface(surface.Get());
    CRect rc(0, 0, nWord, 0);
    EXPECT_EQ(dc.DrawText("wwww wwww wwww", -1, rc, DT_SINGLELINE | DT_WORDBREAK | DT_CALCRECT), nLine);
    CRect rc2(0, 0, nWord, 100);
    // This call really draws, and its return value must still be the height of all three wrapped
    // lines.
    EXPECT_EQ(dc.DrawText(CString("wwww wwww wwww"), rc2, DT_WORDBREAK), 3 * nLine);
}

// A centred line is the left-aligned line moved by half the spare width.
TEST_F(DrawText, CentringMovesEachLineByHalfTheSpareWidth)
{
    for (const char* text : {"Hi", "Centred caption", "wide wide wide narrow"}) {
        const int nWidth = 160;
        CTestSurface left(nWidth, 80);
        CTestSurface centred(nWidth, 80);
        CDC dcLeft;
        CDC dcCentred;
        dcLeft.AttachSurface(left.Get());
        dcCentred.AttachSurface(centred.Get());
        CRect rcLeft(0, 0, nWidth, 80);
        CRect rcCentred(0, 0, nWidth, 80);
        dcLeft.DrawText(text, -1, rcLeft, DT_WORDBREAK);
        dcCentred.DrawText(text, -1, rcCentred, DT_CENTER | DT_WORDBREAK);
        const int nLine = Measure("x", DT_SINGLELINE).Height();
        // Line by line: compare the ink of each band.
        for (int band = 0; band * nLine < 80; ++band) {
            int shift = -1;
            bool bAny = false;
            for (int y = band * nLine; y < std::min(80, (band + 1) * nLine); ++y) {
                // The first inked column of this row in the left-aligned and in the centred
                // drawing.
                int a = -1, b = -1;
                for (int x = 0; x < nWidth; ++x) {
                    if (left.At(x, y) != kBack && a < 0)
                        a = x;
                    if (centred.At(x, y) != kBack && b < 0)
                        b = x;
                }
                // Rows without ink in the left drawing say nothing about the shift and are passed
                // over.
                if (a < 0)
                    continue;
                ASSERT_GE(b, 0) << text;
                if (!bAny)
                    shift = b - a;
                bAny = true;
                // The first inked row fixes the shift and the other rows of the band must repeat
                // it, so the line moves as a whole without changing its shape.
                EXPECT_EQ(b - a, shift) << text << " row " << y;
            }
            if (!bAny)
                continue;
            // The line's own width, from the left-aligned ink extent rule.
            EXPECT_GT(shift, 0) << text;
            // Centred: the spare space is split evenly, to a pixel.
            int right = 0;
            int first = nWidth;
            for (int y = band * nLine; y < std::min(80, (band + 1) * nLine); ++y)
                for (int x = 0; x < nWidth; ++x)
                    if (centred.At(x, y) != kBack) {
                        right = std::max(right, x + 1);
                        first = std::min(first, x);
                    }
            // Left and right gaps must match: ink from column 40 to 118 of 160 leaves 40 and 42. A
            // few pixels are allowed because glyphs need not fill their advance width.
            EXPECT_NEAR(first, nWidth - right, 3) << text << " band " << band;
        }
    }
}

TEST_F(DrawText, VerticalCentringNeedsSingleLine)
{
    const int nLine = Measure("x", DT_SINGLELINE).Height();
    CTestSurface a(120, 100);
    CTestSurface b(120, 100);
    CDC dcA;
    CDC dcB;
    dcA.AttachSurface(a.Get());
    dcB.AttachSurface(b.Get());
    CRect rcA(0, 0, 120, 100);
    CRect rcB(0, 0, 120, 100);
    dcA.DrawText("Middle", -1, rcA, DT_VCENTER | DT_SINGLELINE);
    dcB.DrawText("Middle", -1, rcB, DT_VCENTER | DT_WORDBREAK);
    const CRect inkA = Ink(a);
    const CRect inkB = Ink(b);
    // The text is the same, so the distance between the two ink tops is purely the centring
    // offset. With a line of 19 pixels it is 81 / 2 = 40, rounded down.
    EXPECT_EQ(inkA.top - inkB.top, (100 - nLine) / 2);
    EXPECT_LT(inkB.top, nLine) << "without DT_SINGLELINE the text starts at the top";
}

TEST_F(DrawText, TransparentLeavesTheBackgroundAndOpaqueFillsTheLineBox)
{
    const int nLine = Measure("x", DT_SINGLELINE).Height();
    const CRect extent = Measure("Ag", DT_SINGLELINE);
    for (const int nMode : {TRANSPARENT, OPAQUE}) {
        CTestSurface surface(60, 40);
        // A patterned background shows any pixel the text should not touch.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                surface.Set(x, y, RGB(x * 4, y * 6, 77));
        // A copy taken before drawing, as the pattern has no single background colour to compare
        // with.
        CTestSurface before(60, 40);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                before.Set(x, y, surface.At(x, y));
        CDC dc;
        dc.AttachSurface(surface.Get());
        dc.SetTextColor(RGB(255, 255, 0));
        dc.SetBkColor(RGB(0, 0, 255));
        dc.SetBkMode(nMode);
        CRect rc(5, 7, 60, 40);
        dc.DrawText("Ag", -1, rc, 0);
        int nInk = 0, nFull = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) {
                // The line box: it starts at the rectangle's corner, is as wide as the measured
                // text and one line high. No pixel beyond it may change, in either mode.
                const bool bBox = x >= 5 && x < 5 + extent.Width() && y >= 7 && y < 7 + nLine;
                const COLORREF cr = surface.At(x, y);
                if (!bBox) {
                    ASSERT_EQ(cr, before.At(x, y)) << "outside the line box " << x << "," << y;
                    continue;
                }
                if (nMode == OPAQUE) {
                    // The background colour, text colour, or a blend of the two.
                    ASSERT_EQ(GetRValue(cr), GetGValue(cr)) << x << "," << y;
                    ASSERT_EQ(GetBValue(cr), 255 - GetRValue(cr)) << x << "," << y;
                }
                nInk += cr != before.At(x, y);
                nFull += cr == RGB(255, 255, 0);
            }
        EXPECT_GT(nFull, 12) << "solid strokes are in the text colour";
        if (nMode == OPAQUE) {
            // The count can be exact because no pattern pixel looks like a blend: its blue of 77
            // would need a red of 178, which is not a multiple of 4. So each pixel of an opaque
            // box counts as changed.
            EXPECT_EQ(nInk, extent.Width() * nLine);
        } else {
            EXPECT_LT(nInk, extent.Width() * nLine / 2);
        }
    }
}

TEST_F(DrawText, TextIsClippedToTheRectangleUnlessNoClip)
{
    CTestSurface surface(100, 40);
    CDC dc;
    dc.AttachSurface(surface.Get());
    // Only 20 by 7 pixels, so the text would overrun it to the right and below if it were not
    // clipped.
    CRect rc(10, 5, 30, 12); // narrower and lower than the text
    dc.DrawText("Clipped text", -1, rc, 0);
    const CRect ink = Ink(surface);
    ASSERT_FALSE(ink.IsRectEmpty());
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 30);
    EXPECT_GE(ink.top, 5);
    EXPECT_LE(ink.bottom, 12);
    // Ink looks at the whole surface, so the earlier text has to go first.
    surface.Fill(kBack);
    CRect rc2(10, 5, 30, 12);
    dc.DrawText("Clipped text", -1, rc2, DT_NOCLIP);
    // Column 40 is well past the rectangle's right edge at 30, so ink there shows that the
    // rectangle no longer clips.
    EXPECT_GT(Ink(surface).right, 40);
    // The clip region still applies with DT_NOCLIP.
    surface.Fill(kBack);
    CRgn rgn;
    // The region ends at column 20, before the rectangle does, so the limit checked below can only
    // come from the region.
    rgn.CreateRectRgn(0, 0, 20, 40);
    dc.SelectClipRgn(&rgn);
    CRect rc3(10, 5, 30, 12);
    dc.DrawText("Clipped text", -1, rc3, DT_NOCLIP);
    EXPECT_LE(Ink(surface).right, 20);
}

TEST_F(DrawText, Utf8IsDecodedAndBrokenBytesAreHarmless)
{
    // U+00E9 is one glyph (two bytes); broken sequences draw a replacement
    // glyph and do not read past the count.
    EXPECT_LT(Measure("\xC3\xA9", DT_SINGLELINE).Width(), Measure("\xC3\xA9\xC3\xA9", DT_SINGLELINE).Width());
    // Equality without tolerance: a character takes the same whole number of pixels wherever it
    // stands in the line.
    EXPECT_EQ(Measure("\xC3\xA9", DT_SINGLELINE).Width() * 3,
              Measure("\xC3\xA9\xC3\xA9\xC3\xA9", DT_SINGLELINE).Width());
    const CRect broken = Measure("a\xC3", DT_SINGLELINE);
    // The lone lead byte must add width of its own and not vanish.
    EXPECT_GT(broken.Width(), Measure("a", DT_SINGLELINE).Width());
    CTestSurface surface(50, 30);
    CDC dc;
    dc.AttachSurface(surface.Get());
    // The first of the last two bytes announces a three-byte character whose third byte is absent.
    // The count of 3 is the only thing that marks the end.
    const char bytes[] = {'a', '\xE2', '\x82'}; // cut short, no terminator in the count
    CRect rc(0, 0, 50, 30);
    EXPECT_GT(dc.DrawText(bytes, 3, rc, 0), 0);
}

TEST(DrawTextFont, MissingFontMeasuresAndDrawsNothing)
{
    // The default font is shared beyond this test, and the fixture asks for it in SetUp, so the
    // setting is changed again at the end.
    draw::SetDefaultFontFile("/nonexistent/font.ttf");
    CTestSurface surface(60, 30);
    CDC dc;
    dc.AttachSurface(surface.Get());
    CRect rc(5, 5, 60, 30);
    EXPECT_EQ(dc.DrawText("Nothing", -1, rc, DT_CALCRECT), 0);
    // With nothing to measure, the rectangle shrinks to its own top left corner at (5, 5).
    EXPECT_EQ(rc.right, 5);
    EXPECT_EQ(rc.bottom, 5);
    CRect rc2(0, 0, 60, 30);
    // Opaque mode makes the check stricter: a line box could be filled even when there is no glyph
    // to draw.
    dc.SetBkMode(OPAQUE);
    EXPECT_EQ(dc.DrawText("Nothing", -1, rc2, DT_WORDBREAK), 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(surface.At(x, y), kBack);
    draw::SetDefaultFontFile("");
    // Holds with or without an installed font: the file name is empty exactly when no font is
    // loaded.
    EXPECT_EQ(draw::GetDefaultFont().GetFile().empty(), !draw::GetDefaultFont().IsLoaded());
}

} // namespace
