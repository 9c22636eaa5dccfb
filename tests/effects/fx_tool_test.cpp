// pixsav-fx end to end: the catalogue by index and caption, the resource
// export, and Ctrl-C through the progress receiver.
#include "effects/catalogue.h"
#include "platform/clock/clock.h"
#include "platform/files/file.h"
#include "resources/module.h"
#include "tests/effects/fixtures.h"
#include "tools/fx/fxprogress.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string TempDir()
{
    const auto dir = std::filesystem::temp_directory_path() / ("pixsav-fx-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
}

// Exit status of the tool; its stdout in *pOut.
int RunFx(const std::string& strArgs, std::string* pOut = nullptr)
{
    const std::string strCommand = std::string(PIXSAV_FX_PATH) + " " + strArgs + " 2>/dev/null";
    FILE* pPipe = popen(strCommand.c_str(), "r");
    if (pPipe == nullptr)
        return -1;
    std::string strOut;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pPipe)) > 0)
        strOut.append(buffer, n);
    const int nStatus = pclose(pPipe);
    if (pOut != nullptr)
        *pOut = strOut;
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

std::string ReadAll(const std::string& strPath)
{
    std::ifstream file(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteBitmap(CImage& image, const std::string& strPath)
{
    CFile file;
    ASSERT_TRUE(file.Open(strPath.c_str(), CFile::modeCreate | CFile::modeWrite));
    ASSERT_TRUE(image.Write(file));
}

class FxTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxSetResourceHandle(GetPixsavModule());
        m_strDir = TempDir();
    }
    void TearDown() override { std::filesystem::remove_all(m_strDir); }
    std::string m_strDir;
};

TEST_F(FxTool, ListsTheCatalogue)
{
    std::string strOut;
    ASSERT_EQ(RunFx("--list", &strOut), 0);
    EXPECT_EQ(strOut, "0\tJigsaw Puzzle\n1\tMural\n2\tPage Curl\n3\tCircle Swirl\n4\tPaint Stroke\n"
                      "5\tAntique\n6\tColor Quadrants\n7\tImpressionism\n8\tColored Chalk\n");
}

TEST_F(FxTool, RunsEachCatalogueEffectByIndexOrCaption)
{
    CImage source;
    source.Create(40, 30, 0);
    FillPhotoLike(source);
    const std::string strIn = m_strDir + "/in.bmp";
    WriteBitmap(source, strIn);

    FreezeCalendarClock(1234);
    const auto catalogue = CreateEffectCatalogue();
    for (int i = 0; i < kEffectCatalogueSize; ++i) {
        const std::string strCaption = catalogue[i]->GetName();
        const std::string strByIndex = m_strDir + "/index.bmp";
        const std::string strByName = m_strDir + "/name.bmp";
        ASSERT_EQ(RunFx("--time 1234 --effect " + std::to_string(i) + " " + strIn + " " + strByIndex), 0);
        // Captions in any case.
        std::string strShouted = strCaption;
        for (char& c : strShouted)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        ASSERT_EQ(RunFx("--time 1234 --effect '" + strShouted + "' " + strIn + " " + strByName), 0);
        EXPECT_EQ(ReadAll(strByIndex), ReadAll(strByName)) << strCaption;

        // The same picture as the catalogue's effect gives in this process.
        CImage expected(source);
        catalogue[i]->Apply(&expected, nullptr);
        CImage written;
        ASSERT_TRUE(written.Load(strByIndex.c_str()));
        EXPECT_TRUE(SamePixels(written, expected)) << strCaption;
    }
    UnfreezeCalendarClock();
    EXPECT_EQ(RunFx("--effect 9 " + strIn + " " + m_strDir + "/x.bmp"), 2);
    EXPECT_EQ(RunFx("--effect -1 " + strIn + " " + m_strDir + "/x.bmp"), 2);
}

TEST_F(FxTool, ExportsTheResourcesUnchanged)
{
    ASSERT_EQ(RunFx("--export-resources " + m_strDir), 0);
    struct {
        UINT nId;
        const char* pszType;
        const char* pszFile;
    } const resources[] = {{135, "BITMAP", "bitmap-135.bmp"}, {136, "BITMAP", "bitmap-136.bmp"},
                           {133, "EDGE", "edge-133.edge"},    {134, "EDGE", "edge-134.edge"},
                           {132, "WAVE", "wave-132.wav"}};
    for (const auto& resource : resources) {
        const BYTE* pData = nullptr;
        size_t nSize = 0;
        const std::string strPath = m_strDir + "/" + resource.pszFile;
        if (!FindResourceData(resource.nId, resource.pszType, &pData, &nSize)) {
            EXPECT_FALSE(std::filesystem::exists(strPath)) << strPath;
            continue;
        }
        EXPECT_EQ(ReadAll(strPath), std::string(reinterpret_cast<const char*>(pData), nSize)) << strPath;
    }
}

TEST(FxProgress, InterruptCancelsOnlyWhileInstalled)
{
    {
        CFxProgress progress(false);
        progress.Begin(10);
        EXPECT_FALSE(progress.IsCancelled());
        progress.Step();
        std::raise(SIGINT); // caught: the process goes on
        EXPECT_TRUE(progress.IsCancelled());
    }
    // A new receiver starts uncancelled, and the old handler is back after it.
    struct sigaction current;
    {
        CFxProgress progress(false);
        EXPECT_FALSE(progress.IsCancelled());
    }
    sigaction(SIGINT, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

TEST_F(FxTool, InterruptExitsWith130AndWritesNothing)
{
    // The input is a FIFO: once our end opens, the tool is inside its load,
    // past the point where Ctrl-C starts to cancel, so the interrupt lands
    // there without any race on timing.
    CImage source;
    source.Create(40, 30, 0);
    FillPhotoLike(source);
    const std::string strFile = m_strDir + "/in.bmp";
    WriteBitmap(source, strFile);
    const std::string strBytes = ReadAll(strFile);
    const std::string strIn = m_strDir + "/fifo.bmp";
    const std::string strOut = m_strDir + "/out.bmp";
    ASSERT_EQ(mkfifo(strIn.c_str(), 0600), 0);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(PIXSAV_FX_PATH, PIXSAV_FX_PATH, "--effect", "Antique", strIn.c_str(), strOut.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    const int fd = open(strIn.c_str(), O_WRONLY); // waits for the tool to open it
    ASSERT_GE(fd, 0);
    kill(pid, SIGINT);
    void (*pfnOldPipe)(int) = std::signal(SIGPIPE, SIG_IGN);
    const ssize_t nWritten = write(fd, strBytes.data(), strBytes.size());
    (void)nWritten; // the tool may stop reading at the interrupt
    close(fd);
    std::signal(SIGPIPE, pfnOldPipe);
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(nStatus)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(nStatus), 130);
    EXPECT_FALSE(std::filesystem::exists(strOut));
}

} // namespace
