// The store's budget: the picture being shown and pinned ones always stay; the others leave
// memory least recently shown first. A picture is compressed only the first
// time it leaves; later it is simply dropped again, since the cache still
// holds it.
#include "show/picturestore.h"

#include "image/pixelarray.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <unistd.h>

namespace {

std::size_t g_nBudgetLimit = 0; // SetBudgetLimit's, process-wide

} // namespace

// A budget of the largest size_t value means no budget; Settle and GetCacheForJobs test for it. No
// file is made here: the cache makes its own on the first Append.
CPictureStore::CPictureStore(std::size_t nBudget, std::string strFolder)
    : m_nBudget(nBudget), m_nResident(0), m_cache(std::move(strFolder)), m_bCacheWritable(true)
{
}

CPictureStore::~CPictureStore() = default;

// Each source can only lower the figure. With 512 MiB of physical memory a quarter is 128 MiB,
// which wins; with 8 GiB the quarter is 2 GiB and 256 MiB stands.
std::size_t CPictureStore::GetDefaultBudget()
{
    // The slides keep their copies at the size they are shown: 256 MiB holds
    // some sixty of them at 1920 x 1080.
    std::size_t nBudget = std::size_t(256) << 20;
    const long nPages = ::sysconf(_SC_PHYS_PAGES);
    const long nPageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf answers -1 when it does not know, and the cast would turn that into a huge number.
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

// Keys count up from 0, so the -1 that MakeRoom passes to FitBudget as the key to keep matches no
// entry. The entry itself appears only with Add.
int CPictureStore::Register()
{
    return m_nKeys++;
}

CPictureStore::CEntry* CPictureStore::Find(int nKey)
{
    auto it = m_entries.find(nKey);
    return it != m_entries.end() ? &it->second : nullptr;
}

const CPictureStore::CEntry* CPictureStore::Find(int nKey) const
{
    auto it = m_entries.find(nKey);
    return it != m_entries.end() ? &it->second : nullptr;
}

bool CPictureStore::Has(int nKey) const
{
    return Find(nKey) != nullptr;
}

bool CPictureStore::IsInMemory(int nKey) const
{
    const CEntry* e = Find(nKey);
    return e != nullptr && e->pImage != nullptr;
}

std::size_t CPictureStore::Footprint(const CImage& image)
{
    return GetPixelArrayFootprint(image.GetPixelArraySize());
}

void CPictureStore::MakeRoom(std::size_t nBytes)
{
    FitBudget(-1, GetPixelArrayFootprint(nBytes));
}

// Moves the key to the recently shown end of the list. splice keeps itInMemory valid, while an
// unlisted entry gets a new node. Callers work out bListed before they change pImage or pFitted; a
// wrong value would list the key twice or use an iterator that points nowhere.
void CPictureStore::Touch(int nKey, CEntry& e, bool bListed)
{
    if (bListed)
        m_inMemory.splice(m_inMemory.end(), m_inMemory, e.itInMemory);
    else
        e.itInMemory = m_inMemory.insert(m_inMemory.end(), nKey);
}

// Call after resetting a pointer: the key stays listed while the entry still has its picture or
// its fitted copy.
void CPictureStore::Unlist(CEntry& e)
{
    if (!IsListed(e))
        m_inMemory.erase(e.itInMemory);
}

// Also true when the picture had already left. The pixels are released only after the cache holds
// them, so a failed write loses nothing.
bool CPictureStore::DropPicture(CEntry& e)
{
    if (e.pImage == nullptr)
        return true;
    if (!e.bCached) {
        if (!m_bCacheWritable)
            return false;
        std::string strError;
        if (!m_cache.Append(e.pImage->GetBits(), e.pImage->GetPixelArraySize(), &e.blob, &strError)) {
            NoteCacheFailure(strError);
            return false;
        }
        e.bCached = true;
    }
    // Counted off before the reset, since the footprint is read from the image.
    m_nResident -= Footprint(*e.pImage);
    e.pImage.reset();
    Unlist(e);
    return true;
}

// Nothing is written to the cache. A showing that shares the copy can go on using it, but it no
// longer counts towards m_nResident.
void CPictureStore::DropFitted(CEntry& e)
{
    if (e.pFitted == nullptr)
        return;
    m_nResident -= Footprint(*e.pFitted);
    e.pFitted.reset();
    Unlist(e);
}

// A picture in memory is only marked as shown. One that left is rebuilt from its stored header and
// its blob, after others have made room. On failure the whole entry goes, so Has turns false and
// the caller can Add a new picture under the same key.
CImage* CPictureStore::Fetch(int nKey)
{
    CEntry* pEntry = Find(nKey);
    if (pEntry == nullptr)
        return nullptr;
    CEntry& e = *pEntry;
    if (e.pImage == nullptr) {
        // Room first, so memory never holds the budget plus two pictures.
        BITMAPINFO info{};
        if (e.pInfo != nullptr)
            info = *e.pInfo;
        // The header applies in both cases; pInfo exists only when there are colour entries to
        // restore too.
        info.bmiHeader = e.header;
        FitBudget(nKey, GetPixelArrayFootprint(e.nBytes));
        auto pImage = std::make_unique<CImage>();
        std::string strError;
        if (!pImage->CreateLike(info) ||
            !m_cache.Read(e.blob, pImage->GetBits(), pImage->GetPixelArraySize(), &strError)) {
            std::fprintf(stderr, "pixsav: %s; the slide is made again\n",
                         strError.empty() ? "no memory for a cached picture" : strError.c_str());
            DropFitted(e);
            m_entries.erase(nKey);
            return nullptr;
        }
        m_nResident += Footprint(*pImage);
        // IsListed has to be asked before pImage is set: at this point it is true only if a fitted
        // copy kept the entry on the list.
        Touch(nKey, e, IsListed(e));
        e.pImage = std::move(pImage);
    } else {
        Touch(nKey, e, true);
    }
    FitBudget(nKey);
    return e.pImage.get();
}

// Replaces whatever the key held: the old picture and fitted copy are counted off, and the new one
// is counted in before it is moved into the entry. The new picture itself is spared by FitBudget,
// even when it alone exceeds the budget.
CImage* CPictureStore::Add(int nKey, std::unique_ptr<CImage> pImage)
{
    CEntry& e = m_entries[nKey];
    const bool bListed = IsListed(e);
    if (e.pImage != nullptr)
        m_nResident -= Footprint(*e.pImage);
    if (e.pFitted != nullptr) {
        // A copy of what was there before.
        m_nResident -= Footprint(*e.pFitted);
        e.pFitted.reset();
    }
    m_nResident += Footprint(*pImage);
    const BITMAPINFO& info = *pImage->GetInfo();
    e.header = info.bmiHeader;
    e.nBytes = pImage->GetPixelArraySize();
    const auto* pColors = reinterpret_cast<const BYTE*>(info.bmiColors);
    // Most of the block is worth keeping only if some colour byte is set; otherwise the header
    // alone is enough to recreate the picture.
    const bool bColors = std::any_of(pColors, pColors + sizeof info.bmiColors, [](BYTE b) { return b != 0; });
    e.pInfo = bColors ? std::make_unique<BITMAPINFO>(info) : nullptr;
    Touch(nKey, e, bListed);
    e.pImage = std::move(pImage);
    // A blob from an earlier picture under this key does not match the new pixels, so the next
    // drop has to write again.
    e.bCached = false;
    FitBudget(nKey);
    return e.pImage.get();
}

CImage* CPictureStore::AddCached(int nKey, std::unique_ptr<CImage> pImage, const CPictureCacheFile::CBlob& blob)
{
    // Add clears bCached, so the blob is recorded after it. Add's own FitBudget skips nKey, so the
    // picture is not compressed a second time in between.
    CImage* pAdded = Add(nKey, std::move(pImage));
    CEntry& e = m_entries.find(nKey)->second;
    e.blob = blob;
    e.bCached = true;
    return pAdded;
}

CPictureCacheFile* CPictureStore::GetCacheForJobs()
{
    return m_bCacheWritable && m_nBudget != std::numeric_limits<std::size_t>::max() ? &m_cache : nullptr;
}

void CPictureStore::NoteCacheFailure(const std::string& strError)
{
    if (!m_bCacheWritable)
        return;
    // Said once: no later picture is offered to the cache.
    m_bCacheWritable = false;
    std::fprintf(stderr, "pixsav: cannot write the picture cache %s; pictures stay in memory\n", strError.c_str());
}

// A negative biHeight marks rows stored top down, so -1080 is answered as 1080.
bool CPictureStore::GetSize(int nKey, int* pnWidth, int* pnHeight) const
{
    const CEntry* e = Find(nKey);
    if (e == nullptr)
        return false;
    *pnWidth = static_cast<int>(e->header.biWidth);
    *pnHeight = static_cast<int>(e->header.biHeight < 0 ? -e->header.biHeight : e->header.biHeight);
    return true;
}

// Only an exact match in both dimensions counts. The entry is listed for certain here, because
// pFitted is not null.
std::shared_ptr<CImage> CPictureStore::FetchFitted(int nKey, int nWidth, int nHeight)
{
    CEntry* e = Find(nKey);
    if (e == nullptr || e->pFitted == nullptr || e->pFitted->GetWidth() != nWidth || e->pFitted->GetHeight() != nHeight)
        return nullptr;
    Touch(nKey, *e, true);
    return e->pFitted;
}

void CPictureStore::AddFitted(int nKey, std::shared_ptr<CImage> pFitted)
{
    CEntry* e = Find(nKey);
    if (e == nullptr || pFitted == nullptr)
        return;
    // Handing back the very copy already held changes no count; it is only marked as shown.
    if (e->pFitted != pFitted) {
        const bool bListed = IsListed(*e);
        if (e->pFitted != nullptr)
            m_nResident -= Footprint(*e->pFitted);
        m_nResident += Footprint(*pFitted);
        e->pFitted = std::move(pFitted);
        Touch(nKey, *e, bListed);
    } else {
        Touch(nKey, *e, true);
    }
    // Settle comes first so that the full picture is gone before the budget is measured; the other
    // way round, other slides might be pushed out needlessly.
    Settle(nKey);
    FitBudget(nKey);
}

// When the cache cannot take the picture, DropPicture leaves it in memory beside its fitted copy.
void CPictureStore::Settle(int nKey)
{
    CEntry* e = Find(nKey);
    // Without a budget nothing is worth compressing.
    if (e != nullptr && e->pFitted != nullptr && e->nPins == 0 && m_nBudget != std::numeric_limits<std::size_t>::max())
        DropPicture(*e);
}

void CPictureStore::Pin(int nKey)
{
    if (CEntry* e = Find(nKey))
        ++e->nPins;
}

void CPictureStore::Unpin(int nKey)
{
    if (CEntry* e = Find(nKey); e != nullptr && e->nPins > 0) {
        // A fitted copy may have arrived while the picture was pinned, when Settle had to pass it
        // over; the last Unpin makes up for that.
        if (--e->nPins == 0)
            Settle(nKey);
    }
}

// Walks once from the least recently shown entry and stops as soon as the rest fits. With a budget
// of 256 MiB, 250 in memory and 8 extra, the sum is 258; dropping one entry of 8 gives 250 and
// ends the loop.
void CPictureStore::FitBudget(int nKeep, std::size_t nExtra)
{
    auto it = m_inMemory.begin();
    while (m_nResident + nExtra > m_nBudget && it != m_inMemory.end()) {
        // The least recently shown entry that can leave memory: its fitted
        // copy is simply dropped (it is made again from the picture).
        const int nKey = *it;
        ++it; // before the entry is taken off the list
        CEntry& e = m_entries.find(nKey)->second;
        // The last condition passes over pictures that exist nowhere but in memory. An entry with
        // just a fitted copy can still leave when the cache is not writable.
        if (nKey == nKeep || e.nPins > 0 || (e.pImage != nullptr && !e.bCached && !m_bCacheWritable))
            continue;
        // Reached with false when this very write fails; the entry then keeps its fitted copy as
        // well.
        if (!DropPicture(e))
            continue;
        DropFitted(e);
    }
    // What is left stays, over the budget.
}
