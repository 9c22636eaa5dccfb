// The slide show: every picture of the settings through every effect of the
// catalogue, one slide per timer tick, with the tick's transition and, while
// the companion product is absent, the tick's promotional line.
#pragma once

#include "effects/effect.h"
#include "platform/draw/dc.h"
#include "platform/types/wintypes.h"
#include "show/decodedsource.h"
#include "show/picturestore.h"
#include "show/showobserver.h"
#include "show/slide.h"
#include "show/slidelist.h"
#include "show/slideworker.h"
#include "show/transition.h"

#include <cstddef>
#include <memory>
#include <vector>

// How one show runs, fixed when it is made.
struct CShowOptions {
    int nFirstSlide = 0; // tick k shows slide (k + nFirstSlide) mod the slide count
    // The show's window among the run's windows (one per monitor): with at
    // least as many pictures as windows, window m of M starts at slide
    // E * floor(m * P / M) in place of nFirstSlide (P pictures, E effects),
    // so no two monitors start on the same picture.
    int nWindow = 0;
    int nWindowCount = 1;
    BOOL bSound = TRUE;                 // whether slides play the slide sound (when the settings say so)
    int nBudgetShare = 1;               // the show keeps 1 / nBudgetShare of the memory budget
    CShowObserver* pObserver = nullptr; // told what each tick drew, or null; not owned
};

class CSlideShow {
public:
    // The product's nine effects and five transitions. The effects read
    // their captions from the artwork: the resource handle is set first.
    explicit CSlideShow(const CShowOptions& options = CShowOptions());
    // Every picture through these effects, brought in by these transitions
    // in turn (at least one).
    CSlideShow(std::vector<std::unique_ptr<CEffect>> effects, std::vector<std::unique_ptr<CTransition>> transitions,
               const CShowOptions& options = CShowOptions());
    virtual ~CSlideShow();
    CSlideShow(const CSlideShow&) = delete;
    CSlideShow& operator=(const CSlideShow&) = delete;

    // Once, when the saver window is created: the companion check, the
    // picture store and the playlist from the settings.
    void Initialize();
    // Once per tick, with the whole client area: the tick's slide drawn
    // whole, its sound played through.
    void ShowNext(CDC* pDC, CRect rcArea);

    // The same tick in steps, for a window that draws one frame per
    // refresh. With a worker, the next tick's picture is prepared on it
    // while this tick is on the screen (the first from Initialize's
    // PrepareNext); without one it is made when the tick begins.
    void SetWorker(CSlideWorker* pWorker) { m_pWorker = pWorker; }
    // Starts preparing the next tick's slide for rcArea, unless that is
    // under way or done already.
    void PrepareNext(CDC* pDC, CRect rcArea);
    // No preparation is under way: BeginNext will not wait.
    bool IsNextPrepared() const;
    // Waits for the preparation, asking pDC between waits whether the run
    // is over; FALSE when it is (the preparation is then cancelled).
    BOOL WaitForNext(CDC* pDC);
    // Stops the preparation and waits until nothing of it runs.
    void CancelPreparation();
    // Begins the next tick: the slide sound starts (without waiting for its
    // end) and what can be drawn at once is drawn. FALSE when the tick is
    // over already (the observer has been told).
    BOOL BeginNext(CDC* pDC, CRect rcArea);
    // One more frame of the tick under way; FALSE once it is over.
    BOOL StepNext(CDC* pDC);
    bool IsTickUnderWay() const { return m_pRun != nullptr; }
    // The run is over: the tick under way ends where it stands (nothing
    // more is drawn) and the observer is told, as of a tick that ran out.
    void StopTick()
    {
        if (m_pRun != nullptr)
            EndTick();
    }
    // The window was blackened during the tick (CSlideRun::Repaint).
    void RepaintTick(CDC* pDC)
    {
        if (m_pRun != nullptr)
            m_pRun->Repaint(pDC);
    }

    // What the show holds, for those that watch it.
    int GetTick() const { return m_nTick; } // slides drawn so far
    // The slide tick k shows (the slide count must not be 0).
    int GetSlideOfTick(int k) const;
    BOOL IsCompanionInstalled() const { return m_bCompanionInstalled; }
    const CStringArray& GetPromoLines() const { return m_promoLines; }
    int GetEffectCount() const { return static_cast<int>(m_effects.size()); }
    const CEffect& GetEffect(int i) const { return *m_effects[static_cast<std::size_t>(i)]; }
    int GetTransitionCount() const { return static_cast<int>(m_transitions.size()); }
    // Picture-major: slide i is picture i / the effect count through effect
    // i mod the effect count.
    int GetSlideCount() const { return static_cast<int>(m_slides.size()); }
    const CSlide& GetSlide(int i) const { return *m_slides[static_cast<std::size_t>(i)]; }
    // Null until Initialize.
    const CPictureStore* GetStore() const { return m_pStore.get(); }
    const CDecodedSource& GetSources() const { return m_sources; }

private:
    // Starts tick k; bWaitForSound plays the sound through first.
    BOOL Begin(CDC* pDC, CRect rcArea, bool bWaitForSound);
    // The end of the tick under way: the observer is told.
    void EndTick();

    CShowOptions m_options;
    CStringArray m_promoLines;
    std::vector<std::unique_ptr<CEffect>> m_effects; // catalogue order
    std::vector<std::unique_ptr<CTransition>> m_transitions;
    BOOL m_bCompanionInstalled;
    int m_nTick;
    // The processed pictures within the memory budget, and the decoded file
    // a photo's consecutive slides share; made by Initialize.
    std::unique_ptr<CPictureStore> m_pStore;
    CDecodedSource m_sources;
    CSlideList m_slides;   // they point into the effects, the store and the sources
    int m_nFirstSlide = 0; // the slide tick 0 shows

    CSlideWorker* m_pWorker = nullptr;
    std::shared_ptr<CSlideWorker::CTicket> m_pNext; // the next tick's preparation, or null
    int m_nNextSlide = -1;                          // the slide m_pNext prepares
    std::unique_ptr<CSlideRun> m_pRun;              // the tick under way, or null
    int m_nRunSlide = -1;
    CString m_strRunPromoLine;
};

// Shown on every tick while there are no slides.
constexpr const char* kNoImagesText = "Use the settings to add images.";
