// Zoom: a rectangle in the target's proportions grows from the centre by
// (dx, dy) per side and frame, drawn until the next size would reach the
// target's width or height; then the picture fills the target.
#include "show/zoom.h"

#include "show/transitionpicture.h"

void CZoomTransition::Draw(CDC* pDC, CImage* pImage, CRect rcTarget)
{
    const int nStep = ScaleStepToDpi(pDC, m_nStep);
    const int nWidth = rcTarget.right - rcTarget.left;
    const int nHeight = rcTarget.bottom - rcTarget.top;
    CTransitionPicture picture(pImage, nWidth, nHeight, m_bPlainFrames);
    // A target without width or height has no proportions to grow in: only
    // the final drawing.
    if (nWidth > 0 && nHeight > 0) {
        const double q = static_cast<double>(nHeight) / nWidth;
        int dx;
        int dy;
        if (q > 1) {
            dx = nStep;
            dy = static_cast<int>(q * nStep);
        } else {
            dx = static_cast<int>(nStep / q);
            dy = nStep;
        }
        const int cx = (rcTarget.left + rcTarget.right) / 2;
        const int cy = (rcTarget.top + rcTarget.bottom) / 2;
        CRect rc(cx, cy, cx, cy);
        rc.InflateRect(dx, dy);
        while (rc.right - rc.left < nWidth && rc.bottom - rc.top < nHeight) {
            if (pDC->IsRunOver())
                return;
            picture.DrawScaledFrame(pDC, rc);
            rc.InflateRect(dx, dy);
        }
    }
    picture.DrawFrame(pDC, rcTarget, {rcTarget});
}
