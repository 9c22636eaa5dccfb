// The picture grows from the middle of its rectangle, each copy over the
// smaller ones before it, until it fills the rectangle.
#pragma once

#include "show/transition.h"

class CZoomTransition : public CTransition {
public:
    explicit CZoomTransition(int nStep) : m_nStep(nStep) {}
    std::unique_ptr<CTransitionFrames> Begin(CDC* pDC, CImage* pImage, CRect rcTarget) override;
    bool UsesHalvedCopies() const override { return !m_bPlainFrames; }
    std::unique_ptr<CTransitionFrames> BeginWithCopies(CDC* pDC, CImage* pImage, CRect rcTarget,
                                                       CHalvedCopies copies) override;

    int m_nStep; // base growth per frame on each side, in pixels
};
