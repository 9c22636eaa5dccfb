// The show's playlist, picture-major: slide i is picture i / E through
// effect i mod E (E effects). The pictures' paths are the settings' list,
// shared and held once; a slide is made the first time it is asked for, so
// a long list costs its paths and little more until its slides are shown.
#pragma once

#include "effects/effect.h"
#include "show/decodedsource.h"
#include "show/picturestore.h"
#include "show/slide.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class CSlideList {
public:
    CSlideList() = default;
    CSlideList(const CSlideList&) = delete;
    CSlideList& operator=(const CSlideList&) = delete;

    // The playlist of these pictures through these effects; the effects,
    // the store and the sources outlive the list.
    void Reset(std::shared_ptr<const CStringArray> pPaths, const std::vector<std::unique_ptr<CEffect>>& effects,
               CPictureStore* pStore, CDecodedSource* pSources);

    std::size_t size() const { return m_nCount; }
    bool empty() const { return m_nCount == 0; }
    // Slide i, made now when it was never asked for (i below size()).
    const std::unique_ptr<CSlide>& operator[](std::size_t i) const;

private:
    std::shared_ptr<const CStringArray> m_pPaths;
    std::vector<CEffect*> m_effects;
    CPictureStore* m_pStore = nullptr;
    CDecodedSource* m_pSources = nullptr;
    std::size_t m_nCount = 0;
    mutable std::mutex m_mutex; // slides may be asked for from a worker thread
    mutable std::unordered_map<std::size_t, std::unique_ptr<CSlide>> m_made;
};
