// Close from top and bottom: everything of the target outside a shrinking
// inner rectangle R is drawn, one pass per step, until R has no height.
#include "show/vertclose.h"

void CVertCloseTransition::Draw(CDC* pDC, CImage* pImage, CRect rcTarget)
{
    const int nStep = ScaleStepToDpi(pDC, m_nStep);
    CRect rcInner = rcTarget;
    CRgn rgn;
    rgn.CreateRectRgnIndirect(&rcInner);
    pDC->SelectClipRgn(&rgn, RGN_DIFF);
    while (rcInner.bottom - rcInner.top > 0) {
        pImage->Draw(pDC, rcTarget);
        rcInner.InflateRect(0, -nStep);
        pDC->SelectClipRgn(nullptr);
        rgn.DeleteObject();
        rgn.CreateRectRgnIndirect(&rcInner);
        pDC->SelectClipRgn(&rgn, RGN_DIFF);
    }
    pDC->SelectClipRgn(nullptr);
    pImage->Draw(pDC, rcTarget);
    rgn.DeleteObject();
}
