// Monotone: brightness L = (R + G + B) / 3 moves each channel of the tone
// toward white by L / 256: tone + (((255 - tone) * L) >> 8).
#include "effects/monotone.h"

#include "effects/kernels.h"
#include "effects/walker.h"

// The rule, pixel by pixel.
COLORREF MonotoneColor(COLORREF crTone, COLORREF crPixel)
{
    const int nL = (GetRValue(crPixel) + GetGValue(crPixel) + GetBValue(crPixel)) / 3;
    auto ramp = [nL](int nTone) { return nTone + (((255 - nTone) * nL) >> 8); };
    return RGB(ramp(GetRValue(crTone)), ramp(GetGValue(crTone)), ramp(GetBValue(crTone)));
}

CMonotoneEffect::CMonotoneEffect(COLORREF crTone) : CEffect("Monotone"), m_crTone(crTone) {}

BOOL CMonotoneEffect::Apply(CImage* pImage, CImage* /*pExtra*/)
{
    CPixelWalker walker(pImage);
#ifdef PIXSAV_KERNELS_SSSE3
    if (HasSsse3()) {
        const int tone[3] = {GetBValue(m_crTone), GetGValue(m_crTone), GetRValue(m_crTone)};
        return walker.WalkRows([&tone](BYTE* pRow, int nWidth) { MonotoneRowSsse3(pRow, nWidth, tone); },
                               [this] { return ReportStepCancelled(); });
    }
#endif
    // The result depends only on R + G + B (0..765): one entry per sum.
    CSumTable table;
    BuildSumTable(table, [this](COLORREF cr) { return MonotoneColor(m_crTone, cr); });
    return walker.WalkRows([&table](BYTE* pRow, int nWidth) { MapRowBySum(pRow, nWidth, table); },
                           [this] { return ReportStepCancelled(); });
}
