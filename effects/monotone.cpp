// Monotone: brightness L = (R + G + B) / 3 moves each channel of the tone
// toward white by L / 256: tone + (((255 - tone) * L) >> 8).
#include "effects/monotone.h"

#include "effects/bands.h"
#include "effects/kernels.h"

// The rule, pixel by pixel.
COLORREF MonotoneColor(COLORREF crTone, COLORREF crPixel)
{
    const int nL = (GetRValue(crPixel) + GetGValue(crPixel) + GetBValue(crPixel)) / 3;
    auto ramp = [nL](int nTone) { return nTone + (((255 - nTone) * nL) >> 8); };
    return RGB(ramp(GetRValue(crTone)), ramp(GetGValue(crTone)), ramp(GetBValue(crTone)));
}

CMonotoneEffect::CMonotoneEffect(COLORREF crTone) : CEffect("Monotone"), m_crTone(crTone) {}

BOOL CMonotoneEffect::ApplyRun(CImage* pImage, CImage* /*pExtra*/, const CEffectRun& run) const
{
    // Rows in memory order; each pixel on its own, so any band order gives
    // the same picture.
    BYTE* pBits = pImage->GetBits();
    const int nRows = pBits != nullptr ? pImage->GetHeight() : 0;
    const std::ptrdiff_t nRowBytes = pImage->GetRowBytes();
    const int nWidth = pImage->GetWidth();
    const CBands bands(run, nRows, CBands::GetMinRowsFor(nWidth));
    auto walk = [&](auto&& fnRow) {
        return bands.RunRows([&](int nFirst, int nEnd, auto&& fnRowDone) {
            for (int nRow = nFirst; nRow < nEnd; ++nRow) {
                fnRow(pBits + nRow * nRowBytes);
                if (fnRowDone())
                    return FALSE;
            }
            return TRUE;
        });
    };
#ifdef PIXSAV_KERNELS_SSSE3
    if (HasSsse3()) {
        const int tone[3] = {GetBValue(m_crTone), GetGValue(m_crTone), GetRValue(m_crTone)};
        return walk([&](BYTE* pRow) { MonotoneRowSsse3(pRow, nWidth, tone); });
    }
#endif
    // The result depends only on R + G + B (0..765): one entry per sum.
    CSumTable table;
    BuildSumTable(table, [this](COLORREF cr) { return MonotoneColor(m_crTone, cr); });
    return walk([&](BYTE* pRow) { MapRowBySum(pRow, nWidth, table); });
}
