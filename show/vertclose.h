// The picture closes in from the top and bottom edges of its rectangle
// toward the middle, m_nStep pixels per side and frame.
#pragma once

#include "show/transition.h"

class CVertCloseTransition : public CTransition {
public:
    explicit CVertCloseTransition(int nStep) : m_nStep(nStep) {}
    void Draw(CDC* pDC, CImage* pImage, CRect rcTarget) override;

    int m_nStep; // pixels added per frame on each of the top and bottom sides
};
