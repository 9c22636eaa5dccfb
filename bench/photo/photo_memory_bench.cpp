// The photo engine's working factors: each format (and interlacing) decoded
// at its own size in a child process of its own, whose peak memory (VmHWM)
// above a child that decoded a 16-pixel photo, less the decoded result, is
// the decode's working memory. factor = working memory / (width x height x
// bands x bytes per band): the number GetWorkingFactor must not fall below.
// Also the time of one decode in this process.
#include "photo/decodebudget.h"
#include "photo/photodecoder.h"
#include "tests/photo/photo_fixtures.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 2400, kHeight = 1600;

const char* g_pszSelf = nullptr;

struct CCase {
    const char* m_pszName;
    EFixture m_fixture;
    int m_nBands;
    int m_nBytesPerBand;
};

const CCase kCases[] = {
    {"photo.jpg", EFixture::Jpeg, 3, 1},     {"progressive.jpg", EFixture::ProgressiveJpeg, 3, 1},
    {"alpha.png", EFixture::PngAlpha, 4, 1}, {"interlaced.png", EFixture::InterlacedPng, 3, 1},
    {"deep.png", EFixture::Png16, 3, 2},     {"photo.webp", EFixture::Webp, 3, 1},
    {"scan.tif", EFixture::Tiff, 3, 1},      {"photo.heic", EFixture::Heic, 3, 1},
    {"photo.avif", EFixture::Avif, 3, 1},    {"anim.gif", EFixture::Gif, 3, 1},
};

const fs::path& Folder()
{
    // Never destroyed, so the removal at exit can still name it.
    static const fs::path* pFolder = [] {
        std::string strTemplate = (fs::temp_directory_path() / "pixsav-photo-memory-XXXXXX").string();
        if (::mkdtemp(strTemplate.data()) == nullptr)
            std::abort();
        auto* pPath = new fs::path(strTemplate);
        std::atexit([] {
            std::error_code error;
            fs::remove_all(Folder(), error);
        });
        return pPath;
    }();
    return *pFolder;
}

std::string MakePhoto(const CCase& c)
{
    const std::string strPath = (Folder() / c.m_pszName).string();
    if (!fs::exists(strPath) && !SaveFixture(strPath, MakeMarkedPicture(kWidth, kHeight), c.m_fixture))
        std::abort();
    return strPath;
}

// The child's peak resident memory in KiB after decoding strPath, as the
// child reads it (VmHWM: its own, from its exec on, whatever this process
// held when it forked).
long DecodeInChild(const std::string& strPath)
{
    const std::string strCommand = std::string("'") + g_pszSelf + "' --decode '" + strPath + "'";
    std::FILE* pChild = ::popen(strCommand.c_str(), "r");
    if (pChild == nullptr)
        return -1;
    long nPeakKb = -1;
    if (std::fscanf(pChild, "%ld", &nPeakKb) != 1)
        nPeakKb = -1;
    return ::pclose(pChild) == 0 ? nPeakKb : -1;
}

long ReadPeakKb()
{
    std::FILE* pStatus = std::fopen("/proc/self/status", "r");
    char line[256];
    long nKb = -1;
    while (pStatus != nullptr && std::fgets(line, sizeof line, pStatus) != nullptr)
        if (std::sscanf(line, "VmHWM: %ld kB", &nKb) == 1)
            break;
    if (pStatus != nullptr)
        std::fclose(pStatus);
    return nKb;
}

void BM_WorkingFactor(benchmark::State& state)
{
    const CCase& c = kCases[state.range(0)];
    state.SetLabel(c.m_pszName);
    const std::string strPath = MakePhoto(c);
    // A child that starts libvips and decodes a tiny photo: what every
    // child costs before the decode that is measured.
    static const long nBaseKb = [] {
        const std::string strTiny = (Folder() / "tiny.png").string();
        SaveFixture(strTiny, MakeMarkedPicture(4, 4), EFixture::Png16);
        return DecodeInChild(strTiny);
    }();
    long nPeakKb = 0;
    for (auto _ : state)
        nPeakKb = DecodeInChild(strPath);
    const double fNominal = static_cast<double>(kWidth) * kHeight * c.m_nBands * c.m_nBytesPerBand;
    const double fResult = static_cast<double>(kWidth) * kHeight * 3;
    const double fWorking = static_cast<double>(nPeakKb - nBaseKb) * 1024 - fResult;
    state.counters["peak_MiB"] = static_cast<double>(nPeakKb) / 1024;
    state.counters["factor"] = fWorking / fNominal;
}

BENCHMARK(BM_WorkingFactor)
    ->DenseRange(0, static_cast<int>(std::size(kCases)) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_DecodeOwnSize(benchmark::State& state)
{
    const CCase& c = kCases[state.range(0)];
    state.SetLabel(c.m_pszName);
    const std::string strPath = MakePhoto(c);
    for (auto _ : state) {
        CPhotoPixels pixels;
        if (DecodePhotoFile(strPath, CPhotoFit(), pixels).m_result != EPhotoResult::Ok)
            state.SkipWithError("the photo did not decode");
        benchmark::DoNotOptimize(pixels.m_rgb.data());
    }
}

BENCHMARK(BM_DecodeOwnSize)->DenseRange(0, static_cast<int>(std::size(kCases)) - 1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--decode") == 0) {
        // The child: one decode at the photo's own size, nothing else.
        CPhotoPixels pixels;
        if (DecodePhotoFile(argv[2], CPhotoFit(), pixels).m_result != EPhotoResult::Ok)
            return 1;
        std::printf("%ld\n", ReadPeakKb());
        return 0;
    }
    g_pszSelf = argv[0];
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
