// Bringing pictures of every depth to 24 bits.
#include "image/image.h"
#include "tests/image/bmp_bytes.h"

#include <gtest/gtest.h>

namespace {

// Checks conversion to 24 bits on pictures small enough to compare pixel by pixel. PalettedRows
// describes a picture, BuildBmp turns the description into file bytes and ReadBytes loads them
// from memory, so the file and the expected colours come from one spec. The second test starts
// from a picture that already has 24 bits.
BOOL ReadBytes(CImage& image, const std::vector<BYTE>& bytes)
{
    CMemFile file(bytes.data(), bytes.size());
    return image.Read(file);
}

// Two identical rows of 4 pixels whose colours come from a short table
// through indices 0, 1, 2, 3 (0, 1, 0, 1 at one bit).
CBmpSpec PalettedRows(int nBitCount)
{
    CBmpSpec s;
    s.nWidth = 4;
    s.nHeight = 2;
    s.nBitCount = nBitCount;
    s.table = {RGB(10, 20, 30), RGB(200, 100, 50), RGB(0, 255, 0), RGB(255, 255, 255)};
    // One bit can name only entries 0 and 1. The cut has to come before nClrUsed is taken from the
    // table's size.
    if (nBitCount == 1)
        s.table.resize(2);
    s.nClrUsed = static_cast<DWORD>(s.table.size());
    std::vector<BYTE> row;
    if (nBitCount == 1)
        row = {0x50, 0, 0, 0}; // 0 1 0 1
    else if (nBitCount == 4)
        row = {0x01, 0x23, 0, 0};
    else
        row = {0, 1, 2, 3};
    // Each row is already 4 bytes long, so it needs no further padding, and with two equal rows
    // the storage order cannot affect the result.
    s.pixels = row;
    s.pixels.insert(s.pixels.end(), row.begin(), row.end());
    return s;
}

TEST(ImageDepth, PalettedPicturesBecomeTheirTableColours)
{
    const struct {
        int nBitCount;
        std::vector<int> indices;
    } cases[] = {{1, {0, 1, 0, 1}}, {4, {0, 1, 2, 3}}, {8, {0, 1, 2, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nBitCount << " bits");
        const CBmpSpec s = PalettedRows(c.nBitCount);
        CImage image;
        ASSERT_TRUE(ReadBytes(image, BuildBmp(s)));
        ASSERT_EQ(image.GetBitCount(), c.nBitCount);
        EXPECT_TRUE(image.ConvertTo24Bits());
        EXPECT_EQ(image.GetBitCount(), 24);
        EXPECT_EQ(image.GetBytesPerPixel(), 3);
        ASSERT_EQ(image.GetWidth(), 4);
        ASSERT_EQ(image.GetHeight(), 2);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(image.GetPixel(x, y), s.table[c.indices[x]]) << x << "," << y;
        }
    }
}

TEST(ImageDepth, ATwentyFourBitPictureIsLeftAsItIs)
{
    CImage image;
    ASSERT_TRUE(image.Create(3, 2, 0x5A));
    image.SetPixel(1, 1, RGB(1, 2, 3));
    // Taken after the last SetPixel, so a different address later can only come from the
    // conversion.
    const BYTE* pBits = image.GetBits();
    EXPECT_TRUE(image.ConvertTo24Bits());
    EXPECT_EQ(image.GetBits(), pBits) << "no copy for a picture already in 24 bits";
    EXPECT_EQ(image.GetPixel(1, 1), RGB(1, 2, 3));
    EXPECT_EQ(image.GetPixel(0, 0), RGB(0x5A, 0x5A, 0x5A));
}

} // namespace
