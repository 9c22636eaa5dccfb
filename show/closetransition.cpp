// The closing loop: everything of the target outside a shrinking inner
// rectangle R is drawn, one pass per step, until R has no extent along the
// closing axis. Each frame draws only the two bands R gave up since the last.
#include "show/closetransition.h"

#include "show/transitionpicture.h"

void CCloseTransition::Draw(CDC* pDC, CImage* pImage, CRect rcTarget)
{
    const bool bHorizontal = m_axis == CAxis::Horizontal;
    const int nStep = ScaleStepToDpi(pDC, m_nStep);
    CTransitionPicture picture(pImage, rcTarget.Width(), rcTarget.Height(), m_bPlainFrames);
    CRect rcInner = rcTarget;
    CRect rcUndrawn = rcTarget; // what the frames so far left out
    CRgn rgn;
    rgn.CreateRectRgnIndirect(&rcInner);
    pDC->SelectClipRgn(&rgn, RGN_DIFF);
    // The first pass draws nothing visible: R is still the whole target.
    bool bStopped = false;
    while ((bHorizontal ? rcInner.Width() : rcInner.Height()) > 0) {
        if (pDC->IsRunOver()) {
            bStopped = true;
            break;
        }
        if (bHorizontal)
            picture.DrawFrame(pDC, rcTarget,
                              {CRect(rcUndrawn.left, rcTarget.top, rcInner.left, rcTarget.bottom),
                               CRect(rcInner.right, rcTarget.top, rcUndrawn.right, rcTarget.bottom)});
        else
            picture.DrawFrame(pDC, rcTarget,
                              {CRect(rcTarget.left, rcUndrawn.top, rcTarget.right, rcInner.top),
                               CRect(rcTarget.left, rcInner.bottom, rcTarget.right, rcUndrawn.bottom)});
        rcUndrawn = rcInner;
        if (bHorizontal)
            rcInner.InflateRect(-nStep, 0);
        else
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
