// Monotone: brightness L = (R + G + B) / 3 moves each channel of the tone
// toward white by L / 256: tone + (((255 - tone) * L) >> 8).
#include "effects/monotone.h"

#include "effects/walker.h"

CMonotoneEffect::CMonotoneEffect(COLORREF crTone) : CEffect("Monotone"), m_crTone(crTone) {}

BOOL CMonotoneEffect::Apply(CImage* pImage, CImage* /*pExtra*/)
{
    // The result depends only on R + G + B (0..765): one table lookup per
    // pixel gives exactly the per-pixel arithmetic.
    const int nRed = GetRValue(m_crTone);
    const int nGreen = GetGValue(m_crTone);
    const int nBlue = GetBValue(m_crTone);
    BYTE table[766][3];
    for (int nSum = 0; nSum <= 765; ++nSum) {
        const int nL = nSum / 3;
        table[nSum][0] = static_cast<BYTE>(nBlue + (((255 - nBlue) * nL) >> 8));
        table[nSum][1] = static_cast<BYTE>(nGreen + (((255 - nGreen) * nL) >> 8));
        table[nSum][2] = static_cast<BYTE>(nRed + (((255 - nRed) * nL) >> 8));
    }

    CPixelWalker walker(pImage);
    return walker.Walk(
        [&table](BYTE* p) {
            const BYTE* pOut = table[p[0] + p[1] + p[2]];
            p[0] = pOut[0];
            p[1] = pOut[1];
            p[2] = pOut[2];
        },
        [this] { return ReportStepCancelled(); });
}
