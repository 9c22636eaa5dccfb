// Tritone: brightness L = (R + G + B) / 3; below 128 each channel goes from
// the dark toward the middle colour by 2L / 256, from 128 on from the middle
// toward the light colour by (2L - 256) / 256, arithmetic shifts.
#include "effects/tritone.h"

CTritoneEffect::CTritoneEffect(COLORREF crDark, COLORREF crMid, COLORREF crLight)
    : CEffect("Tritone"), m_darkColor(crDark), m_midColor(crMid), m_lightColor(crLight)
{
}

namespace {

int Channel(COLORREF cr, int nShift)
{
    return static_cast<int>((cr >> nShift) & 0xFF);
}

} // namespace

BOOL CTritoneEffect::Apply(CImage* pImage, CImage* /*pExtra*/)
{
    const int nWidth = pImage->GetWidth();
    const int nHeight = pImage->GetHeight();
    if (nHeight <= 0)
        return TRUE;

    // The result depends only on R + G + B: one table of output pixels
    // (blue, green, red), exactly as the per-pixel arithmetic gives them.
    BYTE table[766][3];
    for (int nSum = 0; nSum <= 765; ++nSum) {
        const int nL = nSum / 3;
        const bool bDark = nL < 128;
        const int t = bDark ? 2 * nL : 2 * nL - 256;
        const COLORREF crFrom = bDark ? m_darkColor : m_midColor;
        const COLORREF crTo = bDark ? m_midColor : m_lightColor;
        for (int i = 0; i < 3; ++i) {
            const int nShift = 16 - 8 * i; // blue, green, red
            const int nFrom = Channel(crFrom, nShift);
            table[nSum][i] = static_cast<BYTE>(nFrom + (((Channel(crTo, nShift) - nFrom) * t) >> 8));
        }
    }

    const bool bPixels = pImage->GetBits() != nullptr;
    for (int y = 0; y < nHeight; ++y) {
        if (bPixels) {
            BYTE* p = pImage->GetPixelAddress(0, y);
            for (int x = 0; x < nWidth; ++x, p += 3) {
                const BYTE* pOut = table[p[0] + p[1] + p[2]];
                p[0] = pOut[0];
                p[1] = pOut[1];
                p[2] = pOut[2];
            }
        }
        if (ReportStepCancelled())
            return FALSE;
    }
    return TRUE;
}
