// The picture's own shape: the default picture, Create, stride and
// addressing, copies, pixel access and the drawing surface it offers.
#include "image/image.h"
#include "tests/image/bmp_bytes.h"

#include <gtest/gtest.h>

namespace {

// Copies the whole pixel array, padding at the row ends included, so comparing two results
// compares the padding as well. A picture with no pixels gives an empty vector.
std::vector<BYTE> Bits(const CImage& image)
{
    return std::vector<BYTE>(image.GetBits(), image.GetBits() + image.GetPixelArraySize());
}

// Sixteen pixels of 3 bytes make 48, already a multiple of 4, so the rows have no padding and the
// array is 48 * 16 = 768 bytes.
TEST(ImageSurface, DefaultIsSixteenSquareWhite)
{
    CImage image;
    EXPECT_EQ(image.GetWidth(), 16);
    EXPECT_EQ(image.GetHeight(), 16);
    EXPECT_EQ(image.GetBitCount(), 24);
    EXPECT_EQ(image.GetBytesPerPixel(), 3);
    EXPECT_EQ(image.GetRowBytes(), 48);
    EXPECT_EQ(Bits(image), std::vector<BYTE>(768, 255));
    const BITMAPINFOHEADER& h = image.GetInfo()->bmiHeader;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biCompression, BI_RGB);
    EXPECT_EQ(h.biClrUsed, 0u);
}

TEST(ImageSurface, CreateSizesAndFill)
{
    struct Case {
        int w, h;
        BYTE fill;
        int nRowBytes;
    };
    // A row is 3 * w bytes rounded up to a multiple of 4: width 3 gives 9 and so 12, width 1 gives
    // 3 and so 4, width 4 needs no padding and width 0 gives empty rows.
    const Case cases[] = {{3, 2, 0, 12}, {1, 5, 255, 4}, {4, 1, 9, 12}, {640, 480, 0, 1920}, {0, 3, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        CImage image;
        ASSERT_TRUE(image.Create(c.w, c.h, c.fill));
        EXPECT_EQ(image.GetRowBytes(), c.nRowBytes);
        EXPECT_EQ(image.GetPixelArraySize(), static_cast<size_t>(c.nRowBytes) * c.h);
        EXPECT_EQ(Bits(image), std::vector<BYTE>(static_cast<size_t>(c.nRowBytes) * c.h, c.fill));
        EXPECT_EQ(image.GetInfo()->bmiHeader.biHeight, c.h);
        // The unused colour entries hold a grey ramp.
        EXPECT_EQ(image.GetInfo()->bmiColors[200].rgbGreen, 200);
    }
}

TEST(ImageSurface, CreateRefusesImpossibleSizesAndKeepsThePicture)
{
    // Two negative sizes, then two that are too large: 65536 rows of 196608 bytes pass 32 bits,
    // and a row of 3 * 2^30 bytes does not fit a signed int.
    const int sizes[][2] = {{-1, 4}, {4, -1}, {65536, 65536}, {1 << 30, 1}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1]);
        CImage image;
        ASSERT_TRUE(image.Create(2, 3, 5));
        // A refused Create must leave the earlier picture whole, here 3 rows of 8 bytes that all
        // hold 5.
        EXPECT_FALSE(image.Create(s[0], s[1], 0));
        EXPECT_EQ(image.GetWidth(), 2);
        EXPECT_EQ(image.GetHeight(), 3);
        EXPECT_EQ(Bits(image), std::vector<BYTE>(24, 5));
    }
}

TEST(ImageSurface, AddressingCountsRowsFromTheTop)
{
    CImage image;
    ASSERT_TRUE(image.Create(3, 2, 0));
    // (x, y) starts at bits + 3x + (rows - 1 - y) * stride.
    EXPECT_EQ(image.GetPixelAddress(0, 0), image.GetBits() + 12);
    // By the formula above, 3 * 2 + (2 - 1 - 1) * 12 = 6: the bottom row is stored first.
    EXPECT_EQ(image.GetPixelAddress(2, 1), image.GetBits() + 6);
    image.SetPixel(1, 0, RGB(0x11, 0x22, 0x33));
    const BYTE* p = image.GetBits() + 12 + 3;
    EXPECT_EQ(p[0], 0x33); // blue first
    EXPECT_EQ(p[1], 0x22);
    EXPECT_EQ(p[2], 0x11);
    EXPECT_EQ(image.GetPixel(1, 0), RGB(0x11, 0x22, 0x33));
    for (COLORREF cr : {0x00000000u, 0x00FFFFFFu, 0x00010203u, 0x00FF0080u}) {
        image.SetPixel(2, 1, cr);
        EXPECT_EQ(image.GetPixel(2, 1), cr);
    }
    // The top byte of a colour reference is not stored.
    image.SetPixel(0, 1, 0xFF123456u);
    EXPECT_EQ(image.GetPixel(0, 1), 0x00123456u);
}

TEST(ImageSurface, CopyIsIndependent)
{
    CImage source;
    ASSERT_TRUE(source.Create(5, 3, 40));
    source.SetPixel(4, 2, RGB(1, 2, 3));
    CImage copy(source);
    EXPECT_NE(copy.GetBits(), source.GetBits());
    EXPECT_NE(copy.GetInfo(), source.GetInfo());
    EXPECT_EQ(Bits(copy), Bits(source));
    EXPECT_EQ(copy.GetRowBytes(), source.GetRowBytes());
    copy.SetPixel(4, 2, RGB(9, 9, 9));
    // Pixels and colour table are both changed through the copy, so sharing either buffer would
    // show in the source, whose entry 0 is black.
    copy.GetInfo()->bmiColors[0].rgbRed = 77;
    EXPECT_EQ(source.GetPixel(4, 2), RGB(1, 2, 3));
    EXPECT_EQ(source.GetInfo()->bmiColors[0].rgbRed, 0);
}

TEST(ImageSurface, CopyKeepsTablesMasksAndSubBytePixels)
{
    struct Case {
        int nBitCount;
        DWORD nCompression;
    };
    for (Case c : {Case{4, BI_RGB}, Case{1, BI_RGB}, Case{16, BI_BITFIELDS}}) {
        SCOPED_TRACE(c.nBitCount);
        CBmpSpec s;
        s.nWidth = 7;
        s.nHeight = 2;
        s.nBitCount = c.nBitCount;
        s.nCompression = c.nCompression;
        if (c.nCompression == BI_BITFIELDS)
            s.masks = {0x7C00, 0x03E0, 0x001F};
        else
            for (int i = 0; i < (1 << c.nBitCount); ++i)
                s.table.push_back(RGB(i * 16, 255 - i, 3));
        // Seven pixels take 28 bits, 7 bits or 14 bytes, which pad to 4, 4 and 16 bytes a row; two
        // rows make 8 or 32.
        s.pixels.assign(c.nBitCount == 16 ? 32 : 8, 0);
        // The pattern also fills the padding with nonzero bytes, so a copy that cleared or skipped
        // it would fail.
        for (size_t i = 0; i < s.pixels.size(); ++i)
            s.pixels[i] = static_cast<BYTE>(i * 37 + 5);
        std::vector<BYTE> bytes = BuildBmp(s);
        CMemFile file(bytes.data(), bytes.size());
        CImage source;
        ASSERT_TRUE(source.Read(file));
        CImage copy(source);
        EXPECT_EQ(Bits(copy), s.pixels);
        EXPECT_EQ(std::memcmp(copy.GetInfo(), source.GetInfo(), sizeof(BITMAPINFO)), 0);
    }
}

TEST(ImageSurface, SurfaceOnlyForTwentyFourBitPictures)
{
    CImage image;
    ASSERT_TRUE(image.Create(5, 4, 0));
    CSurface s = image.GetSurface();
    EXPECT_EQ(s.pBits, image.GetBits());
    EXPECT_EQ(s.nWidth, 5);
    EXPECT_EQ(s.nHeight, 4);
    EXPECT_EQ(s.nRowBytes, 16);
    EXPECT_TRUE(s.bBottomUp);
    // Row counts from the top although the bits are bottom-up: row 0 starts at 3 * 16 = 48 bytes.
    EXPECT_EQ(s.Row(0), image.GetPixelAddress(0, 0));

    CBmpSpec spec;
    spec.nBitCount = 8;
    spec.nClrUsed = 1;
    spec.table = {RGB(1, 2, 3)};
    spec.pixels = {0, 0, 0, 0};
    std::vector<BYTE> bytes = BuildBmp(spec);
    CMemFile file(bytes.data(), bytes.size());
    // Reading replaces the 24-bit picture in the same object, so the surface offered before must
    // not be offered again.
    ASSERT_TRUE(image.Read(file));
    EXPECT_EQ(image.GetSurface().pBits, nullptr);
    CImageDC dc(&image);
    EXPECT_FALSE(dc.HasSurface());
}

TEST(ImageSurface, ImageContextOnNoPictureHasNoSurface)
{
    CImageDC dc(nullptr);
    EXPECT_FALSE(dc.HasSurface());
    // PatBlt is evaluated first and so really runs without a picture; its own result may be either
    // value.
    EXPECT_FALSE(dc.PatBlt(0, 0, 4, 4, BLACKNESS) && dc.HasSurface());
}

} // namespace

namespace {

TEST(ImageSurface, EmptyPictureDrawsAndIsDrawnSafely)
{
    CImage empty;
    ASSERT_TRUE(empty.Create(0, 0, 0));
    CImage other;
    {
        CImageDC dc(&empty);
        dc.PatBlt(0, 0, 10, 10, BLACKNESS);
        other.Draw(&dc, 0, 0);
    }
    {
        CImageDC dc(&other);
        empty.Draw(&dc, CRect(0, 0, 16, 16));
    }
    // The default picture starts white, so a white pixel here shows that drawing the empty picture
    // over it changed nothing.
    EXPECT_EQ(other.GetPixel(5, 5), RGB(255, 255, 255));
}

} // namespace
