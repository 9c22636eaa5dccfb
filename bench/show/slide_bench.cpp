// The work of the largest slide the saver takes (kSlideMaxPixels, 8192 x 4096)
// from the file to the processed picture: loading, converting to 24 bits and
// each effect. The screen and SIGTERM wait for this, so it must stay well
// under a second for the slowest effect and depth.
#include "effects/catalogue.h"
#include "resources/module.h"
#include "show/slidepicture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// A stripy picture of kSlideMaxPixels at the given depth, written once.
std::string LargestPicture(int nBitCount)
{
    const std::string strPath = "/tmp/pixsav-bench-slide-" + std::to_string(getpid()) + "-" +
                                std::to_string(nBitCount) + ".bmp";
    if (access(strPath.c_str(), R_OK) == 0)
        return strPath;
    const int nWidth = 8192;
    const int nHeight = static_cast<int>(kSlideMaxPixels / nWidth);
    const int nColors = nBitCount <= 8 ? 1 << nBitCount : 0;
    const long nStride = (static_cast<long>(nWidth) * nBitCount + 31) / 32 * 4;
    const unsigned nOff = 14 + 40 + 4 * nColors;
    std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
    auto put = [&](unsigned v, int n) {
        for (int i = 0; i < n; ++i)
            std::fputc(static_cast<int>(v >> (8 * i)) & 255, pFile);
    };
    std::fputs("BM", pFile);
    put(nOff + static_cast<unsigned>(nStride * nHeight), 4);
    put(0, 4);
    put(nOff, 4);
    put(40, 4);
    put(nWidth, 4);
    put(nHeight, 4);
    put(1, 2);
    put(nBitCount, 2);
    put(0, 4);
    put(0, 4);
    put(2835, 4);
    put(2835, 4);
    put(nColors, 4);
    put(0, 4);
    for (int i = 0; i < nColors; ++i)
        put(static_cast<unsigned>(i * 0x254F1B), 4);
    std::string row(static_cast<size_t>(nStride), '\0');
    for (int y = 0; y < nHeight; ++y) {
        for (long x = 0; x < nStride; ++x)
            row[static_cast<size_t>(x)] = static_cast<char>((x * 7 + y / 16) ^ (x >> 5));
        std::fwrite(row.data(), 1, row.size(), pFile);
    }
    std::fclose(pFile);
    return strPath;
}

void BM_LargestSlide(benchmark::State& state)
{
    AfxSetResourceHandle(GetPixsavModule());
    const int nBitCount = static_cast<int>(state.range(0));
    const std::string strPath = LargestPicture(nBitCount);
    std::vector<std::unique_ptr<CEffect>> effects = CreateEffectCatalogue();
    CEffect* pEffect = state.range(1) < 0 ? nullptr : effects[static_cast<size_t>(state.range(1))].get();
    state.SetLabel(pEffect != nullptr ? pEffect->GetName() : CString("load only"));
    for (auto _ : state) {
        CString strWhy;
        std::unique_ptr<CImage> pImage = LoadSlidePicture(strPath.c_str(), strWhy);
        ApplySlideEffect(pEffect, pImage, strWhy);
        if (!strWhy.empty() || pImage->GetWidth() != 8192)
            state.SkipWithError(strWhy.c_str());
        benchmark::DoNotOptimize(pImage->GetBits());
    }
}

// Depths 1 and 24; the effects in catalogue order (-1: loading alone).
void SlideArgs(benchmark::internal::Benchmark* pBench)
{
    for (int nBits : {1, 24})
        for (int nEffect = -1; nEffect < 9; ++nEffect)
            pBench->Args({nBits, nEffect});
}

BENCHMARK(BM_LargestSlide)->Apply(SlideArgs)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
