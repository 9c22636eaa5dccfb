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
#include "show/transition.h"

#include <memory>
#include <vector>

class CSlideShow {
public:
    CSlideShow();
    virtual ~CSlideShow();
    CSlideShow(const CSlideShow&) = delete;
    CSlideShow& operator=(const CSlideShow&) = delete;

    // Once, when the saver window is created.
    void Initialize();
    // Once per tick, with the whole client area.
    void ShowNext(CDC* pDC, CRect rcArea);

    std::vector<std::unique_ptr<CSlide>> m_slides; // picture-major: slide i = picture i / 9, effect i % 9
    CStringArray m_promoLines;
    std::vector<std::unique_ptr<CEffect>> m_effects; // catalogue order
    std::vector<std::unique_ptr<CTransition>> m_transitions;
    BOOL m_bCompanionInstalled;
    int m_nTick; // slides drawn so far
    int m_nFirstSlide; // tick k shows slide (k + m_nFirstSlide) mod the slide count
    BOOL m_bSound;     // whether slides play the slide sound (when the settings say so)
    int m_nBudgetShare; // the show keeps 1 / m_nBudgetShare of the memory budget
    // The processed pictures within the memory budget, and the decoded file
    // a photo's consecutive slides share; made by Initialize.
    std::unique_ptr<CPictureStore> m_pStore;
    CDecodedSource m_sources;
    CShowObserver* m_pObserver; // told what each tick drew, or null; not owned
};

// Shown on every tick while there are no slides.
constexpr const char* kNoImagesText = "Use the settings to add images.";
