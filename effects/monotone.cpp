// Monotone: brightness L = (R + G + B) / 3 moves each channel of the tone
// toward white by L / 256: tone + (((255 - tone) * L) >> 8).
#include "effects/monotone.h"

#include "effects/summap.h"
#include "effects/walker.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cstdint>

#define PIXSAV_MONOTONE_SSSE3 1
#endif

namespace {

#ifdef PIXSAV_MONOTONE_SSSE3
// Sixteen pixels a step where the processor has byte shuffles: the
// brightness (R + G + B) / 3 of each in a 16-bit lane, the three channels
// computed as byte planes and shuffled back into pixels.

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

bool HasSsse3()
{
    static const bool s_bSsse3 = __builtin_cpu_supports("ssse3");
    return s_bSsse3;
}

// One channel of eight pixels: tone + ((255 - tone) * L >> 8); the product
// is at most 255 * 255, so 16-bit lanes hold it unsigned.
__attribute__((target("ssse3"))) inline __m128i ToneLanes(__m128i nL, __m128i tone, __m128i span)
{
    return _mm_add_epi16(tone, _mm_srli_epi16(_mm_mullo_epi16(span, nL), 8));
}

__attribute__((target("ssse3"))) void MonotoneRowSsse3(BYTE* p, int nWidth, const int (&tone)[3],
                                                       const CSumTable& table)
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
    MapRowBySum(p, nWidth - x, table);
}
#endif

} // namespace

CMonotoneEffect::CMonotoneEffect(COLORREF crTone) : CEffect("Monotone"), m_crTone(crTone) {}

BOOL CMonotoneEffect::Apply(CImage* pImage, CImage* /*pExtra*/)
{
    // The result depends only on R + G + B (0..765): one table entry per
    // sum gives exactly the per-pixel arithmetic.
    const int nRed = GetRValue(m_crTone);
    const int nGreen = GetGValue(m_crTone);
    const int nBlue = GetBValue(m_crTone);
    CSumTable table;
    for (int nSum = 0; nSum <= 765; ++nSum) {
        const int nL = nSum / 3;
        table[nSum] = PackPixel(nBlue + (((255 - nBlue) * nL) >> 8), nGreen + (((255 - nGreen) * nL) >> 8),
                                nRed + (((255 - nRed) * nL) >> 8));
    }

    CPixelWalker walker(pImage);
#ifdef PIXSAV_MONOTONE_SSSE3
    if (HasSsse3()) {
        const int tone[3] = {nBlue, nGreen, nRed};
        return walker.WalkRows([&](BYTE* pRow, int nWidth) { MonotoneRowSsse3(pRow, nWidth, tone, table); },
                               [this] { return ReportStepCancelled(); });
    }
#endif
    return walker.WalkRows([&table](BYTE* pRow, int nWidth) { MapRowBySum(pRow, nWidth, table); },
                           [this] { return ReportStepCancelled(); });
}
