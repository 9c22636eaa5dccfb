// Clip regions (replace, difference, none) and the rectangle blits: every
// operation reaches exactly the clip, and the hooks report what changed.
#include "tests/draw/test_surface.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// Draws through a CDC onto small surfaces and compares every pixel with a picture made of letters
// or with a result worked out by plain loops. The clip tests select their regions first and draw
// afterwards, as a clip acts on later drawing. A recording CDC collects what the hooks report,
// which is held against the pixels that really changed. The copy tests save the pixels before each
// BitBlt, because source and destination can be the same surface. Untouched pixels keep the colour
// kBack.
const COLORREF kBack = RGB(250, 251, 252);
// The background is close to white but not equal to it, so a white fill can still be told from an
// untouched pixel.
const std::vector<std::pair<COLORREF, char>> kLegend = {{kBack, '.'}, {RGB(255, 255, 255), 'W'}};

// Rectangle union: empty rectangles add nothing, whichever side they are on.
TEST(RectUnion, HoldsBothAndIgnoresEmptyOnes)
{
    // A rectangle is empty when its width or height is zero or negative: the one from -50 to -60
    // adds nothing. For two filled ones the outer edges win, so (30, 40, 31, 41) and (-5, 2, 0, 3)
    // give (-5, 2, 31, 41).
    struct {
        CRect a, b, want;
        BOOL bWant;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 15}, {0, 0, 20, 15}, TRUE},
        {{30, 40, 31, 41}, {-5, 2, 0, 3}, {-5, 2, 31, 41}, TRUE},
        {{100, 100, 100, 200}, {1, 2, 3, 4}, {1, 2, 3, 4}, TRUE},
        {{1, 2, 3, 4}, {-50, -50, -60, -40}, {1, 2, 3, 4}, TRUE},
        {{5, 5, 5, 5}, {7, 9, 7, 1}, {0, 0, 0, 0}, FALSE},
    };
    for (const auto& c : cases) {
        // The nines show whether the result is really written: two empty rectangles must give
        // zeros, not leave the old values.
        CRect got(9, 9, 9, 9);
        EXPECT_EQ(got.UnionRect(c.a, c.b), c.bWant);
        EXPECT_EQ(got, c.want) << got.left << "," << got.top << "," << got.right << "," << got.bottom;
        // The result goes into a rectangle that is also read, so no edge may be stored before it
        // is needed. The clip test below builds its total in this way.
        CRect self = c.a;
        self.UnionRect(self, c.b);
        EXPECT_EQ(self, c.want) << "into one of its own arguments";
    }
}

// Right and bottom lie just outside the region: (2, 1, 6, 4) covers 4 columns and 3 rows.
CRgn MakeRgn(int l, int t, int r, int b)
{
    CRgn rgn;
    rgn.CreateRectRgn(l, t, r, b);
    return rgn;
}

TEST(DrawClip, DifferenceLeavesAFrameAroundTheHole)
{
    CTestSurface surface(8, 6);
    CDC dc;
    dc.AttachSurface(surface.Get());
    CRgn hole = MakeRgn(2, 1, 6, 4);
    // With no clip selected yet, the difference is taken from the whole surface.
    EXPECT_EQ(dc.SelectClipRgn(&hole, RGN_DIFF), COMPLEXREGION);
    dc.PatBlt(0, 0, 8, 6, WHITENESS);
    EXPECT_EQ(surface.Art(kLegend), "WWWWWWWW\n"
                                    "WW....WW\n"
                                    "WW....WW\n"
                                    "WW....WW\n"
                                    "WWWWWWWW\n"
                                    "WWWWWWWW\n");
    // The frame is kept as disjoint rectangles that together are the frame.
    int nArea = 0;
    // The picture cannot show an overlap, because a pixel painted white twice looks the same. The
    // sum can: it must be 48 - 12 = 36, and a shared pixel would count twice.
    for (const CRect& rc : dc.GetClipRects())
        nArea += rc.Width() * rc.Height();
    EXPECT_EQ(nArea, 8 * 6 - 4 * 3);
}

TEST(DrawClip, ReplaceDifferenceOfDifferenceAndNone)
{
    struct CStep {
        CRect rc;
        int nMode; // 0 = select no region
    };
    struct CCase {
        std::vector<CStep> steps;
        const char* art;
    };
    // Each step works on the clip that the step before it left. In the third case the hole takes
    // columns 2 and 3 from rows 1 and 2, then columns 0 to 2 go from every row: columns 3 to 5
    // remain in rows 0 and 3, and just 4 and 5 in between.
    const CCase cases[] = {
        {{{CRect(1, 1, 4, 3), RGN_COPY}},
         "......\n"
         ".WWW..\n"
         ".WWW..\n"
         "......\n"},
        // A difference taken from a selected region, not from the surface.
        {{{CRect(0, 0, 5, 4), RGN_COPY}, {CRect(1, 1, 3, 3), RGN_DIFF}},
         "WWWWW.\n"
         "W..WW.\n"
         "W..WW.\n"
         "WWWWW.\n"},
        // The difference of a difference: the frame loses its left part.
        {{{CRect(2, 1, 4, 3), RGN_DIFF}, {CRect(0, 0, 3, 4), RGN_DIFF}},
         "...WWW\n"
         "....WW\n"
         "....WW\n"
         "...WWW\n"},
        // Replacing a difference, then removing the clip.
        {{{CRect(2, 1, 4, 3), RGN_DIFF}, {CRect(4, 0, 6, 1), RGN_COPY}},
         "....WW\n"
         "......\n"
         "......\n"
         "......\n"},
        {{{CRect(2, 1, 4, 3), RGN_DIFF}, {CRect(), 0}},
         "WWWWWW\n"
         "WWWWWW\n"
         "WWWWWW\n"
         "WWWWWW\n"},
        // A region partly off the surface, and one that misses it.
        {{{CRect(-3, 2, 2, 9), RGN_COPY}},
         "......\n"
         "......\n"
         "WW....\n"
         "WW....\n"},
        {{{CRect(10, 10, 12, 12), RGN_COPY}},
         "......\n"
         "......\n"
         "......\n"
         "......\n"},
        {{{CRect(-1, -1, 9, 9), RGN_DIFF}},
         "......\n"
         "......\n"
         "......\n"
         "......\n"},
    };
    for (const CCase& c : cases) {
        CTestSurface surface(6, 4);
        CDC dc;
        dc.AttachSurface(surface.Get());
        for (const CStep& step : c.steps) {
            // The region is gone before PatBlt draws, so the clip must not depend on it.
            CRgn rgn = MakeRgn(step.rc.left, step.rc.top, step.rc.right, step.rc.bottom);
            // Selecting no region removes the clip and opens the whole surface. That differs from
            // a clip with no pixel on the surface, under which nothing is drawn.
            if (step.nMode == 0)
                dc.SelectClipRgn(nullptr);
            else
                dc.SelectClipRgn(&rgn, step.nMode);
        }
        dc.PatBlt(0, 0, 6, 4, WHITENESS);
        EXPECT_EQ(surface.Art(kLegend), c.art) << "first step " << c.steps[0].rc.left << "," << c.steps[0].rc.top;
    }
}

// Records the hooks' calls.
class CRecordingDC : public CDC {
public:
    // One call may report several rectangles, for example one for each part of the clip.
    std::vector<CRect> changes;
    int nPictures = 0;

protected:
    void OnSurfaceChanged(const CRect& rc) override { changes.push_back(rc); }
    void OnPictureDrawn() override { ++nPictures; }
};

// Every operation, drawn under a clip, changes exactly what it changes
// without the clip, inside the clip; the changed box it reports holds every
// changed pixel and lies within the surface.
TEST(DrawClip, EveryOperationIsClippedAndReportsWhatItChanged)
{
    CTestSurface source(9, 7, false);
    // Each pixel has a colour of its own, so one copied from the wrong place shows. None of them
    // equals kBack, which the search for changed pixels below relies on.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            source.Set(x, y, RGB(x * 20, y * 30, 100 + x + y));
    CDC sourceDC;
    sourceDC.AttachSurface(source.Get());

    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = 3;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    // A row of three pixels takes 9 bytes and is padded to a multiple of four, so each of the two
    // rows fills 12.
    const BYTE pixels[2 * 12] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0, 0,
                                 90, 80, 70, 60, 50, 40, 30, 20, 10, 0, 0, 0};

    CPen pen(PS_SOLID, 0, RGB(200, 0, 0));
    CPen widePen(PS_SOLID, 3, RGB(0, 200, 0));
    CBrush brush(RGB(0, 0, 200));
    // Several of these reach past the edges of the 10 by 7 surface on purpose, so that the surface
    // edge and the clip have to work together.
    const std::vector<std::pair<const char*, std::function<void(CDC&)>>> operations = {
        {"PatBlt", [](CDC& dc) { dc.PatBlt(-2, 1, 20, 5, BLACKNESS); }},
        {"PatBlt PATCOPY", [](CDC& dc) { dc.PatBlt(3, 8, 4, -7, PATCOPY); }},
        {"BitBlt", [&](CDC& dc) { dc.BitBlt(1, -1, 9, 9, &sourceDC, 2, 0, SRCCOPY); }},
        {"Rectangle", [](CDC& dc) { dc.Rectangle(-1, 2, 8, 9); }},
        {"Ellipse", [](CDC& dc) { dc.Ellipse(-2, -1, 11, 8); }},
        {"Line",
         [](CDC& dc) {
             dc.MoveTo(-1, 7);
             dc.LineTo(11, 0);
         }},
        {"Wide line",
         [&](CDC& dc) {
             // The wide pen replaces the thin one for this run alone, since each combination gets
             // new device contexts.
             dc.SelectObject(&widePen);
             dc.MoveTo(0, 0);
             dc.LineTo(9, 6);
         }},
        {"Stretch", [&](CDC& dc) { dc.StretchDIB(CRect(-1, 0, 10, 7), &info, pixels, CRect(0, 0, 3, 2)); }},
        {"Stretch 1:1", [&](CDC& dc) { dc.StretchDIB(CRect(2, 2, 5, 4), &info, pixels, CRect(0, 0, 3, 2)); }},
    };
    // A frame, two separate strips and a single pixel. In the second, columns 3 and 4 are cut out
    // of 1 to 6, which leaves columns 1 and 2 and columns 5 and 6.
    const std::vector<std::vector<std::pair<CRect, int>>> clips = {
        {{CRect(2, 2, 6, 5), RGN_DIFF}},
        {{CRect(1, 1, 7, 6), RGN_COPY}, {CRect(3, 0, 5, 9), RGN_DIFF}},
        {{CRect(4, 3, 5, 4), RGN_COPY}},
    };
    for (const auto& [name, draw] : operations) {
        for (std::size_t nClip = 0; nClip < clips.size(); ++nClip) {
            CTestSurface plain(10, 7);
            CTestSurface clipped(10, 7);
            CRecordingDC plainDC;
            CRecordingDC clippedDC;
            plainDC.AttachSurface(plain.Get());
            clippedDC.AttachSurface(clipped.Get());
            for (CRecordingDC* pDC : {&plainDC, &clippedDC}) {
                pDC->SelectObject(&pen);
                pDC->SelectObject(&brush);
            }
            // The clip goes to one of the two only; the other draws the same thing freely and
            // serves as the model.
            for (const auto& [rc, nMode] : clips[nClip]) {
                CRgn rgn = MakeRgn(rc.left, rc.top, rc.right, rc.bottom);
                clippedDC.SelectClipRgn(&rgn, nMode);
            }
            // Inside means inside one of the clip's rectangles.
            auto inside = [&](int x, int y) {
                for (const CRect& rc : clippedDC.GetClipRects())
                    if (rc.PtInRect(x, y))
                        return true;
                return false;
            };
            draw(plainDC);
            draw(clippedDC);
            // The box starts inside out, so the first changed pixel sets all four edges, and left
            // stays greater than right when nothing changed.
            CRect changedBox(100, 100, -100, -100);
            for (int y = 0; y < 7; ++y) {
                for (int x = 0; x < 10; ++x) {
                    const COLORREF expected = inside(x, y) ? plain.At(x, y) : kBack;
                    ASSERT_EQ(clipped.At(x, y), expected) << name << " clip " << nClip << " pixel " << x << "," << y;
                    if (clipped.At(x, y) != kBack) {
                        changedBox.left = std::min<int>(changedBox.left, x);
                        changedBox.top = std::min<int>(changedBox.top, y);
                        changedBox.right = std::max<int>(changedBox.right, x + 1);
                        changedBox.bottom = std::max<int>(changedBox.bottom, y + 1);
                    }
                }
            }
            ASSERT_TRUE(clipped.GuardIntact()) << name;
            // An operation may miss the clip altogether, and then no report is asked for.
            if (changedBox.left < changedBox.right) {
                ASSERT_FALSE(clippedDC.changes.empty()) << name << " changed pixels without reporting them";
                // This starts empty and UnionRect ignores empty rectangles, so the corner at (0,
                // 0) does not get into the total by itself.
                CRect reported;
                for (const CRect& rc : clippedDC.changes)
                    reported.UnionRect(reported, rc);
                // The report may be larger than the change but not smaller, or a caller that
                // repaints by it would miss pixels.
                EXPECT_LE(reported.left, changedBox.left) << name;
                EXPECT_LE(reported.top, changedBox.top) << name;
                EXPECT_GE(reported.right, changedBox.right) << name;
                EXPECT_GE(reported.bottom, changedBox.bottom) << name;
            }
            for (const CRect& rc : clippedDC.changes) {
                EXPECT_FALSE(rc.IsRectEmpty()) << name;
                EXPECT_TRUE(rc.left >= 0 && rc.top >= 0 && rc.right <= 10 && rc.bottom <= 7) << name;
            }
            // Searching backwards from position 0 can match only at the start, so this is a test
            // for the prefix.
            const bool bStretch = std::string(name).rfind("Stretch", 0) == 0;
            // A picture counts once even when the clip splits it into several rectangles.
            EXPECT_EQ(clippedDC.nPictures, bStretch ? 1 : 0) << name;
        }
    }
}

TEST(DrawBlit, PatBltFillsWithBlackWhiteOrTheBrush)
{
    CTestSurface surface(5, 3);
    CDC dc;
    dc.AttachSurface(surface.Get());
    CBrush brush(RGB(1, 2, 3));
    dc.SelectObject(&brush);
    EXPECT_TRUE(dc.PatBlt(0, 0, 2, 3, BLACKNESS));
    EXPECT_TRUE(dc.PatBlt(2, 0, 2, 2, PATCOPY));
    // The block is 5 by 5 but starts in the last column, so just two pixels land on the surface;
    // being cut off is no failure.
    EXPECT_TRUE(dc.PatBlt(4, 1, 5, 5, WHITENESS));
    // An unknown operation is refused and must draw nothing. It is aimed at the whole surface so
    // that any stray fill shows in the picture.
    EXPECT_FALSE(dc.PatBlt(0, 0, 5, 3, 0x12345678));
    EXPECT_EQ(surface.Art({{kBack, '.'}, {RGB(0, 0, 0), 'K'}, {RGB(255, 255, 255), 'W'}, {RGB(1, 2, 3), 'b'}}),
              "KKbb.\n"
              "KKbbW\n"
              "KK..W\n");
}

// BitBlt against a copy made pixel by pixel: both row orders, sources
// reaching past their edges, and overlapping copies within one surface.
TEST(DrawBlit, BitBltCopiesExactlyAndSafelyWhenOverlapping)
{
    // The fixed seed gives the same cases on every run, so the case number in a failure message is
    // enough to find it again.
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> coord(-4, 12);
    std::uniform_int_distribution<int> byte(0, 255);
    // The remainders by 3, 4 and 5 choose the source, the row orders and the clip. Together they
    // repeat after 60 cases, so each combination comes up with different positions.
    for (int n = 0; n < 300; ++n) {
        const bool bSame = n % 3 == 0;
        CTestSurface dest(11, 9, n % 2 == 0);
        CTestSurface other(7, 8, n % 4 < 2);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 11; ++x)
                dest.Set(x, y, RGB(byte(rng), byte(rng), byte(rng)));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 7; ++x)
                other.Set(x, y, RGB(byte(rng), byte(rng), byte(rng)));
        CTestSurface& src = bSame ? dest : other;
        // Both copies are taken before the BitBlt. When source and destination are one surface,
        // the expected pixels would otherwise come from data already overwritten.
        std::vector<COLORREF> before(11 * 9);
        std::vector<COLORREF> srcBefore(static_cast<std::size_t>(src.Width()) * src.Height());
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 11; ++x)
                before[y * 11 + x] = dest.At(x, y);
        for (int y = 0; y < src.Height(); ++y)
            for (int x = 0; x < src.Width(); ++x)
                srcBefore[y * src.Width() + x] = src.At(x, y);

        CDC destDC;
        CDC otherDC;
        destDC.AttachSurface(dest.Get());
        otherDC.AttachSurface(other.Get());
        const bool bClip = n % 5 == 0;
        CRgn hole = MakeRgn(3, 2, 6, 6);
        if (bClip)
            destDC.SelectClipRgn(&hole, RGN_DIFF);
        // Positions run from -4 to 12 and sizes from 0 to 16, so blocks can start outside the
        // surface, cover it whole or be empty.
        const int x = coord(rng), y = coord(rng), w = coord(rng) + 4, h = coord(rng) + 4;
        const int xs = coord(rng), ys = coord(rng);
        destDC.BitBlt(x, y, w, h, bSame ? &destDC : &otherDC, xs, ys, SRCCOPY);
        for (int yy = 0; yy < 9; ++yy) {
            for (int xx = 0; xx < 11; ++xx) {
                // The way back from a destination pixel to its source. With x = -2 and xs = 1,
                // column 0 comes from column 0 + 2 + 1 = 3.
                const int sx = xx - x + xs;
                const int sy = yy - y + ys;
                // A pixel whose source would lie outside the source surface is not copied and
                // keeps its old colour.
                const bool bCopied = xx >= x && xx < x + w && yy >= y && yy < y + h && sx >= 0 && sx < src.Width() &&
                                     sy >= 0 && sy < src.Height() && !(bClip && hole.m_rect.PtInRect(xx, yy));
                const COLORREF expected = bCopied ? srcBefore[sy * src.Width() + sx] : before[yy * 11 + xx];
                ASSERT_EQ(dest.At(xx, yy), expected) << "case " << n << " pixel " << xx << "," << yy;
            }
        }
        ASSERT_TRUE(dest.GuardIntact());
    }
}

// Scrolling within one surface: every direction, both row orders, with a
// one-rectangle clip and with a frame clip.
TEST(DrawBlit, BitBltWithinOneSurfaceShiftsInEveryDirection)
{
    // The direction matters because the blocks overlap. For dy = 1, row 3 receives old row 2 and
    // row 4 receives old row 3, so copying from the top down would lose row 3 before it is read.
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            for (const bool bBottomUp : {false, true}) {
                for (const bool bFrame : {false, true}) {
                    CTestSurface surface(9, 8, bBottomUp);
                    for (int y = 0; y < 8; ++y)
                        for (int x = 0; x < 9; ++x)
                            surface.Set(x, y, RGB(x * 20, y * 30, 5));
                    CDC dc;
                    dc.AttachSurface(surface.Get());
                    // The hole lies inside the block, so the clip falls into several rectangles,
                    // and filling one of them can overwrite what another still has to read.
                    CRgn hole = MakeRgn(4, 3, 6, 5);
                    if (bFrame)
                        dc.SelectClipRgn(&hole, RGN_DIFF);
                    // Copy the block at (2, 2) to (2 + dx, 2 + dy).
                    dc.BitBlt(2 + dx, 2 + dy, 5, 4, &dc, 2, 2, SRCCOPY);
                    for (int y = 0; y < 8; ++y) {
                        for (int x = 0; x < 9; ++x) {
                            const bool bCopied = x >= 2 + dx && x < 7 + dx && y >= 2 + dy && y < 6 + dy &&
                                                 !(bFrame && hole.m_rect.PtInRect(x, y));
                            // The colour tells where a pixel came from: a copied one must carry
                            // the colour of the place it was shifted from, any other its own.
                            const int sx = bCopied ? x - dx : x;
                            const int sy = bCopied ? y - dy : y;
                            ASSERT_EQ(surface.At(x, y), RGB(sx * 20, sy * 30, 5))
                                << "shift " << dx << "," << dy << (bBottomUp ? " bottom-up" : " top-down")
                                << (bFrame ? " frame" : "") << " pixel " << x << "," << y;
                        }
                    }
                }
            }
        }
    }
}

TEST(DrawBlit, NothingHappensWithoutASurface)
{
    CDC dc;
    CRgn rgn = MakeRgn(0, 0, 4, 4);
    // Without a surface, drawing calls report success and do nothing, so callers get no sign of it
    // from the return value.
    EXPECT_TRUE(dc.PatBlt(0, 0, 10, 10, BLACKNESS));
    EXPECT_TRUE(dc.Ellipse(0, 0, 5, 5));
    // A difference with no clip selected starts from the surface, and here there is none, so it
    // fails and leaves no clip behind. Replacing the clip needs no surface and works.
    EXPECT_EQ(dc.SelectClipRgn(&rgn, RGN_DIFF), RGN_ERROR);
    EXPECT_FALSE(dc.HasClip());
    EXPECT_EQ(dc.SelectClipRgn(&rgn), SIMPLEREGION);
    EXPECT_TRUE(dc.HasClip());
}

} // namespace
