// The first showing of a slide from a 4000 x 3000 BMP file, per effect: the
// file read and converted, the effect applied and the picture fitted and
// drawn on a 1920 x 1080 screen (no transition, no sound), as the show does
// it when the slide first comes up. Against reading the file alone and a
// memcpy of the picture's pixels, in the same run.
#include "effects/catalogue.h"
#include "image/image.h"
#include "platform/resources/resource.h"
#include "resources/module.h"
#include "settings/settings.h"
#include "show/slide.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A photograph-like picture file, made once per run.
const std::string& GetPictureFile()
{
    static std::string strPath;
    if (!strPath.empty())
        return strPath;
    const char* pszDir = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    strPath = std::string(pszDir) + "/pixsav-bench-" + std::to_string(getpid()) + ".bmp";
    CImage image;
    image.Create(4000, 3000, 0);
    std::uint32_t seed = 12345;
    for (int y = 0; y < 3000; ++y) {
        BYTE* p = image.GetPixelAddress(0, y);
        for (int x = 0; x < 4000; ++x, p += 3) {
            seed = seed * 1103515245u + 12345u;
            p[0] = static_cast<BYTE>(x * 255 / 4000 ^ ((seed >> 16) & 15));
            p[1] = static_cast<BYTE>(y * 255 / 3000 ^ ((seed >> 20) & 15));
            p[2] = static_cast<BYTE>((x + y) / 27);
        }
    }
    CFile file;
    if (file.Open(strPath.c_str(), CFile::modeCreate | CFile::modeWrite))
        image.Write(file);
    file.Close();
    std::atexit([] { std::filesystem::remove(strPath); });
    return strPath;
}

void BM_ReadFile(benchmark::State& state)
{
    const std::string& strPath = GetPictureFile();
    for (auto _ : state) {
        CImage image;
        image.Load(strPath.c_str());
        benchmark::DoNotOptimize(image.GetBits());
    }
}
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);

void BM_CopyPicture(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(4000 * 3) * 3000;
    std::vector<BYTE> a(n, 1);
    std::vector<BYTE> b(n, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), n);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyPicture)->Unit(benchmark::kMillisecond);

void BM_FirstShowing(benchmark::State& state)
{
    static std::vector<std::unique_ptr<CEffect>> effects = CreateEffectCatalogue();
    CEffect* pEffect = effects[static_cast<std::size_t>(state.range(0))].get();
    state.SetLabel(pEffect->GetName());
    CSaverSettings* pSettings = GetSaverSettings();
    pSettings->SetEnableSound(FALSE);
    pSettings->SetEnableTransitions(FALSE);
    const std::string& strPath = GetPictureFile();
    CImage screen;
    screen.Create(1920, 1080, 0);
    for (auto _ : state) {
        CSlide slide(strPath, pEffect);
        CImageDC dc(&screen);
        slide.Draw(&dc, CRect(0, 0, 1920, 1080), nullptr, CString());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FirstShowing)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Settings from a private, empty folder; the effects' artwork from the program.
    const std::string strConfig = "/tmp/pixsav-bench-config-" + std::to_string(getpid());
    setenv("XDG_CONFIG_HOME", strConfig.c_str(), 1);
    AfxSetResourceHandle(GetPixsavModule());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(strConfig);
    return 0;
}
