// Slide: the picture starts one full width beside the target and moves in;
// ceil(W / step) frames, the first entirely outside the target.
#include "show/slidetransition.h"

#include "show/transitionpicture.h"

void CSlideTransition::Draw(CDC* pDC, CImage* pImage, CRect rcTarget)
{
    const int nStep = ScaleStepToDpi(pDC, m_nStep);
    const int nWidth = rcTarget.right - rcTarget.left;
    CTransitionPicture picture(pImage, nWidth, rcTarget.Height(), m_bPlainFrames);
    CRect rcMoving = rcTarget;
    CRgn rgn;
    rgn.CreateRectRgnIndirect(&rcTarget);
    pDC->SelectClipRgn(&rgn);
    rcMoving.OffsetRect(-(nWidth * m_nDirection), 0);
    bool bStopped = false;
    if (nWidth > 0) {
        int nMoved = 0;
        do {
            if (pDC->IsRunOver()) {
                bStopped = true;
                break;
            }
            // The whole picture moves: all of it inside the target changes.
            picture.DrawFrame(pDC, rcMoving, {rcMoving});
            rcMoving.OffsetRect(nStep * m_nDirection, 0);
            nMoved += nStep;
        } while (nMoved < nWidth);
    }
    if (!bStopped)
        picture.DrawFrame(pDC, rcTarget, {rcTarget});
    pDC->SelectClipRgn(nullptr);
    rgn.DeleteObject();
}
