// The effects' row kernels (see kernels.h): SSSE3 for Monotone, chosen at
// run time; SSE2, part of every x86-64 processor, for the rest; a plain
// loop for what is left of a row and where neither exists.
#include "effects/kernels.h"

#if defined(PIXSAV_KERNELS_SSSE3)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)
// (d * w) >> 8 for signed 16-bit d and w whose product needs 32 bits but
// whose result fits 16: from the product's low and high halves.
inline __m128i MulShift8(__m128i d, __m128i w)
{
    const __m128i lo = _mm_mullo_epi16(d, w);
    const __m128i hi = _mm_mulhi_epi16(d, w);
    return _mm_or_si128(_mm_slli_epi16(hi, 8), _mm_srli_epi16(lo, 8));
}
#endif

#ifdef PIXSAV_KERNELS_SSSE3
// Monotone: the brightness (R + G + B) / 3 of each pixel in a 16-bit
// lane, the three channels computed as byte planes and shuffled back into
// pixels.

// Output byte g of 48 is channel g % 3 of pixel g / 3.
constexpr std::uint64_t StoreMaskHalf(int nReg, int nChannel, int nFirst)
{
    std::uint64_t n = 0;
    for (int j = 0; j < 8; ++j) {
        const int g = 16 * nReg + nFirst + j;
        const std::uint64_t b = g % 3 == nChannel ? static_cast<std::uint64_t>(g / 3) : 0x80;
        n |= b << (8 * j);
    }
    return n;
}

// Brightness of the eight pixels whose 24 bytes are a (0..15) then b (0..7).
__attribute__((target("ssse3"))) inline __m128i Brightness8(__m128i a, __m128i b)
{
    const __m128i bgA = _mm_setr_epi8(0, 1, 3, 4, 6, 7, 9, 10, 12, 13, 15, -1, -1, -1, -1, -1);
    const __m128i bgB = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 2, 3, 5, 6);
    const __m128i rA = _mm_setr_epi8(2, -1, 5, -1, 8, -1, 11, -1, 14, -1, -1, -1, -1, -1, -1, -1);
    const __m128i rB = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, -1, 4, -1, 7, -1);
    const __m128i bg = _mm_or_si128(_mm_shuffle_epi8(a, bgA), _mm_shuffle_epi8(b, bgB));
    const __m128i r = _mm_or_si128(_mm_shuffle_epi8(a, rA), _mm_shuffle_epi8(b, rB));
    const __m128i sum = _mm_add_epi16(_mm_maddubs_epi16(bg, _mm_set1_epi8(1)), r);
    // sum / 3 exactly for sums below 2^17: sum * 43691 >> 17.
    return _mm_srli_epi16(_mm_mulhi_epu16(sum, _mm_set1_epi16(static_cast<short>(43691))), 1);
}

// Brightness of the 16 pixels at p: lanes of pixels 0..7 and 8..15.
__attribute__((target("ssse3"))) inline void Brightness16(const BYTE* p, __m128i& lo, __m128i& hi)
{
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    lo = Brightness8(v0, v1);
    hi = Brightness8(_mm_alignr_epi8(v2, v1, 8), _mm_srli_si128(v2, 8));
}

// Writes 16 pixels from planes of blue, green and red bytes.
__attribute__((target("ssse3"))) inline void StorePlanes16(BYTE* p, __m128i blue, __m128i green, __m128i red)
{
#define PIXSAV_MASK(r, c)                                                                                              \
    _mm_set_epi64x(static_cast<long long>(StoreMaskHalf(r, c, 8)), static_cast<long long>(StoreMaskHalf(r, c, 0)))
    // Spelled out per register: the masks must be constants the compiler
    // folds into the shuffles, not a table read through the byte pointer.
#define PIXSAV_GATHER(r)                                                                                               \
    _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(blue, PIXSAV_MASK(r, 0)), _mm_shuffle_epi8(green, PIXSAV_MASK(r, 1))),  \
                 _mm_shuffle_epi8(red, PIXSAV_MASK(r, 2)))
    const __m128i out0 = PIXSAV_GATHER(0);
    const __m128i out1 = PIXSAV_GATHER(1);
    const __m128i out2 = PIXSAV_GATHER(2);
#undef PIXSAV_GATHER
#undef PIXSAV_MASK
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), out1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), out2);
}

// One channel of eight pixels: tone + ((255 - tone) * L >> 8); the product
// is at most 255 * 255, so 16-bit lanes hold it unsigned.
__attribute__((target("ssse3"))) inline __m128i ToneLanes(__m128i nL, __m128i tone, __m128i span)
{
    return _mm_add_epi16(tone, _mm_srli_epi16(_mm_mullo_epi16(span, nL), 8));
}
#endif

} // namespace

#ifdef PIXSAV_KERNELS_SSSE3
bool HasSsse3()
{
    static const bool s_bSsse3 = __builtin_cpu_supports("ssse3");
    return s_bSsse3;
}

__attribute__((target("ssse3"))) void MonotoneRowSsse3(BYTE* p, int nWidth, const int (&tone)[3])
{
    const __m128i toneB = _mm_set1_epi16(static_cast<short>(tone[0]));
    const __m128i toneG = _mm_set1_epi16(static_cast<short>(tone[1]));
    const __m128i toneR = _mm_set1_epi16(static_cast<short>(tone[2]));
    const __m128i spanB = _mm_set1_epi16(static_cast<short>(255 - tone[0]));
    const __m128i spanG = _mm_set1_epi16(static_cast<short>(255 - tone[1]));
    const __m128i spanR = _mm_set1_epi16(static_cast<short>(255 - tone[2]));
    int x = 0;
    for (; x + 16 <= nWidth; x += 16, p += 48) {
        __m128i lo;
        __m128i hi;
        Brightness16(p, lo, hi);
        StorePlanes16(p, _mm_packus_epi16(ToneLanes(lo, toneB, spanB), ToneLanes(hi, toneB, spanB)),
                      _mm_packus_epi16(ToneLanes(lo, toneG, spanG), ToneLanes(hi, toneG, spanG)),
                      _mm_packus_epi16(ToneLanes(lo, toneR, spanR), ToneLanes(hi, toneR, spanR)));
    }
    for (; x < nWidth; ++x, p += 3) {
        const int nL = (p[0] + p[1] + p[2]) / 3;
        for (int i = 0; i < 3; ++i)
            p[i] = static_cast<BYTE>(tone[i] + (((255 - tone[i]) * nL) >> 8));
    }
}
#endif

void AddClampedRow(BYTE* p, const BYTE* pRaise, const BYTE* pLower, std::size_t nBytes)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    // A saturating add, then a saturating subtract, sixteen bytes a step.
    for (; i + 16 <= nBytes; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        x = _mm_adds_epu8(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(pRaise + i)));
        x = _mm_subs_epu8(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(pLower + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), x);
    }
#endif
    for (; i < nBytes; ++i) {
        const int v = p[i] + pRaise[i] - pLower[i];
        p[i] = static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

void SpreadMaskRow(const BYTE* pMaskRow, const int* pFirst, const std::int16_t* pWeights, std::size_t nPixels,
                   std::int16_t* pOut)
{
    std::size_t x = 0;
#if defined(__SSE2__)
    // Eight columns a step, both samples of a column from one 16-bit read.
    const __m128i lowBytes = _mm_set1_epi16(0xFF);
    auto pair = [pMaskRow](int n) {
        std::uint16_t nPair;
        std::memcpy(&nPair, pMaskRow + n, 2);
        return static_cast<int>(nPair);
    };
    for (; x + 8 <= nPixels; x += 8, pOut += 24) {
        const int* pAt = pFirst + x;
        __m128i samples = _mm_cvtsi32_si128(pair(pAt[0]));
        samples = _mm_insert_epi16(samples, pair(pAt[1]), 1);
        samples = _mm_insert_epi16(samples, pair(pAt[2]), 2);
        samples = _mm_insert_epi16(samples, pair(pAt[3]), 3);
        samples = _mm_insert_epi16(samples, pair(pAt[4]), 4);
        samples = _mm_insert_epi16(samples, pair(pAt[5]), 5);
        samples = _mm_insert_epi16(samples, pair(pAt[6]), 6);
        samples = _mm_insert_epi16(samples, pair(pAt[7]), 7);
        const __m128i m0 = _mm_and_si128(samples, lowBytes);
        const __m128i m1 = _mm_srli_epi16(samples, 8);
        const __m128i weight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pWeights + x));
        const __m128i v = _mm_add_epi16(m0, MulShift8(_mm_sub_epi16(m1, m0), weight));
        // Each value three times: v0 v0 v0 v1 v1 v1 v2 v2 | v2 v3 ...
        const __m128i out0 = _mm_unpacklo_epi64(_mm_shufflelo_epi16(v, _MM_SHUFFLE(1, 0, 0, 0)),
                                                _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 2, 1, 1)));
        const __m128i out1 = _mm_castpd_si128(
            _mm_move_sd(_mm_castsi128_pd(_mm_shufflehi_epi16(v, _MM_SHUFFLE(1, 0, 0, 0))),
                        _mm_castsi128_pd(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 2)))));
        const __m128i out2 = _mm_unpackhi_epi64(_mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 2, 1, 1)),
                                                _mm_shufflehi_epi16(v, _MM_SHUFFLE(3, 3, 3, 2)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut), out0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut + 8), out1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut + 16), out2);
    }
#endif
    // Each value written as four lanes, the fourth overwritten by the next
    // pixel (the lane of slack after the row takes the last one's).
    for (; x < nPixels; ++x, pOut += 3) {
        const int m0 = pMaskRow[pFirst[x]];
        const int m1 = pMaskRow[pFirst[x] + 1];
        const auto v = static_cast<std::uint16_t>(m0 + (((m1 - m0) * pWeights[x]) >> 8));
        const std::uint64_t nLanes = v * 0x0001000100010001ull;
        std::memcpy(pOut, &nLanes, sizeof nLanes);
    }
}

void InterpolateRow(const std::int16_t* pTop, const std::int16_t* pBottom, int nWeight, std::int16_t* pOut,
                    std::size_t nCount)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i weight = _mm_set1_epi16(static_cast<short>(nWeight));
    for (; i + 8 <= nCount; i += 8) {
        const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pTop + i));
        const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pBottom + i));
        const __m128i a = _mm_add_epi16(top, MulShift8(_mm_sub_epi16(bottom, top), weight));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut + i), a);
    }
#endif
    for (; i < nCount; ++i)
        pOut[i] = static_cast<std::int16_t>(pTop[i] + (((pBottom[i] - pTop[i]) * nWeight) >> 8));
}

void BlendRow(BYTE* p, const std::int16_t* pEdge, const std::int16_t* pTop, const std::int16_t* pBottom, int nWeight,
              std::size_t nBytes)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i weight = _mm_set1_epi16(static_cast<short>(nWeight));
    const __m128i full = _mm_set1_epi16(255);
    auto blend8 = [&](__m128i px, std::size_t j) {
        const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pTop + j));
        const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pBottom + j));
        const __m128i a = _mm_add_epi16(top, MulShift8(_mm_sub_epi16(bottom, top), weight));
        const __m128i w = _mm_sub_epi16(a, _mm_cmpeq_epi16(a, full)); // 255 -> 256
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pEdge + j));
        return _mm_add_epi16(e, MulShift8(_mm_sub_epi16(px, e), w));
    };
    for (; i + 16 <= nBytes; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i low = blend8(_mm_unpacklo_epi8(bytes, zero), i);
        const __m128i high = blend8(_mm_unpackhi_epi8(bytes, zero), i + 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < nBytes; ++i) {
        const int a = pTop[i] + (((pBottom[i] - pTop[i]) * nWeight) >> 8);
        const int w = a == 255 ? 256 : a;
        p[i] = static_cast<BYTE>(pEdge[i] + (((p[i] - pEdge[i]) * w) >> 8));
    }
}

void AddNoiseRowByMultiplier(BYTE* p, int nWidth, const std::uint16_t* pDraws, std::uint32_t nMultiplier)
{
    int x = 0;
#if defined(__SSE2__)
    // floor(d x M / 2^32) in 16-bit lanes: with M = H x 2^16 + L it is
    // floor((d x H + floor(d x L / 2^16)) / 2^16), the sum in two halves.
    const __m128i multiplierHigh = _mm_set1_epi16(static_cast<short>(nMultiplier >> 16));
    const __m128i multiplierLow = _mm_set1_epi16(static_cast<short>(nMultiplier & 0xFFFF));
    const __m128i one = _mm_set1_epi16(1);
    const __m128i half = _mm_set1_epi16(16383);
    const __m128i channels = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i zero = _mm_setzero_si128();

    // The changes of two pixels' channels from their eight draws (sign, red,
    // green, blue each), as blue, green, red, 0 per pixel.
    auto changes = [&](const std::uint16_t* pAt) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pAt));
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

    // Four pixels a step, spread to four bytes each (the fourth, the next
    // pixel's blue, with a change of 0) and packed back into their twelve
    // bytes; the last pixel of the row is left to the plain loop so nothing
    // past it is read.
    for (; x + 4 < nWidth; x += 4, p += 12, pDraws += 16) {
        std::uint32_t words[4];
        for (int i = 0; i < 4; ++i)
            std::memcpy(&words[i], p + 3 * i, 4);
        const __m128i slots = _mm_unpacklo_epi64(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(words[0])),
                                                                    _mm_cvtsi32_si128(static_cast<int>(words[1]))),
                                                 _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(words[2])),
                                                                    _mm_cvtsi32_si128(static_cast<int>(words[3]))));
        const __m128i low = _mm_add_epi16(_mm_unpacklo_epi8(slots, zero), changes(pDraws));
        const __m128i high = _mm_add_epi16(_mm_unpackhi_epi8(slots, zero), changes(pDraws + 8));
        const __m128i out = _mm_packus_epi16(low, high); // the clamp to 0..255
        // Bytes 0-2, 4-6 | 8-10, 12-14 -> 0-5 | 6-11 within each half,
        // then the halves joined.
        const __m128i pairs = _mm_or_si128(
            _mm_and_si128(out, _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF)),
            _mm_and_si128(_mm_srli_epi64(out, 8), _mm_set_epi32(0x0000FFFF, static_cast<int>(0xFF000000u), 0x0000FFFF,
                                                                static_cast<int>(0xFF000000u))));
        const __m128i packed = _mm_or_si128(_mm_and_si128(pairs, firstSix),
                                            _mm_and_si128(_mm_srli_si128(pairs, 2), nextSix));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), packed);
        const auto nLast = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(packed, 8)));
        std::memcpy(p + 8, &nLast, 4);
    }
#endif
    for (; x < nWidth; ++x, p += 3, pDraws += 4) {
        const int nSign = pDraws[0] <= 16383 ? 1 : -1;
        for (int i = 0; i < 3; ++i) {
            const auto nChange = static_cast<int>((static_cast<std::uint64_t>(pDraws[1 + i]) * nMultiplier) >> 32);
            const int v = p[2 - i] + nSign * nChange;
            p[2 - i] = static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    }
}
