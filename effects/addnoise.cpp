// Add Noise: per pixel, top row first, four draws from the random source
// seeded with the calendar clock's seconds: the sign (+ for the lower half of the range), then the red, green
// and blue changes, each draw x sign x amount x 255 / 32767 truncated toward
// zero, the channel clamped to 0..255.
#include "effects/addnoise.h"

#include "effects/bands.h"
#include "effects/kernels.h"
#include "platform/clock/clock.h"

#include <cmath>
#include <cstdint>
#include <vector>

// The rule: a channel moves by its draw's change, the way the pixel's sign
// draw says (plus for 0..16383), and is clamped to 0..255. The change is
// trunc(draw x amount x 255 / 32767), held to -256..256, beyond which every
// channel saturates alike.
int NoiseChange(int nDraw, double dAmount)
{
    const double dChange = nDraw * (dAmount * (255.0 / 32767.0));
    if (std::isnan(dChange))
        return 0;
    if (dChange >= 256.0)
        return 256;
    if (dChange <= -256.0)
        return -256;
    return static_cast<int>(dChange);
}

int NoisyChannel(int nChannel, int nSignDraw, int nDraw, double dAmount)
{
    const int nChange = NoiseChange(nDraw, dAmount);
    const int v = nChannel + (nSignDraw <= 16383 ? nChange : -nChange);
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// For an amount of 0 or more every change is floor(nDraw x M / 2^32) for
// some integer M below 2^32, where one exists: both are non-decreasing step
// functions of the draw, so they agree everywhere when they agree on both
// sides of every step of the exact change. 0 when there is no such M.
std::uint64_t CAddNoiseEffect::FindChangeMultiplier(double dAmount)
{
    if (!(dAmount * (255.0 / 32767.0) >= 0.0))
        return 0; // negative or NaN
    const int nLargest = NoiseChange(32767, dAmount);
    if (nLargest > 255)
        return 0;
    // The first draw of each change level k: the smallest M that reaches k
    // there is the ceiling of k x 2^32 / draw.
    std::vector<int> firsts(static_cast<std::size_t>(nLargest) + 1, 0);
    std::uint64_t nMultiplier = 1;
    for (int k = 1; k <= nLargest; ++k) {
        int nLow = 1;
        int nHigh = 32767;
        while (nLow < nHigh) {
            const int nMid = (nLow + nHigh) / 2;
            if (NoiseChange(nMid, dAmount) >= k)
                nHigh = nMid;
            else
                nLow = nMid + 1;
        }
        firsts[k] = nLow;
        const std::uint64_t nNeeded = ((static_cast<std::uint64_t>(k) << 32) + nLow - 1) / nLow;
        if (nNeeded > nMultiplier)
            nMultiplier = nNeeded;
    }
    if (nMultiplier >> 32 != 0)
        return 0;
    auto change = [nMultiplier](int nDraw) { return static_cast<int>((nDraw * nMultiplier) >> 32); };
    for (int k = 1; k <= nLargest; ++k)
        if (change(firsts[k]) < k || change(firsts[k] - 1) >= k)
            return 0;
    if (change(32767) != nLargest || change(0) != 0)
        return 0;
    return nMultiplier;
}

CAddNoiseEffect::CAddNoiseEffect(double dAmount) : CEffect("Add Noise"), m_dAmount(dAmount) {}

BOOL CAddNoiseEffect::ApplyRun(CImage* pImage, CImage* /*pExtra*/, const CEffectRun& run) const
{
    const CRandom random(static_cast<unsigned int>(GetCalendarSeconds()));

    const int nWidth = pImage->GetWidth();
    const int nHeight = pImage->GetHeight();
    if (pImage->GetBits() == nullptr || nWidth <= 0 || nHeight <= 0) {
        for (int y = 0; y < nHeight; ++y)
            if (ReportEffectStep(run))
                return FALSE;
        return TRUE;
    }

    // Usually the changes come straight from the draws by one multiply.
    const std::uint64_t nMultiplier = FindChangeMultiplier(m_dAmount);
    if (nMultiplier != 0)
        return AddNoiseRowsByMultiplier(pImage, random, run, static_cast<std::uint32_t>(nMultiplier));
    // Otherwise each draw's change is a function of the draw, and the minus
    // sign negates it exactly (the product's sign flips, truncation is
    // symmetric): one table of the exact double-precision results. Small
    // amounts fit it in bytes, small enough to stay in the first-level cache.
    const int nLargest = NoiseChange(32767, m_dAmount);
    if (nLargest >= -127 && nLargest <= 127)
        return AddNoiseRows<std::int8_t>(pImage, random, run);
    return AddNoiseRows<std::int16_t>(pImage, random, run);
}

template <class T>
BOOL CAddNoiseEffect::AddNoiseRows(CImage* pImage, const CRandom& random, const CEffectRun& run) const
{
    const int nWidth = pImage->GetWidth();
    const int nHeight = pImage->GetHeight();
    std::vector<T> changes(32768);
    for (int nDraw = 0; nDraw < 32768; ++nDraw)
        changes[nDraw] = static_cast<T>(NoiseChange(nDraw, m_dAmount));
    BYTE clamp[256 + 256 + 257];
    for (int v = -256; v <= 512; ++v)
        clamp[v + 256] = static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v));
    const BYTE* pClamp = clamp + 256;
    const T* pChanges = changes.data();

    return CBands(run, nHeight, CBands::GetMinRowsFor(nWidth)).RunRows([&](int nFirst, int nEnd, auto&& fnRowDone) {
        CRandom band = random;
        band.Skip(GetRowDraws(nWidth) * static_cast<std::uint64_t>(nFirst));
        std::vector<int> draws(GetRowDraws(nWidth));
        for (int y = nFirst; y < nEnd; ++y) {
            band.NextBlock(draws.data(), draws.size());
            BYTE* p = pImage->GetPixelAddress(0, y);
            const int* pDraw = draws.data();
            for (int x = 0; x < nWidth; ++x, p += 3, pDraw += 4) {
                const int nFlip = pDraw[0] <= 16383 ? 0 : -1; // negate by (c ^ -1) + 1
                p[2] = pClamp[p[2] + ((pChanges[pDraw[1]] ^ nFlip) - nFlip)];
                p[1] = pClamp[p[1] + ((pChanges[pDraw[2]] ^ nFlip) - nFlip)];
                p[0] = pClamp[p[0] + ((pChanges[pDraw[3]] ^ nFlip) - nFlip)];
            }
            if (fnRowDone())
                return FALSE;
        }
        return TRUE;
    });
}

BOOL CAddNoiseEffect::AddNoiseRowsByMultiplier(CImage* pImage, const CRandom& random, const CEffectRun& run,
                                               std::uint32_t nMultiplier) const
{
    const int nWidth = pImage->GetWidth();
    const int nHeight = pImage->GetHeight();
    return CBands(run, nHeight, CBands::GetMinRowsFor(nWidth)).RunRows([&](int nFirst, int nEnd, auto&& fnRowDone) {
        CRandom band = random;
        band.Skip(GetRowDraws(nWidth) * static_cast<std::uint64_t>(nFirst));
        std::vector<std::uint16_t> draws(GetRowDraws(nWidth));
        for (int y = nFirst; y < nEnd; ++y) {
            band.NextBlock(draws.data(), draws.size());
            AddNoiseRowByMultiplier(pImage->GetPixelAddress(0, y), nWidth, draws.data(), nMultiplier);
            if (fnRowDone())
                return FALSE;
        }
        return TRUE;
    });
}
