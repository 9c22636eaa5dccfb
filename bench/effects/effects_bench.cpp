// Every catalogue effect on a 640 x 480 and a 4000 x 3000 photo-like
// picture. Each case also times a memcpy of the same pixel array in the same
// run and reports the ratio (counter "x_memcpy"): the speed targets are
// stated as such ratios, so they hold on any machine. Times are the
// thread's CPU time.
#include "effects/addnoise.h"
#include "effects/catalogue.h"
#include "effects/monotone.h"
#include "effects/tritone.h"
#include "platform/clock/clock.h"
#include "resources/module.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// Thread CPU time: the machine the benchmarks run on may be shared, and
// waiting for a core is not the effect's cost (nor the memcpy's).
double ThreadSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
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
    const double dStart = ThreadSeconds();
    double dNow = dStart;
    do {
        std::memcpy(pTarget, pSource, nBytes);
        benchmark::ClobberMemory();
        ++nCopies;
        dNow = ThreadSeconds();
    } while (dNow - dStart < 0.1 || nCopies < 5);
    return (dNow - dStart) / nCopies;
}

// Times pEffect on fresh copies of the picture, then a memcpy of it.
void RunEffect(benchmark::State& state, CEffect* pEffect, const CImage& source)
{
    state.SetLabel(pEffect->GetName());

    CImage work(source);
    const std::size_t nBytes = static_cast<std::size_t>(source.GetRowBytes()) * source.GetHeight();
    double dTotal = 0;
    for (auto _ : state) {
        std::memcpy(work.GetBits(), source.GetBits(), nBytes); // a fresh picture, not timed
        const double dStart = ThreadSeconds();
        pEffect->Apply(&work, nullptr);
        benchmark::ClobberMemory();
        const double dSeconds = ThreadSeconds() - dStart;
        state.SetIterationTime(dSeconds);
        dTotal += dSeconds;
    }
    std::vector<BYTE> target(nBytes);
    const double dMemcpy = TimeMemcpy(source.GetBits(), target.data(), nBytes);
    state.counters["memcpy_us"] = dMemcpy * 1e6;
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
    RunEffect(state, catalogue[static_cast<std::size_t>(state.range(0))].get(), PictureFor(state));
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
    RunEffect(state, parts[state.range(0)], PictureFor(state));
    UnfreezeCalendarClock();
}

void EffectArguments(benchmark::internal::Benchmark* pBenchmark)
{
    for (int nSize = 0; nSize < 2; ++nSize)
        for (int nIndex = 0; nIndex < kEffectCatalogueSize; ++nIndex)
            pBenchmark->Args({nIndex, nSize});
    pBenchmark->ArgNames({"effect", "large"});
}

BENCHMARK(BM_Effect)->Apply(EffectArguments)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Part)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"part", "large"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
