// The picture closes in from the left and right edges of its rectangle
// toward the middle, m_nStep pixels per side and frame.
#pragma once

#include "show/closetransition.h"

class CHorzCloseTransition : public CCloseTransition {
public:
    explicit CHorzCloseTransition(int nStep) : CCloseTransition(nStep, CAxis::Horizontal) {}
};
