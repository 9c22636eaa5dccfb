// The file layer pictures are read and written through: POSIX files, the
// read-only memory file, and the status query.
#include "platform/files/file.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// Exercises reading, seeking, writing and status queries on memory and disk files, including the
// calls that have to fail. Each test walks one file through a sequence in which later results
// depend on the position or the contents left by earlier calls, so the steps cannot be reordered
// freely. The disk tests make their own files in the temporary directory and remove them at the
// end.
TEST(ImageFiles, MemoryFileReadsSeeksAndStopsAtTheEnd)
{
    const BYTE data[] = {1, 2, 3, 4, 5};
    CMemFile file(data, sizeof data);
    BYTE buf[8] = {};
    EXPECT_EQ(file.Read(buf, 3), 3u);
    EXPECT_EQ(buf[2], 3);
    // The position is 3 of 5, so a request for 8 bytes gives the two that remain, at the start of
    // the buffer.
    EXPECT_EQ(file.Read(buf, 8), 2u);
    EXPECT_EQ(buf[1], 5);
    EXPECT_EQ(file.Read(buf, 8), 0u);
    // 5 - 2 is 3, and the byte there is 4.
    EXPECT_EQ(file.Seek(-2, CFile::end), 3);
    EXPECT_EQ(file.Read(buf, 1), 1u);
    EXPECT_EQ(buf[0], 4);
    EXPECT_EQ(file.Seek(-5, CFile::current), -1); // before the start
    // The refused seek left the position where the one-byte read had put it.
    EXPECT_EQ(file.GetPosition(), 4u);
    EXPECT_EQ(file.Seek(100, CFile::begin), 100); // past the end: reads give nothing
    EXPECT_EQ(file.Read(buf, 1), 0u);
    EXPECT_EQ(file.Seek(INT64_MIN, CFile::end), -1);
    // Position 100 plus INT64_MAX does not fit in a signed 64-bit value, so the seek has to be
    // refused rather than wrap.
    EXPECT_EQ(file.Seek(INT64_MAX, CFile::current), -1);
    EXPECT_FALSE(file.Write(data, 1));
    EXPECT_EQ(file.GetLength(), 5u);
}

TEST(ImageFiles, DiskFileModesAndStatus)
{
    std::string path = testing::TempDir() + "pixsav_file_test_" + std::to_string(getpid()) + ".bin";
    // A file left by an earlier process with the same id would make the first open succeed.
    std::remove(path.c_str());
    CFile file;
    EXPECT_FALSE(file.Open(path.c_str(), CFile::modeRead)); // nothing there yet
    CFileStatus status;
    EXPECT_FALSE(CFile::GetStatus(path.c_str(), status));

    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    const BYTE data[] = {9, 8, 7, 6};
    EXPECT_TRUE(file.Write(data, 4));
    EXPECT_EQ(file.GetPosition(), 4u);
    file.Close();
    ASSERT_TRUE(CFile::GetStatus(path.c_str(), status));
    EXPECT_EQ(status.m_size, 4u);
    EXPECT_FALSE(status.m_bDirectory);
    EXPECT_TRUE(status.m_bRegular);

    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite));
    EXPECT_FALSE(file.Write(data, 1)); // opened for reading only
    BYTE buf[8] = {};
    EXPECT_EQ(file.Seek(1, CFile::begin), 1);
    // From offset 1 three of the four bytes remain, beginning with 8.
    EXPECT_EQ(file.Read(buf, 8), 3u);
    EXPECT_EQ(buf[0], 8);
    EXPECT_EQ(file.GetLength(), 4u);
    file.Close();

    // modeCreate empties an existing file.
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    file.Close();
    ASSERT_TRUE(CFile::GetStatus(path.c_str(), status));
    EXPECT_EQ(status.m_size, 0u);
    std::remove(path.c_str());

    ASSERT_TRUE(CFile::GetStatus(testing::TempDir().c_str(), status));
    EXPECT_TRUE(status.m_bDirectory);
    EXPECT_FALSE(status.m_bRegular);
    ASSERT_TRUE(CFile::GetStatus("/dev/null", status));
    EXPECT_FALSE(status.m_bDirectory);
    EXPECT_FALSE(status.m_bRegular) << "a device is no plain file";
    EXPECT_FALSE(file.Open(testing::TempDir().c_str(), CFile::modeRead));
    EXPECT_EQ(file.Read(buf, 1), 0u); // a closed file reads nothing
}

// Gathered writes: more pieces than one system call takes, of mixed sizes,
// give the bytes of the writes one by one; a file limit part way keeps the
// bytes before it and reports the failure.
TEST(ImageFiles, GatheredWritesGiveTheSameBytesAndReportAShortWrite)
{
    std::vector<std::vector<BYTE>> pieces;
    std::string expected;
    for (int i = 0; i < 2500; ++i) {
        // Lengths run from 1 to 300 and the fill byte wraps at 256: piece 9 has 34 bytes of value
        // 63. The first 2400 pieces alone come to 361200 bytes, well beyond the limit of the
        // second case.
        pieces.emplace_back(static_cast<std::size_t>(1 + (i * 37) % 300), static_cast<BYTE>(i * 7));
        expected.append(pieces.back().begin(), pieces.back().end());
    }
    const std::string path = testing::TempDir() + "pixsav_gather_test_" + std::to_string(getpid()) + ".bin";
    auto readBack = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    struct Case {
        const char* pszName;
        rlim_t nLimit; // 0: none
    } cases[] = {{"whole", 0}, {"limited", 100000}};
    for (const Case& c : cases) {
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite)) << c.pszName;
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        // By default this signal ends the process when a write passes the file size limit.
        // Ignored, it lets the write fail with an error instead.
        void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        if (c.nLimit > 0) {
            rlimit limit = old;
            // Only the soft limit is lowered, so the process can raise it again afterwards without
            // privileges.
            limit.rlim_cur = c.nLimit;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        file.BeginGather();
        bool bWritten = true;
        // Write stands left of the && so that it still runs after an earlier failure.
        for (const std::vector<BYTE>& piece : pieces)
            bWritten = file.Write(piece.data(), static_cast<UINT>(piece.size())) && bWritten;
        const BOOL bGathered = file.EndGather();
        // Limit and handler are restored before any result is checked, so they cannot affect the
        // test's own output.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        file.Close();
        // Holds in the limited case too: the failure is reported by EndGather, not by the single
        // writes.
        EXPECT_TRUE(bWritten) << c.pszName;
        const std::string actual = readBack();
        if (c.nLimit == 0) {
            EXPECT_TRUE(bGathered);
            EXPECT_EQ(actual, expected);
        } else {
            EXPECT_FALSE(bGathered);
            EXPECT_TRUE(file.HasError());
            EXPECT_EQ(actual, expected.substr(0, c.nLimit));
        }
    }
    std::remove(path.c_str());
}

} // namespace
