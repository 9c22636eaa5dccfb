// The two closing transitions' common loop: the picture is drawn everywhere
// outside an inner rectangle R that starts as the whole target and shrinks by
// m_nStep pixels on both ends of one axis per frame, so two bands grow from
// opposite edges toward the middle until R is empty; then the picture is
// drawn whole.
#pragma once

#include "show/transition.h"

class CCloseTransition : public CTransition {
public:
    enum class CAxis { Horizontal, Vertical };

    CCloseTransition(int nStep, CAxis axis) : m_nStep(nStep), m_axis(axis) {}
    std::unique_ptr<CTransitionFrames> Begin(CDC* pDC, CImage* pImage, CRect rcTarget) override;

    int m_nStep; // pixels added per frame on each of the two closing sides

private:
    CAxis m_axis; // Horizontal: the bands grow from the left and right edges
};
