// A long picture list: the settings' load and the show's start (the list
// read, every entry checked to exist, the playlist made) for 1,000 to
// 100,000 bitmap entries with a warm file cache, and the heap each entry
// costs beyond its path once the show has started (bytes_per_entry).
#include "image/image.h"
#include "platform/resources/resource.h"
#include "resources/module.h"
#include "settings/settings.h"
#include "show/slideshow.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Heap in use, mapped blocks (large arrays) included.
std::size_t InUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A private configuration and data home with nCount entries, each a hard
// link to one small bitmap, so that each entry's existence check is real.
class CLongList {
public:
    explicit CLongList(int nCount)
    {
        std::string strTemplate = (fs::temp_directory_path() / "pixsav-longlist-XXXXXX").string();
        if (::mkdtemp(strTemplate.data()) == nullptr)
            std::abort();
        m_root = strTemplate;
        ::setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (m_root / "machine").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (m_root / "cache").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
        fs::create_directories(m_root / "pictures");
        CImage image;
        image.Create(4, 4, 128);
        CStringArray images;
        std::string strFirst;
        char name[64];
        for (int i = 0; i < nCount; ++i) {
            std::snprintf(name, sizeof name, "pictures/holiday-%06d.bmp", i);
            const std::string strPath = (m_root / name).string();
            // A file system allows some 65,000 links to one file.
            if (i % 50000 == 0) {
                strFirst = strPath;
                CFile file;
                if (!file.Open(strFirst.c_str(), CFile::modeCreate | CFile::modeWrite) || !image.Write(file))
                    std::abort();
                file.Close();
            } else {
                fs::create_hard_link(strFirst, strPath);
            }
            m_nPathBytes += strPath.size() + 1;
            images.push_back(strPath);
        }
        CSaverSettings* pSettings = GetSaverSettings();
        pSettings->SetImages(images);
        if (!pSettings->Save())
            std::abort();
        pSettings->RemoveAllImages();
    }
    ~CLongList()
    {
        std::error_code error;
        fs::remove_all(m_root, error);
    }
    std::size_t PathBytes() const { return m_nPathBytes; }

private:
    fs::path m_root;
    std::size_t m_nPathBytes = 0;
};

void BM_LoadSettings(benchmark::State& state)
{
    const int nCount = static_cast<int>(state.range(0));
    CLongList list(nCount);
    for (auto _ : state) {
        GetSaverSettings()->Load();
        benchmark::DoNotOptimize(GetSaverSettings());
    }
    state.SetItemsProcessed(state.iterations() * nCount);
}

void BM_StartShow(benchmark::State& state)
{
    const int nCount = static_cast<int>(state.range(0));
    AfxSetResourceHandle(GetPixsavModule());
    CLongList list(nCount);
    // The show without a list costs the same at any length: measured
    // apart, so only what grows with the list is counted.
    GetSaverSettings()->RemoveAllImages();
    malloc_trim(0);
    std::size_t nEmpty = InUse();
    {
        auto pShow = std::make_unique<CSlideShow>();
        pShow->Initialize();
        nEmpty = InUse() - nEmpty;
    }
    double fBytesPerEntry = 0;
    for (auto _ : state) {
        GetSaverSettings()->RemoveAllImages();
        malloc_trim(0);
        const std::size_t nBefore = InUse();
        GetSaverSettings()->Load();
        auto pShow = std::make_unique<CSlideShow>();
        pShow->Initialize();
        benchmark::DoNotOptimize(pShow->GetSlideCount());
        state.PauseTiming();
        const std::size_t nAfter = InUse();
        fBytesPerEntry = (static_cast<double>(nAfter) - static_cast<double>(nBefore) - static_cast<double>(nEmpty) -
                          static_cast<double>(list.PathBytes())) /
                         nCount;
        pShow.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_entry"] = fBytesPerEntry;
    state.SetItemsProcessed(state.iterations() * nCount);
}

} // namespace

BENCHMARK(BM_LoadSettings)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartShow)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
