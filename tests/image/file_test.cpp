// The file layer pictures are read and written through: POSIX files, the
// read-only memory file, and the status query.
#include "platform/files/file.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

TEST(ImageFiles, MemoryFileReadsSeeksAndStopsAtTheEnd)
{
    const BYTE data[] = {1, 2, 3, 4, 5};
    CMemFile file(data, sizeof data);
    BYTE buf[8] = {};
    EXPECT_EQ(file.Read(buf, 3), 3u);
    EXPECT_EQ(buf[2], 3);
    EXPECT_EQ(file.Read(buf, 8), 2u);
    EXPECT_EQ(buf[1], 5);
    EXPECT_EQ(file.Read(buf, 8), 0u);
    EXPECT_EQ(file.Seek(-2, CFile::end), 3);
    EXPECT_EQ(file.Read(buf, 1), 1u);
    EXPECT_EQ(buf[0], 4);
    EXPECT_EQ(file.Seek(-5, CFile::current), -1); // before the start
    EXPECT_EQ(file.GetPosition(), 4u);
    EXPECT_EQ(file.Seek(100, CFile::begin), 100); // past the end: reads give nothing
    EXPECT_EQ(file.Read(buf, 1), 0u);
    EXPECT_EQ(file.Seek(INT64_MIN, CFile::end), -1);
    EXPECT_EQ(file.Seek(INT64_MAX, CFile::current), -1);
    EXPECT_FALSE(file.Write(data, 1));
    EXPECT_EQ(file.GetLength(), 5u);
}

TEST(ImageFiles, DiskFileModesAndStatus)
{
    std::string path = testing::TempDir() + "pixsav_file_test_" + std::to_string(getpid()) + ".bin";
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

    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite));
    EXPECT_FALSE(file.Write(data, 1)); // opened for reading only
    BYTE buf[8] = {};
    EXPECT_EQ(file.Seek(1, CFile::begin), 1);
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
    EXPECT_FALSE(file.Open(testing::TempDir().c_str(), CFile::modeRead));
    EXPECT_EQ(file.Read(buf, 1), 0u); // a closed file reads nothing
}

} // namespace
