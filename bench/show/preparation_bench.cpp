// The next slide prepared on the worker thread while frames are drawn: a
// 24-megapixel photograph (6000 x 4000) read, processed and fitted to a
// 1920 x 1080 or 3840 x 2160 screen, against the transition frames drawn on
// that screen alone and with the preparation running beside them. Frame
// times should not change beyond noise; the preparation's own time is the
// delay of a first slide.
#include "effects/catalogue.h"
#include "image/image.h"
#include "platform/resources/resource.h"
#include "resources/module.h"
#include "show/horzclose.h"
#include "show/slidejob.h"
#include "show/slideworker.h"
#include "show/zoom.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPhotoWidth = 6000;
constexpr int kPhotoHeight = 4000;

// A photograph-like picture file, made once per run.
const std::string& GetPhotoFile()
{
    static std::string strPath;
    if (!strPath.empty())
        return strPath;
    const char* pszDir = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    strPath = std::string(pszDir) + "/pixsav-bench-24mp-" + std::to_string(getpid()) + ".bmp";
    CImage image;
    image.Create(kPhotoWidth, kPhotoHeight, 0);
    std::uint32_t seed = 12345;
    for (int y = 0; y < kPhotoHeight; ++y) {
        BYTE* p = image.GetPixelAddress(0, y);
        for (int x = 0; x < kPhotoWidth; ++x, p += 3) {
            seed = seed * 1103515245u + 12345u;
            p[0] = static_cast<BYTE>(x * 255 / kPhotoWidth ^ ((seed >> 16) & 15));
            p[1] = static_cast<BYTE>(y * 255 / kPhotoHeight ^ ((seed >> 20) & 15));
            p[2] = static_cast<BYTE>((x + y) / 39);
        }
    }
    CFile file;
    if (file.Open(strPath.c_str(), CFile::modeCreate | CFile::modeWrite))
        image.Write(file);
    file.Close();
    std::atexit([] { std::filesystem::remove(strPath); });
    return strPath;
}

CEffect* GetEffect(int i)
{
    static std::vector<std::unique_ptr<CEffect>> effects = CreateEffectCatalogue();
    return effects[static_cast<std::size_t>(i)].get();
}

std::unique_ptr<CSlideJob> MakeJob(int nWidth, int nHeight, int nEffect)
{
    auto pJob = std::make_unique<CSlideJob>();
    pJob->strPath = GetPhotoFile();
    pJob->pEffect = GetEffect(nEffect);
    pJob->rcArea = CRect(0, 0, nWidth, nHeight);
    pJob->nTextHeight = 16;
    return pJob;
}

// Keeps the worker preparing slides, one after another.
class CBusyWorker {
public:
    CBusyWorker(int nWidth, int nHeight) : m_nWidth(nWidth), m_nHeight(nHeight) { Next(); }
    ~CBusyWorker()
    {
        if (m_pTicket)
            m_worker.Cancel(*m_pTicket);
    }
    // Called between frames: a finished job is followed by the next.
    void Poll()
    {
        if (m_pTicket->IsEnded()) {
            ++m_nPrepared;
            Next();
        }
    }
    int GetPrepared() const { return m_nPrepared; }

private:
    void Next() { m_pTicket = m_worker.Submit(MakeJob(m_nWidth, m_nHeight, 5)); }

    int m_nWidth;
    int m_nHeight;
    CSlideWorker m_worker;
    std::shared_ptr<CSlideWorker::CTicket> m_pTicket;
    int m_nPrepared = 0;
};

// One iteration per frame of a closing transition over the whole screen,
// begun again when it ends; range(2): with the worker preparing meanwhile.
void BM_TransitionFrame(benchmark::State& state)
{
    const int nWidth = static_cast<int>(state.range(0));
    const int nHeight = static_cast<int>(state.range(1));
    const bool bBusy = state.range(2) != 0;
    GetPhotoFile();
    CImage screen;
    screen.Create(nWidth, nHeight, 0);
    CImage picture;
    picture.Create(nWidth, nHeight, 90);
    CHorzCloseTransition close(2);
    CZoomTransition zoom(4);
    std::unique_ptr<CBusyWorker> pBusy;
    if (bBusy)
        pBusy = std::make_unique<CBusyWorker>(nWidth, nHeight);
    CImageDC dc(&screen);
    std::unique_ptr<CTransitionFrames> pFrames;
    bool bZoom = false;
    for (auto _ : state) {
        if (pFrames == nullptr) {
            bZoom = !bZoom;
            pFrames =
                (bZoom ? static_cast<CTransition&>(zoom) : close).Begin(&dc, &picture, CRect(0, 0, nWidth, nHeight));
        }
        if (!pFrames->DrawFrame(&dc))
            pFrames.reset();
        if (pBusy)
            pBusy->Poll();
        benchmark::ClobberMemory();
    }
    if (pBusy)
        state.counters["prepared"] = pBusy->GetPrepared();
    state.SetLabel(bBusy ? "preparing beside" : "alone");
}
BENCHMARK(BM_TransitionFrame)
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 0})
    ->Args({3840, 2160, 1})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);

// The preparation itself on the worker, submitted and waited for, per effect.
void BM_PrepareOnWorker(benchmark::State& state)
{
    const int nEffect = static_cast<int>(state.range(0));
    state.SetLabel(GetEffect(nEffect)->GetName());
    GetPhotoFile();
    CSlideWorker worker;
    for (auto _ : state) {
        const auto pTicket = worker.Submit(MakeJob(1920, 1080, nEffect));
        worker.Wait(*pTicket);
        benchmark::DoNotOptimize(pTicket->IsEnded());
    }
}
BENCHMARK(BM_PrepareOnWorker)->DenseRange(0, 8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    AfxSetResourceHandle(GetPixsavModule());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
