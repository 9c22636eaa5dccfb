// Slide: the picture starts one full width beside the target and moves in;
// ceil(W / step) frames, the first entirely outside the target, then the
// picture in place. Every frame is clipped to the target.
#include "show/slidetransition.h"

#include "show/transitionpicture.h"

namespace {

class CSlideFrames : public CTransitionFrames {
public:
    CSlideFrames(CDC* pDC, CImage* pImage, CRect rcTarget, int nDirection, int nStep, bool bPlain)
        : m_picture(pImage, rcTarget.Width(), rcTarget.Height(), bPlain), m_rcTarget(rcTarget), m_rcMoving(rcTarget),
          m_nDirection(nDirection), m_nStep(ScaleStepToDpi(pDC, nStep)), m_nMoved(0)
    {
        m_rcMoving.OffsetRect(-(rcTarget.Width() * m_nDirection), 0);
    }

    bool IsFinalNext() const override { return m_nMoved >= m_rcTarget.Width(); }

    BOOL DrawFrame(CDC* pDC) override
    {
        const bool bFinal = IsFinalNext();
        CRgn rgn;
        rgn.CreateRectRgnIndirect(&m_rcTarget);
        pDC->SelectClipRgn(&rgn);
        if (bFinal) {
            m_picture.DrawFrame(pDC, m_rcTarget, {m_rcTarget});
        } else {
            // The whole picture moves: all of it inside the target changes.
            m_picture.DrawFrame(pDC, m_rcMoving, {m_rcMoving});
            m_rcMoving.OffsetRect(m_nStep * m_nDirection, 0);
            m_nMoved += m_nStep;
        }
        pDC->SelectClipRgn(nullptr);
        rgn.DeleteObject();
        return bFinal ? FALSE : TRUE;
    }

private:
    CTransitionPicture m_picture;
    CRect m_rcTarget;
    CRect m_rcMoving;
    int m_nDirection;
    int m_nStep;
    int m_nMoved;
};

} // namespace

std::unique_ptr<CTransitionFrames> CSlideTransition::Begin(CDC* pDC, CImage* pImage, CRect rcTarget)
{
    return std::make_unique<CSlideFrames>(pDC, pImage, rcTarget, m_nDirection, m_nStep, m_bPlainFrames);
}
