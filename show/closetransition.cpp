// The closing frames: everything of the target outside a shrinking inner
// rectangle R is drawn, one frame per step, until R has no extent along the
// closing axis. Each frame draws only the two bands R gave up since the
// last, clipped to all but R (the clip made again from R every frame).
#include "show/closetransition.h"

#include "show/transitionpicture.h"

namespace {

class CCloseFrames : public CTransitionFrames {
public:
    CCloseFrames(CDC* pDC, CImage* pImage, CRect rcTarget, bool bHorizontal, int nStep, bool bPlain)
        : m_picture(pImage, rcTarget.Width(), rcTarget.Height(), bPlain), m_rcTarget(rcTarget), m_rcInner(rcTarget),
          m_rcUndrawn(rcTarget), m_bHorizontal(bHorizontal), m_nStep(ScaleStepToDpi(pDC, nStep))
    {
    }

    bool IsFinalNext() const override { return (m_bHorizontal ? m_rcInner.Width() : m_rcInner.Height()) <= 0; }

    BOOL DrawFrame(CDC* pDC) override
    {
        if (IsFinalNext()) {
            m_picture.DrawFrame(pDC, m_rcTarget, {m_rcUndrawn});
            return FALSE;
        }
        // The first frame draws nothing visible: R is still the whole target.
        CRgn rgn;
        rgn.CreateRectRgnIndirect(&m_rcInner);
        pDC->SelectClipRgn(&rgn, RGN_DIFF);
        const CRect& t = m_rcTarget;
        if (m_bHorizontal)
            m_picture.DrawFrame(pDC, t,
                                {CRect(m_rcUndrawn.left, t.top, m_rcInner.left, t.bottom),
                                 CRect(m_rcInner.right, t.top, m_rcUndrawn.right, t.bottom)});
        else
            m_picture.DrawFrame(pDC, t,
                                {CRect(t.left, m_rcUndrawn.top, t.right, m_rcInner.top),
                                 CRect(t.left, m_rcInner.bottom, t.right, m_rcUndrawn.bottom)});
        pDC->SelectClipRgn(nullptr);
        rgn.DeleteObject();
        m_rcUndrawn = m_rcInner;
        if (m_bHorizontal)
            m_rcInner.InflateRect(-m_nStep, 0);
        else
            m_rcInner.InflateRect(0, -m_nStep);
        return TRUE;
    }

private:
    CTransitionPicture m_picture;
    CRect m_rcTarget;
    CRect m_rcInner;
    CRect m_rcUndrawn; // what the frames so far left out
    bool m_bHorizontal;
    int m_nStep;
};

} // namespace

std::unique_ptr<CTransitionFrames> CCloseTransition::Begin(CDC* pDC, CImage* pImage, CRect rcTarget)
{
    return std::make_unique<CCloseFrames>(pDC, pImage, rcTarget, m_axis == CAxis::Horizontal, m_nStep, m_bPlainFrames);
}
