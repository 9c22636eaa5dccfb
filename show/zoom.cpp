// Zoom: a rectangle in the target's proportions grows from the centre by
// (dx, dy) per side and frame, drawn until the next size would reach the
// target's width or height; then the picture fills the target.
#include "show/zoom.h"

#include "show/transitionpicture.h"

namespace {

class CZoomFrames : public CTransitionFrames {
public:
    CZoomFrames(CDC* pDC, CImage* pImage, CRect rcTarget, int nStep, bool bPlain, CHalvedCopies copies)
        : m_picture(pImage, rcTarget.Width(), rcTarget.Height(), bPlain, std::move(copies)), m_rcTarget(rcTarget),
          m_bGrowing(false)
    {
        const int nWidth = rcTarget.Width();
        const int nHeight = rcTarget.Height();
        // A target without width or height has no proportions to grow in:
        // only the final drawing.
        if (nWidth <= 0 || nHeight <= 0)
            return;
        nStep = ScaleStepToDpi(pDC, nStep);
        const double q = static_cast<double>(nHeight) / nWidth;
        if (q > 1) {
            m_dx = nStep;
            m_dy = static_cast<int>(q * nStep);
        } else {
            m_dx = static_cast<int>(nStep / q);
            m_dy = nStep;
        }
        const int cx = (rcTarget.left + rcTarget.right) / 2;
        const int cy = (rcTarget.top + rcTarget.bottom) / 2;
        m_rc = CRect(cx, cy, cx, cy);
        m_rc.InflateRect(m_dx, m_dy);
        m_bGrowing = true;
    }

    bool IsFinalNext() const override
    {
        return !m_bGrowing || m_rc.Width() >= m_rcTarget.Width() || m_rc.Height() >= m_rcTarget.Height();
    }

    BOOL DrawFrame(CDC* pDC) override
    {
        if (IsFinalNext()) {
            m_picture.DrawFrame(pDC, m_rcTarget, {m_rcTarget});
            return FALSE;
        }
        m_picture.DrawScaledFrame(pDC, m_rc);
        m_rc.InflateRect(m_dx, m_dy);
        return TRUE;
    }

private:
    CTransitionPicture m_picture; // with the halved copies the growing frames come from
    CRect m_rcTarget;
    CRect m_rc; // the next growing frame
    int m_dx = 0;
    int m_dy = 0;
    bool m_bGrowing;
};

} // namespace

std::unique_ptr<CTransitionFrames> CZoomTransition::Begin(CDC* pDC, CImage* pImage, CRect rcTarget)
{
    return std::make_unique<CZoomFrames>(pDC, pImage, rcTarget, m_nStep, m_bPlainFrames, CHalvedCopies());
}

std::unique_ptr<CTransitionFrames> CZoomTransition::BeginWithCopies(CDC* pDC, CImage* pImage, CRect rcTarget,
                                                                    CHalvedCopies copies)
{
    return std::make_unique<CZoomFrames>(pDC, pImage, rcTarget, m_nStep, m_bPlainFrames, std::move(copies));
}
