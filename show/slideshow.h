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
#include "show/transition.h"

#include <cstddef>
#include <memory>
#include <vector>

// How one show runs, fixed when it is made.
struct CShowOptions {
    int nFirstSlide = 0;                // tick k shows slide (k + nFirstSlide) mod the slide count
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
    // Once per tick, with the whole client area.
    void ShowNext(CDC* pDC, CRect rcArea);

    // What the show holds, for those that watch it.
    int GetTick() const { return m_nTick; } // slides drawn so far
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
    CSlideList m_slides; // they point into the effects, the store and the sources
};

// Shown on every tick while there are no slides.
constexpr const char* kNoImagesText = "Use the settings to add images.";
