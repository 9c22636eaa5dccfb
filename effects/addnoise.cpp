// Add Noise: per pixel, top row first, four draws from the shared random
// source: the sign (+ for the lower half of the range), then the red, green
// and blue changes, each draw x sign x amount x 255 / 32767 truncated toward
// zero, the channel clamped to 0..255.
#include "effects/addnoise.h"

#include "effects/random.h"
#include "platform/clock/clock.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The change for one draw, clamped to what can still matter after the
// channel clamp (a change of 256 or more saturates any channel).
std::int16_t ChangeFor(int nDraw, double dScale)
{
    const double dChange = nDraw * dScale;
    if (std::isnan(dChange))
        return 0;
    if (dChange >= 256.0)
        return 256;
    if (dChange <= -256.0)
        return -256;
    return static_cast<std::int16_t>(static_cast<int>(dChange));
}

// For a scale of 0 or more every change is floor(nDraw x M / 2^32) for
// some integer M below 2^32, where one exists: both are non-decreasing step
// functions of the draw, so they agree everywhere when they agree on both
// sides of every step of the exact change. 0 when there is no such M.
std::uint64_t FindChangeMultiplier(double dScale)
{
    if (!(dScale >= 0.0))
        return 0; // negative or NaN
    const int nLargest = ChangeFor(32767, dScale);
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
            if (ChangeFor(nMid, dScale) >= k)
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

} // namespace

CAddNoiseEffect::CAddNoiseEffect(double dAmount) : CEffect("Add Noise"), m_dAmount(dAmount) {}

BOOL CAddNoiseEffect::Apply(CImage* pImage, CImage* /*pExtra*/)
{
    SeedRandom(static_cast<unsigned int>(GetCalendarSeconds()));

    const int nWidth = pImage->GetWidth();
    const int nHeight = pImage->GetHeight();
    if (pImage->GetBits() == nullptr || nWidth <= 0 || nHeight <= 0) {
        for (int y = 0; y < nHeight; ++y)
            if (ReportStepCancelled())
                return FALSE;
        return TRUE;
    }

    // Each draw's change is a function of the draw, and the minus sign
    // negates it exactly (the product's sign flips, truncation is
    // symmetric): one table of the exact double-precision results. Small
    // amounts fit it in bytes, small enough to stay in the first-level cache.
    const double dScale = 1 * m_dAmount * (255.0 / 32767.0);
#if defined(__SSE2__)
    // Usually the changes come straight from the draws by one multiply.
    const std::uint64_t nMultiplier = FindChangeMultiplier(dScale);
    if (nMultiplier != 0)
        return AddNoiseRowsByMultiplier(pImage, static_cast<std::uint32_t>(nMultiplier));
#endif
    const std::int16_t nLargest = ChangeFor(32767, dScale);
    if (nLargest >= -127 && nLargest <= 127)
        return AddNoiseRows<std::int8_t>(pImage, dScale);
    return AddNoiseRows<std::int16_t>(pImage, dScale);
}

template <class T>
BOOL CAddNoiseEffect::AddNoiseRows(CImage* pImage, double dScale)
{
    const int nWidth = pImage->GetWidth();
    const int nHeight = pImage->GetHeight();
    std::vector<T> changes(32768);
    for (int nDraw = 0; nDraw < 32768; ++nDraw)
        changes[nDraw] = static_cast<T>(ChangeFor(nDraw, dScale));
    BYTE clamp[256 + 256 + 257];
    for (int v = -256; v <= 512; ++v)
        clamp[v + 256] = static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v));
    const BYTE* pClamp = clamp + 256;
    const T* pChanges = changes.data();

    std::vector<int> draws(4 * static_cast<std::size_t>(nWidth));
    for (int y = 0; y < nHeight; ++y) {
        NextRandomBlock(draws.data(), draws.size());
        BYTE* p = pImage->GetPixelAddress(0, y);
        const int* pDraw = draws.data();
        for (int x = 0; x < nWidth; ++x, p += 3, pDraw += 4) {
            const int nFlip = pDraw[0] <= 16383 ? 0 : -1; // negate by (c ^ -1) + 1
            p[2] = pClamp[p[2] + ((pChanges[pDraw[1]] ^ nFlip) - nFlip)];
            p[1] = pClamp[p[1] + ((pChanges[pDraw[2]] ^ nFlip) - nFlip)];
            p[0] = pClamp[p[0] + ((pChanges[pDraw[3]] ^ nFlip) - nFlip)];
        }
        if (ReportStepCancelled())
            return FALSE;
    }
    return TRUE;
}

#if defined(__SSE2__)
BOOL CAddNoiseEffect::AddNoiseRowsByMultiplier(CImage* pImage, std::uint32_t nMultiplier)
{
    const int nWidth = pImage->GetWidth();
    const int nHeight = pImage->GetHeight();
    // floor(d x M / 2^32) in 16-bit lanes: with M = H x 2^16 + L it is
    // floor((d x H + floor(d x L / 2^16)) / 2^16), the sum in two halves.
    const __m128i multiplierHigh = _mm_set1_epi16(static_cast<short>(nMultiplier >> 16));
    const __m128i multiplierLow = _mm_set1_epi16(static_cast<short>(nMultiplier & 0xFFFF));
    const __m128i one = _mm_set1_epi16(1);
    const __m128i half = _mm_set1_epi16(16383);
    const __m128i channels = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i zero = _mm_setzero_si128();
    auto scalarChange = [nMultiplier](int nDraw) {
        return static_cast<int>((static_cast<std::uint64_t>(nDraw) * nMultiplier) >> 32);
    };

    // The changes of two pixels' channels from their eight draws (sign, red,
    // green, blue each), as blue, green, red, 0 per pixel.
    auto changes = [&](const std::uint16_t* pDraws) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pDraws));
        const __m128i lowHigh = _mm_mulhi_epu16(d, multiplierLow);
        const __m128i productLow = _mm_mullo_epi16(d, multiplierHigh);
        const __m128i productHigh = _mm_mulhi_epu16(d, multiplierHigh);
        const __m128i sum = _mm_add_epi16(productLow, lowHigh);
        // All ones where the low halves' sum did not carry: carry = that + 1.
        const __m128i noCarry = _mm_cmpeq_epi16(_mm_adds_epu16(productLow, lowHigh), sum);
        __m128i c = _mm_add_epi16(_mm_add_epi16(productHigh, one), noCarry);
        // Minus for a sign draw in the upper half.
        __m128i minus = _mm_cmpgt_epi16(d, half);
        minus = _mm_shufflehi_epi16(_mm_shufflelo_epi16(minus, 0x00), 0x00);
        c = _mm_sub_epi16(_mm_xor_si128(c, minus), minus);
        c = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0x1B), 0x1B);
        return _mm_and_si128(c, channels);
    };
    const __m128i firstSix = _mm_set_epi32(0, 0, 0x0000FFFF, -1);
    const __m128i nextSix = _mm_set_epi32(0, -1, static_cast<int>(0xFFFF0000u), 0);

    std::vector<std::uint16_t> draws(4 * static_cast<std::size_t>(nWidth));
    for (int y = 0; y < nHeight; ++y) {
        NextRandomBlock(draws.data(), draws.size());
        BYTE* p = pImage->GetPixelAddress(0, y);
        const std::uint16_t* pDraw = draws.data();
        int x = 0;
        // Four pixels a step, spread to four bytes each (the fourth, the
        // next pixel's blue, with a change of 0) and packed back into their
        // twelve bytes; the last pixel of the row is left to the plain loop
        // so nothing past it is read.
        for (; x + 4 < nWidth; x += 4, p += 12, pDraw += 16) {
            std::uint32_t words[4];
            for (int i = 0; i < 4; ++i)
                std::memcpy(&words[i], p + 3 * i, 4);
            const __m128i slots = _mm_unpacklo_epi64(
                _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(words[0])),
                                   _mm_cvtsi32_si128(static_cast<int>(words[1]))),
                _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(words[2])),
                                   _mm_cvtsi32_si128(static_cast<int>(words[3]))));
            const __m128i low = _mm_add_epi16(_mm_unpacklo_epi8(slots, zero), changes(pDraw));
            const __m128i high = _mm_add_epi16(_mm_unpackhi_epi8(slots, zero), changes(pDraw + 8));
            const __m128i out = _mm_packus_epi16(low, high); // the clamp to 0..255
            // Bytes 0-2, 4-6 | 8-10, 12-14 -> 0-5 | 6-11 within each half,
            // then the halves joined.
            const __m128i pairs = _mm_or_si128(_mm_and_si128(out, _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF)),
                                               _mm_and_si128(_mm_srli_epi64(out, 8),
                                                             _mm_set_epi32(0x0000FFFF, static_cast<int>(0xFF000000u),
                                                                           0x0000FFFF, static_cast<int>(0xFF000000u))));
            const __m128i packed =
                _mm_or_si128(_mm_and_si128(pairs, firstSix), _mm_and_si128(_mm_srli_si128(pairs, 2), nextSix));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), packed);
            const auto nLast = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(packed, 8)));
            std::memcpy(p + 8, &nLast, 4);
        }
        for (; x < nWidth; ++x, p += 3, pDraw += 4) {
            const int nSign = pDraw[0] <= 16383 ? 1 : -1;
            for (int i = 0; i < 3; ++i) {
                const int v = p[2 - i] + nSign * scalarChange(pDraw[1 + i]);
                p[2 - i] = static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
        }
        if (ReportStepCancelled())
            return FALSE;
    }
    return TRUE;
}
#endif
