// Ellipses, lines and rectangles: exact pixels on small surfaces, checked
// against hand-drawn pictures and against the coverage rule evaluated pixel
// by pixel.
#include "tests/draw/test_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

namespace {

// Draws ellipses, lines and rectangles through a CDC onto small surfaces and compares the
// resulting pixels with expected colours. The expectation is either a literal picture in letters
// or the result of integer rules: Covered decides whether a pixel belongs to an ellipse,
// EllipseRule splits covered pixels into outline and fill, and LinePoints lists the steps of a
// line. The line tests reuse Covered for wide pens, stamping a small ellipse at each step. Drawing
// tests attach the surface first, then select pen, brush and clip, then draw and read pixels back.
// A last test checks what the context returns when objects and colours are replaced.
const COLORREF kBack = RGB(250, 251, 252);
const COLORREF kPen = RGB(200, 10, 20);
const COLORREF kBrush = RGB(30, 40, 210);
// The three colours must stay distinct, since a pixel is judged by its colour alone. The
// background is close to white but not equal to it, so a fill with the default white brush would
// show up as a difference.
const std::vector<std::pair<COLORREF, char>> kLegend = {{kBack, '.'}, {kPen, 'P'}, {kBrush, 'B'}};

// Tests the pixel's centre against the ellipse inscribed in the half-open box [l, r) x [t, b).
// Doubled coordinates keep the centre an integer, and multiplying through by w * h removes the
// divisions, so no rounding takes place. For a 4x4 box at the origin, pixel (0, 0) gives u = v =
// -12 and 288 > 256, so it is out; pixel (1, 0) gives 16 + 144 = 160, so it is in. A centre
// exactly on the curve counts as covered.
bool Covered(long long l, long long t, long long r, long long b, long long x, long long y)
{
    const long long w = r - l;
    const long long h = b - t;
    // Empty and inverted boxes end here, because no x or y can meet both bounds. The test also
    // limits the products below: inside the box |u| and |v| stay under w * h, so the sum stays
    // under 2 * (w * h)^2. The largest box used here, 40011 by 30010, gives about 2.9e18, which
    // fits in long long.
    if (x < l || x >= r || y < t || y >= b)
        return false;
    const long long u = (2 * x + 1 - l - r) * h;
    const long long v = (2 * y + 1 - t - b) * w;
    return u * u + v * v <= (w * h) * (w * h);
}

// What Ellipse with a one-pixel pen must leave at (x, y): 'P', 'B' or 0.
char EllipseRule(int l, int t, int r, int b, int x, int y)
{
    if (!Covered(l, t, r, b, x, y))
        return 0;
    // Only the four direct neighbours count, not the diagonal ones. In a 3x3 box all nine pixels
    // are covered, but just the centre has four covered neighbours, so it alone is 'B'. A box two
    // pixels high has no 'B' at all, since each pixel lacks a neighbour above or below.
    const bool bInside = Covered(l, t, r, b, x - 1, y) && Covered(l, t, r, b, x + 1, y) &&
                         Covered(l, t, r, b, x, y - 1) && Covered(l, t, r, b, x, y + 1);
    return bInside ? 'B' : 'P';
}

// The art holds five rows of six letters, each row ended by a newline, to match the 6x5 surface
// the test creates. A change to the surface size means redrawing every picture.
struct CArtCase {
    CRect box;
    const char* art;
};

TEST(DrawEllipse, SmallBoxesGiveTheseExactPixels)
{
    // The cases go from odd and even sizes to the limits: a 1x1 box is a single pen pixel, a box
    // two rows high is all outline, and a box of zero width or with left greater than right leaves
    // the surface untouched. An inverted box is therefore expected not to be swapped into a valid
    // one.
    const CArtCase cases[] = {
        {CRect(0, 0, 3, 3), "PPP...\n"
                            "PBP...\n"
                            "PPP...\n"
                            "......\n"
                            "......\n"},
        {CRect(1, 0, 5, 4), "..PP..\n"
                            ".PBBP.\n"
                            ".PBBP.\n"
                            "..PP..\n"
                            "......\n"},
        {CRect(0, 1, 5, 4), "......\n"
                            ".PPP..\n"
                            "PBBBP.\n"
                            ".PPP..\n"
                            "......\n"},
        {CRect(0, 0, 1, 1), "P.....\n"
                            "......\n"
                            "......\n"
                            "......\n"
                            "......\n"},
        {CRect(0, 1, 6, 3), "......\n"
                            "PPPPPP\n"
                            "PPPPPP\n"
                            "......\n"
                            "......\n"},
        {CRect(2, 2, 2, 5), "......\n"
                            "......\n"
                            "......\n"
                            "......\n"
                            "......\n"},
        {CRect(4, 1, 2, 5), "......\n"
                            "......\n"
                            "......\n"
                            "......\n"
                            "......\n"},
    };
    for (const CArtCase& c : cases) {
        CTestSurface surface(6, 5);
        CDC dc;
        dc.AttachSurface(surface.Get());
        CPen pen(PS_SOLID, 0, kPen);
        CBrush brush(kBrush);
        dc.SelectObject(&pen);
        dc.SelectObject(&brush);
        dc.Ellipse(c.box);
        // EXPECT lets the loop go on, so one run reports every box that differs. The pixel loops
        // in the other tests use ASSERT instead and stop at the first wrong pixel, which avoids a
        // flood of messages.
        EXPECT_EQ(surface.Art(kLegend), c.art)
            << "box " << c.box.left << "," << c.box.top << "," << c.box.right << "," << c.box.bottom;
    }
}

// Random boxes, many partly or wholly outside the surface, some with a clip:
// every pixel must follow the rule, and nothing outside the clip changes.
TEST(DrawEllipse, EveryPixelFollowsTheCoverageAndOutlineRule)
{
    // The fixed seed makes the generator produce the same sequence on each run, so a failing box
    // can be reproduced.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-6, 16);
    for (int n = 0; n < 400; ++n) {
        const int l = coord(rng);
        const int t = coord(rng);
        // The offset makes widths run from -2 to 20, and heights likewise, so empty and inverted
        // boxes turn up among the normal ones.
        const int r = l + coord(rng) + 4;
        const int b = t + coord(rng) + 4;
        // Clip, pen width and the surface's third argument depend on n modulo 3, 2 and 4, so their
        // combinations repeat every 12 rounds and the 400 rounds go through each pattern many
        // times.
        const bool bClip = n % 3 == 0;
        const CRect rcClip(2, 1, 7, 9);
        const int nPenWidth = n % 2; // widths 0 and 1 both draw one pixel
        CTestSurface surface(11, 10, n % 4 < 2);
        CDC dc;
        dc.AttachSurface(surface.Get());
        CRgn rgn;
        rgn.CreateRectRgnIndirect(rcClip);
        if (bClip)
            dc.SelectClipRgn(&rgn);
        CPen pen(PS_SOLID, nPenWidth, kPen);
        CBrush brush(kBrush);
        dc.SelectObject(&pen);
        dc.SelectObject(&brush);
        dc.Ellipse(l, t, r, b);
        for (int y = 0; y < surface.Height(); ++y) {
            for (int x = 0; x < surface.Width(); ++x) {
                // The clip only hides pixels; it does not reshape the ellipse. The rule is
                // evaluated on the full box, so a fill pixel at the clip's edge stays brush
                // coloured and gets no outline there.
                const char rule = (bClip && !rcClip.PtInRect(x, y)) ? 0 : EllipseRule(l, t, r, b, x, y);
                const COLORREF expected = rule == 'P' ? kPen : rule == 'B' ? kBrush : kBack;
                ASSERT_EQ(surface.At(x, y), expected) << "box " << l << "," << t << "," << r << "," << b << " pixel "
                                                      << x << "," << y << (bClip ? " clipped" : "");
            }
        }
        // The loops above read only coordinates inside the surface, so this separate check is what
        // covers the guard.
        ASSERT_TRUE(surface.GuardIntact());
    }
}

// Runs all four combinations of real and null objects. The split between outline and fill must not
// depend on what is selected: with a null pen the outline pixels keep the background and the brush
// does not spread into them, and with both null the surface stays unchanged.
TEST(DrawEllipse, NullPenAndNullBrushSkipTheirPart)
{
    const CRect box(0, 0, 9, 7);
    for (const bool bNullPen : {false, true}) {
        for (const bool bNullBrush : {false, true}) {
            CTestSurface surface(9, 7);
            CDC dc;
            dc.AttachSurface(surface.Get());
            CPen pen(PS_SOLID, 1, kPen);
            CBrush brush(kBrush);
            // GetStockObject returns a more general pointer, so the cast gives both branches the
            // type CPen* and the call resolves to pen selection. The brush line below works the
            // same way.
            dc.SelectObject(bNullPen ? static_cast<CPen*>(GetStockObject(NULL_PEN)) : &pen);
            dc.SelectObject(bNullBrush ? static_cast<CBrush*>(GetStockObject(NULL_BRUSH)) : &brush);
            dc.Ellipse(box);
            for (int y = 0; y < 7; ++y) {
                for (int x = 0; x < 9; ++x) {
                    const char rule = EllipseRule(0, 0, 9, 7, x, y);
                    COLORREF expected = kBack;
                    if (rule == 'P' && !bNullPen)
                        expected = kPen;
                    if (rule == 'B' && !bNullBrush)
                        expected = kBrush;
                    ASSERT_EQ(surface.At(x, y), expected)
                        << x << "," << y << " null pen " << bNullPen << " null brush " << bNullBrush;
                }
            }
        }
    }
}

// A wide pen's outline lies inside the box: covered pixels of the box that
// are not interior pixels of the box shrunk by width - 1.
TEST(DrawEllipse, WidePenDrawsItsOutlineInsideTheBox)
{
    for (const int nWidth : {2, 3, 5}) {
        const int l = 1, t = 2, r = 16, b = 13;
        CTestSurface surface(18, 15);
        CDC dc;
        dc.AttachSurface(surface.Get());
        CPen pen(PS_SOLID, nWidth, kPen);
        CBrush brush(kBrush);
        dc.SelectObject(&pen);
        dc.SelectObject(&brush);
        dc.Ellipse(l, t, r, b);
        // The box shrinks by k on each side, and only the inner box's own interior keeps the
        // brush. For width 5 the inner box is (5, 6, 12, 9), seven by three pixels, whose interior
        // is just five pixels in row 7. Its own outline still belongs to the pen, which is why k
        // is one less than the width.
        const int k = nWidth - 1;
        int nPen = 0;
        for (int y = 0; y < surface.Height(); ++y) {
            for (int x = 0; x < surface.Width(); ++x) {
                COLORREF expected = kBack;
                if (Covered(l, t, r, b, x, y))
                    expected = EllipseRule(l + k, t + k, r - k, b - k, x, y) == 'B' ? kBrush : kPen;
                nPen += expected == kPen;
                ASSERT_EQ(surface.At(x, y), expected) << "width " << nWidth << " pixel " << x << "," << y;
            }
        }
        // Counts expected pen pixels, which the loop has already matched against the surface. The
        // bound grows from 30 to 60 to 120, so an expectation that stopped depending on the width
        // would fail here.
        EXPECT_GT(nPen, 30 * (nWidth - 1)) << "a wider pen draws a thicker outline";
    }
}

// What Ellipse leaves at (x, y) with a pen nWidth wide: pen, brush or nothing.
COLORREF ExpectedEllipsePixel(int l, int t, int r, int b, int nWidth, int x, int y, COLORREF crBack)
{
    if (!Covered(l, t, r, b, x, y))
        return crBack;
    // Width 0 is raised to 1 so that k is 0; otherwise k would be -1 and the inner box would grow
    // beyond the real one. If the pen is too wide for the box, the inner box has no interior and
    // every covered pixel is pen: a 6x6 box with width 3 leaves a 2x2 inner box and thus no brush.
    const int k = std::max(nWidth, 1) - 1;
    return EllipseRule(l + k, t + k, r - k, b - k, x, y) == 'B' ? kBrush : kPen;
}

// One context draws many boxes of a few sizes at changing places, with
// changing pens and clips: each one must follow the rule wherever it lands.
TEST(DrawEllipse, RepeatedBoxSizesOnOneContextFollowTheRule)
{
    std::mt19937 rng(23);
    std::uniform_int_distribution<int> coord(-9, 14);
    struct CBoxSize {
        int cx, cy;
    };
    const CBoxSize sizes[] = {{6, 6}, {5, 8}, {11, 7}};
    CTestSurface surface(13, 11);
    CDC dc;
    dc.AttachSurface(surface.Get());
    CBrush brush(kBrush);
    dc.SelectObject(&brush);
    for (int n = 0; n < 500; ++n) {
        // The size stays the same for seven draws, the clip changes every three and the pen width
        // every fifty. Equal sizes therefore recur at new places, under other clips and later with
        // other pens, so a result carried over wrongly from an earlier draw would show as a wrong
        // pixel.
        const CBoxSize size = sizes[(n / 7) % 3];
        const int l = coord(rng);
        const int t = coord(rng);
        const int nWidth = (n / 50) % 4;
        CPen pen(PS_SOLID, nWidth, kPen);
        dc.SelectObject(&pen);
        const int nClip = (n / 3) % 3; // none, one rectangle, a frame of four
        CRgn rgn;
        rgn.CreateRectRgn(nClip == 1 ? 2 : 4, 1, nClip == 1 ? 10 : 8, nClip == 1 ? 9 : 6);
        // The clip is cleared first because RGN_DIFF cuts the region out of the current clip.
        // Without the reset, the hole would be taken from whatever the previous round left, not
        // from the whole surface.
        dc.SelectClipRgn(nullptr);
        if (nClip == 1)
            dc.SelectClipRgn(&rgn);
        else if (nClip == 2)
            dc.SelectClipRgn(&rgn, RGN_DIFF);
        // Surface and context live through all 500 rounds, so the background has to be restored
        // before each draw or pixels of the previous ellipse would be compared too.
        surface.Fill(kBack);
        dc.Ellipse(l, t, l + size.cx, t + size.cy);
        for (int y = 0; y < surface.Height(); ++y) {
            for (int x = 0; x < surface.Width(); ++x) {
                // Without a clip every pixel counts as inside and the list does not matter. With
                // one, the expected area comes from the rectangles the context itself reports, so
                // this checks that drawing agrees with that list, including a clip made of several
                // rectangles.
                bool bInside = nClip == 0;
                for (const CRect& rc : dc.GetClipRects())
                    bInside = bInside || rc.PtInRect(x, y);
                const COLORREF expected = bInside ? ExpectedEllipsePixel(l, t, l + size.cx, t + size.cy, nWidth, x, y,
                                                                         kBack)
                                                  : kBack;
                ASSERT_EQ(surface.At(x, y), expected)
                    << "box " << l << "," << t << " size " << size.cx << "x" << size.cy << " width " << nWidth
                    << " clip " << nClip << " pixel " << x << "," << y;
            }
        }
        // The context outlives this round's pen, so the stock pen is selected before the local one
        // is destroyed at the end of the loop body. Otherwise the context would still refer to a
        // dead object.
        dc.SelectObject(static_cast<CPen*>(GetStockObject(BLACK_PEN)));
    }
    ASSERT_TRUE(surface.GuardIntact());
}

// Boxes far larger than the surface (and than any box worth keeping):
// only their visible rows are drawn, by the same rule.
TEST(DrawEllipse, HugeBoxesFollowTheRuleInTheVisibleRows)
{
    // The boxes are huge in width, in height or in both, and some have an edge within the visible
    // rows. For the first one, row 8 is the last covered row and row 9 must stay background, as
    // the bottom bound is exclusive.
    const CRect boxes[] = {CRect(-6000, -2, 6011, 9), CRect(-3, -7000, 8, 7012), CRect(-9000, -8000, 9005, 8009),
                           CRect(-20000, -30000, 20011, 10)};
    for (const CRect& box : boxes) {
        for (const int nWidth : {1, 4}) {
            CTestSurface surface(12, 10, nWidth == 1);
            CDC dc;
            dc.AttachSurface(surface.Get());
            CPen pen(PS_SOLID, nWidth, kPen);
            CBrush brush(kBrush);
            dc.SelectObject(&pen);
            dc.SelectObject(&brush);
            dc.Ellipse(box);
            int nDrawn = 0;
            for (int y = 0; y < surface.Height(); ++y) {
                for (int x = 0; x < surface.Width(); ++x) {
                    const COLORREF expected = ExpectedEllipsePixel(box.left, box.top, box.right, box.bottom, nWidth, x,
                                                                   y, kBack);
                    nDrawn += expected != kBack;
                    ASSERT_EQ(surface.At(x, y), expected)
                        << "box " << box.left << "," << box.top << "," << box.right << "," << box.bottom << " width "
                        << nWidth << " pixel " << x << "," << y;
                }
            }
            // Guards against an empty comparison: if no pixel were expected to be drawn, a surface
            // left blank would pass the loop above.
            EXPECT_GT(nDrawn, 0);
            ASSERT_TRUE(surface.GuardIntact());
        }
    }
}

// Steps once per pixel along the longer axis and rounds the other coordinate to the nearest pixel.
// The distance is rounded before its sign is applied, so halves move away from the start in every
// direction. From (0, 0) to (4, 2) the points are (0, 0), (1, 1), (2, 1) and (3, 2). The ends must
// be close enough for their difference to fit in int.
std::vector<CPoint> LinePoints(int x0, int y0, int x1, int y1)
{
    std::vector<CPoint> points;
    const long long dx = x1 - x0;
    const long long dy = y1 - y0;
    const long long n = std::max(std::llabs(dx), std::llabs(dy));
    const int sx = dx > 0 ? 1 : dx < 0 ? -1 : 0;
    const int sy = dy > 0 ? 1 : dy < 0 ? -1 : 0;
    // Stopping before n leaves out the end point. When both ends are equal n is 0, so the list is
    // empty and the division by 2 * n is not reached.
    for (long long i = 0; i < n; ++i) {
        if (std::llabs(dx) >= std::llabs(dy))
            points.emplace_back(static_cast<int>(x0 + i * sx),
                                static_cast<int>(y0 + sy * ((2 * i * std::llabs(dy) + n) / (2 * n))));
        else
            points.emplace_back(static_cast<int>(x0 + sx * ((2 * i * std::llabs(dx) + n) / (2 * n))),
                                static_cast<int>(y0 + i * sy));
    }
    return points;
}

TEST(DrawLine, HandDrawnLinesLeaveTheEndPointOut)
{
    struct CCase {
        CPoint from, to;
        const char* art;
    };
    // The second case runs from right to left and shows the rounding direction: halves go upwards
    // there, away from its start at (4, 3). The last case has equal ends and draws nothing, not
    // even one pixel.
    const CCase cases[] = {
        {{0, 0},
         {4, 2},
         "P....\n"
         ".PP..\n"
         "...P.\n"
         ".....\n"},
        {{4, 3},
         {0, 1},
         ".....\n"
         ".P...\n"
         "..PP.\n"
         "....P\n"},
        {{1, 0},
         {2, 4},
         ".P...\n"
         ".P...\n"
         "..P..\n"
         "..P..\n"},
        {{0, 3},
         {3, 0},
         ".....\n"
         "..P..\n"
         ".P...\n"
         "P....\n"},
        {{2, 2},
         {2, 2},
         ".....\n"
         ".....\n"
         ".....\n"
         ".....\n"},
    };
    for (const CCase& c : cases) {
        CTestSurface surface(5, 4);
        CDC dc;
        dc.AttachSurface(surface.Get());
        CPen pen(PS_SOLID, 0, kPen);
        dc.SelectObject(&pen);
        dc.MoveTo(c.from.x, c.from.y);
        dc.LineTo(c.to.x, c.to.y);
        EXPECT_EQ(surface.Art(kLegend), c.art) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
        // The position moves to the end point although that pixel is not drawn. A following LineTo
        // starts there and draws it as its first point, so joined lines leave no gap and draw no
        // joint twice.
        EXPECT_EQ(dc.GetCurrentPosition(), c.to);
    }
}

// All octants, with ends outside the surface and pens of width 0 to 4.
TEST(DrawLine, EveryOctantAndPenWidthFollowsThePointRule)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> coord(-8, 20);
    for (int n = 0; n < 600; ++n) {
        const int x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
        const int nWidth = n % 5;
        CTestSurface surface(13, 11, n % 2 == 0);
        CDC dc;
        dc.AttachSurface(surface.Get());
        CPen pen(PS_SOLID, nWidth, kPen);
        dc.SelectObject(&pen);
        dc.MoveTo(x0, y0);
        dc.LineTo(x1, y1);
        // One flag per pixel, row by row, 13 to a row. The flags collect the union of all stamps,
        // since neighbouring stamps of a wide pen overlap.
        std::vector<bool> expected(13 * 11, false);
        for (const CPoint& p : LinePoints(x0, y0, x1, y1)) {
            if (nWidth <= 1) {
                // Points may lie outside the surface, so they are tested before being used as an
                // index. The wide branch below needs no such test because it loops over surface
                // pixels only.
                if (p.x >= 0 && p.x < 13 && p.y >= 0 && p.y < 11)
                    expected[p.y * 13 + p.x] = true;
                continue;
            }
            // The stamp is an ellipse in a square of nWidth pixels, with the integer half taken
            // off the point. Width 3 reaches one pixel to each side; width 4 reaches two to the
            // left and one to the right. By Covered, widths 2 and 3 fill the whole square, while
            // width 4 loses its corners.
            const int l = p.x - nWidth / 2;
            const int t = p.y - nWidth / 2;
            for (int y = 0; y < 11; ++y)
                for (int x = 0; x < 13; ++x)
                    if (Covered(l, t, l + nWidth, t + nWidth, x, y))
                        expected[y * 13 + x] = true;
        }
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 13; ++x)
                ASSERT_EQ(surface.At(x, y), expected[y * 13 + x] ? kPen : kBack)
                    << x0 << "," << y0 << " -> " << x1 << "," << y1 << " width " << nWidth << " pixel " << x << ","
                    << y;
        ASSERT_TRUE(surface.GuardIntact());
    }
}

TEST(DrawLine, LongLinesFarOutsideTheSurfaceDrawOnlyTheirVisiblePart)
{
    CTestSurface surface(8, 8);
    CDC dc;
    dc.AttachSurface(surface.Get());
    CPen pen(PS_SOLID, 1, kPen);
    dc.SelectObject(&pen);
    // The ends are four billion apart, more than a 32-bit int can hold, so the drawing code needs
    // wider arithmetic for the distance. The expected pixels are written out directly because
    // LinePoints would have to store every step.
    dc.MoveTo(-2000000000, 3);
    dc.LineTo(2000000000, 3);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(surface.At(x, 3), kPen);
    dc.MoveTo(5, -1000000000);
    dc.LineTo(5, 1000000000);
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(surface.At(5, y), kPen);
    EXPECT_EQ(surface.At(0, 0), kBack);
}

// Slanted lines that start far outside the surface: the walk begins at the
// first step that can reach the surface and must land on the same points.
TEST(DrawLine, SlantedLinesFromFarOutsideFollowThePointRule)
{
    const CPoint ends[][2] = {{{-90001, -30007}, {17, 9}},
                              {{40003, -120011}, {-2, 12}},
                              {{5, 3}, {-70001, 69998}},
                              {{-3, -50000}, {9, 50001}}};
    for (const auto& end : ends) {
        for (const int nWidth : {1, 3}) {
            for (const bool bClip : {false, true}) {
                CTestSurface surface(13, 11);
                CDC dc;
                dc.AttachSurface(surface.Get());
                CRgn rgn;
                rgn.CreateRectRgn(3, 2, 9, 7);
                // Cuts a hole out of the full surface, so the line must stop at the hole and
                // continue on its far side.
                if (bClip)
                    dc.SelectClipRgn(&rgn, RGN_DIFF);
                CPen pen(PS_SOLID, nWidth, kPen);
                dc.SelectObject(&pen);
                dc.MoveTo(end[0].x, end[0].y);
                dc.LineTo(end[1].x, end[1].y);
                std::vector<bool> expected(13 * 11, false);
                int nExpected = 0;
                for (const CPoint& p : LinePoints(end[0].x, end[0].y, end[1].x, end[1].y)) {
                    // Skips points whose stamp cannot reach the surface, as a stamp extends less
                    // than nWidth from its point. It changes no result, but spares testing 143
                    // pixels for each of the many thousand distant points.
                    if (p.x < -nWidth || p.x > 13 + nWidth || p.y < -nWidth || p.y > 11 + nWidth)
                        continue;
                    const int l = p.x - nWidth / 2;
                    const int t = p.y - nWidth / 2;
                    for (int y = 0; y < 11; ++y) {
                        for (int x = 0; x < 13; ++x) {
                            const bool bHit = nWidth == 1 ? (x == p.x && y == p.y)
                                                          : Covered(l, t, l + nWidth, t + nWidth, x, y);
                            // The last condition counts a pixel once even when several stamps
                            // cover it, so nExpected is the number of distinct visible pixels. The
                            // check after the loop uses it to prove that the line really crosses
                            // the visible area.
                            if (bHit && (!bClip || !rgn.m_rect.PtInRect(x, y)) && !expected[y * 13 + x]) {
                                expected[y * 13 + x] = true;
                                ++nExpected;
                            }
                        }
                    }
                }
                EXPECT_GT(nExpected, 2);
                for (int y = 0; y < 11; ++y)
                    for (int x = 0; x < 13; ++x)
                        ASSERT_EQ(surface.At(x, y), expected[y * 13 + x] ? kPen : kBack)
                            << end[0].x << "," << end[0].y << " -> " << end[1].x << "," << end[1].y << " width "
                            << nWidth << (bClip ? " clipped" : "") << " pixel " << x << "," << y;
            }
        }
    }
}

TEST(DrawLine, NullPenDrawsNothingButMoves)
{
    CTestSurface surface(6, 6);
    CDC dc;
    dc.AttachSurface(surface.Get());
    dc.SelectStockObject(NULL_PEN);
    dc.MoveTo(0, 0);
    dc.LineTo(5, 5);
    EXPECT_EQ(surface.Art(kLegend), "......\n......\n......\n......\n......\n......\n");
    EXPECT_EQ(dc.GetCurrentPosition(), CPoint(5, 5));
}

TEST(DrawRectangle, PenOutlinesAndBrushFillsInsideTheBox)
{
    CTestSurface surface(7, 6);
    CDC dc;
    dc.AttachSurface(surface.Get());
    CPen pen(PS_SOLID, 0, kPen);
    CBrush brush(kBrush);
    dc.SelectObject(&pen);
    dc.SelectObject(&brush);
    // Right and bottom are exclusive, as for ellipses: this box fills columns 1 to 5 and rows 1 to
    // 4.
    dc.Rectangle(1, 1, 6, 5);
    EXPECT_EQ(surface.Art(kLegend), ".......\n"
                                    ".PPPPP.\n"
                                    ".PBBBP.\n"
                                    ".PBBBP.\n"
                                    ".PPPPP.\n"
                                    ".......\n");
    CPen wide(PS_SOLID, 2, kPen);
    dc.SelectObject(&wide);
    // No clearing is needed, because this box covers the whole surface and paints over the first
    // rectangle. The brush is still selected from before. A pen of width 2 takes two pixels inward
    // on each side, leaving three by two for the fill.
    dc.Rectangle(0, 0, 7, 6);
    EXPECT_EQ(surface.Art(kLegend), "PPPPPPP\n"
                                    "PPPPPPP\n"
                                    "PPBBBPP\n"
                                    "PPBBBPP\n"
                                    "PPPPPPP\n"
                                    "PPPPPPP\n");
}

// The checks depend on their order: each selection returns the object chosen by the one before it,
// and pen and brush are remembered separately.
TEST(DrawObjects, SelectionReturnsThePreviousObjectAndStockObjectsAreShared)
{
    CDC dc;
    CPen pen(PS_SOLID, 3, kPen);
    CBrush brush(kBrush);
    CPen* pDefaultPen = dc.SelectObject(&pen);
    EXPECT_EQ(pDefaultPen, GetStockObject(BLACK_PEN));
    EXPECT_EQ(dc.SelectObject(pDefaultPen), &pen);
    CBrush* pDefaultBrush = dc.SelectObject(&brush);
    EXPECT_EQ(pDefaultBrush, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(dc.SelectStockObject(BLACK_BRUSH), &brush);
    // Selecting through the base class pointer must still replace the brush, which shows in the
    // previous brush being returned.
    EXPECT_EQ(dc.SelectObject(static_cast<CGdiObject*>(&brush)), GetStockObject(BLACK_BRUSH));
    CDC other;
    // A second context begins with the same white brush object, not with the black one just used
    // in the first, so selections belong to one context while stock objects are shared.
    EXPECT_EQ(other.SelectStockObject(NULL_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetStockObject(NULL_BRUSH), GetStockObject(NULL_BRUSH));
    EXPECT_TRUE(static_cast<CBrush*>(GetStockObject(NULL_BRUSH))->m_bNull);
    EXPECT_EQ(static_cast<CPen*>(GetStockObject(NULL_PEN))->m_nStyle, PS_NULL);
    EXPECT_EQ(static_cast<CBrush*>(GetStockObject(BLACK_BRUSH))->m_cr, RGB(0, 0, 0));
    EXPECT_EQ(static_cast<CPen*>(GetStockObject(WHITE_PEN))->m_cr, RGB(255, 255, 255));
    // An index that matches no stock object yields a null pointer.
    EXPECT_EQ(GetStockObject(1000), nullptr);

    // Each setter returns the old value, so the first call on a fresh context reveals its default:
    // black text, opaque mode and a white background.
    EXPECT_EQ(dc.SetTextColor(RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(dc.SetTextColor(RGB(4, 5, 6)), RGB(1, 2, 3));
    EXPECT_EQ(dc.SetBkMode(TRANSPARENT), OPAQUE);
    EXPECT_EQ(dc.SetBkMode(OPAQUE), TRANSPARENT);
    EXPECT_EQ(dc.SetBkColor(RGB(9, 9, 9)), RGB(255, 255, 255));
}

} // namespace
