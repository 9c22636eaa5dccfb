// Page curl: the 640 x 480 figures of the top-left rolls, the pixel classes,
// the mirrored kinds, the shade interpolation, kinds outside 0..7, the fold
// line and cancellation.
#include "effects/nearangle.h"
#include "effects/pagecurl.h"
#include "tests/effects-paint/paint_fixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>

namespace {

const COLORREF kGrey = RGB(100, 100, 100);
const COLORREF kRed = RGB(255, 0, 0);

COLORREF Grey(int v)
{
    return RGB(v, v, v);
}

struct CCurled {
    CImage image;
    BOOL bResult;
    int nSteps;
};

// A uniform grey 100 picture curled as the show does (angle 15, opacity
// 0.5), on every core; a run to be cancelled on one thread, row by row.
void Curl(CCurled& out, int nKind, int nWidth, int nHeight, COLORREF crBack, int nCancelAt = 0, double dOpacity = 0.5)
{
    out.image.Create(nWidth, nHeight, 100);
    CPageCurlEffect effect(nKind, 15.0, dOpacity);
    effect.SetBackColor(crBack);
    CStepCounter counter(nCancelAt);
    out.bResult = effect.Apply(&out.image, nullptr, CEffectRun{&counter, nullptr, nCancelAt != 0 ? 1 : 0});
    out.nSteps = counter.m_nSteps;
}

TEST(PageCurlTest, TopEdgeRollPixelClasses)
{
    // R = 54.5862, F = (599, 160), M = (585, 212), P = (570, 264), k = 127.
    CCurled c;
    Curl(c, 0, 640, 480, RGB(0, 0, 0));
    ASSERT_TRUE(c.bResult);
    EXPECT_EQ(c.nSteps, 480);
    struct Pixel {
        int x, y;
        COLORREF cr;
        const char* what;
    } pixels[] = {
        {100, 10, Grey(0), "uncovered strip"},
        {300, 60, Grey(0), "uncovered strip"},
        {100, 200, kGrey, "flat page"},
        {639, 479, kGrey, "flat page"},
        {0, 0, Grey(113), "rolled paper, shade index 59"},
        {585, 212, Grey(49), "roll centre: shadow 127"},
        {620, 200, Grey(28), "mouth of the roll: shadow"},
    };
    for (const Pixel& p : pixels)
        EXPECT_EQ(c.image.GetPixel(p.x, p.y), p.cr) << p.what << " at " << p.x << "," << p.y;
}

TEST(PageCurlTest, LeftEdgeRollPixelClasses)
{
    // R = 40.9397, F = (120, 449), M = (159, 439), P = (198, 428). At the
    // corner s is clamped to 0: shade index 0, S = trunc(0.55 * 255) = 140,
    // 100 + ((40 * 127) >> 8) = 119. The roll centre has s = 0.5017:
    // D = 127, (100 * 127) >> 8 = 49; (180, 470) lies beyond the diameter
    // with s = 0.3955: D = 154, 60.
    CCurled c;
    Curl(c, 5, 640, 480, RGB(0, 0, 0));
    ASSERT_TRUE(c.bResult);
    struct Pixel {
        int x, y;
        COLORREF cr;
        const char* what;
    } pixels[] = {
        {0, 0, Grey(119), "rolled paper, shade index 0"},
        {159, 439, Grey(49), "roll centre: shadow"},
        {180, 470, Grey(60), "mouth of the roll: shadow"},
        {200, 400, kGrey, "flat page"},
        {10, 300, Grey(0), "uncovered strip"},
        {130, 479, Grey(0), "uncovered strip below the fold point"},
    };
    for (const Pixel& p : pixels)
        EXPECT_EQ(c.image.GetPixel(p.x, p.y), p.cr) << p.what << " at " << p.x << "," << p.y;
}

TEST(PageCurlTest, FoldLineEndsAtTheFoldPoint)
{
    // The line's end points are plotted at full strength; (3, 1) and (1, 2)
    // lie on the roll and the flat page, so only the line makes them red.
    struct Case {
        int nKind;
        int x1, y1, x2, y2;
    } cases[] = {{0, 3, 1, 599, 160}, {5, 1, 2, 120, 450}};
    for (const Case& k : cases) {
        CCurled c;
        Curl(c, k.nKind, 640, 480, kRed);
        EXPECT_EQ(c.image.GetPixel(k.x1, k.y1), kRed) << k.nKind;
        EXPECT_EQ(c.image.GetPixel(k.x2, k.y2), kRed) << k.nKind;
        CCurled cut;
        Curl(cut, k.nKind, 640, 480, kRed, 480); // every row, but no line
        EXPECT_NE(cut.image.GetPixel(k.x1, k.y1), kRed) << k.nKind;
    }
}

TEST(PageCurlTest, MirroredKindsMirrorTheGeometry)
{
    // Frame coordinates of mirrored kinds run W - col and H - row, so pixel
    // (col, row) of a mirrored kind is pixel (W - col, row) etc. of the
    // unmirrored one. Cancelling after the last row leaves out the fold
    // line, whose antialiasing runs top to bottom.
    const int W = 96, H = 64;
    struct Case {
        int nKind, nBase;
        bool bMirrorX, bMirrorY;
    } cases[] = {
        {3, 0, true, false}, {4, 0, true, true}, {7, 0, false, true},
        {6, 5, true, false}, {1, 5, true, true}, {2, 5, false, true},
    };
    for (const Case& k : cases) {
        CCurled base, mirrored;
        Curl(base, k.nBase, W, H, RGB(0, 0, 255), H);
        Curl(mirrored, k.nKind, W, H, RGB(0, 0, 255), H);
        int nDifferent = 0, nChanged = 0;
        for (int row = k.bMirrorY ? 1 : 0; row < H; ++row)
            for (int col = k.bMirrorX ? 1 : 0; col < W; ++col) {
                const int bc = k.bMirrorX ? W - col : col;
                const int br = k.bMirrorY ? H - row : row;
                nDifferent += mirrored.image.GetPixel(col, row) != base.image.GetPixel(bc, br);
                nChanged += mirrored.image.GetPixel(col, row) != kGrey;
            }
        EXPECT_EQ(nDifferent, 0) << "kind " << k.nKind;
        EXPECT_GT(nChanged, W * H / 20) << "kind " << k.nKind;
    }
}

TEST(PageCurlTest, KindsOutsideTheTableLeaveThePictureAlone)
{
    for (int nKind : {8, -1, 100, INT_MIN, INT_MAX}) {
        CCurled c;
        Curl(c, nKind, 64, 48, kRed);
        CImage untouched;
        untouched.Create(64, 48, 100);
        EXPECT_TRUE(c.bResult) << nKind;
        EXPECT_EQ(c.nSteps, 0) << nKind;
        EXPECT_TRUE(SamePixels(c.image, untouched)) << nKind;
    }
}

TEST(PageCurlTest, ShadeLevelInterpolation)
{
    // The entry at floor(u) always takes the smaller weight min(f, 1 - f).
    struct Case {
        double u;
        int nLevel;
    } cases[] = {
        {59.0, 127}, // 0.5
        {0.0, 140},  // 0.55
        {29.5, 255}, // mean of 1.0 and 1.0
        {8.5, 10},   // mean of 0.08 and 0.0: 10.2
        {9.25, 7},   // 0.0 * 0.25 + 0.04 * 0.75 = 0.03: 7.65
        {0.25, 130}, // 0.55 * 0.25 + 0.5 * 0.75 = 0.5125: 130.69
        {0.75, 130}, // 0.55 * 0.25 + 0.5 * 0.75 again
        {52.5, 76},  // 0.3 and 0.3: 76.5
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPageCurlEffect::GetShadeLevel(c.u), c.nLevel) << c.u;
}

TEST(PageCurlTest, ShadeOpacityWeighsTheRolledPaper)
{
    // Corner pixel, shade level 127: opacity 0 keeps 100, opacity 1
    // (k = 255) gives 100 + ((27 * 255) >> 8) = 126.
    struct Case {
        double dOpacity;
        int nValue;
    } cases[] = {{0.0, 100}, {0.5, 113}, {1.0, 126}};
    for (const Case& k : cases) {
        CCurled c;
        Curl(c, 0, 640, 480, RGB(0, 0, 0), 0, k.dOpacity);
        EXPECT_EQ(c.image.GetPixel(0, 0), Grey(k.nValue)) << k.dOpacity;
    }
}

TEST(PageCurlTest, CancelAfterFirstRow)
{
    CCurled full, cut;
    Curl(full, 0, 640, 480, kRed);
    Curl(cut, 0, 640, 480, kRed, 1);
    EXPECT_FALSE(cut.bResult);
    EXPECT_EQ(cut.nSteps, 1);
    int nRowChanged = 0;
    for (int x = 0; x < 640; ++x) {
        nRowChanged += cut.image.GetPixel(x, 0) != kGrey;
        // Row 0 holds no line pixel (the line starts at row 1).
        EXPECT_EQ(cut.image.GetPixel(x, 0), full.image.GetPixel(x, 0)) << x;
    }
    EXPECT_GT(nRowChanged, 0);
    for (int y = 1; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(cut.image.GetPixel(x, y), kGrey) << x << "," << y;
}

TEST(PageCurlTest, TinyAndFlatPicturesStayInside)
{
    // The fold line's ends leave these pictures; it is clipped to them.
    struct Size {
        int w, h;
    } sizes[] = {{1, 1}, {2, 2}, {3, 2}, {4, 3}, {2000, 10}, {10, 2000}, {0, 5}, {5, 0}};
    for (const Size& s : sizes)
        for (int nKind = 0; nKind < 8; ++nKind) {
            CCurled c;
            Curl(c, nKind, s.w, s.h, kRed);
            EXPECT_TRUE(c.bResult) << s.w << "x" << s.h << " kind " << nKind;
            EXPECT_EQ(c.nSteps, s.h);
        }
}

} // namespace

namespace {

std::uint64_t HashPixels(const CImage& image)
{
    // FNV-1a over every row's pixel bytes.
    std::uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < image.GetHeight(); ++y) {
        const BYTE* p = image.GetPixelAddress(0, y);
        for (int i = 0; i < 3 * image.GetWidth(); ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    }
    return h;
}

// A curl whose fast wedge angles are trusted only to dDoubt radians.
class CDoubtfulCurl : public CPageCurlEffect {
public:
    CDoubtfulCurl(int nKind, double dFoldAngle, double dShadeOpacity, double dDoubt)
        : CPageCurlEffect(nKind, dFoldAngle, dShadeOpacity)
    {
        if (dDoubt > 0)
            m_dAngleDoubt = dDoubt;
    }
};

TEST(PageCurlTest, LargePicturesKeepTheirExactShading)
{
    // Every kind over photo-like pictures large enough for wide shaded
    // wedges, in landscape and portrait and at a second angle and opacity:
    // the shading follows the exact arc tangent of every wedge pixel, so
    // these pictures, recorded from a pixel-by-pixel arc tangent, must not
    // move by one level anywhere. With a wide doubt most pixels take the
    // library's angle instead, with the same result.
    struct {
        int nKind, nWidth, nHeight;
        double dAngle, dOpacity;
        std::uint64_t nHash;
    } const cases[] = {
        {0, 1500, 1000, 15.0, 0.5, 16359913880822054363ull}, {1, 1500, 1000, 15.0, 0.5, 15103437073135623513ull},
        {2, 1500, 1000, 15.0, 0.5, 18071139393213018301ull}, {3, 1500, 1000, 15.0, 0.5, 9635864989706995793ull},
        {4, 1500, 1000, 15.0, 0.5, 13987242833557005206ull}, {5, 1500, 1000, 15.0, 0.5, 4428568483635251342ull},
        {6, 1500, 1000, 15.0, 0.5, 7120945727493995030ull},  {7, 1500, 1000, 15.0, 0.5, 16933865208897058403ull},
        {0, 1000, 1500, 15.0, 0.5, 379145619054815654ull},   {5, 1000, 1500, 15.0, 0.5, 9494967256574750806ull},
        {0, 1200, 900, 33.0, 0.8, 12001566412292528393ull},  {1, 1200, 900, 33.0, 0.8, 14688138348610546778ull},
        {0, 900, 700, 5.0, 0.3, 8957927321755318421ull},     {1, 900, 700, 5.0, 0.3, 9863242817686217930ull},
        {3, 900, 700, 25.0, 1.0, 15970927683803515756ull},   {6, 900, 700, 25.0, 1.0, 3359282673828888801ull},
        {2, 900, 700, 44.0, 0.5, 831004282154778958ull},     {7, 900, 700, 44.0, 0.5, 8810879119068878139ull},
    };
    for (double dDoubt : {0.0, 0.02})
        for (const auto& c : cases) {
            CImage image;
            image.Create(c.nWidth, c.nHeight, 0);
            FillPhotoLike(image);
            CDoubtfulCurl(c.nKind, c.dAngle, c.dOpacity, dDoubt).Apply(&image, nullptr);
            EXPECT_EQ(HashPixels(image), c.nHash) << "kind " << c.nKind << " " << c.nWidth << "x" << c.nHeight
                                                  << " angle " << c.dAngle << " doubt " << dDoubt;
        }
}

} // namespace

namespace {

TEST(NearAngle, StaysFarInsideItsBoundOfTheLibrary)
{
    // The shading trusts the fast angle to kNearAngleError; it must keep a
    // wide margin on every point a picture of up to 8000 pixels can ask for,
    // including the vertical rolls' x + 0.00001 and the region borders.
    double dWorst = 0;
    auto check = [&dWorst](double y, double x) {
        dWorst = std::max(dWorst, std::fabs(GetNearAngle(y, x) - std::atan2(y, x)));
    };
    for (int y = 0; y <= 8000; y += 7)
        for (int x = 0; x <= 8000; x += 11) {
            check(y, x);
            check(y, x + 0.00001);
        }
    for (int n = 1; n <= 8000; ++n) {
        check(n, n);
        check(n, n + 1);
        check(n + 1, n);
        check(0, n);
        check(n, 0);
        for (double dSlope : {0.09849140335716425, 0.3033466836073424, 0.5345111359507916, 0.8206787908286602})
            check(std::floor(n * dSlope), n);
    }
    EXPECT_EQ(GetNearAngle(0, 0), 0.0);
    EXPECT_LT(dWorst, kNearAngleError / 1000);
}

} // namespace
