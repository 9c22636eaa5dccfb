// What one tick of the show drew, reported to whoever watches the show from
// outside (pixsav-render writes it as a line of show.txt).
#pragma once

#include "platform/types/wintypes.h"

class CImage;

struct CShowTick {
    int nTick = 0;        // the show's tick count when the tick began
    int nSlide = -1;      // -1: no slide drawn (no pictures, or the run ended first)
    CString strCaption;   // the slide's caption, when one was drawn
    int nTransition = -1; // -1: the picture came at once, or not at all
    CString strPromoLine; // empty: no promotional line drawn
    BOOL bSound = FALSE;  // the slide sound was played
    // The slide's processed picture, before it was fitted to the screen,
    // when the observer wants it (read back from the cache if only the
    // fitted copy is kept); valid only during OnTick. Null when no slide
    // was drawn.
    const CImage* pPicture = nullptr;
};

class CShowObserver {
public:
    virtual ~CShowObserver() = default;
    // After each tick, once its drawing is done.
    virtual void OnTick(const CShowTick& tick) = 0;
    // Whether the tick about to be reported gives its whole picture, which
    // may have to be read back from the cache file.
    virtual bool WantsPicture() const { return true; }
};
