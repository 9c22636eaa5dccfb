// The store's budget: the picture being shown and pinned ones always stay; the others leave
// memory least recently shown first. A picture is compressed only the first
// time it leaves; later it is simply dropped again, since the cache still
// holds it.
#include "show/picturestore.h"

#include "image/pixelarray.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

std::size_t g_nBudgetLimit = 0; // SetBudgetLimit's, process-wide

} // namespace

CPictureStore::CPictureStore(std::size_t nBudget, std::string strFolder)
    : m_nBudget(nBudget), m_nResident(0), m_nClock(0), m_cache(std::move(strFolder)), m_bCacheWritable(true)
{
}

CPictureStore::~CPictureStore() = default;

std::size_t CPictureStore::GetDefaultBudget()
{
    std::size_t nBudget = std::size_t(2) << 30;
    const long nPages = ::sysconf(_SC_PHYS_PAGES);
    const long nPageSize = ::sysconf(_SC_PAGESIZE);
    if (nPages > 0 && nPageSize > 0)
        nBudget = std::min(nBudget, static_cast<std::size_t>(nPages) * static_cast<std::size_t>(nPageSize) / 4);
#ifdef PIXSAV_PICTURE_BUDGET_MB
    if (PIXSAV_PICTURE_BUDGET_MB > 0)
        nBudget = std::min(nBudget, static_cast<std::size_t>(PIXSAV_PICTURE_BUDGET_MB) << 20);
#endif
    if (g_nBudgetLimit > 0)
        nBudget = std::min(nBudget, g_nBudgetLimit);
    return nBudget;
}

void CPictureStore::SetBudgetLimit(std::size_t nBytes)
{
    g_nBudgetLimit = nBytes;
}

int CPictureStore::Register()
{
    m_entries.emplace_back();
    return static_cast<int>(m_entries.size() - 1);
}

bool CPictureStore::Has(int nKey) const
{
    return m_entries[static_cast<std::size_t>(nKey)].bStored;
}

bool CPictureStore::IsInMemory(int nKey) const
{
    return m_entries[static_cast<std::size_t>(nKey)].pImage != nullptr;
}

std::size_t CPictureStore::Footprint(const CImage& image)
{
    return GetPixelArrayFootprint(image.GetPixelArraySize());
}

void CPictureStore::MakeRoom(std::size_t nBytes)
{
    FitBudget(-1, GetPixelArrayFootprint(nBytes));
}

void CPictureStore::Pin(int nKey)
{
    ++m_entries[static_cast<std::size_t>(nKey)].nPins;
}

void CPictureStore::Unpin(int nKey)
{
    CEntry& e = m_entries[static_cast<std::size_t>(nKey)];
    if (e.nPins > 0)
        --e.nPins;
}

CImage* CPictureStore::Fetch(int nKey)
{
    CEntry& e = m_entries[static_cast<std::size_t>(nKey)];
    if (!e.bStored)
        return nullptr;
    e.nLastUse = ++m_nClock;
    if (e.pImage == nullptr) {
        // Room first, so memory never holds the budget plus two pictures.
        FitBudget(nKey, GetPixelArrayFootprint(e.nBytes));
        auto pImage = std::make_unique<CImage>();
        std::string strError;
        if (!pImage->CreateLike(e.info) ||
            !m_cache.Read(e.blob, pImage->GetBits(), pImage->GetPixelArraySize(), &strError)) {
            std::fprintf(stderr, "pixsav: %s; the slide is made again\n",
                         strError.empty() ? "no memory for a cached picture" : strError.c_str());
            e.bStored = false;
            return nullptr;
        }
        m_nResident += Footprint(*pImage);
        e.pImage = std::move(pImage);
    }
    FitBudget(nKey);
    return e.pImage.get();
}

CImage* CPictureStore::Add(int nKey, std::unique_ptr<CImage> pImage)
{
    CEntry& e = m_entries[static_cast<std::size_t>(nKey)];
    if (e.pImage != nullptr)
        m_nResident -= Footprint(*e.pImage);
    m_nResident += Footprint(*pImage);
    e.info = *pImage->GetInfo();
    e.nBytes = pImage->GetPixelArraySize();
    e.pImage = std::move(pImage);
    e.bStored = true;
    e.bCached = false;
    e.nLastUse = ++m_nClock;
    FitBudget(nKey);
    return e.pImage.get();
}

void CPictureStore::FitBudget(int nKeep, std::size_t nExtra)
{
    while (m_nResident + nExtra > m_nBudget) {
        // The least recently shown picture that can leave memory.
        CEntry* pOldest = nullptr;
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            CEntry& e = m_entries[i];
            if (static_cast<int>(i) == nKeep || e.pImage == nullptr || e.nPins > 0 || (!e.bCached && !m_bCacheWritable))
                continue;
            if (pOldest == nullptr || e.nLastUse < pOldest->nLastUse)
                pOldest = &e;
        }
        if (pOldest == nullptr)
            return; // what is left stays, over the budget
        if (!pOldest->bCached) {
            std::string strError;
            if (!m_cache.Append(pOldest->pImage->GetBits(), pOldest->pImage->GetPixelArraySize(), &pOldest->blob,
                                &strError)) {
                // Said once: no later picture is offered to the cache.
                m_bCacheWritable = false;
                std::fprintf(stderr, "pixsav: cannot write the picture cache %s; pictures stay in memory\n",
                             strError.c_str());
                continue;
            }
            pOldest->bCached = true;
        }
        m_nResident -= Footprint(*pOldest->pImage);
        pOldest->pImage.reset();
    }
}
