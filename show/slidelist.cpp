// Slides made on demand keep their store keys for the run, as slides made
// up front did; a slide is never made twice.
#include "show/slidelist.h"

void CSlideList::Reset(std::shared_ptr<const CStringArray> pPaths, const std::vector<std::unique_ptr<CEffect>>& effects,
                       CPictureStore* pStore, CDecodedSource* pSources)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_made.clear();
    m_pPaths = std::move(pPaths);
    m_effects.clear();
    for (const std::unique_ptr<CEffect>& pEffect : effects)
        m_effects.push_back(pEffect.get());
    m_pStore = pStore;
    m_pSources = pSources;
    m_nCount = m_pPaths != nullptr ? m_pPaths->size() * m_effects.size() : 0;
}

const std::unique_ptr<CSlide>& CSlideList::operator[](std::size_t i) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    std::unique_ptr<CSlide>& pSlide = m_made[i];
    if (pSlide == nullptr) {
        const std::size_t nEffects = m_effects.size();
        pSlide = std::make_unique<CSlide>((*m_pPaths)[i / nEffects], m_effects[i % nEffects], m_pStore, m_pSources);
    }
    return pSlide;
}
