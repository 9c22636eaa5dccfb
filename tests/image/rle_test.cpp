// Run-length coded files decoded while reading: runs, absolute spans,
// deltas and line ends, and coded data that points outside the picture.
#include "image/image.h"
#include "tests/image/bmp_bytes.h"

#include <gtest/gtest.h>

namespace {

struct CRleResult {
    BOOL bRead;
    std::vector<std::vector<BYTE>> rows; // pixel indices, bottom row first
};

// Reads a coded file of the given size and unpacks its rows to one index per pixel.
CRleResult ReadRle(int nBitCount, int nWidth, int nHeight, const std::vector<BYTE>& data)
{
    CBmpSpec s;
    s.nWidth = nWidth;
    s.nHeight = nHeight;
    s.nBitCount = nBitCount;
    s.nCompression = nBitCount == 8 ? BI_RLE8 : BI_RLE4;
    for (int i = 0; i < (1 << nBitCount); ++i)
        s.table.push_back(RGB(i, i, i));
    s.pixels = data;
    std::vector<BYTE> bytes = BuildBmp(s);
    CMemFile file(bytes.data(), bytes.size());
    CImage image;
    CRleResult result;
    result.bRead = image.Read(file);
    EXPECT_EQ(image.GetWidth(), nWidth);
    EXPECT_EQ(image.GetHeight(), nHeight < 0 ? -nHeight : nHeight);
    EXPECT_EQ(image.GetInfo()->bmiHeader.biCompression, BI_RGB);
    EXPECT_EQ(image.GetInfo()->bmiHeader.biSizeImage, image.GetPixelArraySize());
    for (int y = 0; y < image.GetHeight(); ++y) {
        const BYTE* row = image.GetBits() + static_cast<size_t>(y) * image.GetRowBytes();
        std::vector<BYTE> out;
        for (int x = 0; x < nWidth; ++x)
            out.push_back(nBitCount == 8 ? row[x] : ((x & 1) ? row[x / 2] & 0x0F : row[x / 2] >> 4));
        result.rows.push_back(out);
    }
    return result;
}

using Rows = std::vector<std::vector<BYTE>>;

TEST(ImageRle, EightBitRunsAbsoluteSpansAndDeltas)
{
    struct Case {
        const char* name;
        std::vector<BYTE> data;
        Rows rows;
    };
    const Case cases[] = {
        {"runs and line end", {3, 7, 1, 9, 0, 0, 2, 5, 0, 1}, {{7, 7, 7, 9}, {5, 5, 0, 0}}},
        {"odd absolute span is padded", {0, 3, 1, 2, 3, 0, 1, 4, 0, 0, 4, 6, 0, 1}, {{1, 2, 3, 4}, {6, 6, 6, 6}}},
        {"delta skips right and up", {1, 1, 0, 2, 2, 1, 1, 8, 0, 1}, {{1, 0, 0, 0}, {0, 0, 0, 8}}},
        {"end of bitmap leaves the rest", {2, 3, 0, 1, 9, 9}, {{3, 3, 0, 0}, {0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRleResult r = ReadRle(8, 4, 2, c.data);
        EXPECT_TRUE(r.bRead);
        EXPECT_EQ(r.rows, c.rows);
    }
}

TEST(ImageRle, FourBitRunsAlternateNibbles)
{
    // Run of 5 alternating 1 and 2, line end, absolute span of 3: 4, 5, 6.
    CRleResult r = ReadRle(4, 5, 2, {5, 0x12, 0, 0, 0, 3, 0x45, 0x60, 0, 1});
    EXPECT_TRUE(r.bRead);
    EXPECT_EQ(r.rows, (Rows{{1, 2, 1, 2, 1}, {4, 5, 6, 0, 0}}));
}

TEST(ImageRle, CodesPointingOutsideThePictureStayInside)
{
    struct Case {
        const char* name;
        int nBitCount;
        std::vector<BYTE> data;
        BOOL bRead;
        Rows rows;
    };
    const Case cases[] = {
        // A run past the row's end is cut there and does not wrap.
        {"long run", 8, {255, 7, 0, 0, 1, 3, 0, 1}, TRUE, {{7, 7, 7}, {3, 0, 0}}},
        {"long run 4-bit", 4, {255, 0x77, 0, 0, 1, 0x30, 0, 1}, TRUE, {{7, 7, 7}, {3, 0, 0}}},
        {"long absolute span", 8, {0, 6, 1, 2, 3, 4, 5, 6, 0, 0, 1, 9, 0, 1}, TRUE, {{1, 2, 3}, {9, 0, 0}}},
        // A delta past the right edge pins at the edge; later pixels of the
        // row are dropped until the line ends.
        {"delta right", 8, {0, 2, 200, 0, 2, 5, 0, 0, 1, 4, 0, 1}, TRUE, {{0, 0, 0}, {4, 0, 0}}},
        // A delta or line end past the top row ends the picture.
        {"delta up", 8, {1, 1, 0, 2, 0, 250, 3, 3, 0, 1}, TRUE, {{1, 0, 0}, {0, 0, 0}}},
        {"line ends", 8, {0, 0, 0, 0, 0, 0, 0, 0, 5, 5}, TRUE, {{0, 0, 0}, {0, 0, 0}}},
        // Data that ends early is a short read; what was decoded stays.
        {"no end code", 8, {3, 4}, FALSE, {{4, 4, 4}, {0, 0, 0}}},
        {"cut absolute span", 8, {0, 5, 1, 2}, FALSE, {{0, 0, 0}, {0, 0, 0}}},
        {"cut delta", 8, {1, 6, 0, 2, 1}, FALSE, {{6, 0, 0}, {0, 0, 0}}},
        // Filling the last row is enough without an end code.
        {"last row full", 8, {3, 1, 0, 0, 3, 2}, TRUE, {{1, 1, 1}, {2, 2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRleResult r = ReadRle(c.nBitCount, 3, 2, c.data);
        EXPECT_EQ(r.bRead, c.bRead);
        EXPECT_EQ(r.rows, c.rows);
    }
}

TEST(ImageRle, TopDownCodedFileReadsUpright)
{
    // First coded row is the top row.
    CRleResult r = ReadRle(8, 2, -2, {2, 1, 0, 0, 2, 2, 0, 1});
    EXPECT_TRUE(r.bRead);
    EXPECT_EQ(r.rows, (Rows{{2, 2}, {1, 1}}));
    // Data that stops after the top row still lands at the top.
    r = ReadRle(8, 2, -3, {2, 1, 0, 1});
    EXPECT_TRUE(r.bRead);
    EXPECT_EQ(r.rows, (Rows{{0, 0}, {0, 0}, {1, 1}}));
    r = ReadRle(8, 2, -4, {2, 1, 0, 0, 1, 3});
    EXPECT_FALSE(r.bRead);
    EXPECT_EQ(r.rows, (Rows{{0, 0}, {0, 0}, {3, 0}, {1, 1}}));
}

TEST(ImageRle, HugeByteCountIsBoundedAndStillDecodes)
{
    CBmpSpec s;
    s.nWidth = 2;
    s.nHeight = 1;
    s.nBitCount = 8;
    s.nCompression = BI_RLE8;
    s.table = {RGB(0, 0, 0), RGB(1, 1, 1)};
    s.nClrUsed = 2;
    s.pixels = {2, 1, 0, 1};
    s.nSizeOverride = 0xFFFFFFF0u;
    std::vector<BYTE> bytes = BuildBmp(s);
    CMemFile file(bytes.data(), bytes.size());
    CImage image;
    EXPECT_TRUE(image.Read(file));
    EXPECT_EQ(image.GetBits()[0], 1);
    EXPECT_EQ(image.GetBits()[1], 1);
}

} // namespace
