// Pointillize and the shared dab placement: draws, jitter, clamping, colour
// variation, the dot grid, the minimum radius, step counts and cancellation.
#include "effects/dab.h"
#include "effects/pointillize.h"
#include "effects/random.h"
#include "platform/clock/clock.h"
#include "tests/effects-paint/paint_fixtures.h"

#include <gtest/gtest.h>

namespace {

// Checks the dot painting by working out the expected picture separately and comparing pixels or
// returned values. The effect takes its random seed from the calendar clock, so the tests that
// apply it and compare pictures first freeze the clock, and the model gets that same number as its
// seed. The tests of single dabs skip the clock and hand PlaceDab a generator of their own.
// TearDown releases the clock after each test, even one cut short by a failed ASSERT, so a frozen
// time cannot leak into the next.
class PointillizeTest : public ::testing::Test {
protected:
    void TearDown() override { UnfreezeCalendarClock(); }
};

// The expected picture: dots painted row by row, left to right, each from
// six draws of the model source, sampled from the unchanged picture.
CImage* PaintModel(const CImage& original, int r, unsigned int seed, int nRows)
{
    // The dots go onto a copy while sampling stays on the original, so overlapping dots never feed
    // their colours into later ones. The caller must delete the result.
    CImage* pExpected = new CImage(original);
    CRandomModel random(seed);
    // Dots are 2r wide but only r + 1 apart, so neighbours overlap and painting order shows: for r
    // = 3, boxes 6 wide start from grid points 0, 4, 8.
    const int step = r + 1;
    int nRow = 0;
    for (int y = 0; y < original.GetHeight() && nRow < nRows; y += step, ++nRow)
        for (int x = 0; x < original.GetWidth(); x += step) {
            const CModelDab dab = ModelDab(random, x, y, r, original, 51.0);
            PaintModelEllipse(*pExpected, dab.rcBox, dab.crSampled, dab.crVaried);
        }
    return pExpected;
}

TEST_F(PointillizeTest, PlaceDabFromSeedOne)
{
    // Seed 1 draws 41, 18467, 6334, 26500, 19169, 15724: no x jitter,
    // y + trunc(0.5636 * 3) = 1, lighter by trunc(draw * A / 32767).
    struct Case {
        double dAmount;
        // At amount 51 red moves by trunc(26500 * 51 / 32767) = trunc(41.2) = 41, at 38.25 by
        // trunc(30.9) = 30. The largest result is 200 + 24 = 224, so clamping plays no part here.
        int nRed, nGreen, nBlue;
    } cases[] = {{51.0, 41, 29, 24}, {38.25, 30, 22, 18}};
    CImage source;
    source.Create(100, 100, 0);
    // The coloured pixel lies at the jittered centre, one row below the (10, 10) passed in.
    source.SetPixel(10, 11, RGB(100, 150, 200));
    for (const Case& c : cases) {
        // A fresh generator per case gives both amounts the same six draws.
        CRandom random(1);
        const CDab dab = PlaceDab(10, 10, 3, source, 100, 100, c.dAmount, random);
        EXPECT_EQ(dab.rcBox, CRect(7, 8, 13, 14));
        EXPECT_EQ(dab.crSampled, RGB(100, 150, 200));
        EXPECT_EQ(dab.crVaried, RGB(100 + c.nRed, 150 + c.nGreen, 200 + c.nBlue)) << c.dAmount;
    }
}

TEST_F(PointillizeTest, PlaceDabMatchesModelAtBordersAndInside)
{
    CImage source;
    source.Create(23, 17, 0);
    FillGradient(source);
    struct Point {
        int x, y;
    } points[] = {{0, 0}, {22, 16}, {22, 0}, {0, 16}, {11, 8}, {1, 15}};
    for (unsigned int seed = 0; seed < 40; ++seed) {
        // Both generators run on through all six points, so one draw too many or too few would put
        // every later dab out of step.
        CRandom drawn(seed);
        CRandomModel random(seed);
        for (const Point& pt : points) {
            // Radii run from 1 to 6. Odd seeds pair the even radii with 51.0, even seeds the odd
            // radii with 38.25.
            const int r = 1 + static_cast<int>(seed % 6);
            const CDab dab = PlaceDab(pt.x, pt.y, r, source, 23, 17, seed % 2 ? 51.0 : 38.25, drawn);
            const CModelDab model = ModelDab(random, pt.x, pt.y, r, source, seed % 2 ? 51.0 : 38.25);
            ASSERT_EQ(dab.rcBox, model.rcBox) << seed << " " << pt.x << "," << pt.y;
            ASSERT_EQ(dab.crSampled, model.crSampled);
            ASSERT_EQ(dab.crVaried, model.crVaried);
        }
        // Exactly six draws per dab.
        EXPECT_EQ(drawn.Next(), random.Next());
    }
}

TEST_F(PointillizeTest, VariationClampsAtBlackAndWhite)
{
    // Red at 0 and green at 255: whichever way the dab moves, one of them
    // stays pinned instead of wrapping around.
    CImage source;
    source.Create(4, 4, 0);
    source.SetPixel(0, 0, RGB(0, 255, 250));
    bool bSeen[2] = {false, false};
    for (unsigned int seed = 0; seed < 60; ++seed) {
        CRandomModel random(seed);
        // The first two draws are the jitter; the third decides between lighter and darker.
        random.Next();
        random.Next();
        const bool bLighter = random.Next() <= 16383;
        bSeen[bLighter] = true;
        CRandom drawn(seed);
        // Radius 0 makes both offsets zero, so the dab samples (0, 0) whatever the draws.
        const CDab dab = PlaceDab(0, 0, 0, source, 4, 4, 51.0, drawn);
        if (bLighter) {
            EXPECT_EQ(GetGValue(dab.crVaried), 255) << seed;
            EXPECT_GE(GetBValue(dab.crVaried), 250) << seed;
        } else {
            EXPECT_EQ(GetRValue(dab.crVaried), 0) << seed;
            EXPECT_LE(GetBValue(dab.crVaried), 250) << seed;
        }
    }
    // Without this, seeds that all went one way would leave the other branch untested.
    EXPECT_TRUE(bSeen[0] && bSeen[1]);
}

// The whole picture against the model, for sizes that exercise the border
// clamping, a one-pixel-wide picture and a single dot.
TEST_F(PointillizeTest, DotsMatchTheModel)
{
    struct Case {
        // The two radii differ only in the last case, where 0 must paint like 3.
        int nWidth, nHeight, nRadius, nModelRadius;
        unsigned int nTime;
    } cases[] = {
        {40, 30, 3, 3, 1000}, {41, 29, 3, 3, 1700000000}, {1, 20, 3, 3, 77},  {9, 1, 3, 3, 5},
        {11, 11, 10, 10, 12}, {11, 11, 10, 10, 13},       {33, 21, 6, 6, 99}, {20, 20, 0, 3, 4},
    };
    for (const Case& c : cases) {
        CImage image;
        image.Create(c.nWidth, c.nHeight, 0);
        FillGradient(image);
        // The row limit is far beyond any height here, so the whole grid is painted. The model is
        // built first because Apply changes the picture in place.
        CImage* pExpected = PaintModel(image, c.nModelRadius, c.nTime, 1 << 30);
        FreezeCalendarClock(c.nTime);
        CPointillizeEffect effect(c.nRadius);
        EXPECT_TRUE(effect.Apply(&image, nullptr));
        EXPECT_TRUE(SamePixels(image, *pExpected)) << c.nWidth << "x" << c.nHeight << " r" << c.nRadius;
        delete pExpected;
    }
}

TEST_F(PointillizeTest, SmallRadiiPaintLikeRadiusThree)
{
    CImage original;
    original.Create(37, 26, 0);
    FillGradient(original);
    // One freeze serves all the runs: each Apply starts from the same seed, leaving the radius as
    // the only difference.
    FreezeCalendarClock(4242);
    CImage reference(original);
    CPointillizeEffect three(3);
    three.Apply(&reference, nullptr);
    for (int nRadius : {-5, 0, 1, 2}) {
        CImage image(original);
        CPointillizeEffect effect(nRadius);
        effect.Apply(&image, nullptr);
        EXPECT_TRUE(SamePixels(image, reference)) << nRadius;
    }
}

TEST_F(PointillizeTest, OutlineIsTheSampledColour)
{
    // One dot on an 11 x 11 picture (radius 10): its top outline pixel has
    // exactly the colour sampled at the dot's centre, its centre the fill.
    CImage image;
    image.Create(11, 11, 0);
    FillGradient(image);
    for (unsigned int t = 20; t < 30; ++t) {
        CImage picture(image);
        CRandomModel random(t);
        // The grid step is 11, so (0, 0) is the only dot. Its box is 20 high against 11 rows: the
        // top edge is visible only with the centre on row 10, the bottom edge only on rows 0 and
        // 1, hence the two conditions below.
        const CModelDab dab = ModelDab(random, 0, 0, 10, image, 51.0);
        FreezeCalendarClock(t);
        CPointillizeEffect effect(10);
        effect.Apply(&picture, nullptr);
        const int cx = dab.rcBox.left + 10, cy = dab.rcBox.top + 10;
        EXPECT_EQ(picture.GetPixel(cx, cy), dab.crVaried) << t;
        EXPECT_EQ(dab.crSampled, image.GetPixel(cx, cy));
        if (dab.rcBox.top >= 0) {
            EXPECT_EQ(picture.GetPixel(cx, dab.rcBox.top), dab.crSampled) << t;
        }
        if (dab.rcBox.bottom <= 11) {
            EXPECT_EQ(picture.GetPixel(cx, dab.rcBox.bottom - 1), dab.crSampled) << t;
        }
    }
}

TEST_F(PointillizeTest, StepCounts)
{
    struct Case {
        // A step is one row of dots, height / (r + 1) rounded up: 481 / 4 gives 121. The reported
        // count uses the radius as constructed, the applied one the raised radius, so radius 2 at
        // height 10 reports 4 but makes 3. Radius -1 would give a spacing of 0, yet 3 is expected.
        // Zero width still counts its rows.
        int nRadius, nWidth, nHeight, nReported, nApplied;
    } cases[] = {
        {3, 4, 480, 120, 120}, {3, 4, 481, 121, 121}, {3, 0, 9, 3, 3},  {3, 5, 0, 0, 0},
        {0, 4, 480, 480, 120}, {2, 4, 10, 4, 3},      {7, 3, 17, 3, 3}, {-1, 4, 10, 3, 3},
    };
    for (const Case& c : cases) {
        CImage image;
        image.Create(c.nWidth, c.nHeight, 128);
        CPointillizeEffect effect(c.nRadius);
        EXPECT_EQ(effect.GetStepCount(&image), c.nReported) << c.nRadius << " " << c.nHeight;
        CStepCounter counter;
        effect.SetProgress(&counter);
        EXPECT_TRUE(effect.Apply(&image, nullptr));
        EXPECT_EQ(counter.m_nSteps, c.nApplied) << c.nRadius << " " << c.nHeight;
        // The raised radius does not outlive the call.
        EXPECT_EQ(effect.GetStepCount(&image), c.nReported);
    }
}

TEST_F(PointillizeTest, CancelAfterFirstRowLeavesOneRowOfDots)
{
    CImage image;
    image.Create(40, 30, 0);
    FillGradient(image);
    CImage* pExpected = PaintModel(image, 3, 31337, 1);
    FreezeCalendarClock(31337);
    CPointillizeEffect effect(3);
    // The counter answers cancelled once one step has been made, so the first row of dots is
    // complete and stays in the picture.
    CStepCounter counter(1);
    effect.SetProgress(&counter);
    EXPECT_FALSE(effect.Apply(&image, nullptr));
    EXPECT_EQ(counter.m_nSteps, 1);
    EXPECT_TRUE(SamePixels(image, *pExpected));
    delete pExpected;
}

TEST_F(PointillizeTest, SameSecondSameResultNextSecondDifferent)
{
    CImage original;
    original.Create(30, 30, 0);
    FillGradient(original);
    CImage a(original), b(original), c(original);
    CPointillizeEffect effect(3);
    FreezeCalendarClock(500);
    effect.Apply(&a, nullptr);
    effect.Apply(&b, nullptr); // each application reseeds
    FreezeCalendarClock(501);
    effect.Apply(&c, nullptr);
    EXPECT_TRUE(SamePixels(a, b));
    // Seeds one apart move the first draw by only 3 or 4 (214013 / 65536 is about 3.3), so the
    // whole picture is compared, not a single dot.
    EXPECT_FALSE(SamePixels(a, c));
}

} // namespace
