// A transition brings a processed picture onto the screen inside its target
// rectangle, drawing it many times a little more or a little larger, and
// finally whole. Before each frame it asks the context whether the run is
// over, and if so returns at once, drawing nothing more. On return the
// context has no clip region.
#pragma once

#include "image/image.h"
#include "platform/draw/dc.h"
#include "platform/types/wintypes.h"

class CTransition {
public:
    // Virtual so the show can release its transitions at the end of the run.
    virtual ~CTransition() = default;
    virtual void Draw(CDC* pDC, CImage* pImage, CRect rcTarget) = 0;

    // Every frame stretches the whole picture again: the reference the
    // frames copied from a once-stretched picture are tested against.
    bool m_bPlainFrames = false;
};

// Steps are pixels of a 96-DPI screen: scaled by the context's DPI / 96,
// rounded, never below nStep, so a frame moves the same share of the screen
// at any pixel density.
int ScaleStepToDpi(const CDC* pDC, int nStep);
