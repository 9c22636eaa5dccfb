// The picture closes in from the top and bottom edges of its rectangle
// toward the middle, m_nStep pixels per side and frame.
#pragma once

#include "show/closetransition.h"

class CVertCloseTransition : public CCloseTransition {
public:
    explicit CVertCloseTransition(int nStep) : CCloseTransition(nStep, CAxis::Vertical) {}
};
