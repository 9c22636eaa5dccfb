// Writing pictures as BMP file images: header fields, sizes that never go
// past the header block or pixel array, and files that read back the same.
#include "image/image.h"
#include "tests/image/bmp_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

// Takes in row padding as well as pixels, so a picture read back must match byte for byte.
std::vector<BYTE> Bits(const CImage& image)
{
    return std::vector<BYTE>(image.GetBits(), image.GetBits() + image.GetPixelArraySize());
}

TEST(ImageWrite, CreatedPictureHeader)
{
    CImage image;
    ASSERT_TRUE(image.Create(640, 480, 0));
    // Marks one corner with three different values, so that both its place in the file and its
    // byte order can be checked below.
    image.SetPixel(639, 0, RGB(1, 2, 3));
    CVectorFile file;
    ASSERT_TRUE(image.Write(file));
    const std::vector<BYTE>& v = file.m_data;
    ASSERT_EQ(v.size(), 54u + 1920 * 480);
    // The letters BM, read as a little-endian word.
    EXPECT_EQ(ReadWord(v, 0), 0x4D42);
    EXPECT_EQ(ReadDword(v, 2), 54u + 1920 * 480);
    EXPECT_EQ(ReadDword(v, 6), 0u);
    // The pixels follow the 14-byte file header and the 40-byte info header directly, as this
    // 24-bit picture is written without a colour table.
    EXPECT_EQ(ReadDword(v, 10), 54u);
    EXPECT_EQ(ReadDword(v, 14), 40u);
    EXPECT_EQ(ReadDword(v, 18), 640u);
    EXPECT_EQ(ReadDword(v, 22), 480u);
    EXPECT_EQ(ReadWord(v, 26), 1);
    EXPECT_EQ(ReadWord(v, 28), 24);
    EXPECT_EQ(ReadDword(v, 30), BI_RGB);
    // The 921600 pixel bytes must go out in pieces of at most 4096, not in one call.
    EXPECT_LE(file.m_nLargestWrite, 4096u);
    // Top-right pixel: last row in the file, last pixel of it.
    size_t at = 54 + 1920 * 479 + 639 * 3;
    // The offset is 54 + 919680 + 1917 = 921651, so these are the last three bytes of the file,
    // blue first.
    EXPECT_EQ(v[at], 3);
    EXPECT_EQ(v[at + 1], 2);
    EXPECT_EQ(v[at + 2], 1);
}

TEST(ImageWrite, EveryReadPictureWritesAFileThatReadsBackTheSame)
{
    struct Case {
        const char* name;
        CBmpSpec spec;
    };
    std::vector<Case> cases;
    {
        CBmpSpec s;
        s.nWidth = 3;
        s.nHeight = 2;
        s.nBitCount = 8;
        for (int i = 0; i < 256; ++i)
            s.table.push_back(RGB(i, i / 2, 255 - i));
        s.pixels = PackRows({{1, 2, 3}, {250, 251, 252}});
        cases.push_back({"8 bits, full table", s});
        // The case list holds its own copy of the spec, so changing s from here on leaves the
        // earlier cases alone. The order of these edits matters, as each case builds on the one
        // before.
        s.nClrUsed = 300;
        s.table.resize(300, RGB(9, 9, 9));
        cases.push_back({"8 bits, 300 colours", s});
        s.nHeaderSize = 12;
        // A 12-byte core header has no field for a colour count, so the count goes back to 0 and
        // the table to the full 256 entries.
        s.nClrUsed = 0;
        s.table.resize(256);
        cases.push_back({"8 bits, core header", s});
    }
    {
        CBmpSpec s;
        s.nWidth = 9;
        s.nHeight = 2;
        s.nBitCount = 1;
        s.table = {RGB(0, 0, 0), RGB(255, 255, 255)};
        // Nine pixels of one bit need two bytes a row, of which the second uses only its top bit.
        s.pixels = PackRows({{0xAA, 0x80}, {0x55, 0x00}});
        cases.push_back({"1 bit", s});
    }
    {
        CBmpSpec s;
        s.nWidth = 3;
        // A negative height marks rows stored from the top down.
        s.nHeight = -2;
        s.nBitCount = 16;
        s.nCompression = BI_BITFIELDS;
        s.masks = {0xF800, 0x07E0, 0x001F};
        s.pixels = PackRows({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
        cases.push_back({"16-bit bit fields, top-down", s});
    }
    {
        CBmpSpec s;
        s.nWidth = 4;
        s.nHeight = 2;
        s.nBitCount = 8;
        s.nCompression = BI_RLE8;
        s.nClrUsed = 4;
        s.table = {RGB(0, 0, 0), RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3)};
        // Four pixels of colour 1, end of line, four pixels of colour 3, end of bitmap.
        s.pixels = {4, 1, 0, 0, 4, 3, 0, 1};
        cases.push_back({"RLE8", s});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> bytes = BuildBmp(c.spec);
        CMemFile in(bytes.data(), bytes.size());
        CImage image;
        ASSERT_TRUE(image.Read(in));
        CVectorFile out;
        ASSERT_TRUE(image.Write(out));
        const std::vector<BYTE>& v = out.m_data;
        ASSERT_GE(v.size(), 54u);
        EXPECT_EQ(ReadDword(v, 2), v.size()); // bfSize
        DWORD nOffBits = ReadDword(v, 10);
        // Everything from the stated offset to the end must be pixel array, with no gap and no
        // trailing bytes.
        EXPECT_EQ(v.size() - nOffBits, image.GetPixelArraySize());
        EXPECT_LE(nOffBits, 14u + sizeof(BITMAPINFO));

        CMemFile again(v.data(), v.size());
        CImage reread;
        ASSERT_TRUE(reread.Read(again));
        // The second reading is compared with the first, not with the spec, so whatever reading
        // itself changes does not count as a difference.
        EXPECT_EQ(std::memcmp(reread.GetInfo(), image.GetInfo(), sizeof(BITMAPINFO)), 0);
        EXPECT_EQ(Bits(reread), Bits(image));
    }
}

TEST(ImageWrite, HeaderFieldsNeverWriteMoreThanTheBlocksHold)
{
    CImage image;
    ASSERT_TRUE(image.Create(4, 3, 200));
    BITMAPINFOHEADER& h = image.GetInfo()->bmiHeader;
    // Both fields now claim far more than the picture holds. The file must follow the real blocks:
    // 256 colours of 4 bytes and 3 rows of 12 bytes.
    h.biClrUsed = 100000;
    h.biSizeImage = 0x7FFFFFFF;
    CVectorFile file;
    ASSERT_TRUE(image.Write(file));
    EXPECT_EQ(file.m_data.size(), 14u + 40 + 1024 + 36);
    EXPECT_EQ(ReadDword(file.m_data, 10), 14u + 40 + 1024);
    EXPECT_EQ(ReadDword(file.m_data, 46), 256u); // biClrUsed as written
}

TEST(ImageWrite, SavedFileOnDiskLoadsBack)
{
    CImage image;
    ASSERT_TRUE(image.Create(7, 5, 0));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            image.SetPixel(x, y, RGB(x * 30, y * 50, x + y));
    // The process id keeps test runs at the same time from sharing one file.
    std::string path = testing::TempDir() + "pixsav_write_test_" + std::to_string(getpid()) + ".bmp";
    {
        // The inner block ends the file object before the size is checked and the picture loaded,
        // so both see the finished file.
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        ASSERT_TRUE(image.Write(file));
    }
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(path.c_str(), status));
    // Seven pixels take 21 bytes, padded to 24, so the file has 54 + 120 = 174 bytes.
    EXPECT_EQ(status.m_size, 54u + 24 * 5);
    EXPECT_FALSE(status.m_bDirectory);
    CImage loaded;
    ASSERT_TRUE(loaded.Load(path.c_str()));
    EXPECT_EQ(Bits(loaded), Bits(image));
    std::remove(path.c_str());
}

} // namespace
