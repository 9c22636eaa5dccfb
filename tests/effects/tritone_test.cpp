// Tritone values and the quadrant effect's quarters, steps and ownership.
#include "effects/colorquads.h"
#include "effects/tritone.h"
#include "tests/effects/fixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks the three-colour tone ramp against fixed values and an independent per-pixel rule, then
// checks how the quadrant effect cuts a picture, runs an effect on each quarter and puts the
// results back. The warm and cool palettes made here serve both halves. Recording effects stand in
// for real ones where the tests look at the size of the work pictures, the order of the runs,
// cancelling or deletion. They write to a log and a counter owned by the test, so both must
// outlive the effect. Effects passed as plain pointers belong to the quadrant effect, while shared
// ones can also stay with the caller.
CTritoneEffect* MakeWarm()
{
    return new CTritoneEffect(0x000A45, 0x5372AF, 0xBAC1DB);
}
CTritoneEffect* MakeCool()
{
    return new CTritoneEffect(0x100202, 0x986B73, 0xEADDE1);
}

// The cases sit at both ends of each half of the ramp. Warm red at grey 64 has weight 128: 69 +
// ((175 - 69) * 128 >> 8) = 69 + 53 = 122. Grey 127 stops one short of the middle colour at 174,
// and 128 gives it exactly, 175.
TEST(Tritone, GreyLevelsGiveTheDocumentedColours)
{
    struct {
        bool bWarm;
        int nGrey;
        // RGB() takes red first, but the palette constants hold red in the lowest byte: 0x000A45
        // is RGB(69, 10, 0), the warm result for black.
        COLORREF crOut;
    } const cases[] = {
        {true, 0, RGB(69, 10, 0)},        {true, 64, RGB(122, 62, 41)},     {true, 127, RGB(174, 113, 82)},
        {true, 128, RGB(175, 114, 83)},   {true, 200, RGB(199, 158, 140)},  {true, 255, RGB(218, 192, 185)},
        {false, 0, RGB(2, 2, 16)},        {false, 127, RGB(114, 106, 150)}, {false, 128, RGB(115, 107, 152)},
        {false, 255, RGB(224, 220, 233)},
    };
    for (const auto& c : cases) {
        // The factories return a new object, so each case owns its effect and frees it even when
        // an ASSERT leaves the test early.
        std::unique_ptr<CTritoneEffect> pEffect(c.bWarm ? MakeWarm() : MakeCool());
        CImage image;
        image.Create(2, 1, static_cast<BYTE>(c.nGrey));
        ASSERT_TRUE(pEffect->Apply(&image, nullptr));
        EXPECT_EQ(image.GetPixel(1, 0), c.crOut) << (c.bWarm ? "warm " : "cool ") << c.nGrey;
    }
}

TEST(Tritone, BrightnessIsTheChannelMean)
{
    // Pure red has brightness 85, as grey 85 has.
    CImage red;
    red.Create(1, 1, 0);
    red.SetPixel(0, 0, RGB(255, 0, 0));
    CImage grey;
    grey.Create(1, 1, 85);
    std::unique_ptr<CTritoneEffect> pEffect(MakeWarm());
    EXPECT_EQ(pEffect->GetName(), "Tritone");
    pEffect->Apply(&red, nullptr);
    pEffect->Apply(&grey, nullptr);
    EXPECT_EQ(red.GetPixel(0, 0), grey.GetPixel(0, 0));
}

// The per-pixel rule, written out on its own.
COLORREF TritoneOf(COLORREF cr, COLORREF crDark, COLORREF crMid, COLORREF crLight)
{
    // The integer division drops the remainder, so sums 381 to 383 all give 127 and stay in the
    // lower half, while 384 gives 128 and starts the upper one.
    const int nL = (GetRValue(cr) + GetGValue(cr) + GetBValue(cr)) / 3;
    // The weight runs over the even numbers 0 to 254 in each half and never reaches 256. White
    // therefore stops just short of the light colour: warm red is 175 + ((219 - 175) * 254 >> 8) =
    // 218, not 219.
    const int t = nL < 128 ? 2 * nL : 2 * nL - 256;
    const COLORREF crFrom = nL < 128 ? crDark : crMid;
    const COLORREF crTo = nL < 128 ? crMid : crLight;
    // On a falling ramp the product is negative and the shift rounds down, not toward zero: from
    // 255 to 0 at weight 2, -510 >> 8 is -2 and gives 253. A division by 256 would give 254, so
    // the two are not interchangeable here.
    auto ramp = [t](int nFrom, int nTo) { return nFrom + (((nTo - nFrom) * t) >> 8); };
    return RGB(ramp(GetRValue(crFrom), GetRValue(crTo)), ramp(GetGValue(crFrom), GetGValue(crTo)),
               ramp(GetBValue(crFrom), GetBValue(crTo)));
}

TEST(Tritone, EveryBrightnessSumAndRowLengthFollowsThePerPixelRule)
{
    // One pixel per R + G + B from 0 to 765, then photo-like rows of the
    // lengths the sixteen- and four-pixel steps and the tail meet. The
    // palettes cover falling and rising ramps in every channel.
    const COLORREF palettes[][3] = {{0x000A45, 0x5372AF, 0xBAC1DB},
                                    {0x100202, 0x986B73, 0xEADDE1},
                                    {0xFFFFFF, 0x000000, 0xFF00FF},
                                    {0x00FF00, 0xFF00FF, 0x00FF00}};
    for (const auto& palette : palettes) {
        CTritoneEffect effect(palette[0], palette[1], palette[2]);
        CImage sums;
        MakeBrightnessSums(sums);
        // Apply works in place, so the input has to be copied first for the rule to be computed
        // from it.
        const CImage before(sums);
        effect.Apply(&sums, nullptr);
        for (int nSum = 0; nSum <= 765; ++nSum)
            ASSERT_EQ(sums.GetPixel(nSum, 0), TritoneOf(before.GetPixel(nSum, 0), palette[0], palette[1], palette[2]))
                << "sum " << nSum;

        for (int nWidth : {1, 3, 4, 5, 15, 16, 17, 33, 50}) {
            CImage image;
            image.Create(nWidth, 3, 0);
            FillPhotoLike(image);
            const CImage original(image);
            effect.Apply(&image, nullptr);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < nWidth; ++x)
                    ASSERT_EQ(image.GetPixel(x, y),
                              TritoneOf(original.GetPixel(x, y), palette[0], palette[1], palette[2]))
                        << "width " << nWidth << " at " << x << "," << y;
        }
    }
}

// Records the work pictures it is given and paints them one colour.
class CRecorder : public CEffect {
public:
    // The log is required and is only borrowed; the deletion counter is optional and may be null.
    CRecorder(std::vector<std::string>* pLog, COLORREF crPaint, int* pnDeleted = nullptr)
        : CEffect("Recorder"), m_pLog(pLog), m_crPaint(crPaint), m_pnDeleted(pnDeleted)
    {
    }
    ~CRecorder() override
    {
        // Counting in the destructor lets a test see when an effect is released, and a second
        // delete of the same one would raise the count too far.
        if (m_pnDeleted != nullptr)
            ++*m_pnDeleted;
    }
    BOOL ApplyRun(CImage* pImage, CImage*, const CEffectRun& run) const override
    {
        // The entry holds the size and, if a progress receiver came with the run, a suffix. An
        // exact match with "2x1" thus also proves that no receiver was handed on.
        m_pLog->push_back(std::to_string(pImage->GetWidth()) + "x" + std::to_string(pImage->GetHeight()) +
                          (run.pProgress != nullptr ? " with progress" : ""));
        FillColor(*pImage, m_crPaint);
        // The quadrant effect's Apply still answers TRUE with these recorders, so a quarter's own
        // result does not decide the whole.
        return FALSE; // not examined
    }
    std::vector<std::string>* m_pLog;
    COLORREF m_crPaint;
    int* m_pnDeleted;
};

// Half the size, rounded down, goes to the left and top: width 5 splits into 2 and 3, height 3
// into 1 and 2. A side of 1 splits into 0 and 1, and quarters with no area are not run, hence the
// shorter lists.
TEST(ColorQuads, CutsOddSizesWithTheExtraColumnAndRowOnTheRightAndBottom)
{
    struct {
        int nWidth;
        int nHeight;
        std::vector<std::string> quarters; // top-left, top-right, bottom-left, bottom-right
    } const cases[] = {
        {5, 3, {"2x1", "3x1", "2x2", "3x2"}},
        {4, 4, {"2x2", "2x2", "2x2", "2x2"}},
        {1, 3, {"1x1", "1x2"}}, // the left quarters are empty
        {3, 1, {"1x1", "2x1"}}, // the top quarters are empty
        {1, 1, {"1x1"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> log;
        CColorQuadsEffect quads;
        const COLORREF colors[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(9, 9, 9)};
        quads.SetQuadrantEffects(new CRecorder(&log, colors[0]), new CRecorder(&log, colors[1]),
                                 new CRecorder(&log, colors[2]), new CRecorder(&log, colors[3]));
        CImage image;
        image.Create(c.nWidth, c.nHeight, 128);
        CStepCounter counter;
        quads.SetProgress(&counter);
        EXPECT_TRUE(quads.Apply(&image, nullptr));
        EXPECT_EQ(log, c.quarters) << c.nWidth << "x" << c.nHeight;
        // Four steps are reported whatever the number of quarters run, even for 1x1 where only one
        // effect is called.
        EXPECT_EQ(counter.m_nSteps, 4);
        EXPECT_EQ(quads.GetStepCount(&image), 4);
        // Every pixel took its quarter's colour.
        const int nLeft = c.nWidth / 2;
        // For 5x3 the cuts are at column 2 and row 1, so pixel (2, 1) takes index 2 + 1 = 3, the
        // bottom-right colour.
        const int nTop = c.nHeight / 2;
        for (int y = 0; y < c.nHeight; ++y)
            for (int x = 0; x < c.nWidth; ++x)
                ASSERT_EQ(image.GetPixel(x, y), colors[(y >= nTop ? 2 : 0) + (x >= nLeft ? 1 : 0)])
                    << c.nWidth << "x" << c.nHeight << " at " << x << "," << y;
    }
}

TEST(ColorQuads, TwoEffectsLaidOutLikeAChequerboard)
{
    CImage source;
    source.Create(9, 7, 0);
    FillPhotoLike(source);
    CImage image(source);
    CColorQuadsEffect quads;
    EXPECT_EQ(quads.GetName(), "Color Quads");
    // With two effects the first takes top-left and bottom-right, the second the other two
    // quarters.
    quads.SetQuadrantEffects(MakeWarm(), MakeCool());
    ASSERT_TRUE(quads.Apply(&image, nullptr));

    // Each quarter is its tritone applied to that part of the picture.
    std::unique_ptr<CTritoneEffect> pWarm(MakeWarm());
    std::unique_ptr<CTritoneEffect> pCool(MakeCool());
    CImage warm(source);
    CImage cool(source);
    pWarm->Apply(&warm, nullptr);
    pCool->Apply(&cool, nullptr);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            // The cuts for 9x7 are at 4 and 3. The comparison holds when both tests are true
            // (top-left) or both false (bottom-right), which are the warm quarters.
            const bool bWarm = (x < 4) == (y < 3);
            ASSERT_EQ(image.GetPixel(x, y), (bWarm ? warm : cool).GetPixel(x, y)) << x << "," << y;
        }
}

TEST(ColorQuads, QuartersWithoutAnEffectComeBackUnchanged)
{
    std::vector<std::string> log;
    CColorQuadsEffect quads;
    quads.SetQuadrantEffects(nullptr, new CRecorder(&log, RGB(1, 2, 3)), nullptr, nullptr);
    CImage source;
    source.Create(6, 4, 0);
    FillPhotoLike(source);
    CImage image(source);
    EXPECT_TRUE(quads.Apply(&image, nullptr));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(image.GetPixel(x, y), (x >= 3 && y < 2) ? RGB(1, 2, 3) : source.GetPixel(x, y));
}

// All four quarter effects run between the second and third steps, on work pictures. The picture
// itself changes only between the third and fourth, so a cancel at 3 finds four log entries but
// untouched pixels, and a cancel at 4 finds the finished drawing and still gets FALSE.
TEST(ColorQuads, CancelBeforeTheDrawLeavesThePictureAndAtTheEndStillAnswersFalse)
{
    CImage source;
    source.Create(6, 4, 0);
    FillPhotoLike(source);
    for (int nCancelAt = 1; nCancelAt <= 4; ++nCancelAt) {
        std::vector<std::string> log;
        CColorQuadsEffect quads;
        quads.SetQuadrantEffects(new CRecorder(&log, RGB(1, 2, 3)), new CRecorder(&log, RGB(4, 5, 6)));
        CImage image(source);
        CStepCounter counter(nCancelAt);
        quads.SetProgress(&counter);
        EXPECT_FALSE(quads.Apply(&image, nullptr));
        EXPECT_EQ(counter.m_nSteps, nCancelAt);
        EXPECT_EQ(SamePixels(image, source), nCancelAt < 4) << "cancel at " << nCancelAt;
        // The quarter effects ran only past step 2, and never with a receiver.
        EXPECT_EQ(log.size(), nCancelAt >= 3 ? 4u : 0u);
        for (const std::string& entry : log)
            EXPECT_EQ(entry.find("progress"), std::string::npos);
    }
}

TEST(ColorQuads, DeletesEachDistinctQuarterEffectOnce)
{
    int nDeleted = 0;
    std::vector<std::string> log;
    {
        CColorQuadsEffect quads;
        auto* pA = new CRecorder(&log, 0, &nDeleted);
        auto* pB = new CRecorder(&log, 0, &nDeleted);
        quads.SetQuadrantEffects(pA, pB);
        // Replacing keeps what is still used and releases the rest.
        auto* pC = new CRecorder(&log, 0, &nDeleted);
        // pA stays in use and must survive the replacement; only pB is dropped, so the count is 1
        // at once. pA and pC each fill two quarters but are deleted once each at the end of the
        // scope, which makes 3.
        quads.SetQuadrantEffects(pA, pC, pC, pA);
        EXPECT_EQ(nDeleted, 1);
    }
    EXPECT_EQ(nDeleted, 3);
}

TEST(ColorQuads, ASharedQuarterEffectLivesAsLongAsItsLastOwner)
{
    int nDeleted = 0;
    std::vector<std::string> log;
    auto pKept = std::make_shared<CRecorder>(&log, RGB(1, 2, 3), &nDeleted);
    {
        CColorQuadsEffect quads;
        // The second effect has no owner besides the quads, so it goes with them, while pKept
        // keeps the first alive until its reset.
        quads.SetQuadrantEffects(pKept, std::make_shared<CRecorder>(&log, RGB(4, 5, 6), &nDeleted));
        CImage image;
        image.Create(4, 4, 0);
        EXPECT_TRUE(quads.Apply(&image, nullptr));
        EXPECT_EQ(image.GetPixel(0, 0), RGB(1, 2, 3));
        EXPECT_EQ(image.GetPixel(3, 3), RGB(1, 2, 3));
        EXPECT_EQ(image.GetPixel(3, 0), RGB(4, 5, 6));
        EXPECT_EQ(image.GetPixel(0, 3), RGB(4, 5, 6));
    }
    EXPECT_EQ(nDeleted, 1) << "the effect the caller still holds must outlive the quads";
    pKept.reset();
    EXPECT_EQ(nDeleted, 2);
}

} // namespace
