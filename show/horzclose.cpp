// Close from left and right: everything of the target outside a shrinking
// inner rectangle R is drawn, one pass per step, until R has no width.
#include "show/horzclose.h"

void CHorzCloseTransition::Draw(CDC* pDC, CImage* pImage, CRect rcTarget)
{
    const int nStep = ScaleStepToDpi(pDC, m_nStep);
    CRect rcInner = rcTarget;
    CRgn rgn;
    rgn.CreateRectRgnIndirect(&rcInner);
    pDC->SelectClipRgn(&rgn, RGN_DIFF);
    // The first pass draws nothing visible: R is still the whole target.
    while (rcInner.right - rcInner.left > 0) {
        pImage->Draw(pDC, rcTarget);
        rcInner.InflateRect(-nStep, 0);
        pDC->SelectClipRgn(nullptr);
        rgn.DeleteObject();
        rgn.CreateRectRgnIndirect(&rcInner);
        pDC->SelectClipRgn(&rgn, RGN_DIFF);
    }
    pDC->SelectClipRgn(nullptr);
    pImage->Draw(pDC, rcTarget);
    rgn.DeleteObject();
}
