// Hostile files (tests/hostile/corpus, written by make_corpus.py, and the
// special files made here: a folder, a FIFO, /dev/zero, an unreadable file)
// through the slide's loader with every effect, and through pixsav-fx in a
// child process watched for time and memory.
#include "effects/catalogue.h"
#include "resources/module.h"
#include "show/slidepicture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct CHostileCase {
    std::string strPath;
    std::string strExpect; // "loads WxH", "partial WxH" or "default"
    std::string strReason; // part of the message; empty for "loads"
};

std::vector<CHostileCase> ReadCases()
{
    std::vector<CHostileCase> cases;
    std::ifstream in(PIXSAV_HOSTILE_DIR "/cases.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        CHostileCase c;
        std::getline(fields, c.strPath, '\t');
        std::getline(fields, c.strExpect, '\t');
        std::getline(fields, c.strReason, '\t');
        c.strPath = PIXSAV_HOSTILE_DIR "/" + c.strPath;
        cases.push_back(c);
    }
    return cases;
}

class HostileFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxSetResourceHandle(GetPixsavModule());
        m_dir = std::filesystem::path(testing::TempDir()) / ("pixsav-hostile-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir / "folder.bmp");
        ASSERT_EQ(mkfifo((m_dir / "fifo.bmp").c_str(), 0600), 0);
        m_cases = ReadCases();
        ASSERT_FALSE(m_cases.empty());
        m_cases.push_back({(m_dir / "folder.bmp").string(), "default", "Is a directory"});
        m_cases.push_back({(m_dir / "fifo.bmp").string(), "default", "not a regular file"});
        m_cases.push_back({"/dev/zero", "default", "not a regular file"});
        m_cases.push_back({(m_dir / "missing.bmp").string(), "default", "No such file or directory"});
        // Root reads any file whatever its mode: then this case cannot arise.
        if (geteuid() != 0) {
            std::ofstream((m_dir / "unreadable.bmp").string()) << "BM";
            std::filesystem::permissions(m_dir / "unreadable.bmp", std::filesystem::perms::none);
            m_cases.push_back({(m_dir / "unreadable.bmp").string(), "default", "Permission denied"});
        }
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path m_dir;
    std::vector<CHostileCase> m_cases;
};

// Width and height the case expects, the default's for "default".
void ExpectedSize(const CHostileCase& c, int& nWidth, int& nHeight)
{
    nWidth = nHeight = 16;
    std::sscanf(c.strExpect.c_str(), "%*s %dx%d", &nWidth, &nHeight);
}

bool IsWhiteDefault(const CImage& image)
{
    if (image.GetWidth() != 16 || image.GetHeight() != 16)
        return false;
    for (size_t i = 0; i < image.GetPixelArraySize(); ++i)
        if (image.GetBits()[i] != 255)
            return false;
    return true;
}

TEST_F(HostileFiles, SlideLoaderGivesThePictureOrTheDefaultWithItsReason)
{
    std::vector<std::unique_ptr<CEffect>> effects = CreateEffectCatalogue();
    for (const CHostileCase& c : m_cases) {
        SCOPED_TRACE(c.strPath);
        int nWidth, nHeight;
        ExpectedSize(c, nWidth, nHeight);
        for (const auto& pEffect : effects) {
            SCOPED_TRACE(pEffect->GetName());
            CString strWhy;
            BOOL bPartial = FALSE;
            std::unique_ptr<CImage> pImage = LoadSlidePicture(c.strPath.c_str(), strWhy, &bPartial);
            ASSERT_NE(pImage, nullptr);
            EXPECT_EQ(pImage->GetBitCount(), 24);
            EXPECT_EQ(pImage->GetWidth(), nWidth);
            EXPECT_EQ(pImage->GetHeight(), nHeight);
            EXPECT_EQ(bPartial, c.strExpect.rfind("partial", 0) == 0);
            if (c.strExpect == "default") {
                EXPECT_TRUE(IsWhiteDefault(*pImage));
            }
            if (c.strReason.empty()) {
                EXPECT_EQ(strWhy, "");
            } else {
                EXPECT_NE(strWhy.find(c.strReason), CString::npos) << strWhy;
            }
            CString strEffectWhy;
            EXPECT_TRUE(ApplySlideEffect(pEffect.get(), pImage, strEffectWhy));
            EXPECT_EQ(strEffectWhy, "");
            EXPECT_EQ(pImage->GetWidth(), nWidth);
            EXPECT_EQ(pImage->GetHeight(), nHeight);
        }
    }
}

TEST_F(HostileFiles, FxEndsInTimeWithinBoundedMemoryAndSaysWhy)
{
    // Generous bounds for a sanitizer build on a busy machine; a file that
    // made the tool allocate what its header claims, or wait on a FIFO,
    // would break them by far.
    constexpr auto kTimeLimit = std::chrono::seconds(20);
    constexpr long kMemoryLimitKb = 1L << 20;
    const std::string strErr = (m_dir / "stderr.txt").string();
    const std::string strOut = (m_dir / "out.bmp").string();
    for (const CHostileCase& c : m_cases) {
        SCOPED_TRACE(c.strPath);
        std::filesystem::remove(strOut);
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (!freopen(strErr.c_str(), "w", stderr))
                _exit(127);
            alarm(60); // a hang ends as SIGALRM, not as a stuck test run
            execl(PIXSAV_FX_PATH, PIXSAV_FX_PATH, "--time", "1", "--effect", "Colored Chalk", c.strPath.c_str(),
                  strOut.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int nStatus = 0;
        struct rusage usage {};
        ASSERT_EQ(wait4(pid, &nStatus, 0, &usage), pid);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_LT(elapsed, kTimeLimit);
        EXPECT_LT(usage.ru_maxrss, kMemoryLimitKb);
        ASSERT_TRUE(WIFEXITED(nStatus)) << "signal " << WTERMSIG(nStatus);
        std::ifstream errIn(strErr);
        const std::string strMessage((std::istreambuf_iterator<char>(errIn)), std::istreambuf_iterator<char>());
        if (c.strExpect.rfind("loads", 0) == 0) {
            EXPECT_EQ(WEXITSTATUS(nStatus), 0) << strMessage;
            EXPECT_EQ(strMessage, "");
        } else {
            EXPECT_EQ(WEXITSTATUS(nStatus), 1) << strMessage;
            EXPECT_NE(strMessage.find(c.strPath + ": "), std::string::npos) << strMessage;
            EXPECT_NE(strMessage.find(c.strReason), std::string::npos) << strMessage;
        }
        // A picture comes out only when there was one to read.
        EXPECT_EQ(std::filesystem::exists(strOut), c.strExpect != "default");
    }
}

TEST(HostileReport, EachFileIsReportedOncePerRun)
{
    testing::internal::CaptureStderr();
    ReportSlidePicture("pixsav", "/pictures/a.bmp", "not a BMP file");
    ReportSlidePicture("pixsav", "/pictures/a.bmp", "not a BMP file");
    ReportSlidePicture("pixsav", "/pictures/b.bmp", "");
    ReportSlidePicture("pixsav", "/pictures/b.bmp", "not a regular file");
    ReportSlidePicture("pixsav", "/pictures/b.bmp", "not a regular file");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "pixsav: /pictures/a.bmp: not a BMP file\npixsav: /pictures/b.bmp: not a regular file\n");
}

// Virtual memory the process has mapped now, in bytes.
long long MappedBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoll(line.substr(7)) * 1024;
    return 0;
}

TEST(HostileMemory, EffectOutOfMemoryGivesTheDefaultAndSaysSo)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer maps far more than any limit this test sets";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer maps far more than any limit this test sets";
#endif
#endif
    AfxSetResourceHandle(GetPixsavModule());
    // A 4000 x 3000 picture (36 MB) is loaded; then the address space is
    // capped 12 MB above what is mapped, and each effect runs. It either
    // finishes within that, or leaves the default and says so: never a crash,
    // never a picture of the wrong size. Run in children: the cap is for good.
    const std::string strPath =
        (std::filesystem::path(testing::TempDir()) / ("pixsav-oom-" + std::to_string(getpid()) + ".bmp")).string();
    {
        CImage picture;
        ASSERT_TRUE(picture.Create(4000, 3000, 90));
        CFile file;
        ASSERT_TRUE(file.Open(strPath.c_str(), CFile::modeCreate | CFile::modeWrite));
        ASSERT_TRUE(picture.Write(file));
    }
    enum EOutcome { kFinished = 10, kDefault = 11, kWrong = 12 };
    const size_t nEffects = CreateEffectCatalogue().size();
    for (size_t i = 0; i < nEffects; ++i) {
        const CString strName = CreateEffectCatalogue()[i]->GetName();
        SCOPED_TRACE(strName);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::unique_ptr<CEffect> pEffect = std::move(CreateEffectCatalogue()[i]);
            CString strWhy;
            std::unique_ptr<CImage> pImage = LoadSlidePicture(strPath.c_str(), strWhy);
            if (!strWhy.empty() || pImage->GetWidth() != 4000)
                _exit(kWrong);
            const rlimit limit = {static_cast<rlim_t>(MappedBytes() + (12 << 20)), RLIM_INFINITY};
            setrlimit(RLIMIT_AS, &limit);
            ApplySlideEffect(pEffect.get(), pImage, strWhy);
            if (strWhy.empty() && pImage->GetWidth() == 4000 && pImage->GetHeight() == 3000)
                _exit(kFinished);
            if (strWhy == "not enough memory for " + strName && IsWhiteDefault(*pImage))
                _exit(kDefault);
            _exit(kWrong);
        }
        int nStatus = 0;
        ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
        ASSERT_TRUE(WIFEXITED(nStatus)) << "signal " << WTERMSIG(nStatus);
        EXPECT_NE(WEXITSTATUS(nStatus), kWrong);
        // Colored Chalk samples its strokes' colours first instead of
        // copying the whole picture: it fits.
        if (strName == "Colored Chalk") {
            EXPECT_EQ(WEXITSTATUS(nStatus), kFinished);
        }
    }
    std::filesystem::remove(strPath);
}

} // namespace
