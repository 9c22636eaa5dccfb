// Shrinking a line to its band: the hinted widths are not proportional to
// the size, so sizes are tried from the proportional estimate downwards.
#include "show/fitline.h"

#include "show/transition.h"

#include <algorithm>

namespace {

int MeasureWidth(CDC* pDC, const CString& str)
{
    // DT_CALCRECT only measures, at the text size selected at that moment, so the shrinking loop
    // can call this again after each SetTextPixels.
    CRect rc(0, 0, 0, 0);
    pDC->DrawText(str, &rc, DT_CALCRECT);
    return rc.Width();
}

} // namespace

BOOL DrawFittingLine(CDC* pDC, const CString& str, CRect rcBand)
{
    const int nWidth = MeasureWidth(pDC, str);
    if (nWidth <= rcBand.Width()) {
        pDC->DrawText(str, &rcBand, DT_CENTER);
        return TRUE;
    }
    const int nNormal = pDC->GetTextPixels();
    CRect rcNormal(0, 0, 0, 0);
    const int nNormalHeight = pDC->DrawText(str, &rcNormal, DT_CALCRECT);
    const int nRoom = rcBand.Width() - 2 * ScaleStepToDpi(pDC, kFitLineMargin);
    const int nMin = ScaleStepToDpi(pDC, kFitLineLegiblePixels);
    if (nNormal <= nMin || nRoom <= 0)
        return FALSE;
    int nSize = std::clamp(static_cast<int>(static_cast<long long>(nNormal) * nRoom / nWidth) + 1, nMin, nNormal - 1);
    const int nOld = pDC->SetTextPixels(nSize);
    while (nSize > nMin && MeasureWidth(pDC, str) > nRoom)
        pDC->SetTextPixels(--nSize);
    if (MeasureWidth(pDC, str) > nRoom) {
        pDC->SetTextPixels(nOld);
        return FALSE; // too small to read
    }
    CRect rcSmall(0, 0, 0, 0);
    const int nSmallHeight = pDC->DrawText(str, &rcSmall, DT_CALCRECT);
    CRect rcLine = rcBand;
    rcLine.top += (nNormalHeight - nSmallHeight) / 2;
    pDC->DrawText(str, &rcLine, DT_CENTER);
    pDC->SetTextPixels(nOld);
    return TRUE;
}
