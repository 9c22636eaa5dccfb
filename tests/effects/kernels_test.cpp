// The row kernels against the effects' plain rules, over every input their
// arithmetic can meet: every brightness sum at every lane of a step, every
// channel value under every change, every pair of mask values at every
// weight, every draw in both directions.
#include "effects/addnoise.h"
#include "effects/edgemask.h"
#include "effects/kernels.h"
#include "effects/monotone.h"
#include "effects/texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// A pixel whose R + G + B is nSum: the channels as equal as they can be,
// or (bSkewed) piled into blue first, then green, then red.
COLORREF PixelOfSum(int nSum, bool bSkewed)
{
    if (!bSkewed)
        return ::PixelOfSum(nSum);
    const int nBlue = nSum < 255 ? nSum : 255;
    const int nGreen = nSum - nBlue < 255 ? nSum - nBlue : 255;
    return RGB(nSum - nBlue - nGreen, nGreen, nBlue);
}

void PutPixel(BYTE* p, COLORREF cr)
{
    p[0] = GetBValue(cr);
    p[1] = GetGValue(cr);
    p[2] = GetRValue(cr);
}

COLORREF GetPixelAt(const BYTE* p)
{
    return RGB(p[2], p[1], p[0]);
}

TEST(Kernels, MapRowBySumTakesEachPixelsEntryAtEveryRowLength)
{
    // Four pixels a step, then one at a time: every sum at each of the four
    // places of a step, over row lengths that end a row anywhere in it.
    CSumTable table;
    for (int nSum = 0; nSum <= 765; ++nSum)
        table[nSum] = PackPixel(nSum & 0xFF, nSum >> 8, (nSum * 7) & 0xFF);
    for (int nWidth : {1, 2, 3, 4, 5, 6, 7, 8, 766, 767, 768, 769}) {
        for (int nShift = 0; nShift < 4; ++nShift) {
            std::vector<BYTE> row(3 * static_cast<std::size_t>(nWidth) + 3, 0xAB);
            for (int x = 0; x < nWidth; ++x)
                PutPixel(row.data() + 3 * x, PixelOfSum((x + nShift) % 766, x % 2 == 1));
            MapRowBySum(row.data(), nWidth, table);
            for (int x = 0; x < nWidth; ++x) {
                const int nSum = (x + nShift) % 766;
                ASSERT_EQ(GetPixelAt(row.data() + 3 * x), RGB(nSum * 7 & 0xFF, nSum >> 8, nSum & 0xFF))
                    << "width " << nWidth << " pixel " << x;
            }
            for (int i = 0; i < 3; ++i)
                ASSERT_EQ(row[3 * nWidth + i], 0xAB) << "past the row, width " << nWidth;
        }
    }
}

#ifdef PIXSAV_KERNELS_SSSE3
TEST(Kernels, MonotoneRowFollowsTheRuleForEverySumAtEveryLane)
{
    if (!HasSsse3())
        GTEST_SKIP() << "no SSSE3 on this processor";
    // Sixteen pixels a step: every sum at each of the sixteen places, both
    // ways of splitting it over the channels, and a row of 766 pixels ends
    // with a tail of 14 done one by one.
    auto check = [](COLORREF crTone, int nShift, bool bSkewed) {
        const int tone[3] = {GetBValue(crTone), GetGValue(crTone), GetRValue(crTone)};
        std::vector<BYTE> row(3 * 766);
        for (int x = 0; x < 766; ++x)
            PutPixel(row.data() + 3 * x, PixelOfSum((x + nShift) % 766, bSkewed));
        const std::vector<BYTE> before(row);
        MonotoneRowSsse3(row.data(), 766, tone);
        for (int x = 0; x < 766; ++x)
            if (GetPixelAt(row.data() + 3 * x) != MonotoneColor(crTone, GetPixelAt(before.data() + 3 * x)))
                return ::testing::AssertionFailure()
                       << "tone " << std::hex << crTone << std::dec << " shift " << nShift << " pixel " << x;
        return ::testing::AssertionSuccess();
    };
    for (int nShift = 0; nShift < 16; ++nShift)
        for (COLORREF crTone : {RGB(0, 0, 0), RGB(255, 255, 255), RGB(128, 64, 0), RGB(17, 240, 128)})
            for (bool bSkewed : {false, true})
                ASSERT_TRUE(check(crTone, nShift, bSkewed));
    // Every tone value in every channel.
    for (int t = 0; t < 256; ++t)
        ASSERT_TRUE(check(RGB(t, 255 - t, (t * 7) & 0xFF), 0, t % 2 == 1));
    // Rows shorter than a step and around it are the tail alone or a step
    // and a tail.
    for (int nWidth : {1, 15, 16, 17, 31, 33}) {
        const int tone[3] = {99, 30, 200};
        std::vector<BYTE> row(3 * static_cast<std::size_t>(nWidth) + 1, 0xCD);
        for (int x = 0; x < nWidth; ++x)
            PutPixel(row.data() + 3 * x, PixelOfSum(x * 47 % 766, false));
        MonotoneRowSsse3(row.data(), nWidth, tone);
        for (int x = 0; x < nWidth; ++x)
            ASSERT_EQ(GetPixelAt(row.data() + 3 * x), MonotoneColor(RGB(200, 30, 99), PixelOfSum(x * 47 % 766, false)))
                << "width " << nWidth << " pixel " << x;
        EXPECT_EQ(row.back(), 0xCD) << "past the row, width " << nWidth;
    }
}
#endif

TEST(Kernels, AddClampedRowFollowsTheTextureRuleForEveryChannelAndTexel)
{
    // Every channel value under a texel of every brightness sum, laid out
    // byte after byte; the row's length leaves a tail after the last
    // sixteen-byte step.
    std::vector<BYTE> row;
    std::vector<BYTE> raise;
    std::vector<BYTE> lower;
    for (int nSum = 0; nSum <= 765; ++nSum) {
        const int nChange = TextureChange(PixelOfSum(nSum, nSum % 2 == 1));
        for (int v = 0; v < 256; ++v) {
            row.push_back(static_cast<BYTE>(v));
            raise.push_back(static_cast<BYTE>(nChange > 0 ? nChange : 0));
            lower.push_back(static_cast<BYTE>(nChange < 0 ? -nChange : 0));
        }
    }
    for (std::size_t nLength : {row.size() - 3, std::size_t{1}, std::size_t{15}, std::size_t{17}, std::size_t{40}}) {
        std::vector<BYTE> out(row);
        AddClampedRow(out.data(), raise.data(), lower.data(), nLength);
        for (std::size_t i = 0; i < row.size(); ++i) {
            const int nSum = static_cast<int>(i / 256);
            const int v = row[i];
            const int nExpected = i < nLength ? GetRValue(TextureColor(RGB(v, v, v), PixelOfSum(nSum, nSum % 2 == 1)))
                                              : v;
            if (out[i] != nExpected)
                FAIL() << "byte " << i << " (sum " << nSum << ", value " << v << ") of " << nLength << ": "
                       << int{out[i]} << ", not " << nExpected;
        }
    }
}

// Every pair of mask values (from, to), pair p at index p = 256 from + to,
// the first 37 again so a row of them ends in a tail after the steps.
constexpr int kPairs = 65536 + 37;

int PairFrom(int p)
{
    return (p % 65536) >> 8;
}

int PairTo(int p)
{
    return p & 0xFF;
}

TEST(Kernels, SpreadMaskRowFollowsTheRuleForEveryPairAndWeight)
{
    // A mask row holding every pair as neighbours, each column sampling one
    // pair, one byte after the row for the last column's second sample.
    std::vector<BYTE> mask(2 * static_cast<std::size_t>(kPairs) + 1, 0);
    std::vector<int> first(kPairs);
    for (int p = 0; p < kPairs; ++p) {
        mask[2 * p] = static_cast<BYTE>(PairFrom(p));
        mask[2 * p + 1] = static_cast<BYTE>(PairTo(p));
        first[p] = 2 * p;
    }
    std::vector<std::int16_t> weights(kPairs);
    std::vector<std::int16_t> out(3 * static_cast<std::size_t>(kPairs) + 1);
    for (int nWeight = 0; nWeight < 256; ++nWeight) {
        // The columns' weights differ, as they do along a picture row.
        for (int p = 0; p < kPairs; ++p)
            weights[p] = static_cast<std::int16_t>((nWeight + p) & 0xFF);
        SpreadMaskRow(mask.data(), first.data(), weights.data(), kPairs, out.data());
        for (int p = 0; p < kPairs; ++p) {
            const int nExpected = EdgeMaskLerp(PairFrom(p), PairTo(p), weights[p]);
            for (int i = 0; i < 3; ++i)
                if (out[3 * p + i] != nExpected)
                    FAIL() << "pair " << PairFrom(p) << "," << PairTo(p) << " weight " << weights[p] << " byte " << i
                           << ": " << out[3 * p + i] << ", not " << nExpected;
        }
    }
    // A column that takes one mask byte (weight 0) ignores its neighbour;
    // columns may sample the row in any order.
    const BYTE values[] = {200, 7, 255, 0, 90, 0}; // the last one after the row
    const int firstOf[9] = {4, 0, 2, 2, 3, 1, 0, 4, 2};
    const std::int16_t weightOf[9] = {0, 0, 255, 0, 128, 64, 255, 0, 1};
    std::vector<std::int16_t> spread(3 * 9 + 1);
    SpreadMaskRow(values, firstOf, weightOf, 9, spread.data());
    for (int x = 0; x < 9; ++x) {
        const int nExpected = weightOf[x] == 0 ? values[firstOf[x]]
                                               : EdgeMaskLerp(values[firstOf[x]], values[firstOf[x] + 1], weightOf[x]);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(spread[3 * x + i], nExpected) << "column " << x;
    }
}

TEST(Kernels, InterpolateRowFollowsTheRuleForEveryPairAndWeight)
{
    std::vector<std::int16_t> top(kPairs);
    std::vector<std::int16_t> bottom(kPairs);
    for (int p = 0; p < kPairs; ++p) {
        top[p] = static_cast<std::int16_t>(PairFrom(p));
        bottom[p] = static_cast<std::int16_t>(PairTo(p));
    }
    std::vector<std::int16_t> out(kPairs);
    for (int nWeight = 0; nWeight < 256; ++nWeight) {
        InterpolateRow(top.data(), bottom.data(), nWeight, out.data(), kPairs);
        for (int p = 0; p < kPairs; ++p)
            if (out[p] != EdgeMaskLerp(top[p], bottom[p], nWeight))
                FAIL() << "pair " << top[p] << "," << bottom[p] << " weight " << nWeight << ": " << out[p];
    }
}

TEST(Kernels, BlendRowFollowsTheRuleForEveryChannelEdgeAndMaskValue)
{
    // Every channel under every mask value, for every edge value; the mask
    // value comes from two rows that agree, so the weight cannot matter.
    const std::size_t nBytes = 256 * 256 + 5;
    std::vector<BYTE> row(nBytes);
    std::vector<std::int16_t> edge(nBytes);
    std::vector<std::int16_t> mask(nBytes);
    for (std::size_t i = 0; i < nBytes; ++i) {
        row[i] = static_cast<BYTE>(i % 65536 >> 8);
        mask[i] = static_cast<std::int16_t>(i & 0xFF);
    }
    for (int nEdge = 0; nEdge < 256; ++nEdge) {
        std::vector<BYTE> out(row);
        std::fill(edge.begin(), edge.end(), static_cast<std::int16_t>(nEdge));
        BlendRow(out.data(), edge.data(), mask.data(), mask.data(), nEdge, nBytes);
        for (std::size_t i = 0; i < nBytes; ++i)
            if (out[i] != EdgeMaskBlend(row[i], nEdge, mask[i]))
                FAIL() << "channel " << int{row[i]} << " edge " << nEdge << " mask " << mask[i] << ": " << int{out[i]};
    }
    // The mask value between two rows at every weight, as InterpolateRow
    // finds it, over a spread of channels, edges and pairs.
    std::vector<std::int16_t> top(kPairs);
    std::vector<std::int16_t> bottom(kPairs);
    std::vector<std::int16_t> edges(kPairs);
    std::vector<BYTE> channels(kPairs);
    for (int p = 0; p < kPairs; ++p) {
        top[p] = static_cast<std::int16_t>(PairFrom(p));
        bottom[p] = static_cast<std::int16_t>(PairTo(p));
        edges[p] = static_cast<std::int16_t>(p * 31 & 0xFF);
        channels[p] = static_cast<BYTE>(p * 97 >> 3 & 0xFF);
    }
    for (int nWeight = 0; nWeight < 256; nWeight += 5) {
        std::vector<BYTE> out(channels);
        BlendRow(out.data(), edges.data(), top.data(), bottom.data(), nWeight, kPairs);
        for (int p = 0; p < kPairs; ++p) {
            const int nExpected = EdgeMaskBlend(channels[p], edges[p], EdgeMaskLerp(top[p], bottom[p], nWeight));
            if (out[p] != nExpected)
                FAIL() << "pair " << top[p] << "," << bottom[p] << " weight " << nWeight << ": " << int{out[p]}
                       << ", not " << nExpected;
        }
    }
}

TEST(Kernels, AddNoiseRowFollowsTheRuleForEveryDrawAndChannel)
{
    // The multiplier exists for the amounts the effects use; for each,
    // every draw moves every channel value both ways. A pixel's three
    // channels take three consecutive draws; the row's length leaves the
    // last pixels to the plain loop.
    struct {
        double dAmount;
        bool bMultiplier;
    } const cases[] = {{0.08, true}, {0.0, true}, {0.5, true}, {1.0, true}, {1e12, false}, {-0.08, false}};
    const int nWidth = 32768 / 3 + 2;
    std::vector<std::uint16_t> draws(4 * static_cast<std::size_t>(nWidth));
    std::vector<BYTE> row(3 * static_cast<std::size_t>(nWidth));
    for (const auto& c : cases) {
        const std::uint64_t nMultiplier = CAddNoiseEffect::FindChangeMultiplier(c.dAmount);
        ASSERT_EQ(nMultiplier != 0, c.bMultiplier) << "amount " << c.dAmount;
        if (nMultiplier == 0)
            continue;
        // Sign draws in the lower half, then in the upper: over the channel
        // values each half is run through whole.
        for (int nHalf : {0, 16384})
            for (int v = 0; v < 256; ++v) {
                for (int x = 0; x < nWidth; ++x) {
                    draws[4 * x] = static_cast<std::uint16_t>(nHalf + (3 * x + v) % 16384);
                    for (int i = 1; i < 4; ++i)
                        draws[4 * x + i] = static_cast<std::uint16_t>((3 * x + i - 1 + v) % 32768);
                }
                std::fill(row.begin(), row.end(), static_cast<BYTE>(v));
                AddNoiseRowByMultiplier(row.data(), nWidth, draws.data(), static_cast<std::uint32_t>(nMultiplier));
                for (int x = 0; x < nWidth; ++x)
                    for (int i = 1; i < 4; ++i) {
                        const int nExpected = NoisyChannel(v, draws[4 * x], draws[4 * x + i], c.dAmount);
                        if (row[3 * x + 3 - i] != nExpected)
                            FAIL() << "amount " << c.dAmount << " sign draw " << draws[4 * x] << " draw "
                                   << draws[4 * x + i] << " channel " << v << ": " << int{row[3 * x + 3 - i]}
                                   << ", not " << nExpected;
                    }
            }
    }
    // Rows of every length around the four-pixel step.
    for (int nLength = 1; nLength <= 9; ++nLength) {
        const std::uint64_t nMultiplier = CAddNoiseEffect::FindChangeMultiplier(0.08);
        std::vector<std::uint16_t> some(4 * static_cast<std::size_t>(nLength));
        for (std::size_t i = 0; i < some.size(); ++i)
            some[i] = static_cast<std::uint16_t>((i * 7919 + 13) % 32768);
        std::vector<BYTE> pixels(3 * static_cast<std::size_t>(nLength) + 1, 0xEE);
        for (std::size_t i = 0; i + 1 < pixels.size(); ++i)
            pixels[i] = static_cast<BYTE>(i * 53);
        const std::vector<BYTE> before(pixels);
        AddNoiseRowByMultiplier(pixels.data(), nLength, some.data(), static_cast<std::uint32_t>(nMultiplier));
        for (int x = 0; x < nLength; ++x)
            for (int i = 1; i < 4; ++i)
                ASSERT_EQ(pixels[3 * x + 3 - i],
                          NoisyChannel(before[3 * x + 3 - i], some[4 * x], some[4 * x + i], 0.08))
                    << "length " << nLength << " pixel " << x;
        EXPECT_EQ(pixels.back(), 0xEE) << "past the row, length " << nLength;
    }
}

} // namespace
