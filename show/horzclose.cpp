// Close from left and right: everything of the target outside a shrinking
// inner rectangle R is drawn, one pass per step, until R has no width.
#include "show/horzclose.h"

#include "show/transitionpicture.h"

void CHorzCloseTransition::Draw(CDC* pDC, CImage* pImage, CRect rcTarget)
{
    const int nStep = ScaleStepToDpi(pDC, m_nStep);
    CTransitionPicture picture(pImage, rcTarget.Width(), rcTarget.Height(), m_bPlainFrames);
    CRect rcInner = rcTarget;
    CRect rcUndrawn = rcTarget; // what the frames so far left out
    CRgn rgn;
    rgn.CreateRectRgnIndirect(&rcInner);
    pDC->SelectClipRgn(&rgn, RGN_DIFF);
    // The first pass draws nothing visible: R is still the whole target.
    bool bStopped = false;
    while (rcInner.right - rcInner.left > 0) {
        if (pDC->IsRunOver()) {
            bStopped = true;
            break;
        }
        picture.DrawFrame(pDC, rcTarget,
                          {CRect(rcUndrawn.left, rcTarget.top, rcInner.left, rcTarget.bottom),
                           CRect(rcInner.right, rcTarget.top, rcUndrawn.right, rcTarget.bottom)});
        rcUndrawn = rcInner;
        rcInner.InflateRect(-nStep, 0);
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
