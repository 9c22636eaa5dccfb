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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What --export-resources writes: each embedded resource under its file name.
struct CExportedResource {
    // nId and pszType together form the key the tests pass to FindResourceData; pszFile is the
    // name under which the same bytes must appear in the export directory.
    UINT nId;
    const char* pszType;
    const char* pszFile;
};
// Two tests depend on this table. The plain export test takes its expected files from it, and the
// failing export test treats it as the full list of permitted names, so a resource added to the
// export needs a row here as well.
const CExportedResource kExportedResources[] = {{135, "BITMAP", "bitmap-135.bmp"},
                                                {136, "BITMAP", "bitmap-136.bmp"},
                                                {133, "EDGE", "edge-133.edge"},
                                                {134, "EDGE", "edge-134.edge"},
                                                {132, "WAVE", "wave-132.wav"}};

// The process id keeps test processes that run side by side apart. Tests within one process share
// the path, so each must find the directory emptied by the TearDown before it.
std::string TempDir()
{
    const auto dir = std::filesystem::temp_directory_path() / ("pixsav-fx-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
}

// Exit status of the tool; its stdout in *pOut.
int RunFx(const std::string& strArgs, std::string* pOut = nullptr)
{
    // The arguments reach a shell as they are, so a caller must quote anything that contains a
    // blank.
    const std::string strCommand = std::string(PIXSAV_FX_PATH) + " " + strArgs + " 2>/dev/null";
    FILE* pPipe = popen(strCommand.c_str(), "r");
    // -1 cannot be mistaken for an exit status, which lies in 0 to 255.
    if (pPipe == nullptr)
        return -1;
    std::string strOut;
    char buffer[4096];
    size_t n = 0;
    // Reads to the end of the output before pclose; a tool still writing to a closed pipe would be
    // ended by SIGPIPE and report the wrong status.
    while ((n = fread(buffer, 1, sizeof buffer, pPipe)) > 0)
        strOut.append(buffer, n);
    const int nStatus = pclose(pPipe);
    if (pOut != nullptr)
        *pOut = strOut;
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

// A file that cannot be opened reads as an empty string, so two missing files compare equal. A
// test comparing two outputs needs another check that one of them exists.
std::string ReadAll(const std::string& strPath)
{
    std::ifstream file(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Returns void because the ASSERT macros leave a function with a plain return. A failure here ends
// only this helper, not the test that called it.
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
        // Applies to this process alone: the FindResourceData calls and the effects run in the
        // tests look here, while the tool runs as a process of its own.
        AfxSetResourceHandle(GetPixsavModule());
        m_strDir = TempDir();
    }
    // gtest calls this after a failed ASSERT too, so a broken test leaves no files for the next
    // one.
    void TearDown() override { std::filesystem::remove_all(m_strDir); }
    std::string m_strDir;
};

TEST_F(FxTool, ListsTheCatalogue)
{
    std::string strOut;
    ASSERT_EQ(RunFx("--list", &strOut), 0);
    // Compares the whole output, so an effect added, renamed or moved fails here. The numbers are
    // the ones --effect takes.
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

    // The same value goes to the tool as --time, so whatever an effect derives from the clock
    // agrees between the two processes.
    FreezeCalendarClock(1234);
    const auto catalogue = CreateEffectCatalogue();
    for (int i = 0; i < kEffectCatalogueSize; ++i) {
        const std::string strCaption = catalogue[i]->GetName();
        const std::string strByIndex = m_strDir + "/index.bmp";
        const std::string strByName = m_strDir + "/name.bmp";
        // Both output names are reused in every round. Stopping at a failed status keeps a file
        // left by the previous effect from being compared.
        ASSERT_EQ(RunFx("--time 1234 --effect " + std::to_string(i) + " " + strIn + " " + strByIndex), 0);
        // Captions in any case.
        std::string strShouted = strCaption;
        // toupper is undefined for negative values other than EOF, hence the step through unsigned
        // char.
        for (char& c : strShouted)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The single quotes keep a caption with blanks, such as 'PAGE CURL', one argument.
        ASSERT_EQ(RunFx("--time 1234 --effect '" + strShouted + "' " + strIn + " " + strByName), 0);
        EXPECT_EQ(ReadAll(strByIndex), ReadAll(strByName)) << strCaption;

        // The same picture as the catalogue's effect gives in this process.
        CImage expected(source);
        // Apply paints into the picture it is given, so each round works on a new copy of the
        // source and not on the previous effect's result.
        catalogue[i]->Apply(&expected, nullptr);
        CImage written;
        ASSERT_TRUE(written.Load(strByIndex.c_str()));
        EXPECT_TRUE(SamePixels(written, expected)) << strCaption;
    }
    UnfreezeCalendarClock();
    // Indexes run from 0 to 8, so 9 and -1 are the nearest values outside on either side. Status 2
    // is distinct from the 1 of a failed export.
    EXPECT_EQ(RunFx("--effect 9 " + strIn + " " + m_strDir + "/x.bmp"), 2);
    EXPECT_EQ(RunFx("--effect -1 " + strIn + " " + m_strDir + "/x.bmp"), 2);
}

// Standard error of a command, its exit status in *pnStatus.
std::string RunForStderr(const std::string& strCommand, int* pnStatus)
{
    // The order of the redirections matters: stderr is first pointed at the pipe, then stdout
    // alone goes to /dev/null. Reversed, both would be discarded.
    FILE* pPipe = popen((strCommand + " 2>&1 >/dev/null").c_str(), "r");
    // Leaves *pnStatus untouched, so the caller has to initialise it to a failing value.
    if (pPipe == nullptr)
        return {};
    std::string strErr;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pPipe)) > 0)
        strErr.append(buffer, n);
    const int nStatus = pclose(pPipe);
    *pnStatus = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    return strErr;
}

TEST_F(FxTool, TimingPrintsTheEffectsOwnTimeAndThreadsAndChangesNothing)
{
    // On every core and pinned to one: the same file; the line names the
    // threads the pool has (1 when pinned).
    CImage source;
    source.Create(320, 241, 0);
    FillPhotoLike(source);
    const std::string strIn = m_strDir + "/in.bmp";
    WriteBitmap(source, strIn);
    for (int i = 0; i < kEffectCatalogueSize; ++i) {
        const std::string strPlain = m_strDir + "/plain.bmp";
        const std::string strTimed = m_strDir + "/timed.bmp";
        const std::string strPinned = m_strDir + "/pinned.bmp";
        // Begins and ends with a blank, so that it can follow the program path or --timing
        // directly and take the output path at its end.
        const std::string strArgs = " --time 99 --effect " + std::to_string(i) + " " + strIn + " ";
        ASSERT_EQ(RunFx(strArgs + strPlain), 0);
        int nStatus = -1;
        const std::string strTimedErr = RunForStderr(PIXSAV_FX_PATH + std::string(" --timing") + strArgs + strTimed,
                                                     &nStatus);
        ASSERT_EQ(nStatus, 0);
        // FullMatch covers all of stderr: "effect: 12.3 ms, 8 threads" and a newline passes, while
        // any further message fails.
        EXPECT_TRUE(testing::internal::RE::FullMatch(strTimedErr, "effect: [0-9]+\\.[0-9] ms, [0-9]+ threads\n"))
            << strTimedErr;
        // taskset restricts the tool to processor 0, so the count printed must follow the
        // processors the process may use, not those the machine has.
        const std::string strPinnedErr = RunForStderr(
            "taskset -c 0 " + std::string(PIXSAV_FX_PATH) + " --timing" + strArgs + strPinned, &nStatus);
        ASSERT_EQ(nStatus, 0);
        EXPECT_NE(strPinnedErr.find(" ms, 1 threads\n"), std::string::npos) << strPinnedErr;
        const std::string strExpected = ReadAll(strPlain);
        // Without this, three outputs that were never written would all read as empty and pass as
        // equal.
        EXPECT_FALSE(strExpected.empty());
        EXPECT_EQ(ReadAll(strTimed), strExpected) << i;
        EXPECT_EQ(ReadAll(strPinned), strExpected) << i;
    }
}

TEST_F(FxTool, ExportsTheResourcesUnchanged)
{
    ASSERT_EQ(RunFx("--export-resources " + m_strDir), 0);
    for (const auto& resource : kExportedResources) {
        const BYTE* pData = nullptr;
        size_t nSize = 0;
        const std::string strPath = m_strDir + "/" + resource.pszFile;
        // A resource the module does not hold is no error, but then the export must not have made
        // a file for it.
        if (!FindResourceData(resource.nId, resource.pszType, &pData, &nSize)) {
            EXPECT_FALSE(std::filesystem::exists(strPath)) << strPath;
            continue;
        }
        // The length is passed explicitly because the data may contain zero bytes, at which a
        // plain C string would end.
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
        // raise returns only after the handler has run, so the next line already sees the cancel.
        // Without a handler the default action would end the whole test run.
        std::raise(SIGINT); // caught: the process goes on
        EXPECT_TRUE(progress.IsCancelled());
    }
    // A new receiver starts uncancelled, and the old handler is back after it.
    struct sigaction current;
    {
        CFxProgress progress(false);
        EXPECT_FALSE(progress.IsCancelled());
    }
    // With a null new action sigaction only reads the current one. SIG_DFL is the right answer
    // provided the test process itself started with the default action.
    sigaction(SIGINT, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

TEST_F(FxTool, ExportThatCannotWriteLeavesNoPartialFile)
{
    // A file size limit (20 blocks of 512 bytes) stands in for a full disk;
    // the shell ignores the signal the limit raises, so the write fails.
    const std::string strCommand = "trap '' XFSZ; ulimit -f 20; '" + std::string(PIXSAV_FX_PATH) +
                                   "' --export-resources '" + m_strDir + "' 2>&1";
    // An ignored signal stays ignored across exec, so the tool inherits the trap and its write
    // fails with EFBIG. The limit is 20 * 512 = 10240 bytes, so the test needs at least one
    // resource larger than that.
    FILE* pPipe = popen(strCommand.c_str(), "r");
    ASSERT_NE(pPipe, nullptr);
    std::string strOut;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pPipe)) > 0)
        strOut.append(buffer, n);
    const int nStatus = pclose(pPipe);
    ASSERT_TRUE(WIFEXITED(nStatus));
    EXPECT_EQ(WEXITSTATUS(nStatus), 1);
    EXPECT_NE(strOut.find(": cannot write (" + std::string(std::strerror(EFBIG)) + ")"), std::string::npos) << strOut;
    // Every file there is whole: a resource exactly as embedded, nothing else.
    for (const auto& entry : std::filesystem::directory_iterator(m_strDir)) {
        const std::string strName = entry.path().filename().string();
        // Stays false for a temporary name, and also for a listed name whose resource the module
        // lacks. A cut-off file under a listed name fails the content comparison instead.
        bool bKnown = false;
        for (const auto& resource : kExportedResources) {
            const BYTE* pData = nullptr;
            size_t nSize = 0;
            if (strName != resource.pszFile || !FindResourceData(resource.nId, resource.pszType, &pData, &nSize))
                continue;
            bKnown = true;
            EXPECT_EQ(ReadAll(entry.path().string()), std::string(reinterpret_cast<const char*>(pData), nSize))
                << strName;
        }
        EXPECT_TRUE(bKnown) << strName << " left behind";
    }
}

// Whether process pid has a handler for SIGINT installed (its SigCgt mask).
bool CatchesInterrupt(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // The mask is hexadecimal with signal n at bit n - 1. SIGINT is 2, so a mask of 4002 shifted
    // right by 1 has its lowest bit set and the answer is yes. substr(7) drops "SigCgt:", and
    // stoull skips the tab after it.
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1) & 1) != 0;
    return false;
}

TEST_F(FxTool, InterruptExitsWith130AndWritesNothing)
{
    // A picture large enough that loading and painting it take far longer
    // than the moment between the tool starting to catch Ctrl-C and the
    // interrupt arriving.
    CImage source;
    ASSERT_TRUE(source.Create(4000, 3000, 0));
    FillPhotoLike(source);
    const std::string strIn = m_strDir + "/in.bmp";
    const std::string strOut = m_strDir + "/out.bmp";
    WriteBitmap(source, strIn);

    // Started directly, not through RunFx: kill needs the tool's own process id, and a shell
    // reports a child killed by SIGINT as 128 + 2 = 130 too, which would hide the difference this
    // test is about.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(PIXSAV_FX_PATH, PIXSAV_FX_PATH, "--effect", "Colored Chalk", strIn.c_str(), strOut.c_str(),
              static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit skips the exit handlers and buffered output copied
        // from the test process.
        _exit(127);
    }
    int nStatus = 0;
    // An interrupt sent before the handler is installed would simply kill the tool. The WNOHANG
    // call ends the wait if the tool exits early; it is then already reaped, and the waitpid below
    // fails the test.
    while (!CatchesInterrupt(pid) && waitpid(pid, &nStatus, WNOHANG) == 0)
        usleep(200);
    kill(pid, SIGINT);
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(nStatus)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(nStatus), 130);
    EXPECT_FALSE(std::filesystem::exists(strOut));
    // Nor is a temporary file left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_strDir), std::filesystem::directory_iterator()), 1);
}

} // namespace
