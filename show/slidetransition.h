// The picture slides into its rectangle from the left (direction +1) or from
// the right (-1), m_nStep pixels per frame, clipped to the rectangle.
#pragma once

#include "show/transition.h"

class CSlideTransition : public CTransition {
public:
    CSlideTransition(int nDirection, int nStep) : m_nDirection(nDirection), m_nStep(nStep) {}
    std::unique_ptr<CTransitionFrames> Begin(CDC* pDC, CImage* pImage, CRect rcTarget) override;

    int m_nDirection; // +1: enters from the left; -1: from the right
    int m_nStep;      // pixels moved per frame
};
