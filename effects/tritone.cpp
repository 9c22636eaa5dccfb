// Tritone: brightness L = (R + G + B) / 3; below 128 each channel goes from
// the dark toward the middle colour by 2L / 256, from 128 on from the middle
// toward the light colour by (2L - 256) / 256, arithmetic shifts.
#include "effects/tritone.h"

#include "effects/bands.h"
#include "effects/kernels.h"

// The rule, pixel by pixel.
COLORREF TritoneColor(COLORREF crDark, COLORREF crMid, COLORREF crLight, COLORREF crPixel)
{
    const int nL = (GetRValue(crPixel) + GetGValue(crPixel) + GetBValue(crPixel)) / 3;
    const bool bDark = nL < 128;
    const int t = bDark ? 2 * nL : 2 * nL - 256;
    const COLORREF crFrom = bDark ? crDark : crMid;
    const COLORREF crTo = bDark ? crMid : crLight;
    auto channel = [t](int nFrom, int nTo) { return nFrom + (((nTo - nFrom) * t) >> 8); };
    return RGB(channel(GetRValue(crFrom), GetRValue(crTo)), channel(GetGValue(crFrom), GetGValue(crTo)),
               channel(GetBValue(crFrom), GetBValue(crTo)));
}

CTritoneEffect::CTritoneEffect(COLORREF crDark, COLORREF crMid, COLORREF crLight)
    : CEffect("Tritone"), m_darkColor(crDark), m_midColor(crMid), m_lightColor(crLight)
{
}

void CTritoneEffect::BuildTable(CSumTable& table) const
{
    // The result depends only on R + G + B: one entry per sum.
    BuildSumTable(table, [this](COLORREF cr) { return TritoneColor(m_darkColor, m_midColor, m_lightColor, cr); });
}

BOOL CTritoneEffect::ApplyRun(CImage* pImage, CImage* /*pExtra*/, const CEffectRun& run) const
{
    const int nWidth = pImage->GetWidth();
    const int nHeight = pImage->GetHeight();
    if (nHeight <= 0)
        return TRUE;

    CSumTable table;
    BuildTable(table);
    const bool bPixels = pImage->GetBits() != nullptr;
    return CBands(run, nHeight, CBands::GetMinRowsFor(nWidth)).RunRows([&](int nFirst, int nEnd, auto&& fnRowDone) {
        for (int y = nFirst; y < nEnd; ++y) {
            if (bPixels)
                MapRowBySum(pImage->GetPixelAddress(0, y), nWidth, table);
            if (fnRowDone())
                return FALSE;
        }
        return TRUE;
    });
}

void CTritoneEffect::MapRect(CImage* pImage, int x, int y, int nWidth, int nHeight) const
{
    CSumTable table;
    BuildTable(table);
    for (int nRow = y; nRow < y + nHeight; ++nRow)
        MapRowBySum(pImage->GetPixelAddress(x, nRow), nWidth, table);
}
