// What a transition draws from: the picture stretched once into the size
// of its target, so that each frame copies only the pixels it changes
// instead of stretching the whole picture again; a pixel of the target is
// the same either way. The zoom's smaller frames come from a chain of
// halved copies of that picture, each frame drawn from the smallest copy at
// least its size. With m_bPlain (or when the copies cannot be made) every
// frame stretches the whole picture, as the reference the copies are
// tested and measured against.
#pragma once

#include "image/image.h"
#include "platform/draw/dc.h"
#include "platform/types/wintypes.h"
#include "show/transition.h"

#include <initializer_list>
#include <memory>
#include <vector>

// The whole of pImage stretched into a new picture of nWidth x nHeight, as
// drawing it into that rectangle would; null when there is no memory for it.
std::unique_ptr<CImage> MakeStretchedCopy(CImage* pImage, int nWidth, int nHeight);
// The halved copies of a picture at its target's size, each stretched from
// the one before; fewer when memory runs out (the frames draw from the
// larger ones).
CHalvedCopies MakeHalvedCopies(CImage* pTarget);

class CTransitionPicture {
public:
    // copies: the halved copies of the picture at nWidth x nHeight, made
    // ahead; empty (or not of that size), they are made on first need.
    CTransitionPicture(CImage* pImage, int nWidth, int nHeight, bool bPlain, CHalvedCopies copies = {});

    // One frame: the picture stretched into rcPlace (of the target's size),
    // where only the rectangles changed differ from what the previous
    // frames left on the screen. Clipped by the context's clip.
    void DrawFrame(CDC* pDC, const CRect& rcPlace, std::initializer_list<CRect> changed);
    // One frame of the picture in rc, smaller than the target in width or
    // height, drawn whole (the zoom's growing frames).
    void DrawScaledFrame(CDC* pDC, const CRect& rc);

private:
    void MakeChain();

    CImage* m_pImage;
    bool m_bPlain;
    std::unique_ptr<CImage> m_pFitted; // null when the picture already has the target's size
    CImage* m_pTarget;                 // the picture at the target's size, or null (plain)
    // Halved copies of *m_pTarget, largest first; given or made on first need.
    CHalvedCopies m_chain;
    bool m_bChainMade;
};
