// Transition frames on 1920 x 1080 and 3840 x 2160 screens from a 4000 x
// 3000 processed picture, as the slide draws them: the picture stretched
// once into its size on the screen (the "fit" case), then every frame
// copied from it. Each case times every frame on its own and reports the
// mean and the slowest frame as multiples of a memcpy of one frame buffer,
// measured in the same run. The "plain" cases stretch the whole picture for
// one frame, as every frame did before. "ZoomPrepared" is the zoom with its
// halved copies made ahead, as the slide's preparation makes them: every
// frame, the first included, is then a frame like the others
// (max_all_x_copy), and prepare_ms is what the preparation spends on them.
#include "show/fitrect.h"
#include "show/horzclose.h"
#include "show/slidetransition.h"
#include "show/transitionpicture.h"
#include "show/vertclose.h"
#include "show/zoom.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using CClock = std::chrono::steady_clock;

// A photograph-like picture: smooth gradients with fine noise.
void FillPhotoLike(CImage& image, int w, int h)
{
    image.Create(w, h, 0);
    std::uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        BYTE* p = image.GetPixelAddress(0, y);
        for (int x = 0; x < w; ++x, p += 3) {
            seed = seed * 1103515245u + 12345u;
            p[0] = static_cast<BYTE>(x * 255 / w ^ ((seed >> 16) & 15));
            p[1] = static_cast<BYTE>(y * 255 / h ^ ((seed >> 20) & 15));
            p[2] = static_cast<BYTE>((x + y) / 23);
        }
    }
}

CImage& GetSource()
{
    static CImage source;
    if (source.GetWidth() != 4000)
        FillPhotoLike(source, 4000, 3000);
    return source;
}

// Where the slide puts a 4:3 picture at 96 DPI: two 19-pixel line heights
// at the top, one at the bottom.
CRect GetDest(int nScreenWidth, int nScreenHeight)
{
    return FitRect(CRect(0, 38, nScreenWidth, nScreenHeight - 19), CRect(0, 0, 4000, 3000), FALSE);
}

// Median time of a memcpy of one 24-bit frame buffer, in nanoseconds.
double MeasureFrameCopy(int w, int h)
{
    const std::size_t n = static_cast<std::size_t>((w * 3 + 3) & ~3) * h;
    std::vector<BYTE> a(n, 1);
    std::vector<BYTE> b(n, 2);
    std::vector<double> times;
    for (int i = 0; i < 15; ++i) {
        const auto t0 = CClock::now();
        std::memcpy(b.data(), a.data(), n);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
        times.push_back(std::chrono::duration<double, std::nano>(CClock::now() - t0).count());
        std::swap(a, b);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A screen context that times each frame from the end of the one before.
class CTimingDC : public CImageDC {
public:
    explicit CTimingDC(CImage* pImage) : CImageDC(pImage) {}
    void Start() { m_last = CClock::now(); }
    std::vector<double> m_frames; // nanoseconds

protected:
    void OnPictureDrawn() override
    {
        const auto now = CClock::now();
        m_frames.push_back(std::chrono::duration<double, std::nano>(now - m_last).count());
        m_last = now;
    }

private:
    CClock::time_point m_last;
};

constexpr int kZoomPrepared = 5;

std::unique_ptr<CTransition> MakeTransition(int nKind)
{
    switch (nKind) {
    case 0: return std::make_unique<CHorzCloseTransition>(2);
    case 1: return std::make_unique<CVertCloseTransition>(2);
    case 2: return std::make_unique<CSlideTransition>(1, 5);
    case 3: return std::make_unique<CSlideTransition>(-1, 5);
    default: return std::make_unique<CZoomTransition>(4);
    }
}

void Frames(benchmark::State& state, int nKind, int w, int h)
{
    const CRect rcDest = GetDest(w, h);
    CImage fitted;
    fitted.Create(rcDest.Width(), rcDest.Height(), 0);
    {
        CImageDC dc(&fitted);
        GetSource().Draw(&dc, CRect(0, 0, rcDest.Width(), rcDest.Height()));
    }
    CImage screen;
    screen.Create(w, h, 0);
    std::unique_ptr<CTransition> pTransition = MakeTransition(nKind);
    const double dCopy = MeasureFrameCopy(w, h);
    // Each frame's fastest time over the runs, so that a frame is not
    // charged for the machine's other work.
    std::vector<double> best;
    double dPrepare = 0;
    for (auto _ : state) {
        CTimingDC dc(&screen);
        if (nKind == kZoomPrepared) {
            const auto t0 = CClock::now();
            CHalvedCopies copies = MakeHalvedCopies(&fitted);
            const double d = std::chrono::duration<double, std::nano>(CClock::now() - t0).count();
            dPrepare = dPrepare == 0 ? d : std::min(dPrepare, d);
            std::unique_ptr<CTransitionFrames> pFrames = pTransition->BeginWithCopies(&dc, &fitted, rcDest,
                                                                                      std::move(copies));
            dc.Start();
            while (pFrames->DrawFrame(&dc)) {
            }
        } else {
            dc.Start();
            pTransition->Draw(&dc, &fitted, rcDest);
        }
        if (best.empty())
            best = dc.m_frames;
        for (std::size_t i = 0; i < best.size() && i < dc.m_frames.size(); ++i)
            best[i] = std::min(best[i], dc.m_frames[i]);
    }
    // The first frame also makes what the others copy from (the zoom's
    // halved copies); it is reported on its own.
    double dSum = 0;
    double dMax = 0;
    for (std::size_t i = 1; i < best.size(); ++i) {
        dSum += best[i];
        dMax = std::max(dMax, best[i]);
    }
    const double nRest = static_cast<double>(std::max<std::size_t>(best.size(), 2) - 1);
    state.counters["frames"] = static_cast<double>(best.size());
    state.counters["first_ms"] = best.empty() ? 0.0 : best[0] / 1e6;
    state.counters["mean_ms"] = dSum / nRest / 1e6;
    state.counters["max_ms"] = dMax / 1e6;
    state.counters["copy_ms"] = dCopy / 1e6;
    state.counters["mean_x_copy"] = dSum / nRest / dCopy;
    state.counters["max_x_copy"] = dMax / dCopy;
    const double dMaxAll = best.empty() ? 0.0 : std::max(dMax, best[0]);
    state.counters["max_all_x_copy"] = dMaxAll / dCopy;
    if (nKind == kZoomPrepared)
        state.counters["prepare_ms"] = dPrepare / 1e6;
}

// One frame as every frame was drawn before: the whole picture stretched.
void PlainFrame(benchmark::State& state, int w, int h)
{
    const CRect rcDest = GetDest(w, h);
    CImage screen;
    screen.Create(w, h, 0);
    CImageDC dc(&screen);
    const double dCopy = MeasureFrameCopy(w, h);
    for (auto _ : state) {
        GetSource().Draw(&dc, rcDest);
        benchmark::ClobberMemory();
    }
    state.counters["copy_ms"] = dCopy / 1e6;
}

void BM_Fit(benchmark::State& state, int w, int h)
{
    const CRect rcDest = GetDest(w, h);
    CImage fitted;
    fitted.Create(rcDest.Width(), rcDest.Height(), 0);
    CImageDC dc(&fitted);
    for (auto _ : state) {
        GetSource().Draw(&dc, CRect(0, 0, rcDest.Width(), rcDest.Height()));
        benchmark::ClobberMemory();
    }
}

const char* const kNames[] = {"HorzClose", "VertClose", "SlideRight", "SlideLeft", "Zoom", "ZoomPrepared"};

void Register()
{
    for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
        const std::string strSize = std::to_string(w) + "x" + std::to_string(h);
        for (int k = 0; k < 6; ++k)
            benchmark::RegisterBenchmark(("BM_Frames/" + std::string(kNames[k]) + "/" + strSize).c_str(),
                                         [k, w = w, h = h](benchmark::State& s) { Frames(s, k, w, h); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        benchmark::RegisterBenchmark(("BM_PlainFrame/" + strSize).c_str(), [w = w, h = h](benchmark::State& s) {
            PlainFrame(s, w, h);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_FitOncePerSlide/" + strSize).c_str(), [w = w, h = h](benchmark::State& s) {
            BM_Fit(s, w, h);
        })->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
