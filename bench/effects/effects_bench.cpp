// Every catalogue effect on a 640 x 480 and a 4000 x 3000 photo-like
// picture, at 1, 2 and 4 threads and on every core. Each case also times a
// memcpy of the same pixel array (on one thread) in the same run and reports
// the ratio (counter "x_memcpy"): the speed targets are stated as such
// ratios, so they hold on any machine. Times are wall time.
#include "effects/addnoise.h"
#include "effects/catalogue.h"
#include "effects/monotone.h"
#include "effects/tritone.h"
#include "platform/clock/clock.h"
#include "platform/threads/threadpool.h"
#include "resources/module.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Wall time: the bands run on several threads. On a shared machine,
// waiting for a core counts; run when it is quiet.
double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Sky, sun and grainy hills in integer arithmetic.
void FillPhotoLike(CImage& image)
{
    const int nWidth = image.GetWidth();
    const int nHeight = image.GetHeight();
    for (int y = 0; y < nHeight; ++y) {
        BYTE* p = image.GetPixelAddress(0, y);
        for (int x = 0; x < nWidth; ++x, p += 3) {
            const int fx = x * 1024 / nWidth;
            const int fy = y * 1024 / nHeight;
            int r = 90 + 120 * fy / 1024;
            int g = 140 + 80 * fy / 1024;
            int b = 235 - 40 * fy / 1024;
            const int dx = fx - 737;
            const int dy = fy - 256;
            if (dx * dx + dy * dy < 12583) {
                r = 255;
                g = 230;
                b = 120;
            }
            const int nHill = 600 + std::abs((fx * 3) % 512 - 256) / 4 + std::abs((fx * 7 + 100) % 256 - 128) / 4;
            if (fy > nHill) {
                const int nGrain = ((x * 37 + y * 91) ^ (x * y)) % 41;
                r = 30 + 60 * (1024 - fy) / 1024 + nGrain;
                g = 70 + 110 * (1024 - fy) / 1024 + nGrain;
                b = 20 + nGrain / 2;
            }
            p[0] = static_cast<BYTE>(b & 0xFF);
            p[1] = static_cast<BYTE>(g & 0xFF);
            p[2] = static_cast<BYTE>(r & 0xFF);
        }
    }
}

struct CPictures {
    CImage small;
    CImage large;
    CPictures()
    {
        small.Create(640, 480, 0);
        large.Create(4000, 3000, 0);
        FillPhotoLike(small);
        FillPhotoLike(large);
    }
};

CPictures& GetPictures()
{
    static CPictures pictures; // built once for all cases
    return pictures;
}

// Mean seconds of one memcpy of nBytes, over enough copies to be stable.
double TimeMemcpy(const BYTE* pSource, BYTE* pTarget, std::size_t nBytes)
{
    std::memcpy(pTarget, pSource, nBytes); // warm both buffers
    int nCopies = 0;
    const double dStart = WallSeconds();
    double dNow = dStart;
    do {
        std::memcpy(pTarget, pSource, nBytes);
        benchmark::ClobberMemory();
        ++nCopies;
        dNow = WallSeconds();
    } while (dNow - dStart < 0.1 || nCopies < 5);
    return (dNow - dStart) / nCopies;
}

// Times pEffect on fresh copies of the picture with nThreads (0: every
// core), then a memcpy of it.
void RunEffect(benchmark::State& state, CEffect* pEffect, const CImage& source, int nThreads)
{
    state.SetLabel(pEffect->GetName());
    const CEffectRun run{nullptr, nullptr, nThreads};

    CImage work(source);
    const std::size_t nBytes = static_cast<std::size_t>(source.GetRowBytes()) * source.GetHeight();
    double dTotal = 0;
    for (auto _ : state) {
        std::memcpy(work.GetBits(), source.GetBits(), nBytes); // a fresh picture, not timed
        const double dStart = WallSeconds();
        pEffect->Apply(&work, nullptr, run);
        benchmark::ClobberMemory();
        const double dSeconds = WallSeconds() - dStart;
        state.SetIterationTime(dSeconds);
        dTotal += dSeconds;
    }
    std::vector<BYTE> target(nBytes);
    const double dMemcpy = TimeMemcpy(source.GetBits(), target.data(), nBytes);
    state.counters["memcpy_us"] = dMemcpy * 1e6;
    state.counters["threads"] = nThreads > 0 ? nThreads : CThreadPool::GetProcessPool().GetThreadCount();
    state.counters["x_memcpy"] = dTotal / static_cast<double>(state.iterations()) / dMemcpy;
}

const CImage& PictureFor(const benchmark::State& state)
{
    return state.range(1) == 0 ? GetPictures().small : GetPictures().large;
}

void BM_Effect(benchmark::State& state)
{
    AfxSetResourceHandle(GetPixsavModule());
    FreezeCalendarClock(1700000000);
    auto catalogue = CreateEffectCatalogue();
    RunEffect(state, catalogue[static_cast<std::size_t>(state.range(0))].get(), PictureFor(state),
              static_cast<int>(state.range(2)));
    UnfreezeCalendarClock();
}

// The building blocks on their own: Antique's two parts and one tritone.
void BM_Part(benchmark::State& state)
{
    FreezeCalendarClock(1700000000);
    CMonotoneEffect monotone(0x004080);
    CAddNoiseEffect noise(0.08);
    CTritoneEffect tritone(0x000A45, 0x5372AF, 0xBAC1DB);
    CEffect* parts[] = {&monotone, &noise, &tritone};
    RunEffect(state, parts[state.range(0)], PictureFor(state), static_cast<int>(state.range(2)));
    UnfreezeCalendarClock();
}

// Threads 0: every core the process may use.
void EffectArguments(benchmark::internal::Benchmark* pBenchmark)
{
    for (int nSize = 0; nSize < 2; ++nSize)
        for (int nIndex = 0; nIndex < kEffectCatalogueSize; ++nIndex)
            for (int nThreads : {1, 2, 4, 0})
                pBenchmark->Args({nIndex, nSize, nThreads});
    pBenchmark->ArgNames({"effect", "large", "threads"});
}

BENCHMARK(BM_Effect)->Apply(EffectArguments)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Part)
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {1, 0}})
    ->ArgNames({"part", "large", "threads"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
