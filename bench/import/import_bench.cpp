// Speed and memory of bringing photos in: one 4000 x 3000 JPEG to a
// 1920 x 1080 BMP in this process and as a whole pixsav-import run, beside
// vipsthumbnail doing the same work in the same run; many photos on 1 to 8
// jobs; --sync over already imported photos with nothing changed. Process
// cases report their peak memory (maxrss) from wait4.
#include "tools/import/import.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Photos for the whole run, made once: a 4000 x 3000 camera-like picture
// (smooth gradients, fine noise) as a quality-90 JPEG.
class CBenchPhotos {
public:
    CBenchPhotos()
    {
        std::string templ = (fs::temp_directory_path() / "pixsav-bench-XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr)
            std::abort();
        m_root = templ;
        VIPS_INIT("bench_import");
        VipsImage *pXyz = nullptr, *pGrad = nullptr, *pNoise = nullptr, *pSum = nullptr, *pPhoto = nullptr;
        vips_xyz(&pXyz, 4000, 3000, nullptr); // two bands: x and y
        const double scale[2] = {255.0 / 4000, 255.0 / 3000};
        const double offset[2] = {0, 0};
        vips_linear(pXyz, &pGrad, scale, offset, 2, nullptr);
        VipsImage* pBands[3] = {pGrad, pGrad, pGrad};
        VipsImage* pJoined = nullptr;
        vips_bandjoin(pBands, &pJoined, 3, nullptr); // x, y, x, y, x, y
        VipsImage* pThree = nullptr;
        vips_extract_band(pJoined, &pThree, 0, "n", 3, nullptr);
        vips_gaussnoise(&pNoise, 4000, 3000, "sigma", 6.0, "mean", 0.0, nullptr);
        vips_add(pThree, pNoise, &pSum, nullptr);
        vips_cast_uchar(pSum, &pPhoto, nullptr);
        VipsImage* pSrgb = nullptr;
        vips_copy(pPhoto, &pSrgb, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
        m_strPhoto = (m_root / "photo.jpg").string();
        if (vips_jpegsave(pSrgb, m_strPhoto.c_str(), "Q", 90, nullptr) != 0)
            std::abort();
        for (VipsImage* p : {pXyz, pGrad, pJoined, pThree, pNoise, pSum, pPhoto, pSrgb})
            g_object_unref(p);
        std::ifstream in(m_strPhoto, std::ios::binary);
        m_strBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ~CBenchPhotos()
    {
        std::error_code error;
        fs::remove_all(m_root, error);
    }

    const fs::path& Root() const { return m_root; }
    const std::string& Photo() const { return m_strPhoto; }

    // A folder of nCount photos, each the photo with different bytes after
    // its end so that every one is decoded (none is a copy of another).
    std::string Folder(int nCount)
    {
        const fs::path folder = m_root / ("many-" + std::to_string(nCount));
        if (fs::exists(folder))
            return folder.string();
        fs::create_directories(folder);
        for (int i = 0; i < nCount; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.jpg", i);
            std::ofstream(folder / name, std::ios::binary) << m_strBytes << "pixsav" << i;
        }
        return folder.string();
    }

    // A folder of nCount small distinct photos.
    std::string SmallFolder(int nCount)
    {
        const fs::path folder = m_root / ("small-" + std::to_string(nCount));
        if (fs::exists(folder))
            return folder.string();
        fs::create_directories(folder);
        VipsImage* pBlack = nullptr;
        vips_black(&pBlack, 64, 48, "bands", 3, nullptr);
        void* pBuffer = nullptr;
        size_t nSize = 0;
        vips_jpegsave_buffer(pBlack, &pBuffer, &nSize, nullptr);
        const std::string bytes(static_cast<const char*>(pBuffer), nSize);
        g_free(pBuffer);
        g_object_unref(pBlack);
        for (int i = 0; i < nCount; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "p%04d.jpg", i);
            std::ofstream(folder / name, std::ios::binary) << bytes << i;
        }
        return folder.string();
    }

    const std::string& Bytes() const { return m_strBytes; }

private:
    fs::path m_root;
    std::string m_strPhoto;
    std::string m_strBytes;
};

CBenchPhotos& Photos()
{
    static CBenchPhotos photos;
    return photos;
}

// Runs a program to its end under GNU time, which reports the program's
// own peak resident memory (a child forked from this large process would
// count this process's pages too); the peak in MB.
double RunProcess(const std::vector<std::string>& args, const fs::path& home)
{
    const std::string strReport = (home / "time.txt").string();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::unsetenv("DISPLAY");
        const int fdNull = ::open("/dev/null", O_WRONLY);
        ::dup2(fdNull, 1);
        std::vector<std::string> all = {"/usr/bin/time", "-f", "%M", "-o", strReport};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (const std::string& arg : all)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", args[0].c_str());
        std::abort();
    }
    double dKb = 0;
    std::ifstream(strReport) >> dKb;
    return dKb / 1024.0;
}

// A fresh home for each run, so nothing is found already imported.
fs::path FreshHome(const char* pszName)
{
    const fs::path home = Photos().Root() / pszName;
    std::error_code error;
    fs::remove_all(home, error);
    fs::create_directories(home);
    return home;
}

void BM_OneJpegInProcess(benchmark::State& state)
{
    CBenchPhotos& photos = Photos();
    std::string strError;
    CWrittenFiles files;
    CImportJob job;
    job.m_strFolder = (photos.Root() / "inprocess").string();
    job.m_pFiles = &files;
    fs::create_directories(job.m_strFolder);
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(job.m_strFolder))
            fs::remove(entry.path(), error);
        state.ResumeTiming();
        CImportResult result = ImportPhoto({photos.Photo()}, job);
        if (result.m_state != EImportState::Imported)
            state.SkipWithError(result.m_strError.c_str());
    }
}
BENCHMARK(BM_OneJpegInProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_OneJpegPixsavImport(benchmark::State& state)
{
    double dPeak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path home = FreshHome("import-one");
        state.ResumeTiming();
        dPeak = std::max(
            dPeak, RunProcess({PIXSAV_IMPORT_TOOL, "--jobs", "1", "--size", "1920x1080", Photos().Photo()}, home));
    }
    state.counters["maxrss_MB"] = dPeak;
}
BENCHMARK(BM_OneJpegPixsavImport)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_OneJpegVipsthumbnail(benchmark::State& state)
{
    double dPeak = 0;
    const fs::path home = FreshHome("vipsthumbnail");
    const std::string out = (home / "out.ppm").string();
    for (auto _ : state)
        dPeak = std::max(dPeak, RunProcess({VIPSTHUMBNAIL, "--size", "1920x1080", "-o", out, Photos().Photo()}, home));
    state.counters["maxrss_MB"] = dPeak;
}
BENCHMARK(BM_OneJpegVipsthumbnail)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int ManyCount()
{
    const char* p = std::getenv("PIXSAV_BENCH_PHOTOS");
    return p != nullptr && std::atoi(p) > 0 ? std::atoi(p) : 200;
}

// Many 4000 x 3000 photos on state.range(0) jobs; photos/s and the peak.
void BM_ManyJpegsOnJobs(benchmark::State& state)
{
    const int nCount = ManyCount();
    const std::string folder = Photos().Folder(nCount);
    double dPeak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path home = FreshHome("import-many");
        state.ResumeTiming();
        dPeak = std::max(dPeak, RunProcess({PIXSAV_IMPORT_TOOL, "--jobs", std::to_string(state.range(0)), "--size",
                                            "1920x1080", folder},
                                           home));
    }
    state.counters["photos_per_s"] = benchmark::Counter(static_cast<double>(nCount) * state.iterations(),
                                                        benchmark::Counter::kIsRate);
    state.counters["maxrss_MB"] = dPeak;
}
BENCHMARK(BM_ManyJpegsOnJobs)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// --sync over 1,000 imported photos with nothing changed.
void BM_SyncThousandUnchanged(benchmark::State& state)
{
    const std::string folder = Photos().SmallFolder(1000);
    const fs::path home = FreshHome("sync");
    RunProcess({PIXSAV_IMPORT_TOOL, "--sync", "--size", "1920x1080", folder}, home);
    for (auto _ : state)
        RunProcess({PIXSAV_IMPORT_TOOL, "--sync", "--size", "1920x1080", folder}, home);
}
BENCHMARK(BM_SyncThousandUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
