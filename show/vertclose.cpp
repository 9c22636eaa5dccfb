// Close from top and bottom: everything of the target outside a shrinking
// inner rectangle R is drawn, one pass per step, until R has no height.
#include "show/vertclose.h"

#include "show/transitionpicture.h"

void CVertCloseTransition::Draw(CDC* pDC, CImage* pImage, CRect rcTarget)
{
    const int nStep = ScaleStepToDpi(pDC, m_nStep);
    CTransitionPicture picture(pImage, rcTarget.Width(), rcTarget.Height(), m_bPlainFrames);
    CRect rcInner = rcTarget;
    CRect rcUndrawn = rcTarget; // what the frames so far left out
    CRgn rgn;
    rgn.CreateRectRgnIndirect(&rcInner);
    pDC->SelectClipRgn(&rgn, RGN_DIFF);
    bool bStopped = false;
    while (rcInner.bottom - rcInner.top > 0) {
        if (pDC->IsRunOver()) {
            bStopped = true;
            break;
        }
        picture.DrawFrame(pDC, rcTarget,
                          {CRect(rcTarget.left, rcUndrawn.top, rcTarget.right, rcInner.top),
                           CRect(rcTarget.left, rcInner.bottom, rcTarget.right, rcUndrawn.bottom)});
        rcUndrawn = rcInner;
        rcInner.InflateRect(0, -nStep);
        pDC->SelectClipRgn(nullptr);
        rgn.DeleteObject();
        rgn.CreateRectRgnIndirect(&rcInner);
        pDC->SelectClipRgn(&rgn, RGN_DIFF);
    }
    pDC->SelectClipRgn(nullptr);
    if (!bStopped)
        picture.DrawFrame(pDC, rcTarget, {rcUndrawn});
    rgn.DeleteObject();
}
