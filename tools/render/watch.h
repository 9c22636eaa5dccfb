// Watches a running show from outside: every slide's effect and every
// transition is wrapped in a proxy that notes which slide, caption and
// transition a tick really used, then hands the work to the original.
#pragma once

#include "effects/effect.h"
#include "show/slideshow.h"
#include "show/transition.h"

#include <memory>
#include <vector>

struct CTickRecord {
    int nSlide = -1;      // -1: no slide drawn
    CString strCaption;
    int nTransition = -1; // -1: no transition ran
    int nApplied = 0;     // effect applications during the tick
};

class CShowWatch {
public:
    // Wraps the show's slides' effects and its transitions. The watch must
    // outlive every use of the show; the show keeps owning its objects.
    explicit CShowWatch(CSlideShow* pShow);
    CShowWatch(const CShowWatch&) = delete;
    CShowWatch& operator=(const CShowWatch&) = delete;

    void BeginTick() { m_tick = CTickRecord(); }
    const CTickRecord& GetTick() const { return m_tick; }
    // Effect applications of each slide so far.
    const std::vector<int>& GetAppliedCounts() const { return m_applied; }

private:
    class CEffectProxy;
    class CTransitionProxy;

    CTickRecord m_tick;
    std::vector<int> m_applied;
    std::vector<std::unique_ptr<CEffect>> m_effectProxies;
};
