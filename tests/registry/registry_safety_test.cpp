// Nothing saved gets lost: writers killed mid-save, writers running at once,
// and damaged files that must not be overwritten blindly.
#include "platform/registry/reg_text.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_store.h"
#include "tests/registry/temp_config.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// These tests write settings through the registry calls and then judge the outcome by parsing the
// file on disk, so a value counts as saved only when another process could read it back. SetDword
// is the usual way in, and LoadFile with DwordOf the usual way back. The fixture's temporary
// configuration folder is announced through environment variables, so forked children inherit it
// and work on the same file as the parent. Damage reports go to stderr, which is why a capture
// starts before the first call expected to report something.
const char kKey[] = "Software\\Test";

// Creates or opens the test key, stores one value and closes the key again, so each call is a
// complete save of its own unless a batch is open. The result is that of the first step that
// failed; the result of closing is not looked at.
LONG SetDword(const char* name, DWORD value)
{
    HKEY hKey;
    LONG result = RegCreateKeyEx(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr);
    if (result != ERROR_SUCCESS)
        return result;
    // The bytes are laid out low byte first by shifting, whatever the host's own order: 258
    // becomes 02 01 00 00. DwordOf puts them together in the same order.
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                           static_cast<BYTE>(value >> 24)};
    result = RegSetValueEx(hKey, name, 0, REG_DWORD, bytes, 4);
    RegCloseKey(hKey);
    return result;
}

// Parses the file as stored; problems must be empty for a sound file.
std::unique_ptr<CRegKeyNode> LoadFile(const std::filesystem::path& path, std::vector<CRegTextProblem>& problems)
{
    // Parsing the bytes on disk bypasses the registry calls, so nothing this process still holds
    // in memory can hide a save that did not reach the file.
    return ParseRegistryText(CTempConfig::ReadText(path), "HKEY_CURRENT_USER", problems);
}

// A null key, a missing value and a value that is not four bytes long all give 0xFFFFFFFF, so a
// failed lookup shows up as a mismatch in the caller's comparison. The tests must therefore not
// store 0xFFFFFFFF as a real value.
DWORD DwordOf(const CRegKeyNode* pKey, const std::string& name)
{
    const CRegValue* pValue = pKey != nullptr ? pKey->FindValue(name) : nullptr;
    if (pValue == nullptr || pValue->m_data.size() != 4)
        return 0xFFFFFFFF;
    const std::vector<BYTE>& d = pValue->m_data;
    // The top byte is widened to DWORD before the shift, because a BYTE is promoted to int and
    // 0x80 shifted by 24 would run into the sign bit.
    return d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<DWORD>(d[3]) << 24);
}

// Reads whole numbers a child reports on a pipe until it is closed.
std::vector<int> ReadReports(int fd, size_t nAtLeast)
{
    std::vector<int> reports;
    int n;
    while (true) {
        // Each report is one write of a single int, which a pipe delivers whole, so a short read
        // means the end of the pipe or an error and not half a number.
        ssize_t got = ::read(fd, &n, sizeof n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != sizeof n)
            break;
        reports.push_back(n);
        // The size is tested after a number is added, so it is at least 1 here. A caller passing 0
        // therefore gets no early stop and reads to the end of the pipe, while 3 returns as soon
        // as three reports are in and leaves later ones in the pipe.
        if (reports.size() == nAtLeast)
            break;
    }
    return reports;
}

// GoogleTest builds a new fixture object for each test, so every test starts with an empty
// configuration folder. Children leave through _exit, which skips destructors; otherwise a child
// would delete the folder under its parent.
class RegistrySafetyTest : public ::testing::Test {
protected:
    CTempConfig m_config;
};

// The value a writer stores as its i-th: its letter and the number. Built by
// appending, since GCC 12 at -O2 warns falsely (-Wrestrict) on a literal
// prepended to a temporary string.
std::string WriterValueName(char cWriter, int i)
{
    std::string name(1, cWriter);
    name += std::to_string(i);
    return name;
}

// Each round forks a writer that saves without end, kills it after a random number of confirmed
// saves, and checks the file against everything confirmed in this and all earlier rounds.
TEST_F(RegistrySafetyTest, WriterKilledWhileSavingNeverLosesAValue)
{
    // The fixed seed repeats the same sequence of save counts in every run; where exactly the kill
    // lands still depends on timing.
    std::mt19937 random(12345);
    // If 7 was the last number confirmed, V8 may or may not be in the file, so the next writer
    // starts at 9 and cannot be confused with the save that was cut off.
    int nNextValue = 0;
    std::vector<int> confirmed; // every value a writer reported saved
    for (int round = 0; round < 40; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            // The loop has no end of its own: the child stops by being killed, or by _exit(1) when
            // a save or a report fails.
            for (int i = nNextValue;; ++i) {
                // A new value, and one value rewritten by every save.
                if (SetDword(WriterValueName('V', i).c_str(), static_cast<DWORD>(i)) != 0 ||
                    SetDword("Latest", static_cast<DWORD>(i)) != 0)
                    ::_exit(1);
                // The number is reported after both saves have returned success. The parent may
                // therefore insist on finding it, even if the child dies right after this write.
                if (::write(fds[1], &i, sizeof i) != sizeof i)
                    ::_exit(1);
            }
        }
        ::close(fds[1]);
        // Let it confirm a few saves, then kill it in the middle of the next.
        std::vector<int> reports = ReadReports(fds[0], 1 + random() % 8);
        ::kill(pid, SIGKILL);
        // Waiting for the child before draining the pipe makes sure it can add no more reports and
        // that its end of the pipe is closed.
        int status;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // An exit with code 1 means a save or report failed before the kill arrived, which is a
        // different failure from a lost value.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own";
        // Reports written between the last read and the kill are still in the pipe and count as
        // confirmed too. The parent closed its own write end after the fork, so this read finds
        // the end instead of waiting forever.
        std::vector<int> late = ReadReports(fds[0], 0);
        ::close(fds[0]);
        reports.insert(reports.end(), late.begin(), late.end());
        ASSERT_FALSE(reports.empty());
        confirmed.insert(confirmed.end(), reports.begin(), reports.end());

        // A save cut off halfway must leave either the old file or the new one, so the parser may
        // find nothing wrong in any round.
        std::vector<CRegTextProblem> problems;
        auto pRoot = LoadFile(m_config.UserFile(), problems);
        ASSERT_TRUE(problems.empty()) << "round " << round << " left a damaged file";
        const CRegKeyNode* pKey = pRoot->FindPath({"Software", "Test"});
        ASSERT_NE(pKey, nullptr);
        // Values from earlier rounds are checked again, since a later writer rewrites the file and
        // could drop what it failed to read.
        for (int i : confirmed)
            ASSERT_EQ(DwordOf(pKey, WriterValueName('V', i)), static_cast<DWORD>(i)) << "round " << round;
        // A save can land without its report being sent, so Latest may be ahead of the last
        // confirmed number but not behind it.
        EXPECT_GE(DwordOf(pKey, "Latest"), static_cast<DWORD>(confirmed.back()));
        // The save in progress may or may not have landed; either way the
        // file is whole. The next writer starts past it.
        nNextValue = confirmed.back() + 2;
    }
}

// Both children change the same key of the same file. A writer that saved from a stale copy would
// wipe out the other's values, which the final count and the lookups would show.
TEST_F(RegistrySafetyTest, TwoProcessesWritingAtOnceKeepEachOthersValues)
{
    // Nothing is ever written to this pipe. Its closing is the start signal, which reaches both
    // children at once.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    pid_t pids[2];
    for (int child = 0; child < 2; ++child) {
        pids[child] = ::fork();
        ASSERT_GE(pids[child], 0);
        if (pids[child] == 0) {
            ::close(gate[1]);
            char c;
            // The read returns 0 once the last write end is closed. That is why the child closes
            // its own copy of gate[1] first: holding it open would keep the child waiting on
            // itself.
            while (::read(gate[0], &c, 1) < 0 && errno == EINTR) {
            } // both start when the gate closes
            for (int i = 0; i < 100; ++i) {
                // The letters keep the two sets of names apart, A0 to A99 and B0 to B99, so no
                // value may legitimately replace another.
                const std::string name = WriterValueName(child == 0 ? 'A' : 'B', i);
                if (SetDword(name.c_str(), static_cast<DWORD>(i)) != ERROR_SUCCESS)
                    ::_exit(1);
            }
            ::_exit(0);
        }
    }
    ::close(gate[0]);
    ::close(gate[1]);
    // Both writers must have finished before the file is read, and a failed save in either shows
    // as exit code 1.
    for (pid_t pid : pids) {
        int status;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<CRegTextProblem> problems;
    auto pRoot = LoadFile(m_config.UserFile(), problems);
    EXPECT_TRUE(problems.empty());
    const CRegKeyNode* pKey = pRoot->FindPath({"Software", "Test"});
    ASSERT_NE(pKey, nullptr);
    // Two writers with 100 names apiece make 200. The exact count also catches extra values, which
    // the lookups below would not notice.
    EXPECT_EQ(pKey->GetValues().size(), 200u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(DwordOf(pKey, WriterValueName('A', i)), static_cast<DWORD>(i));
        EXPECT_EQ(DwordOf(pKey, WriterValueName('B', i)), static_cast<DWORD>(i));
    }
}

TEST_F(RegistrySafetyTest, DamagedFileIsReadAsFarAsPossibleAndKeptAsBad)
{
    const std::string damaged = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Test]\n\"Good\"=dword:00000005\n"
                                "\"Broken\"=dword:zz\n\"Also\"=\"kept\"\n";
    CTempConfig::WriteText(m_config.UserFile(), damaged);

    HKEY hKey;
    testing::internal::CaptureStderr();
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &hKey), ERROR_SUCCESS);
    DWORD value = 0, cb = 4;
    EXPECT_EQ(RegQueryValueEx(hKey, "Good", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &cb), ERROR_SUCCESS);
    EXPECT_EQ(value, 5u);
    // With no buffer and a size of 0 the query asks just whether the value exists and how long it
    // is.
    cb = 0;
    EXPECT_EQ(RegQueryValueEx(hKey, "Also", nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
    RegCloseKey(hKey);
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("registry.reg:5: line skipped"), std::string::npos) << report;
    // The first and last match are the same position when the word occurs once. The open and both
    // queries fall inside the capture, so a report repeated by a later call would be caught.
    EXPECT_EQ(report.find("skipped"), report.rfind("skipped")) << "reported more than once";

    testing::internal::CaptureStderr();
    // The first write after the damage is what sets the copy aside; reading alone is not expected
    // to mention it.
    ASSERT_EQ(SetDword("New", 1), ERROR_SUCCESS);
    report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("registry.reg.bad"), std::string::npos) << report;

    std::filesystem::path bad = m_config.UserFile().string() + ".bad";
    // The copy must match byte for byte, broken line included, since the rewritten file no longer
    // holds that line.
    EXPECT_EQ(CTempConfig::ReadText(bad), damaged);
    std::vector<CRegTextProblem> problems;
    auto pRoot = LoadFile(m_config.UserFile(), problems);
    EXPECT_TRUE(problems.empty());
    const CRegKeyNode* pKey = pRoot->FindPath({"Software", "Test"});
    // The new file carries over what could be read, next to the value just written.
    EXPECT_EQ(DwordOf(pKey, "Good"), 5u);
    EXPECT_EQ(DwordOf(pKey, "New"), 1u);
    ASSERT_NE(pKey->FindValue("Also"), nullptr);

    // The file is sound now: later writes keep no copy. A second damage
    // does not overwrite the first copy.
    ASSERT_EQ(SetDword("New", 2), ERROR_SUCCESS);
    EXPECT_FALSE(std::filesystem::exists(bad.string() + ".1"));
    // This text has no valid header, key or value, so it is a second, different damage that needs
    // a place of its own.
    CTempConfig::WriteText(m_config.UserFile(), "garbage\n");
    testing::internal::CaptureStderr();
    ASSERT_EQ(SetDword("New", 3), ERROR_SUCCESS);
    testing::internal::GetCapturedStderr();
    // The first copy keeps its name and content; the second goes to the same name with .1 added.
    EXPECT_EQ(CTempConfig::ReadText(bad), damaged);
    EXPECT_EQ(CTempConfig::ReadText(bad.string() + ".1"), "garbage\n");
}

TEST_F(RegistrySafetyTest, OversizedFileIsIgnoredAndKeptAside)
{
    // Past the header the file is one long comment line, so its size is the only ground for
    // refusing it: 17 times 1048576 bytes plus 11, or 17825803 in all.
    std::string big = "REGEDIT4\n;" + std::string(17u << 20, 'x') + "\n";
    CTempConfig::WriteText(m_config.UserFile(), big);
    testing::internal::CaptureStderr();
    HKEY hKey;
    // An ignored file counts as an empty store, so the key is not found, and the write that
    // follows still succeeds.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &hKey), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(SetDword("New", 1), ERROR_SUCCESS);
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("too large"), std::string::npos) << report;
    EXPECT_EQ(std::filesystem::file_size(m_config.UserFile().string() + ".bad"), big.size());
    // The new file holds little more than the one value, which shows that the huge comment was not
    // carried over.
    EXPECT_LT(std::filesystem::file_size(m_config.UserFile()), 1000u);
}

TEST_F(RegistrySafetyTest, UnreadableFileIsNeverReplaced)
{
    // A folder where the file should be cannot be read, so nothing is written.
    std::filesystem::create_directories(m_config.UserFile());
    // A store that cannot be read must refuse the write: starting from an empty store would
    // replace settings nobody has seen.
    EXPECT_NE(SetDword("New", 1), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::is_directory(m_config.UserFile()));
}

TEST_F(RegistrySafetyTest, FifoOrDeviceAsTheFileIsRefusedWithoutWaiting)
{
    // Opening a FIFO for reading would wait for a writer for good; it is
    // refused, reported once, and never replaced.
    std::filesystem::create_directories(m_config.UserFile().parent_path());
    // The folder is created beforehand because mkfifo does not make missing parents.
    ASSERT_EQ(::mkfifo(m_config.UserFile().c_str(), 0600), 0);
    // One capture spans the read and the write, so a report from both would be found twice and
    // fail the test.
    testing::internal::CaptureStderr();
    HKEY hKey;
    EXPECT_NE(RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &hKey), ERROR_SUCCESS);
    EXPECT_NE(SetDword("New", 1), ERROR_SUCCESS);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find(m_config.UserFile().string() + ": cannot read the settings (not a regular file)"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("not a regular file"), report.rfind("not a regular file")) << report;
    EXPECT_TRUE(std::filesystem::is_fifo(m_config.UserFile()));
}

TEST_F(RegistrySafetyTest, NothingPlantedAtTheTemporaryNameIsWrittenThrough)
{
    // A hard link and a symbolic link made beforehand at registry.reg.tmp:
    // the save replaces the name, never writes into what it points at.
    ASSERT_EQ(SetDword("First", 1), ERROR_SUCCESS);
    const std::filesystem::path victim = m_config.Root() / "victim.txt";
    const std::filesystem::path temp = m_config.UserFile().string() + ".tmp";
    // The victim and the temporary name are made anew in both passes, so the second does not
    // depend on what the first left.
    for (bool bSymbolic : {false, true}) {
        SCOPED_TRACE(bSymbolic ? "symbolic link" : "hard link");
        CTempConfig::WriteText(victim, "precious\n");
        std::filesystem::remove(temp);
        if (bSymbolic)
            std::filesystem::create_symlink(victim, temp);
        else
            std::filesystem::create_hard_link(victim, temp);
        // The passes store 2 and 3, so the second cannot succeed on a value left by the first.
        ASSERT_EQ(SetDword("Next", bSymbolic ? 3 : 2), ERROR_SUCCESS);
        EXPECT_EQ(CTempConfig::ReadText(victim), "precious\n");
        std::vector<CRegTextProblem> problems;
        auto pRoot = LoadFile(m_config.UserFile(), problems);
        EXPECT_TRUE(problems.empty());
        EXPECT_EQ(DwordOf(pRoot->FindPath({"Software", "Test"}), "Next"), bSymbolic ? 3u : 2u);
        // symlink_status looks at the name itself without following it, so a link left behind
        // counts as existing whatever it points at.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temp)));
    }
}

TEST_F(RegistrySafetyTest, FailedSaveSaysWhy)
{
    ASSERT_EQ(SetDword("First", 1), ERROR_SUCCESS);
    // The temporary name taken by a folder that cannot be removed: the save
    // fails, names the file and the system's reason, and keeps the old file.
    const std::string before = CTempConfig::ReadText(m_config.UserFile());
    const std::filesystem::path temp = m_config.UserFile().string() + ".tmp";
    // The folder inside makes the temporary name a folder that is not empty, which a plain removal
    // cannot delete.
    std::filesystem::create_directories(temp / "inside");
    testing::internal::CaptureStderr();
    EXPECT_NE(SetDword("Second", 2), ERROR_SUCCESS);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find(m_config.UserFile().string() + ": cannot save the settings ("), std::string::npos) << report;
    EXPECT_NE(report.find(std::strerror(EISDIR)), std::string::npos) << report;
    EXPECT_EQ(CTempConfig::ReadText(m_config.UserFile()), before);
}

// While a batch is open, writes are visible to this process but not in the file. Batches nest, and
// the outermost one does the saving.
TEST_F(RegistrySafetyTest, BatchSavesItsWritesTogether)
{
    ASSERT_EQ(SetDword("Before", 1), ERROR_SUCCESS);
    const std::string before = CTempConfig::ReadText(m_config.UserFile());
    {
        CRegistryBatch batch(HKEY_CURRENT_USER);
        ASSERT_TRUE(batch.IsActive());
        EXPECT_EQ(SetDword("A", 1), ERROR_SUCCESS);
        {
            CRegistryBatch inner(HKEY_CURRENT_USER);
            EXPECT_EQ(SetDword("B", 2), ERROR_SUCCESS);
            // Committing the inner batch succeeds without touching the file, as the comparison
            // after its scope shows.
            EXPECT_EQ(inner.Commit(), ERROR_SUCCESS);
        }
        EXPECT_EQ(CTempConfig::ReadText(m_config.UserFile()), before) << "saved before the end";
        // This process reads its pending writes.
        HKEY hKey;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &hKey), ERROR_SUCCESS);
        DWORD value = 0, cb = 4;
        BYTE* pData = reinterpret_cast<BYTE*>(&value);
        EXPECT_EQ(RegQueryValueEx(hKey, "B", nullptr, nullptr, pData, &cb), ERROR_SUCCESS);
        EXPECT_EQ(value, 2u);
        RegCloseKey(hKey);
        EXPECT_EQ(batch.Commit(), ERROR_SUCCESS);
    }
    std::vector<CRegTextProblem> problems;
    auto pRoot = LoadFile(m_config.UserFile(), problems);
    const CRegKeyNode* pKey = pRoot->FindPath({"Software", "Test"});
    EXPECT_EQ(DwordOf(pKey, "Before"), 1u);
    EXPECT_EQ(DwordOf(pKey, "A"), 1u);
    EXPECT_EQ(DwordOf(pKey, "B"), 2u);

    // A batch ended without Commit still saves.
    {
        CRegistryBatch batch(HKEY_CURRENT_USER);
        EXPECT_EQ(SetDword("C", 3), ERROR_SUCCESS);
    }
    // The batch is already destroyed here, so its destructor must have done the save.
    pRoot = LoadFile(m_config.UserFile(), problems);
    EXPECT_EQ(DwordOf(pRoot->FindPath({"Software", "Test"}), "C"), 3u);
}

TEST_F(RegistrySafetyTest, StoreLockNestsInProcessAndExcludesOtherProcesses)
{
    std::filesystem::path lockPath = m_config.UserFile().string() + ".lock";
    {
        CRegistryLock lock(HKEY_CURRENT_USER);
        ASSERT_TRUE(lock.IsLocked());
        {
            // The inner lock ends before the child tests the lock, so the test catches an inner
            // release that would also drop the outer one.
            CRegistryLock inner(HKEY_CURRENT_USER);
            EXPECT_TRUE(inner.IsLocked());
            // Writes take the same lock again without blocking.
            EXPECT_EQ(SetDword("Inside", 1), ERROR_SUCCESS);
        }
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child opens the lock file anew because flock ties a lock to the open file: a
            // descriptor inherited from the parent would share its lock and meet no conflict.
            int fd = ::open(lockPath.c_str(), O_RDWR);
            // LOCK_NB turns waiting into an immediate EWOULDBLOCK, which tells a held lock from
            // other failures.
            bool bBusy = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            ::_exit(bBusy ? 0 : 1);
        }
        int status;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "lock not held after nesting";
    }
    // With the outer lock gone, the same attempt must now succeed; closing the descriptor gives
    // the lock up again.
    int fd = ::open(lockPath.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "lock still held";
    ::close(fd);
}

} // namespace
