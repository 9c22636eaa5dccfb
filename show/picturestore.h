// The processed pictures of a run, within a memory budget. Each slide's
// picture is made once and kept for the run; when the pictures in memory
// exceed the budget, the least recently shown go to the cache file
// (compressed losslessly, written once) and come back when their slide is
// shown again, byte for byte as they were. When the cache cannot be
// written, pictures stay in memory over the budget, and stderr says so once.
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

    // A quarter of physical memory, at most 2 GiB, lowered further by the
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
    // A pinned picture stays in memory (a transition or a preparation is
    // reading it) until as many Unpin calls; pin only what is in memory.
    void Pin(int nKey);
    void Unpin(int nKey);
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
        std::list<int>::iterator itInMemory;
        int nPins = 0;
    };
    CEntry* Find(int nKey);
    const CEntry* Find(int nKey) const;
    // Marks the picture in memory as just shown.
    void Touch(int nKey, CEntry& e);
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
