// One showing of a slide on the screen, a step per frame: the slide sound,
// then (once it has ended) the blackening, the captions and the picture,
// through the transition's frames or at once. Nothing here waits: a step
// that has nothing to draw yet (the sound still plays) says so and is
// called again at the next frame.
#pragma once

#include "image/image.h"
#include "platform/audio/mmsystem.h"
#include "platform/draw/dc.h"
#include "platform/types/wintypes.h"
#include "show/picturestore.h"
#include "show/transition.h"

#include <chrono>
#include <memory>

// What one drawing of a slide put on the screen.
struct CSlideDrawn {
    BOOL bDrawn = FALSE;      // FALSE: the run ended while the picture was processed
    BOOL bPromoLine = FALSE;  // the promotional line was drawn
    BOOL bTransition = FALSE; // the picture came through the transition
    BOOL bSound = FALSE;      // the slide sound was played
    // The processed picture, before it is fitted to the area, when the
    // showing draws it itself (it is pinned): valid while the showing
    // lasts, then until the store's next Fetch or Add. Null when a fitted
    // copy is drawn (CSlide::GetImage gives the picture back) or nothing.
    const CImage* pPicture = nullptr;
};

// The picture a showing draws, made ready on or off the main thread.
struct CSlideShowing {
    CString strCaption;
    CString strPromoLine; // empty: none
    CRect rcArea;         // the whole client area
    int nLineHeight = 0;
    bool bPicture = false; // the area has room for the picture
    CRect rcDest;          // where the picture goes
    // The slide's picture, pinned in pStore under nKey for the showing,
    // when it is drawn itself; null when the fitted copy is drawn.
    const CImage* pProcessed = nullptr;
    std::shared_ptr<CImage> pFitted; // the picture at rcDest's size (shared with the store), or null
    CPictureStore* pStore = nullptr;
    int nKey = -1;                      // -1: nothing pinned
    CHalvedCopies halves;               // made ahead for a transition that draws from them, or empty
    CTransition* pTransition = nullptr; // null: the picture comes at once
    BOOL bSound = FALSE;                // play the slide sound first
};

class CSlideRun {
public:
    // bWaitForSound: the sound is played through before Start returns (the
    // blocking drawing); otherwise it plays on while frames are asked for.
    CSlideRun(CSlideShowing showing, bool bWaitForSound);
    ~CSlideRun(); // unpins the picture
    CSlideRun(const CSlideRun&) = delete;
    CSlideRun& operator=(const CSlideRun&) = delete;

    // Plays the sound and draws as far as it can without waiting; FALSE
    // when the showing is over already.
    BOOL Start(CDC* pDC);
    // The next frame (or nothing while the sound plays); FALSE once the
    // showing is over. Asks pDC whether the run is over before each frame
    // but the final one, and ends the showing if so.
    BOOL Step(CDC* pDC);
    const CSlideDrawn& GetDrawn() const { return m_drawn; }
    // The window was blackened (exposed) while the picture came in: the
    // captions and the whole picture are drawn again at once, and the
    // showing ends at the next step. Before the blackening of the showing
    // itself nothing of it is on the screen, and nothing is drawn.
    void Repaint(CDC* pDC);

    // Longest wait for the end of a sound whose device never reports it.
    static constexpr std::chrono::milliseconds kSoundWaitLimit{2000};

private:
    enum class EState { Sound, Frames, Done };
    // The blackening, the captions, and the picture at once or its first frame.
    BOOL Open(CDC* pDC);
    void DrawCaptions(CDC* pDC);
    BOOL DrawFrame(CDC* pDC);

    CSlideShowing m_showing;
    CImage* m_pImage; // what the frames draw: the fitted picture or the processed one
    bool m_bWaitForSound;
    EState m_state;
    CSoundEnded m_pSoundEnded;
    std::chrono::steady_clock::time_point m_soundStart;
    std::unique_ptr<CTransitionFrames> m_pFrames;
    CSlideDrawn m_drawn;
};

// The "WAVE" resource every slide plays before it blackens the screen.
constexpr UINT kSlideSoundId = 132;
// The smallest area that shows a promotional line.
constexpr int kPromoLineMinWidth = 320;
