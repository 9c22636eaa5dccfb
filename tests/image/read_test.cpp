// Reading BMP file images: header kinds, colour tables, sizes taken from the
// file, top-down rows, hostile headers and short files.
#include "image/image.h"
#include "tests/image/bmp_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Turns hand-made BMP bytes into pictures and checks what reading them leaves behind. A test fills
// a CBmpSpec, BuildBmp makes the bytes, ReadBytes hands them to CImage::Read through a memory
// file, and the outcome is compared through Bits, GetPixel and GetInfo. Bits gives rows as stored,
// bottom row first, while GetPixel counts y from the top. Two kinds of failure are kept apart: a
// rejected header, table or path leaves the earlier picture as it was, while pixel data that runs
// out returns FALSE but still installs the new picture with its remaining rows black.
BOOL ReadBytes(CImage& image, const std::vector<BYTE>& bytes)
{
    CMemFile file(bytes.data(), bytes.size());
    return image.Read(file);
}

// Copies the whole pixel array, row padding included, so comparisons also cover the padding bytes.
std::vector<BYTE> Bits(const CImage& image)
{
    return std::vector<BYTE>(image.GetBits(), image.GetBits() + image.GetPixelArraySize());
}

// A picture the failing reads must leave alone.
void MakeMarker(CImage& image)
{
    // A failed ASSERT returns from this helper only; the calling test goes on and then fails in
    // ExpectMarker.
    ASSERT_TRUE(image.Create(3, 2, 7));
}

void ExpectMarker(const CImage& image)
{
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(image.GetBitCount(), 24);
    // Three pixels of 3 bytes make 9, padded to 12 per row; two rows give 24 bytes, and the fill
    // value 7 covers the padding too.
    EXPECT_EQ(Bits(image), std::vector<BYTE>(24, 7));
}

// Builds n distinct-looking colours, none of them black: red is 0 only where i is a multiple of
// 256, and green is 255 there. An entry left at zero can therefore not pass for one that was read.
std::vector<COLORREF> Ramp(size_t n)
{
    std::vector<COLORREF> table;
    // RGB keeps the low byte of each argument, so blue wraps: i = 40 gives 280, stored as 24.
    for (size_t i = 0; i < n; ++i)
        table.push_back(RGB(static_cast<int>(i), static_cast<int>(255 - i % 256), static_cast<int>(i * 7)));
    return table;
}

TEST(ImageRead, TwentyFourBitReadsPixelsFromOffsetPastAGap)
{
    CBmpSpec s;
    s.nWidth = 2;
    s.nHeight = 2;
    // Ten bytes sit ahead of the pixels, so a reader that took them straight after the header
    // would get the wrong data.
    s.nGap = 10;
    s.pixels = PackRows({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
    CImage image;
    ASSERT_TRUE(ReadBytes(image, BuildBmp(s)));
    EXPECT_EQ(image.GetWidth(), 2);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(image.GetBitCount(), 24);
    EXPECT_EQ(image.GetRowBytes(), 8);
    EXPECT_EQ(Bits(image), s.pixels);
    EXPECT_EQ(image.GetInfo()->bmiHeader.biClrUsed, 0u);
    // Bottom row first: (0, 0) is the top-left pixel, the file's second row.
    EXPECT_EQ(image.GetPixel(0, 0), (7u << 16) | (8u << 8) | 9u);
}

TEST(ImageRead, CoreHeaderBuildsFourByteTableAndFortyByteHeader)
{
    CBmpSpec s;
    s.nHeaderSize = 12;
    s.nWidth = 3;
    s.nHeight = 2;
    s.nBitCount = 8;
    s.table = Ramp(256);
    s.pixels = PackRows({{0, 1, 255}, {128, 2, 3}});
    CImage image;
    ASSERT_TRUE(ReadBytes(image, BuildBmp(s)));
    const BITMAPINFO* pInfo = image.GetInfo();
    EXPECT_EQ(pInfo->bmiHeader.biSize, 40u);
    EXPECT_EQ(pInfo->bmiHeader.biWidth, 3);
    EXPECT_EQ(pInfo->bmiHeader.biHeight, 2);
    EXPECT_EQ(pInfo->bmiHeader.biBitCount, 8);
    EXPECT_EQ(pInfo->bmiHeader.biCompression, BI_RGB);
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& q = pInfo->bmiColors[i];
        // The 12-byte header's table holds three bytes per colour, so an entry read with a
        // four-byte step would drift from the second colour on.
        ASSERT_EQ(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue), s.table[i]) << i;
        ASSERT_EQ(q.rgbReserved, 0) << i;
    }
    EXPECT_EQ(Bits(image), s.pixels);
}

TEST(ImageRead, CoreHeaderSizesAreUnsigned)
{
    CBmpSpec s;
    s.nHeaderSize = 12;
    // 40000 does not fit a signed 16-bit field, where it would read as -25536 and be refused. The
    // row is 40000 * 3 = 120000 bytes, already a multiple of 4.
    s.nWidth = 40000;
    s.nHeight = 1;
    s.nBitCount = 24;
    s.pixels.assign(120000, 0x5A);
    CImage image;
    ASSERT_TRUE(ReadBytes(image, BuildBmp(s)));
    EXPECT_EQ(image.GetWidth(), 40000);
    EXPECT_EQ(image.GetHeight(), 1);
}

TEST(ImageRead, FortyBytesAreReadFirstEvenForACoreHeader)
{
    // A complete 1 x 1 one-bit file with a 12-byte header is 36 bytes long.
    CBmpSpec s;
    s.nHeaderSize = 12;
    s.nBitCount = 1;
    s.table = {RGB(0, 0, 0), RGB(255, 255, 255)};
    s.pixels = {0x80, 0, 0, 0};
    std::vector<BYTE> bytes = BuildBmp(s);
    // 14 for the file header, 12 for the core header, 2 * 3 for the table and 4 for the single
    // padded row make 36.
    ASSERT_EQ(bytes.size(), 36u);
    CImage image;
    MakeMarker(image);
    EXPECT_FALSE(ReadBytes(image, bytes));
    ExpectMarker(image);

    // The same file padded to 54 bytes reads.
    bytes.resize(54, 0);
    // 54 is 14 + 40, just enough for the full first read. The added bytes follow the pixels and do
    // not change the picture.
    EXPECT_TRUE(ReadBytes(image, bytes));
    EXPECT_EQ(image.GetBitCount(), 1);
    EXPECT_EQ(image.GetBits()[0], 0x80);
    EXPECT_EQ(image.GetRowBytes(), 4);
}

TEST(ImageRead, RejectedFilesLeaveThePictureAlone)
{
    CBmpSpec good;
    good.nWidth = 2;
    good.nHeight = 2;
    good.pixels = PackRows({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});

    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
    };
    std::vector<Case> cases;
    std::vector<BYTE> notBm = BuildBmp(good);
    notBm[1] = 'A';
    cases.push_back({"type BA", notBm});
    CBmpSpec v4 = good;
    v4.nHeaderSize = 108;
    cases.push_back({"108-byte header", BuildBmp(v4)});
    CBmpSpec v5 = good;
    v5.nHeaderSize = 124;
    cases.push_back({"124-byte header", BuildBmp(v5)});
    std::vector<BYTE> tooShort = BuildBmp(good);
    // One byte less than the 14-byte file header.
    tooShort.resize(13);
    cases.push_back({"13 bytes", tooShort});
    CBmpSpec noTable;
    noTable.nBitCount = 8;
    // The header promises 20 colours but the file ends after 19.
    noTable.nClrUsed = 20;
    noTable.table = Ramp(19);
    cases.push_back({"table cut short", BuildBmp(noTable)});
    CBmpSpec noMasks;
    noMasks.nBitCount = 16;
    // Bit fields need three masks after the header, and s.masks is left unset here.
    noMasks.nCompression = BI_BITFIELDS;
    cases.push_back({"masks missing", BuildBmp(noMasks)});

    struct HeaderCase {
        const char* name;
        long long w, h;
        int bpp;
        DWORD compression;
    };
    // The size cases sit at the limits: 65536 * 32768 is 2^31, 16385 * 16384 is 2^28 + 16384, and
    // -2^31 has no positive counterpart in 32 bits. The others pair a depth with a compression
    // that does not go with it, or use a depth or compression that is not read.
    const HeaderCase headers[] = {
        {"width 0", 0, 2, 24, BI_RGB},
        {"width -1", -1, 2, 24, BI_RGB},
        {"height 0", 2, 0, 24, BI_RGB},
        {"2^31 pixels", 65536, 32768, 24, BI_RGB},
        {"2^31 pixels top-down", 65536, -32768, 24, BI_RGB},
        {"height -2^31", 1, -2147483648LL, 24, BI_RGB},
        {"2^28 + 16384 pixels", 16385, 16384, 8, BI_RGB},
        {"2 bits", 2, 2, 2, BI_RGB},
        {"48 bits", 2, 2, 48, BI_RGB},
        {"24-bit run-length", 2, 2, 24, BI_RLE8},
        {"8-bit RLE4", 2, 2, 8, BI_RLE4},
        {"8-bit bit fields", 2, 2, 8, BI_BITFIELDS},
        {"jpeg", 2, 2, 24, 4},
    };
    for (const HeaderCase& c : headers) {
        CBmpSpec s = good;
        s.nWidth = c.w;
        s.nHeight = c.h;
        s.nBitCount = c.bpp;
        s.nCompression = c.compression;
        // The masks are supplied so that the 8-bit depth is the reason for refusal, not a missing
        // mask.
        if (c.compression == BI_BITFIELDS)
            s.masks = {0xFF0000, 0xFF00, 0xFF};
        cases.push_back({c.name, BuildBmp(s)});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage image;
        MakeMarker(image);
        EXPECT_FALSE(ReadBytes(image, c.bytes));
        // The return value alone is not enough: these specs keep the 16 pixel bytes of the good
        // file, and a plain short read would also give FALSE. Only the untouched marker shows that
        // the refusal came before the picture was replaced.
        ExpectMarker(image);
    }
}

TEST(ImageRead, ColourTableLengths)
{
    struct Case {
        DWORD nClrUsed;
        size_t nInFile;
        DWORD nKept;
    };
    // A count of 0 means the full 2^8 = 256 colours. A count of 300 is cut to 256, yet the pixels
    // must still be found after all 300 entries.
    const Case cases[] = {{0, 256, 256}, {20, 20, 20}, {300, 300, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nClrUsed);
        CBmpSpec s;
        s.nWidth = 4;
        s.nHeight = 1;
        s.nBitCount = 8;
        s.nClrUsed = c.nClrUsed;
        s.table = Ramp(c.nInFile);
        s.pixels = {9, 8, 7, 6};
        CImage image;
        ASSERT_TRUE(ReadBytes(image, BuildBmp(s)));
        const BITMAPINFO* pInfo = image.GetInfo();
        EXPECT_EQ(pInfo->bmiHeader.biClrUsed, c.nKept);
        for (DWORD i = 0; i < c.nKept; ++i) {
            const RGBQUAD& q = pInfo->bmiColors[i];
            ASSERT_EQ(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue), s.table[i]) << i;
        }
        // The table has room for 256 colours whatever the file supplied; with 20 read, entries 20
        // to 255 must be black.
        for (DWORD i = c.nKept; i < 256; ++i) {
            const RGBQUAD& q = pInfo->bmiColors[i];
            ASSERT_EQ(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue), 0u) << i;
        }
        EXPECT_EQ(Bits(image), s.pixels);
    }
}

TEST(ImageRead, StrideOfEveryDepth)
{
    struct Case {
        int nBitCount;
        int nWidth;
        int nRowBytes;
        int nBytesPerPixel;
    };
    // Rows round up to whole 4-byte units: 33 one-bit pixels need 5 bytes and take 8, and 3 pixels
    // of 24 bits need 9 and take 12. Depths below 8 bits report 0 bytes per pixel.
    const Case cases[] = {{1, 1, 4, 0},  {1, 33, 8, 0},  {4, 9, 8, 0},  {8, 5, 8, 1},
                          {16, 3, 8, 2}, {24, 3, 12, 3}, {24, 1, 4, 3}, {32, 3, 12, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nBitCount << " bits, width " << c.nWidth);
        CBmpSpec s;
        s.nWidth = c.nWidth;
        s.nHeight = 2;
        s.nBitCount = c.nBitCount;
        if (c.nBitCount <= 8)
            s.table = Ramp(static_cast<size_t>(1) << c.nBitCount);
        // The pattern runs through the padding as well, so the later comparison shows that padding
        // bytes are stored as they came.
        for (int i = 0; i < 2 * c.nRowBytes; ++i)
            s.pixels.push_back(static_cast<BYTE>(i * 13 + 1));
        CImage image;
        ASSERT_TRUE(ReadBytes(image, BuildBmp(s)));
        EXPECT_EQ(image.GetRowBytes(), c.nRowBytes);
        EXPECT_EQ(image.GetBytesPerPixel(), c.nBytesPerPixel);
        EXPECT_EQ(Bits(image), s.pixels);
        EXPECT_EQ(image.GetInfo()->bmiHeader.biSizeImage, static_cast<DWORD>(2 * c.nRowBytes));
    }
}

TEST(ImageRead, TopDownFileIsTurnedOverAndReadsUpright)
{
    CBmpSpec s;
    s.nWidth = 2;
    // A negative height marks a top-down file; the picture must end up with height 3 and its rows
    // in bottom-up order.
    s.nHeight = -3;
    // Top row first in the file.
    s.pixels = PackRows({{1, 1, 1, 2, 2, 2}, {3, 3, 3, 4, 4, 4}, {5, 5, 5, 6, 6, 6}});
    CImage image;
    ASSERT_TRUE(ReadBytes(image, BuildBmp(s)));
    EXPECT_EQ(image.GetInfo()->bmiHeader.biHeight, 3);
    EXPECT_EQ(image.GetHeight(), 3);
    EXPECT_EQ(image.GetPixel(0, 0), 0x010101u);
    EXPECT_EQ(image.GetPixel(1, 0), 0x020202u);
    EXPECT_EQ(image.GetPixel(0, 1), 0x030303u);
    EXPECT_EQ(image.GetPixel(1, 2), 0x060606u);
    EXPECT_EQ(image.GetSurface().bBottomUp, true);
}

TEST(ImageRead, ShortPixelReadKeepsTheRowsReadAndBlackensTheRest)
{
    for (long long nHeight : {4LL, -4LL}) {
        SCOPED_TRACE(nHeight);
        CBmpSpec s;
        s.nWidth = 1;
        s.nHeight = nHeight;
        s.pixels = PackRows({{10, 20, 30}, {40, 50, 60}});
        // bfSize names all four rows; the file holds two.
        s.nSizeOverride = 54 + 16;
        CImage image;
        // Unlike a rejected header, this failure leaves a picture of the full declared size, which
        // the checks below rely on.
        EXPECT_FALSE(ReadBytes(image, BuildBmp(s)));
        ASSERT_EQ(image.GetHeight(), 4);
        ASSERT_EQ(image.GetWidth(), 1);
        // Bottom-up files start with the bottom row, top-down ones with the top.
        int yFirst = nHeight > 0 ? 3 : 0;
        int yStep = nHeight > 0 ? -1 : 1;
        // File pixels are stored blue, green, red, so the bytes 10, 20, 30 become RGB(30, 20, 10).
        EXPECT_EQ(image.GetPixel(0, yFirst), RGB(30, 20, 10));
        EXPECT_EQ(image.GetPixel(0, yFirst + yStep), RGB(60, 50, 40));
        EXPECT_EQ(image.GetPixel(0, yFirst + 2 * yStep), 0u);
        EXPECT_EQ(image.GetPixel(0, yFirst + 3 * yStep), 0u);
    }
}

TEST(ImageRead, ShortPixelReadBlackensTheRestWhateverTheArrayHeld)
{
    // The array of a picture just given back, full of colour, is the likely
    // block for the next of its size: the rows a short read leaves out must
    // still come out black.
    const int nSide = 64;
    // 64 * 3 = 192 is a multiple of 4, so rows have no padding and byte offsets are plain row
    // multiples.
    const size_t nRowBytes = nSide * 3;
    const size_t nRowsRead = 10;
    for (long long nHeight : {static_cast<long long>(nSide), -static_cast<long long>(nSide)}) {
        SCOPED_TRACE(nHeight);
        CBmpSpec s;
        s.nWidth = nSide;
        s.nHeight = nHeight;
        s.pixels.assign(nRowBytes * nSide, 0xEE);
        {
            // The inner scope destroys this picture before the short read allocates its own array
            // of the same size.
            CImage full;
            ASSERT_TRUE(ReadBytes(full, BuildBmp(s)));
        }
        // Must be taken before the resize below: it names all 64 rows, 54 + 12288 bytes, while the
        // file then holds only 10 of them.
        s.nSizeOverride = static_cast<long long>(54 + s.pixels.size());
        s.pixels.resize(nRowBytes * nRowsRead);
        CImage image;
        EXPECT_FALSE(ReadBytes(image, BuildBmp(s)));
        ASSERT_EQ(image.GetHeight(), nSide);
        // Memory is bottom-up: a bottom-up file's first rows are its first
        // rows, a top-down file's are its last.
        std::vector<BYTE> expected(nRowBytes * nSide, 0);
        // For the top-down file the ten rows read are the top ones, stored after 54 black rows,
        // from byte 192 * 54 = 10368.
        const size_t nFirst = nHeight > 0 ? 0 : nRowBytes * (nSide - nRowsRead);
        std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(nFirst), nRowBytes * nRowsRead, 0xEE);
        EXPECT_EQ(Bits(image), expected);
    }
}

TEST(ImageRead, PixelByteCountFromTheFileHeader)
{
    struct Case {
        const char* name;
        long long bfSize; // -1: the true size
        size_t nTrailing;
        BOOL bResult;
        size_t nBytesKept;
    };
    const size_t nArray = 8; // 2 x 1, 24 bits
    // The byte count comes from bfSize less the pixel offset, with the array size used when that
    // is unusable or too large. In the last case 58 - 54 = 4 bytes are read and the result is
    // TRUE, because the file delivered everything its header named.
    const Case cases[] = {
        {"true size", -1, 0, TRUE, nArray},
        {"bfSize 0 reads the array", 0, 0, TRUE, nArray},
        {"bfSize far too large reads the array", 0x7FFFFFFF, 100, TRUE, nArray},
        {"bfSize one row short reads what it names", 54 + 4, 0, TRUE, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBmpSpec s;
        s.nWidth = 2;
        s.nSizeOverride = c.bfSize;
        s.pixels = {1, 2, 3, 4, 5, 6, 0, 0};
        s.pixels.insert(s.pixels.end(), c.nTrailing, 0xEE);
        CImage image;
        EXPECT_EQ(ReadBytes(image, BuildBmp(s)), c.bResult);
        // For the case that keeps 4 bytes this gives 1, 2, 3, 4 and then four zeros, although 5
        // and 6 are present in the file.
        std::vector<BYTE> expected(s.pixels.begin(), s.pixels.begin() + c.nBytesKept);
        expected.resize(nArray, 0);
        EXPECT_EQ(Bits(image), expected);
    }
}

TEST(ImageRead, BitFieldMasksAreKeptInTheFirstColourEntries)
{
    for (int nBitCount : {16, 32}) {
        SCOPED_TRACE(nBitCount);
        CBmpSpec s;
        s.nWidth = 2;
        s.nBitCount = nBitCount;
        s.nCompression = BI_BITFIELDS;
        s.nClrUsed = 0;
        s.masks = nBitCount == 16 ? std::vector<DWORD>{0xF800, 0x07E0, 0x001F}
                                  : std::vector<DWORD>{0x00FF0000, 0x0000FF00, 0x000000FF};
        s.pixels = nBitCount == 16 ? std::vector<BYTE>{0x00, 0xF8, 0x1F, 0x00}
                                   : std::vector<BYTE>{1, 2, 3, 0, 4, 5, 6, 0};
        CImage image;
        ASSERT_TRUE(ReadBytes(image, BuildBmp(s)));
        const BITMAPINFO* pInfo = image.GetInfo();
        EXPECT_EQ(pInfo->bmiHeader.biCompression, BI_BITFIELDS);
        DWORD masks[3];
        // Three DWORD masks fill the first three 4-byte colour entries; they are copied out
        // because the array is typed as RGBQUAD.
        std::memcpy(masks, pInfo->bmiColors, sizeof masks);
        EXPECT_EQ(masks[0], s.masks[0]);
        EXPECT_EQ(masks[1], s.masks[1]);
        EXPECT_EQ(masks[2], s.masks[2]);
        EXPECT_EQ(Bits(image), s.pixels);
    }
}

TEST(ImageRead, ReadStartsAtTheFilesPosition)
{
    CBmpSpec s;
    s.nWidth = 1;
    s.pixels = {9, 8, 7, 0};
    std::vector<BYTE> bytes(5, 0x33);
    std::vector<BYTE> bmp = BuildBmp(s);
    bytes.insert(bytes.end(), bmp.begin(), bmp.end());
    CMemFile file(bytes.data(), bytes.size());
    // Offsets in the headers count from where the BMP begins, not from the start of the stream, so
    // the five leading bytes must not shift the pixels.
    ASSERT_EQ(file.Seek(5, CFile::begin), 5);
    CImage image;
    ASSERT_TRUE(image.Read(file));
    EXPECT_EQ(image.GetPixel(0, 0), RGB(7, 8, 9));
}

TEST(ImageLoad, MissingPathLeavesThePicture)
{
    CImage image;
    MakeMarker(image);
    EXPECT_FALSE(image.Load("/nonexistent/picture.bmp"));
    // A directory is no readable picture either, and must fail in the same way as a missing file.
    EXPECT_FALSE(image.Load("/"));
    ExpectMarker(image);
}

} // namespace
