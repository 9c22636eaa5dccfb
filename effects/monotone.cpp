// Monotone: brightness L = (R + G + B) / 3 moves each channel of the tone
// toward white by L / 256: tone + (((255 - tone) * L) >> 8).
#include "effects/monotone.h"

#include "effects/summap.h"
#include "effects/walker.h"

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
    return walker.WalkRows([&table](BYTE* pRow, int nWidth) { MapRowBySum(pRow, nWidth, table); },
                           [this] { return ReportStepCancelled(); });
}
