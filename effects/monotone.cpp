// Monotone: brightness L = (R + G + B) / 3 moves each channel of the tone
// toward white by L / 256: tone + (((255 - tone) * L) >> 8).
#include "effects/monotone.h"

#include "effects/summap.h"
#include "effects/walker.h"

namespace {

#ifdef PIXSAV_SUMMAP_SSSE3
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
#ifdef PIXSAV_SUMMAP_SSSE3
    if (HasSsse3()) {
        const int tone[3] = {nBlue, nGreen, nRed};
        return walker.WalkRows([&](BYTE* pRow, int nWidth) { MonotoneRowSsse3(pRow, nWidth, tone, table); },
                               [this] { return ReportStepCancelled(); });
    }
#endif
    return walker.WalkRows([&table](BYTE* pRow, int nWidth) { MapRowBySum(pRow, nWidth, table); },
                           [this] { return ReportStepCancelled(); });
}
