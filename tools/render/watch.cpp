// The proxies note the slide when its caption is asked for (once per slide
// drawing) and the transition when it draws.
#include "tools/render/watch.h"

// Constructing a CShowWatch replaces the effects and transitions of a show by proxies that write
// to the watch's tick record and forward the work. The show keeps owning its effects, so an effect
// proxy borrows the original, while a transition proxy takes the original over. BeginTick clears
// the record between ticks, but the counts per slide keep growing.
class CShowWatch::CEffectProxy : public CEffect {
public:
    // The name is asked of the inner effect directly, so building a proxy leaves the tick record
    // alone.
    CEffectProxy(CShowWatch* pWatch, int nSlide, CEffect* pInner)
        : CEffect(pInner->GetName()), m_pWatch(pWatch), m_nSlide(nSlide), m_pInner(pInner)
    {
    }
    CString GetName() const override
    {
        m_pWatch->m_tick.nSlide = m_nSlide;
        m_pWatch->m_tick.strCaption = m_pInner->GetName();
        return m_pWatch->m_tick.strCaption;
    }
    BOOL Apply(CImage* pImage, CImage* pExtra) override
    {
        ++m_pWatch->m_tick.nApplied;
        // m_nSlide is an index into the show's slides, and m_applied was given one entry for each
        // of them.
        ++m_pWatch->m_applied[static_cast<size_t>(m_nSlide)];
        return m_pInner->Apply(pImage, pExtra);
    }
    int GetStepCount(CImage* pImage) override { return m_pInner->GetStepCount(pImage); }

private:
    CShowWatch* m_pWatch;
    int m_nSlide;
    CEffect* m_pInner;
};

class CShowWatch::CTransitionProxy : public CTransition {
public:
    CTransitionProxy(CShowWatch* pWatch, int nIndex, std::unique_ptr<CTransition> pInner)
        : m_pWatch(pWatch), m_nIndex(nIndex), m_pInner(std::move(pInner))
    {
    }
    void Draw(CDC* pDC, CImage* pImage, CRect rcTarget) override
    {
        m_pWatch->m_tick.nTransition = m_nIndex;
        m_pInner->Draw(pDC, pImage, rcTarget);
    }

private:
    CShowWatch* m_pWatch;
    int m_nIndex;
    std::unique_ptr<CTransition> m_pInner;
};

CShowWatch::CShowWatch(CSlideShow* pShow)
{
    m_applied.assign(pShow->m_slides.size(), 0);
    for (size_t i = 0; i < pShow->m_slides.size(); ++i) {
        CSlide* pSlide = pShow->m_slides[i].get();
        // A slide without an effect stays unwrapped, and its count stays 0.
        if (pSlide->m_pEffect == nullptr)
            continue;
        m_effectProxies.push_back(std::make_unique<CEffectProxy>(this, static_cast<int>(i), pSlide->m_pEffect));
        pSlide->m_pEffect = m_effectProxies.back().get();
    }
    for (size_t i = 0; i < pShow->m_transitions.size(); ++i) {
        // The original moves into the proxy before the assignment, so the slot is already empty
        // when the proxy takes its place and nothing is deleted.
        pShow->m_transitions[i] =
            std::make_unique<CTransitionProxy>(this, static_cast<int>(i), std::move(pShow->m_transitions[i]));
    }
}
