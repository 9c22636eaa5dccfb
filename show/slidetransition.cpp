// Slide: the picture starts one full width beside the target and moves in;
// ceil(W / step) frames, the first entirely outside the target.
#include "show/slidetransition.h"

void CSlideTransition::Draw(CDC* pDC, CImage* pImage, CRect rcTarget)
{
    const int nStep = ScaleStepToDpi(pDC, m_nStep);
    const int nWidth = rcTarget.right - rcTarget.left;
    CRect rcMoving = rcTarget;
    CRgn rgn;
    rgn.CreateRectRgnIndirect(&rcTarget);
    pDC->SelectClipRgn(&rgn);
    rcMoving.OffsetRect(-(nWidth * m_nDirection), 0);
    if (nWidth > 0) {
        int nMoved = 0;
        do {
            pImage->Draw(pDC, rcMoving);
            rcMoving.OffsetRect(nStep * m_nDirection, 0);
            nMoved += nStep;
        } while (nMoved < nWidth);
    }
    pImage->Draw(pDC, rcTarget);
    pDC->SelectClipRgn(nullptr);
    rgn.DeleteObject();
}
