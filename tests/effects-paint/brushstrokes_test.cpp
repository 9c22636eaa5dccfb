// Brush strokes: the two interleaved grids, the halving for small pictures,
// the raised radius, step counts, the draw order, stroke geometry and
// colour, the brightness rule, Finish and cancellation.
#include "effects/brushstrokes.h"
#include "effects/random.h"
#include "platform/clock/clock.h"
#include "tests/effects-paint/paint_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Arguments of one DrawStroke call, kept in call order so that a test can compare them one by one
// with the output of ModelStrokes.
struct CStroke {
    CRect box;
    COLORREF crSampled, crVaried;
};

// Records every stroke and the Finish call, then paints as usual.
class CRecordingStrokes : public CBrushStrokesEffect {
public:
    using CBrushStrokesEffect::CBrushStrokesEffect;
    // Applied on one thread, so every stroke is drawn once, in order.
    BOOL ApplyAlone(CImage* pImage, CEffectProgress* pProgress = nullptr)
    {
        return Apply(pImage, nullptr, CEffectRun{pProgress, nullptr, 1});
    }
    void DrawStroke(CDC* pDC, CRect box, COLORREF sampled, COLORREF varied, int nRadius, CRandom& random) const override
    {
        m_strokes.push_back({box, sampled, varied});
        CBrushStrokesEffect::DrawStroke(pDC, box, sampled, varied, nRadius, random);
    }
    BOOL Finish(CImage* pImage, CDC* pDC) const override
    {
        ++m_nFinished;
        EXPECT_TRUE(CBrushStrokesEffect::Finish(pImage, pDC));
        return m_bFinishResult;
    }

    mutable std::vector<CStroke> m_strokes;
    mutable int m_nFinished = 0;
    BOOL m_bFinishResult = TRUE;
};

class BrushStrokesTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT leaves the test early, so a frozen clock cannot leak into the next
    // test.
    void TearDown() override { UnfreezeCalendarClock(); }
};

// Strokes the documented grids give, with the model's draws: six per dab
// and one more per line stroke.
std::vector<CStroke> ModelStrokes(const CImage& source, int r, int nStyle, unsigned int seed, int nMaxRows)
{
    std::vector<CStroke> strokes;
    CRandomModel random(seed);
    // Integer division: r = 5 gives h = 3 and step 6, r = 2 gives h = 1 and step 2. A radius of 1
    // would give step 0 and endless loops, so callers must pass the radius in force, which is at
    // least 2.
    const int h = (2 * r) / 3, step = 2 * h;
    int nRows = 0;
    // The second pass is shifted by h both across and down, so its points lie midway between those
    // of the first.
    for (int nStart : {0, h})
        for (int y = nStart; y < source.GetHeight(); y += step) {
            // Rows are counted across both passes, and the limit is tested before a row takes any
            // draws. With nMaxRows = 1 the strokes of the first row are returned; 1 << 30 means no
            // limit.
            if (nRows++ == nMaxRows)
                return strokes;
            for (int x = nStart; x < source.GetWidth(); x += step) {
                // The order of draws matters: two for the position, one for the sign and three for
                // the channels. The source must be the picture as it was before painting, since
                // the sampled colour is read from it. The amount 38.25 moves a channel by at most
                // 38.
                const CModelDab dab = ModelDab(random, x, y, r, source, 38.25);
                strokes.push_back({dab.rcBox, dab.crSampled, dab.crVaried});
                // A line stroke takes its own draw after the dab's six. Leaving it out would shift
                // every later dab in the sequence.
                if (nStyle != 4)
                    random.Next();
            }
        }
    return strokes;
}

TEST_F(BrushStrokesTest, GridsHalvingAndSteps)
{
    struct Case {
        int nWidth, nHeight, nRadius, nStyle, nRadiusInForce, nSteps;
    } cases[] = {
        {640, 480, 5, 3, 5, 160},                           // h 3, step 6: 80 rows per pass
        {150, 150, 5, 3, 2, 150},                           // halved: h 1, step 2, 75 rows per pass
        {150, 300, 5, 3, 5, 100},                           // only one side below 200: not halved
        {300, 150, 5, 4, 5, 50},  {199, 199, 9, 2, 4, 100}, // halved to 4: h 2, step 4: 50 + 50 rows
        {120, 90, 1, 3, 2, 90},                             // 0 after halving: raised to 2
        {240, 30, 1, 0, 2, 30},                             // spacing 0: raised to 2
        {60, 40, 3, 4, 2, 40},                              // halved to 1: raised to 2
        {61, 41, -7, 1, 2, 41},
    };
    for (const Case& c : cases) {
        CImage image;
        image.Create(c.nWidth, c.nHeight, 0);
        FillGradient(image);
        const CImage original(image);
        FreezeCalendarClock(1234567 + c.nWidth);
        CRecordingStrokes effect(c.nRadius, c.nStyle, TRUE);
        CStepCounter counter;
        EXPECT_TRUE(effect.ApplyAlone(&image, &counter));
        const std::vector<CStroke> model = ModelStrokes(original, c.nRadiusInForce, c.nStyle, 1234567 + c.nWidth,
                                                        1 << 30);
        const std::string where = std::to_string(c.nWidth) + "x" + std::to_string(c.nHeight) + " r" +
                                  std::to_string(c.nRadius);
        EXPECT_EQ(counter.m_nSteps, c.nSteps) << where;
        ASSERT_EQ(effect.m_strokes.size(), model.size()) << where;
        for (size_t i = 0; i < model.size(); ++i) {
            ASSERT_EQ(effect.m_strokes[i].box, model[i].box) << where << " stroke " << i;
            ASSERT_EQ(effect.m_strokes[i].crSampled, model[i].crSampled) << where << " stroke " << i;
            ASSERT_EQ(effect.m_strokes[i].crVaried, model[i].crVaried) << where << " stroke " << i;
        }
        EXPECT_EQ(effect.m_nFinished, 1);
        EXPECT_FALSE(SamePixels(image, original)) << where;
    }
}

// The pictures are 10 wide, so heights below 200 are small enough for halving, yet the count stays
// with the constructor's radius: height 150 at radius 5 gives 25 + 25 = 50. The minimum of 2 does
// apply: radius 0 and height 7 give 4 + 3 = 7.
TEST_F(BrushStrokesTest, StepCountUsesTheConstructedRadius)
{
    struct Case {
        int nRadius, nHeight, nSteps;
    } cases[] = {
        {5, 480, 160}, {5, 150, 50}, {5, 481, 161}, {4, 10, 5}, {9, 199, 34},
        {1, 100, 100}, {0, 7, 7},    {-3, 7, 7},    {2, 0, 0},
    };
    for (const Case& c : cases) {
        CImage image;
        image.Create(10, c.nHeight, 0);
        CBrushStrokesEffect effect(c.nRadius, 3, TRUE);
        EXPECT_EQ(effect.GetStepCount(&image), c.nSteps) << c.nRadius << " " << c.nHeight;
    }
}

// One stroke drawn on black, with a known first draw.
struct CStrokeCase {
    int e; // the stroke's draw
    int nStyle;
    BOOL bVaried;
    COLORREF crSampled, crVaried;
    bool bBackslash;
};

// Returns the lowest seed whose first draw satisfies fnWanted, so the choice is the same on every
// run. There is no upper limit: the condition must accept some value in 0..32767, all of which
// occur as first draws.
unsigned int FindSeed(bool (*fnWanted)(int))
{
    for (unsigned int seed = 0;; ++seed) {
        CRandomModel random(seed);
        if (fnWanted(random.Next()))
            return seed;
    }
}

// Draws one stroke in box (20, 20, 30, 30), radius 5, after seeding for e;
// checks the start point holds the line colour and the end point is left out.
void CheckStroke(unsigned int seed, int nStyle, BOOL bVaried, COLORREF crSampled, COLORREF crVaried, bool bBackslash)
{
    CRandomModel random(seed);
    const int e = random.Next();
    const float f = 3.0518509447574615e-05f;
    const int L = static_cast<int>(static_cast<double>(e) * 5 * static_cast<double>(f));
    ASSERT_LT(L, 5);
    const int g = e > 16383 ? -L : L;
    const int shift = (e % 2) ? g : 0;
    CPoint ptFrom, ptTo;
    if (bBackslash) {
        ptFrom = CPoint(20 + g, 20 - g);
        ptTo = CPoint(30 - shift, 30 - shift);
    } else {
        ptFrom = CPoint(30 - shift, 20 - shift);
        ptTo = CPoint(20 + g, 30 - g);
    }
    CImage image;
    image.Create(50, 50, 0);
    {
        CImageDC dc(&image);
        CBrushStrokesEffect effect(5, nStyle, bVaried);
        CRandom drawn(seed);
        effect.DrawStroke(&dc, CRect(20, 20, 30, 30), crSampled, crVaried, 5, drawn);
        EXPECT_EQ(drawn.Next(), random.Next()) << "one draw per stroke";
    }
    const COLORREF crLine = bVaried ? crVaried : crSampled;
    const std::string what = "e " + std::to_string(e) + " style " + std::to_string(nStyle);
    EXPECT_EQ(image.GetPixel(ptFrom.x, ptFrom.y), crLine) << what;
    EXPECT_EQ(image.GetPixel(ptTo.x, ptTo.y), RGB(0, 0, 0)) << what;
    // The other diagonal's start stays black.
    const CPoint ptOther = bBackslash ? CPoint(30 - shift, 20 - shift) : CPoint(20 + g, 20 - g);
    if (!(ptOther == ptFrom)) {
        EXPECT_EQ(image.GetPixel(ptOther.x, ptOther.y), RGB(0, 0, 0)) << what;
    }
}

TEST_F(BrushStrokesTest, StrokeEndsFollowTheDraw)
{
    const COLORREF crA = RGB(200, 30, 90), crB = RGB(20, 240, 60);
    // Draws above 9000 give L of at least 1, so the ends really leave the corners of the box and a
    // wrong sign or parity shows.
    struct Case {
        bool (*fnWanted)(int);
        const char* what;
    } draws[] = {
        {[](int e) { return e <= 16383 && e % 2 == 0 && e > 9000; }, "even, g >= 0"},
        {[](int e) { return e <= 16383 && e % 2 == 1 && e > 9000; }, "odd, g >= 0"},
        {[](int e) { return e > 16383 && e % 2 == 0 && e < 30000; }, "even, g <= 0"},
        {[](int e) { return e > 16383 && e % 2 == 1 && e > 20000; }, "odd, g <= 0"},
        {[](int e) { return e == 32767; }, "largest draw: L = 4, not 5"},
        {[](int e) { return e == 0; }, "zero: the box diagonal"},
    };
    for (const Case& d : draws) {
        const unsigned int seed = FindSeed(d.fnWanted);
        CRandomModel random(seed);
        const int e = random.Next();
        SCOPED_TRACE(d.what);
        // Style 0 is a slash and style 1 a backslash whatever the draw; 7 and -1 lie outside the
        // known styles and behave like 1.
        CheckStroke(seed, 0, TRUE, crA, crB, false);
        CheckStroke(seed, 1, FALSE, crA, crB, true);
        CheckStroke(seed, 7, TRUE, crA, crB, true);
        CheckStroke(seed, -1, FALSE, crA, crB, true);
        // Style 2 picks its direction from the same draw that moves the ends: the lower half gives
        // a backslash, the upper half a slash.
        CheckStroke(seed, 2, TRUE, crA, crB, e <= 16383);
    }
}

TEST_F(BrushStrokesTest, BrightnessDecidesTheDirection)
{
    // (r + g + b) / 3 of the line colour: 128 is a slash, 129 a backslash.
    // The other colour sits on the other side, so it must not decide.
    const unsigned int seed = FindSeed([](int e) { return e > 9000 && e <= 16383; });
    // The seed's draw lies in the half that makes style 2 a backslash, so the slash cases also
    // show that style 3 ignores it. RGB(255, 0, 132) needs the plain mean: a weighting by
    // perceived brightness would put it well below 129.
    struct Case {
        BOOL bVaried;
        COLORREF crSampled, crVaried;
        bool bBackslash;
    } cases[] = {
        {TRUE, RGB(200, 200, 200), RGB(127, 128, 130), false}, // 385 / 3 = 128
        {TRUE, RGB(10, 10, 10), RGB(128, 129, 130), true},     // 387 / 3 = 129
        {TRUE, RGB(200, 200, 200), RGB(128, 128, 128), false},  {TRUE, RGB(0, 0, 0), RGB(129, 129, 129), true},
        {FALSE, RGB(128, 128, 128), RGB(255, 255, 255), false}, {FALSE, RGB(129, 129, 129), RGB(0, 0, 0), true},
        {FALSE, RGB(255, 0, 132), RGB(0, 0, 0), true}, // 387 / 3 = 129
    };
    for (const Case& c : cases)
        CheckStroke(seed, 3, c.bVaried, c.crSampled, c.crVaried, c.bBackslash);
}

TEST_F(BrushStrokesTest, RoundDabsDrawNothingFromTheSource)
{
    // Style 4: outline in the sampled colour, fill in the varied one, and
    // no random draw.
    CImage image;
    image.Create(40, 40, 0);
    {
        CImageDC dc(&image);
        CBrushStrokesEffect effect(5, 4, FALSE);
        CRandom drawn(99);
        effect.DrawStroke(&dc, CRect(10, 10, 20, 20), RGB(1, 2, 3), RGB(200, 100, 50), 5, drawn);
        CRandomModel random(99);
        EXPECT_EQ(drawn.Next(), random.Next());
    }
    CImage expected;
    expected.Create(40, 40, 0);
    PaintModelEllipse(expected, CRect(10, 10, 20, 20), RGB(1, 2, 3), RGB(200, 100, 50));
    EXPECT_TRUE(SamePixels(image, expected));
    EXPECT_EQ(image.GetPixel(15, 10), RGB(1, 2, 3));
    EXPECT_EQ(image.GetPixel(15, 15), RGB(200, 100, 50));
}

TEST_F(BrushStrokesTest, SampledColourLinesKeepTheSourceColour)
{
    // Without varied colour every painted pixel has a colour of the
    // unchanged picture: here the picture has only two colours, and pens
    // are one pixel wide, so no third colour can appear.
    CImage image;
    image.Create(60, 60, 0);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            image.SetPixel(x, y, (x / 10 + y / 10) % 2 ? RGB(10, 200, 30) : RGB(250, 40, 120));
    FreezeCalendarClock(8080);
    CBrushStrokesEffect effect(5, 2, FALSE);
    EXPECT_TRUE(effect.Apply(&image, nullptr));
    // Pixels no stroke reached pass as well, so the whole picture can be checked. This also covers
    // Finish, which must not blend in a third colour.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            const COLORREF cr = image.GetPixel(x, y);
            ASSERT_TRUE(cr == RGB(10, 200, 30) || cr == RGB(250, 40, 120)) << x << "," << y;
        }
}

TEST_F(BrushStrokesTest, CancelAfterFirstRowSkipsPassTwoAndFinish)
{
    struct Case {
        int nWidth, nHeight, nRadius, nRadiusInForce;
    } cases[] = {{640, 480, 5, 5}, {150, 150, 5, 2}};
    for (const Case& c : cases) {
        CImage image;
        image.Create(c.nWidth, c.nHeight, 0);
        FillGradient(image);
        const CImage original(image);
        FreezeCalendarClock(42);
        CRecordingStrokes effect(c.nRadius, 3, TRUE);
        CStepCounter counter(1);
        EXPECT_FALSE(effect.ApplyAlone(&image, &counter));
        EXPECT_EQ(counter.m_nSteps, 1);
        EXPECT_EQ(effect.m_nFinished, 0);
        const std::vector<CStroke> model = ModelStrokes(original, c.nRadiusInForce, 3, 42, 1);
        ASSERT_EQ(effect.m_strokes.size(), model.size());
        for (size_t i = 0; i < model.size(); ++i)
            ASSERT_EQ(effect.m_strokes[i].box, model[i].box) << i;
        // Nothing below the first row's strokes changed.
        for (int y = 3 * c.nRadiusInForce; y < c.nHeight; ++y)
            for (int x = 0; x < c.nWidth; ++x)
                ASSERT_EQ(image.GetPixel(x, y), original.GetPixel(x, y)) << x << "," << y;
    }
}

TEST_F(BrushStrokesTest, FailingFinishFailsAfterAllStrokes)
{
    CImage image;
    image.Create(64, 48, 0);
    FillGradient(image);
    FreezeCalendarClock(7);
    CRecordingStrokes effect(5, 3, TRUE);
    effect.m_bFinishResult = FALSE;
    EXPECT_FALSE(effect.ApplyAlone(&image));
    EXPECT_EQ(effect.m_nFinished, 1);
    EXPECT_EQ(effect.m_strokes.size(), ModelStrokes(image, 2, 3, 7, 1 << 30).size());
}

} // namespace
