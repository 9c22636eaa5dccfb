// Monotone, Add Noise and Antique.
#include "effects/addnoise.h"
#include "effects/antique.h"
#include "effects/monotone.h"
#include "effects/random.h"
#include "platform/clock/clock.h"
#include "tests/effects/fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Pins the pixel results of the Monotone, Add Noise and Antique effects, and of the random source
// that the noise draws from. Expected colours are either tabled or worked out beside the test from
// the per-pixel formula, then compared with what Apply leaves in the picture. The noise depends on
// global state: Apply seeds the generator from the calendar clock, so a test that needs known
// draws freezes the clock before applying and unfreezes it afterwards. Antique is checked against
// the other two effects run one after the other.
struct CColorCase {
    COLORREF crIn;
    COLORREF crOut;
};

TEST(Monotone, MapsBrightnessOntoTheToneRamp)
{
    // Tone (128, 64, 0): black becomes the tone, white nearly white; hue is
    // ignored, so the three primaries agree.
    const CColorCase cases[] = {
        {RGB(0, 0, 0), RGB(128, 64, 0)},          {RGB(255, 255, 255), RGB(254, 254, 254)},
        {RGB(128, 128, 128), RGB(191, 159, 127)}, {RGB(255, 0, 0), RGB(170, 127, 84)},
        {RGB(0, 255, 0), RGB(170, 127, 84)},      {RGB(0, 0, 255), RGB(170, 127, 84)},
    };
    // One pixel per case. Grey 128 gives red 128 + ((127 * 128) >> 8) = 191, and a pure primary
    // has the mean 255 / 3 = 85, so its red is 128 + ((127 * 85) >> 8) = 170.
    CImage image;
    image.Create(static_cast<int>(std::size(cases)), 1, 0);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
        image.SetPixel(i, 0, cases[i].crIn);
    // A COLORREF keeps red in its low byte, so 0x004080 is RGB(128, 64, 0).
    CMonotoneEffect monotone(0x004080);
    EXPECT_EQ(monotone.GetName(), "Monotone");
    ASSERT_TRUE(monotone.Apply(&image, nullptr));
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
        EXPECT_EQ(image.GetPixel(i, 0), cases[i].crOut) << "case " << i;
}

TEST(Monotone, WhiteOfEveryToneIsNearlyWhite)
{
    // r + (((255 - r) * 255) >> 8) is 254 for every channel value but 255.
    CImage image;
    image.Create(256, 1, 255);
    for (int v = 0; v < 256; ++v) {
        CMonotoneEffect monotone(RGB(v, v, v));
        CImage one;
        one.Create(1, 1, 255);
        monotone.Apply(&one, nullptr);
        // With d = 255 - v, the product d * 255 is d * 256 - d, so the shift gives d - 1 for d
        // from 1 to 255 and the sum stops one short of 255. For d = 0 nothing is added and 255
        // stays.
        const int nExpected = v == 255 ? 255 : 254;
        EXPECT_EQ(one.GetPixel(0, 0), RGB(nExpected, nExpected, nExpected)) << "tone " << v;
    }
}

TEST(Monotone, EveryRowLengthFollowsThePerPixelRule)
{
    // Rows go sixteen or four pixels at a time with a pixel-wise tail.
    for (int nWidth : {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 32, 33, 50}) {
        // The widths lie on and beside multiples of four and sixteen: 33 is two sixteens and one
        // pixel, 50 is three sixteens and two. Three rows also show an error in stepping from one
        // row to the next.
        CImage image;
        image.Create(nWidth, 3, 0);
        FillPhotoLike(image);
        // Apply works in place, so the rule needs a copy of the input.
        const CImage before(image);
        CMonotoneEffect(RGB(200, 30, 99)).Apply(&image, nullptr);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < nWidth; ++x) {
                const COLORREF cr = before.GetPixel(x, y);
                const int nL = (GetRValue(cr) + GetGValue(cr) + GetBValue(cr)) / 3;
                auto ramp = [nL](int t) { return t + (((255 - t) * nL) >> 8); };
                ASSERT_EQ(image.GetPixel(x, y), RGB(ramp(200), ramp(30), ramp(99)))
                    << "width " << nWidth << " at " << x << "," << y;
            }
    }
}

TEST(Monotone, EveryBrightnessSumFollowsThePerPixelRule)
{
    // One pixel for each R + G + B from 0 to 765: the brightness division
    // by three must be exact for all of them.
    CImage image;
    MakeBrightnessSums(image);
    CMonotoneEffect(RGB(17, 240, 128)).Apply(&image, nullptr);
    for (int nSum = 0; nSum <= 765; ++nSum) {
        // The division truncates, so sums 0 to 2 give 0, 3 gives 1, 764 gives 254 and 765 gives
        // 255. A rounded or approximate third would differ beside these steps.
        const int nL = nSum / 3;
        auto ramp = [nL](int t) { return t + (((255 - t) * nL) >> 8); };
        ASSERT_EQ(image.GetPixel(nSum, 0), RGB(ramp(17), ramp(240), ramp(128))) << "sum " << nSum;
    }
}

TEST(Monotone, LeavesRowFillerBytesAlone)
{
    CImage image;
    image.Create(3, 2, 0); // 9 pixel bytes, stride 12
    BYTE* pBits = image.GetBits();
    for (int nRow = 0; nRow < 2; ++nRow)
        for (int i = 9; i < 12; ++i)
            pBits[nRow * 12 + i] = 0xAB;
    // The third pixel ends at byte 8. A group write that ran past it would change bytes 9 to 11.
    CMonotoneEffect monotone(0x004080);
    monotone.Apply(&image, nullptr);
    for (int nRow = 0; nRow < 2; ++nRow)
        for (int i = 9; i < 12; ++i)
            EXPECT_EQ(pBits[nRow * 12 + i], 0xAB);
    // The last pixel must still turn from black to the tone, so an effect that stopped short of
    // the row's end would not pass.
    EXPECT_EQ(image.GetPixel(2, 1), RGB(128, 64, 0));
}

TEST(RandomSource, FollowsTheDocumentedSequence)
{
    CRandom random(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int nDraw : expected)
        EXPECT_EQ(random.Next(), nDraw);

    // A block of draws is the same sequence, and leaves the state where
    // single draws would; so does a skip.
    for (std::size_t nCount : {0u, 1u, 7u, 8u, 9u, 23u, 31u, 32u, 33u, 64u, 100u, 1000u}) {
        CRandom one(12345);
        std::vector<int> single(nCount + 1);
        for (int& n : single)
            n = one.Next();
        CRandom wide(12345);
        std::vector<int> block(nCount);
        wide.NextBlock(block.data(), nCount);
        for (std::size_t i = 0; i < nCount; ++i)
            ASSERT_EQ(block[i], single[i]) << "count " << nCount << " draw " << i;
        EXPECT_EQ(wide.Next(), single[nCount]) << "count " << nCount;

        CRandom narrowRandom(12345);
        std::vector<std::uint16_t> narrow(nCount);
        narrowRandom.NextBlock(narrow.data(), nCount);
        for (std::size_t i = 0; i < nCount; ++i)
            ASSERT_EQ(narrow[i], single[i]) << "16-bit count " << nCount << " draw " << i;
        EXPECT_EQ(narrowRandom.Next(), single[nCount]) << "16-bit count " << nCount;

        CRandom skipped(12345);
        skipped.Skip(nCount);
        EXPECT_EQ(skipped.Next(), single[nCount]) << "skip " << nCount;

        // The first two of every group of 2, 6 or 7 draws.
        for (int nGroup : {2, 6, 7}) {
            const std::size_t nGroups = nCount / nGroup;
            CRandom leading(12345);
            std::vector<int> leads(2 * nGroups);
            leading.NextLeads(nGroups, nGroup, leads.data());
            for (std::size_t i = 0; i < nGroups; ++i) {
                ASSERT_EQ(leads[2 * i], single[i * nGroup]) << nGroup << " group " << i;
                ASSERT_EQ(leads[2 * i + 1], single[i * nGroup + 1]) << nGroup << " group " << i;
            }
            EXPECT_EQ(leading.Next(), single[nGroups * nGroup]) << nGroup << " groups of " << nCount;
        }
    }
}

TEST(RandomSource, SkipsAsFarAsAPictureDraws)
{
    // 48 million draws (Add Noise on 12 megapixels) and counts around
    // powers of two, against the state stepped one draw at a time; the
    // period is 2^32, so a skip of 2^32 + n is a skip of n.
    CRandom stepped(777);
    std::uint64_t nAt = 0;
    for (std::uint64_t nCount : {1ull, 2ull, 3ull, 255ull, 256ull, 65535ull, 65536ull, 1000003ull, 48000000ull}) {
        for (; nAt < nCount; ++nAt)
            stepped.Next();
        CRandom skipped(777);
        skipped.Skip(nCount);
        CRandom probe = stepped;
        EXPECT_EQ(skipped.Next(), probe.Next()) << nCount;
        CRandom wrapped(777);
        wrapped.Skip(nCount + (1ull << 32));
        probe = stepped;
        EXPECT_EQ(wrapped.Next(), probe.Next()) << nCount << " + 2^32";
    }
}

class AddNoiseTest : public ::testing::Test {
protected:
    // A clock frozen at 1 makes Apply seed with 1, so the noise begins with the draws 41, 18467,
    // 6334 and 26500.
    void SetUp() override { FreezeCalendarClock(1); }
    // TearDown also runs after a failed ASSERT has left the test body, so the frozen clock does
    // not reach later tests.
    void TearDown() override { UnfreezeCalendarClock(); }
};

TEST_F(AddNoiseTest, SeededWithOneGivesTheDocumentedChanges)
{
    // Draws 41 (plus), 18467, 6334, 26500; then 19169 (minus), 15724, 11478, 29358.
    CImage image;
    image.Create(3, 2, 0);
    FillColor(image, RGB(100, 100, 100));
    CAddNoiseEffect noise(0.08);
    EXPECT_EQ(noise.GetName(), "Add Noise");
    ASSERT_TRUE(noise.Apply(&image, nullptr));
    // The first draw of a pixel picks the sign and the next three change red, green and blue in
    // that order: here +11, +3 and +16 on 100. The next pixel has the minus sign and gets -9, -7
    // and -18.
    EXPECT_EQ(image.GetPixel(0, 0), RGB(111, 103, 116));
    EXPECT_EQ(image.GetPixel(1, 0), RGB(91, 93, 82));
}

TEST_F(AddNoiseTest, DrawsTopRowFirstWhateverTheStorageOrder)
{
    // On a bottom-up picture the top-left pixel is the first pixel of the
    // last memory row; it takes the first four draws.
    CImage image;
    image.Create(2, 3, 100);
    CAddNoiseEffect noise(0.08);
    noise.Apply(&image, nullptr);
    // Three rows are stored, so the last one begins two row lengths in. Pixels are kept as blue,
    // green, red, which puts red at index 2.
    const BYTE* pLastRow = image.GetBits() + 2 * image.GetRowBytes();
    EXPECT_EQ(pLastRow[2], 111);
    EXPECT_EQ(pLastRow[1], 103);
    EXPECT_EQ(pLastRow[0], 116);
}

TEST_F(AddNoiseTest, AmountZeroChangesNothing)
{
    CImage image;
    image.Create(5, 4, 0);
    FillPhotoLike(image);
    const CImage before(image);
    CAddNoiseEffect noise(0.0);
    ASSERT_TRUE(noise.Apply(&image, nullptr));
    EXPECT_TRUE(SamePixels(image, before));
}

TEST_F(AddNoiseTest, StaysWithinTheChannelRange)
{
    // The first pixel's sign is plus: white stays white; a black picture
    // never wraps below 0 where the sign is minus.
    CImage white;
    white.Create(64, 8, 255);
    CAddNoiseEffect noise(0.08);
    noise.Apply(&white, nullptr);
    EXPECT_EQ(white.GetPixel(0, 0), RGB(255, 255, 255));
    CImage black;
    black.Create(64, 8, 0);
    // The second application reseeds, so pixel (1, 0) again gets the minus sign that the draw
    // 19169 gives.
    noise.Apply(&black, nullptr);
    EXPECT_EQ(black.GetPixel(1, 0), RGB(0, 0, 0));
    // A huge amount saturates instead of overflowing.
    CImage grey;
    grey.Create(64, 8, 128);
    // Changes of this size are far outside the int range, so the limiting has to come before any
    // conversion to int.
    CAddNoiseEffect strong(1e12);
    strong.Apply(&grey, nullptr);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x) {
            const COLORREF cr = grey.GetPixel(x, y);
            for (int v : {GetRValue(cr), GetGValue(cr), GetBValue(cr)})
                ASSERT_TRUE(v == 0 || v == 255 || v == 128) << x << "," << y << " " << v;
        }
}

TEST_F(AddNoiseTest, ReseedsAtEveryApplication)
{
    CImage a;
    a.Create(16, 16, 128);
    CImage b(a);
    CAddNoiseEffect noise(0.08);
    noise.Apply(&a, nullptr);
    noise.Apply(&b, nullptr);
    EXPECT_TRUE(SamePixels(a, b));
}

TEST(Antique, IsToneThenNoiseInModeOneAndToneOnlyOtherwise)
{
    // Any fixed time serves: the separate noise and the one inside Antique must only get the same
    // seed.
    FreezeCalendarClock(777);
    CImage source;
    source.Create(20, 10, 0);
    FillPhotoLike(source);

    CImage expected(source);
    CMonotoneEffect(0x004080).Apply(&expected, nullptr);
    // Copied between the two effects, so it holds the tone without the noise.
    CImage toneOnly(expected);
    CAddNoiseEffect(0.08).Apply(&expected, nullptr);

    CImage antique(source);
    CAntiqueEffect effect(1, 0x004080);
    EXPECT_EQ(effect.GetName(), "Antique");
    ASSERT_TRUE(effect.Apply(&antique, nullptr));
    EXPECT_TRUE(SamePixels(antique, expected));

    CImage tone(source);
    CAntiqueEffect toneEffect(2, 0x004080);
    ASSERT_TRUE(toneEffect.Apply(&tone, nullptr));
    EXPECT_TRUE(SamePixels(tone, toneOnly));
    UnfreezeCalendarClock();
}

TEST(Antique, ReportsBothPartsStepsWhateverTheMode)
{
    CImage image;
    image.Create(7, 30, 50);
    for (int nMode : {0, 1, 2}) {
        CAntiqueEffect effect(nMode, 0x004080);
        // 30 rows for each of the two parts. The width plays no role.
        EXPECT_EQ(effect.GetStepCount(&image), 60);
        CStepCounter counter;
        effect.SetProgress(&counter);
        effect.Apply(&image, nullptr);
        // Outside mode 1 the noise part does not run, so only 30 of the 60 announced steps arrive.
        // A progress receiver cannot rely on reaching the total.
        EXPECT_EQ(counter.m_nSteps, nMode == 1 ? 60 : 30) << "mode " << nMode;
    }
}

TEST(Antique, CancelInTheNoiseStopsThere)
{
    FreezeCalendarClock(5);
    CImage image;
    image.Create(8, 10, 0);
    FillPhotoLike(image);
    // By step 11 the tone pass is complete, so the fully toned picture is the right reference and
    // any difference from it is noise.
    CImage toned(image);
    CMonotoneEffect(0x004080).Apply(&toned, nullptr);
    // Steps 1 to 10 are the ten rows of the tone.
    CStepCounter counter(11); // the first noise row
    CAntiqueEffect effect(1, 0x004080);
    effect.SetProgress(&counter);
    EXPECT_FALSE(effect.Apply(&image, nullptr));
    EXPECT_EQ(counter.m_nSteps, 11);
    // Only the top row got its noise.
    EXPECT_EQ(ChangedRows(image, toned), std::vector<int>{0});
    UnfreezeCalendarClock();
}

} // namespace
