// Tritone: brightness L = (R + G + B) / 3; below 128 each channel goes from
// the dark toward the middle colour by 2L / 256, from 128 on from the middle
// toward the light colour by (2L - 256) / 256, arithmetic shifts.
#include "effects/tritone.h"

#include "effects/summap.h"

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

void CTritoneEffect::BuildTable(CSumTable& table) const
{
    // The result depends only on R + G + B: one table of output pixels,
    // exactly as the per-pixel arithmetic gives them.
    for (int nSum = 0; nSum <= 765; ++nSum) {
        const int nL = nSum / 3;
        const bool bDark = nL < 128;
        const int t = bDark ? 2 * nL : 2 * nL - 256;
        const COLORREF crFrom = bDark ? m_darkColor : m_midColor;
        const COLORREF crTo = bDark ? m_midColor : m_lightColor;
        int out[3]; // blue, green, red
        for (int i = 0; i < 3; ++i) {
            const int nShift = 16 - 8 * i;
            const int nFrom = Channel(crFrom, nShift);
            out[i] = nFrom + (((Channel(crTo, nShift) - nFrom) * t) >> 8);
        }
        table[nSum] = PackPixel(out[0], out[1], out[2]);
    }
}

BOOL CTritoneEffect::Apply(CImage* pImage, CImage* /*pExtra*/)
{
    const int nWidth = pImage->GetWidth();
    const int nHeight = pImage->GetHeight();
    if (nHeight <= 0)
        return TRUE;

    CSumTable table;
    BuildTable(table);
    const bool bPixels = pImage->GetBits() != nullptr;
    for (int y = 0; y < nHeight; ++y) {
        if (bPixels)
            MapRowBySum(pImage->GetPixelAddress(0, y), nWidth, table);
        if (ReportStepCancelled())
            return FALSE;
    }
    return TRUE;
}

void CTritoneEffect::MapRect(CImage* pImage, int x, int y, int nWidth, int nHeight) const
{
    CSumTable table;
    BuildTable(table);
    for (int nRow = y; nRow < y + nHeight; ++nRow)
        MapRowBySum(pImage->GetPixelAddress(x, nRow), nWidth, table);
}
