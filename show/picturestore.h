// The processed pictures of a run, within a memory budget. Each slide's
// picture is made once and kept for the run. Once a slide has a copy fitted
// to the window it is shown in, only that copy stays in memory: the picture
// itself goes to the cache file (compressed losslessly, written once) and
// comes back, byte for byte as it was, only to be fitted again (the window
// changed size) or looked at whole. When the pictures in memory exceed the
// budget, the least recently shown leave memory too. When the cache cannot
// be written, pictures stay in memory over the budget, and stderr says so
// once. A store without a budget keeps everything in memory.
#pragma once

#include "image/image.h"
#include "show/cachefile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <list>
#include <unordered_map>
#include <vector>

class CPictureStore {
public:
    // nBudget: bytes of pixel arrays kept in memory; strFolder: where the
    // cache file is made when the budget is first exceeded.
    CPictureStore(std::size_t nBudget, std::string strFolder);
    ~CPictureStore();
    CPictureStore(const CPictureStore&) = delete;
    CPictureStore& operator=(const CPictureStore&) = delete;

    // A quarter of physical memory, at most 256 MiB, lowered further by the
    // build setting PIXSAV_PICTURE_BUDGET_MB when given.
    static std::size_t GetDefaultBudget();
    // Lowers the default budget of stores made from now on, for tools and
    // tests that run the whole saver (0: no limit beyond the default).
    static void SetBudgetLimit(std::size_t nBytes);

    // A key for one picture; nothing is stored under it yet.
    int Register();
    bool Has(int nKey) const;
    // The picture, in memory and marked as just shown; the pointer stays
    // valid until the next Fetch or Add. nullptr when nothing was stored
    // under the key, or when the cache no longer gives it back (the caller
    // makes it again).
    CImage* Fetch(int nKey);
    // Stores a newly made picture and returns it as Fetch would.
    CImage* Add(int nKey, std::unique_ptr<CImage> pImage);
    // The same, for a picture a slide's preparation has written to the
    // cache already (as blob): it leaves memory without being compressed.
    CImage* AddCached(int nKey, std::unique_ptr<CImage> pImage, const CPictureCacheFile::CBlob& blob);
    // The cache a slide's preparation writes a newly fitted picture to,
    // away from the main thread; null when this store keeps its pictures
    // in memory (no budget, or the cache cannot be written).
    CPictureCacheFile* GetCacheForJobs();
    // A preparation could not write to the cache: stderr says so (once)
    // and no picture is offered to it again.
    void NoteCacheFailure(const std::string& strError);
    // A pinned picture stays in memory (a transition or a preparation is
    // reading it) until as many Unpin calls; pin only what is in memory.
    void Pin(int nKey);
    void Unpin(int nKey);
    // The picture's size, read from what is kept of it (no pixels are read
    // back); FALSE when nothing was stored under the key.
    bool GetSize(int nKey, int* pnWidth, int* pnHeight) const;
    // The copy fitted to nWidth x nHeight, marked as just shown; null when
    // none of that size is kept. The copy is shared: whoever holds it may
    // draw from it after it has left the store.
    std::shared_ptr<CImage> FetchFitted(int nKey, int nWidth, int nHeight);
    // Keeps pFitted (of another size than the picture) as the copy for the
    // window the picture is shown in, in place of any copy for another size;
    // the picture itself leaves memory as soon as nothing pins it.
    void AddFitted(int nKey, std::shared_ptr<CImage> pFitted);
    // The picture leaves memory when a fitted copy stands in for it and
    // nothing pins it (after a look at the whole picture).
    void Settle(int nKey);
    // Before a picture of nBytes is made: the others leave memory until it
    // will fit beside them.
    void MakeRoom(std::size_t nBytes);

    // Memory of the pixel arrays in memory now (as GetPixelArrayFootprint counts it).
    std::size_t GetResidentBytes() const { return m_nResident; }
    bool IsInMemory(int nKey) const;
    const std::string& GetCachePath() const { return m_cache.GetPath(); }

private:
    // A 40-byte header and the blob, kept only for keys a picture was
    // stored under; the pictures in memory are in m_inMemory, least recently
    // shown first.
    struct CEntry {
        std::unique_ptr<CImage> pImage; // null while only in the cache
        bool bCached = false;           // a blob in the cache file holds it
        CPictureCacheFile::CBlob blob;
        BITMAPINFOHEADER header{}; // the header it comes back with (24-bit)
        // The whole block, only for a picture whose colour entries hold
        // something (a true-colour file's palette hint).
        std::unique_ptr<BITMAPINFO> pInfo;
        std::size_t nBytes = 0; // its pixel array
        // The copy for the window the picture is shown in, when its size
        // differs from the picture's; shared with the showing that draws it.
        std::shared_ptr<CImage> pFitted;
        std::list<int>::iterator itInMemory; // valid while pImage or pFitted is in memory
        int nPins = 0;
    };
    CEntry* Find(int nKey);
    const CEntry* Find(int nKey) const;
    static bool IsListed(const CEntry& e) { return e.pImage != nullptr || e.pFitted != nullptr; }
    // Marks the entry as just shown; bListed: it was in memory before.
    void Touch(int nKey, CEntry& e, bool bListed);
    // The picture out of memory, written to the cache first when it is not
    // there yet; FALSE when it has to stay (the cache cannot take it).
    bool DropPicture(CEntry& e);
    void DropFitted(CEntry& e);
    // Takes the entry off the list of those in memory once nothing of it is.
    void Unlist(CEntry& e);
    // Moves pictures other than nKeep out of memory until the rest and
    // nExtra bytes fit.
    void FitBudget(int nKeep, std::size_t nExtra = 0);
    static std::size_t Footprint(const CImage& image);

    std::size_t m_nBudget;
    int m_nKeys = 0; // keys handed out
    std::unordered_map<int, CEntry> m_entries;
    std::list<int> m_inMemory;
    std::size_t m_nResident;
    CPictureCacheFile m_cache;
    bool m_bCacheWritable;
};
