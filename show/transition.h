// A transition brings a processed picture onto the screen inside its target
// rectangle, drawing it many times a little more or a little larger, and
// finally whole. Begin makes the frame sequence, which draws one frame per
// call; Draw runs the sequence at once, asking the context before each
// frame but the final one whether the run is over, and if so returns,
// drawing nothing more. Each frame sets and releases its own clip region.
#pragma once

#include "image/image.h"
#include "platform/draw/dc.h"
#include "platform/types/wintypes.h"

#include <memory>
#include <vector>

// Halved copies of a picture at its target's size, largest first, down to
// a pixel's width or height: what the zoom's smaller frames draw from.
using CHalvedCopies = std::vector<std::unique_ptr<CImage>>;

// One transition under way: what used to live on Draw's stack (the picture
// it draws from, the rectangles it has reached) between frames.
class CTransitionFrames {
public:
    virtual ~CTransitionFrames() = default;
    // Draws the next frame; FALSE once the frame drawn was the final one.
    virtual BOOL DrawFrame(CDC* pDC) = 0;
    // Whether the next frame is the final, whole picture: it is drawn
    // however the run stands, as the whole picture always was.
    virtual bool IsFinalNext() const = 0;
};

class CTransition {
public:
    // Virtual so the show can release its transitions at the end of the run.
    virtual ~CTransition() = default;
    // The frames of pImage coming into rcTarget. pImage must outlive them;
    // pDC gives the DPI the steps scale by and is not kept.
    virtual std::unique_ptr<CTransitionFrames> Begin(CDC* pDC, CImage* pImage, CRect rcTarget) = 0;
    // All the frames, one after another.
    void Draw(CDC* pDC, CImage* pImage, CRect rcTarget);
    // Whether the frames draw from halved copies of the picture, which the
    // slide's preparation can then make ahead, away from the frames.
    virtual bool UsesHalvedCopies() const { return false; }
    // Begin, with the halved copies of pImage made ahead (MakeHalvedCopies;
    // empty: the frames make them when they need them).
    virtual std::unique_ptr<CTransitionFrames> BeginWithCopies(CDC* pDC, CImage* pImage, CRect rcTarget,
                                                               CHalvedCopies copies)
    {
        (void)copies;
        return Begin(pDC, pImage, rcTarget);
    }

    // Every frame stretches the whole picture again: the reference the
    // frames copied from a once-stretched picture are tested against.
    bool m_bPlainFrames = false;
};

// Steps are pixels of a 96-DPI screen: scaled by the context's DPI / 96,
// rounded, never below nStep, so a frame moves the same share of the screen
// at any pixel density.
int ScaleStepToDpi(const CDC* pDC, int nStep);
