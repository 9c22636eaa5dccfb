// The picture closes in from the left and right edges of its rectangle
// toward the middle, m_nStep pixels per side and frame.
#pragma once

#include "show/transition.h"

class CHorzCloseTransition : public CTransition {
public:
    explicit CHorzCloseTransition(int nStep) : m_nStep(nStep) {}
    void Draw(CDC* pDC, CImage* pImage, CRect rcTarget) override;

    int m_nStep; // pixels added per frame on each of the left and right sides
};
