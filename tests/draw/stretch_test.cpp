// Stretched drawing of bitmaps: exact at 1:1 for every source depth and
// both row orders, area averages when shrinking, bilinear when enlarging.
#include "platform/draw/nearest_gather.h"
#include "tests/draw/test_surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Marks pixels that no drawing touched. Some tests below compare with it on surfaces created
// without naming a colour, so it must stay equal to the colour a CTestSurface starts with.
const COLORREF kBack = RGB(250, 251, 252);

// A bitmap header block and pixel array built pixel by pixel.
struct CBitmap {
    // Zeroed at the start, so biClrUsed stays 0, meaning a full colour table for the depth, unless
    // a case sets it.
    BITMAPINFO info{};
    std::vector<BYTE> bits;
    int nStride = 0;

    CBitmap(int w, int h, int bpp, bool bTopDown, DWORD compression = BI_RGB)
    {
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = w;
        // A negative height is how a bitmap header says that its first row in memory is the top
        // one.
        info.bmiHeader.biHeight = bTopDown ? -h : h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = static_cast<WORD>(bpp);
        info.bmiHeader.biCompression = compression;
        // Rows are padded to whole groups of four bytes. For 13 pixels of 24 bits, (312 + 31) / 32
        // * 4 gives 40 bytes, of which 39 hold pixels; for 13 pixels of 1 bit it gives 4.
        nStride = (w * bpp + 31) / 32 * 4;
        bits.assign(static_cast<std::size_t>(nStride) * h, 0);
    }
    int Width() const { return info.bmiHeader.biWidth; }
    int Height() const { return std::abs(info.bmiHeader.biHeight); }
    BYTE* Row(int y)
    {
        // y counts from the top in both row orders. In a bottom-up bitmap of height 5, row 0 is
        // the last in memory, at index 4.
        const int nMem = info.bmiHeader.biHeight > 0 ? Height() - 1 - y : y;
        return bits.data() + static_cast<std::size_t>(nMem) * nStride;
    }
    // Stores the value v of pixel (x, y), y from the top, at the bit depth.
    void Put(int x, int y, DWORD v)
    {
        BYTE* p = Row(y);
        switch (info.bmiHeader.biBitCount) {
        // The leftmost pixel sits in the highest bit: x = 10 is bit 5 of byte 1. The 1-bit and
        // 4-bit cases OR into bytes that start at zero, so storing a second value in the same
        // pixel would mix the two.
        case 1: p[x / 8] |= static_cast<BYTE>((v & 1) << (7 - x % 8)); break;
        // Two pixels share a byte, the even column in the upper half and the odd one in the lower.
        case 4: p[x / 2] |= static_cast<BYTE>((v & 15) << (x % 2 ? 0 : 4)); break;
        case 8: p[x] = static_cast<BYTE>(v); break;
        case 16:
            // Values wider than a byte are stored low byte first here and in the 24-bit and 32-bit
            // cases.
            p[2 * x] = static_cast<BYTE>(v);
            p[2 * x + 1] = static_cast<BYTE>(v >> 8);
            break;
        case 24:
            for (int i = 0; i < 3; ++i)
                p[3 * x + i] = static_cast<BYTE>(v >> (8 * i));
            break;
        case 32:
            for (int i = 0; i < 4; ++i)
                p[4 * x + i] = static_cast<BYTE>(v >> (8 * i));
            break;
        }
    }
    void SetMasks(DWORD r, DWORD g, DWORD b)
    {
        const DWORD masks[3] = {r, g, b};
        // With BI_BITFIELDS the three masks stand where the colour table would begin, so a bitmap
        // uses either SetMasks or SetColor; a later call to one overwrites what the other stored.
        std::memcpy(info.bmiColors, masks, sizeof(masks));
    }
    // Table entries are ordered blue, green, red, the reverse of a COLORREF's bytes. Some tests
    // fill indexes up to 255, so bmiColors needs room for 256 entries.
    void SetColor(int i, COLORREF cr) { info.bmiColors[i] = {GetBValue(cr), GetGValue(cr), GetRValue(cr), 0}; }
    // Repeats v in the three colour bytes, so 255 becomes 0xFFFFFF. This makes a grey only at 24
    // and 32 bits; at lower depths the product would be cut or taken as an index.
    void PutGray(int x, int y, int v) { Put(x, y, static_cast<DWORD>(v) * 0x010101); }
};

// Widens 5 bits to 8 by repeating the top bits at the bottom, so that both ends of the range are
// reached: 31 becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132. A plain shift would stop at 248.
BYTE Expand5(DWORD v)
{
    return static_cast<BYTE>((v << 3) | (v >> 2));
}
// The same for 6 bits, with two bits repeated: 63 becomes 252 | 3 = 255.
BYTE Expand6(DWORD v)
{
    return static_cast<BYTE>((v << 2) | (v >> 4));
}

// One pixel format to test. The pixel function both stores a pixel and returns the colour it must
// show, so the expected picture is complete only after it has run for every position.
struct CDepthCase {
    const char* name;
    int bpp;
    DWORD compression;
    // Fills the bitmap and returns the colour each pixel must show.
    std::function<COLORREF(CBitmap&, int, int)> pixel;
    // Fills in the colour table or the masks, and is null for formats that need neither, so
    // callers check it before the call.
    std::function<void(CBitmap&)> setup;
};

std::vector<CDepthCase> DepthCases()
{
    return {
        {"1-bit", 1, BI_RGB,
         [](CBitmap& bmp, int x, int y) {
             const DWORD i = (x * 7 + y * 3) % 2;
             bmp.Put(x, y, i);
             return i ? RGB(200, 150, 100) : RGB(10, 20, 30);
         },
         [](CBitmap& bmp) {
             bmp.SetColor(0, RGB(10, 20, 30));
             bmp.SetColor(1, RGB(200, 150, 100));
         }},
        {"4-bit", 4, BI_RGB,
         [](CBitmap& bmp, int x, int y) {
             const int i = (x + 3 * y) % 16;
             bmp.Put(x, y, i);
             return RGB(i * 16, 255 - i * 7, i * 3);
         },
         [](CBitmap& bmp) {
             for (int i = 0; i < 16; ++i)
                 bmp.SetColor(i, RGB(i * 16, 255 - i * 7, i * 3));
         }},
        {"8-bit, short table", 8, BI_RGB,
         [](CBitmap& bmp, int x, int y) {
             // Index 7 lies past the five-entry table: black.
             const int i = (x + y) % 6 == 5 ? 7 : (x + y) % 6;
             bmp.Put(x, y, i);
             return i < 5 ? RGB(i * 50, 7, 255 - i) : RGB(0, 0, 0);
         },
         [](CBitmap& bmp) {
             // Only five entries are declared although eight are filled. Entry 7 is not black, so
             // a reader that ignored biClrUsed would show its colour and fail the test.
             bmp.info.bmiHeader.biClrUsed = 5;
             for (int i = 0; i < 8; ++i)
                 bmp.SetColor(i, RGB(i * 50, 7, 255 - i));
         }},
        {"16-bit 5-5-5", 16, BI_RGB,
         [](CBitmap& bmp, int x, int y) {
             // The top bit belongs to no channel in 5-5-5. It is set on odd columns to show that
             // it does not leak into red.
             const DWORD v = ((x * 4099 + y * 977) & 0x7FFF) | (x % 2 ? 0x8000 : 0);
             bmp.Put(x, y, v);
             return RGB(Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31));
         },
         nullptr},
        {"16-bit 5-6-5 fields", 16, BI_BITFIELDS,
         [](CBitmap& bmp, int x, int y) {
             const DWORD v = (x * 40961 + y * 3001) & 0xFFFF;
             bmp.Put(x, y, v);
             return RGB(Expand5(v >> 11), Expand6((v >> 5) & 63), Expand5(v & 31));
         },
         [](CBitmap& bmp) { bmp.SetMasks(0xF800, 0x07E0, 0x001F); }},
        {"24-bit", 24, BI_RGB,
         [](CBitmap& bmp, int x, int y) {
             const COLORREF cr = RGB(x * 40, y * 70, 255 - x * y);
             // The pixel wants blue in its lowest byte while a COLORREF has red there, so the
             // channels are put together in reverse.
             bmp.Put(x, y, GetBValue(cr) | (GetGValue(cr) << 8) | (GetRValue(cr) << 16));
             return cr;
         },
         nullptr},
        {"32-bit", 32, BI_RGB,
         [](CBitmap& bmp, int x, int y) {
             const COLORREF cr = RGB(x * 41, 250 - y * 60, x * 13 + y);
             // The fourth byte is filled with a value that must have no effect on the colour.
             bmp.Put(x, y, GetBValue(cr) | (GetGValue(cr) << 8) | (GetRValue(cr) << 16) | 0xA5000000u);
             return cr;
         },
         nullptr},
        {"32-bit 10-10-10 fields", 32, BI_BITFIELDS,
         [](CBitmap& bmp, int x, int y) {
             const DWORD r = (x * 211) & 1023, g = (y * 333 + 5) & 1023, b = (x * y * 97) & 1023;
             // The two top bits lie outside all three masks and are set to show that they are
             // ignored.
             bmp.Put(x, y, (r << 20) | (g << 10) | b | 0xC0000000u);
             // Channels wider than 8 bits keep their top 8 bits without rounding: red at x = 1 is
             // 211, which shows as 52.
             return RGB(r >> 2, g >> 2, b >> 2);
         },
         [](CBitmap& bmp) { bmp.SetMasks(0x3FF00000, 0x000FFC00, 0x000003FF); }},
        {"32-bit swapped fields", 32, BI_BITFIELDS,
         [](CBitmap& bmp, int x, int y) {
             const COLORREF cr = RGB(x * 30, y * 50, 77);
             // Red is in the lowest byte here, the opposite of the usual layout, so a reader that
             // assumed the usual order instead of using the masks would swap red and blue.
             bmp.Put(x, y, (GetRValue(cr) << 0) | (GetGValue(cr) << 8) | (GetBValue(cr) << 16));
             return cr;
         },
         [](CBitmap& bmp) { bmp.SetMasks(0x000000FF, 0x0000FF00, 0x00FF0000); }},
    };
}

TEST(DrawStretch, OneToOneIsExactForEveryDepthAndRowOrder)
{
    const int w = 13, h = 5; // odd width: rows are padded at every depth
    for (const CDepthCase& c : DepthCases()) {
        for (const bool bTopDown : {false, true}) {
            CBitmap bmp(w, h, c.bpp, bTopDown, c.compression);
            if (c.setup)
                c.setup(bmp);
            // Filled before any drawing, since calling pixel is also what writes the bitmap. The
            // result is the same for both kinds of surface, so one bitmap serves both.
            std::vector<COLORREF> expected(w * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    expected[y * w + x] = c.pixel(bmp, x, y);
            for (const bool bSurfaceTopDown : {false, true}) {
                // The surface is 16 by 7 for a picture of 13 by 5 placed at (1, 1). That leaves a
                // border on all four sides, where a pixel drawn too far shows up as a change from
                // kBack.
                CTestSurface surface(w + 3, h + 2, !bSurfaceTopDown, kBack);
                CDC dc;
                dc.AttachSurface(surface.Get());
                // The whole picture at (1, 1), then a part of it at (0, 0).
                ASSERT_TRUE(dc.StretchDIB(CRect(1, 1, 1 + w, 1 + h), &bmp.info, bmp.bits.data(), CRect(0, 0, w, h)));
                for (int y = 0; y < h + 2; ++y)
                    for (int x = 0; x < w + 3; ++x) {
                        const bool bIn = x >= 1 && x < 1 + w && y >= 1 && y < 1 + h;
                        ASSERT_EQ(surface.At(x, y), bIn ? expected[(y - 1) * w + x - 1] : kBack)
                            << c.name << (bTopDown ? " top-down" : " bottom-up") << " pixel " << x << "," << y;
                    }
                // A part of 4 by 2 pixels, still 1:1, taken from (3, 2). Its first pixel must be
                // expected[2 * 13 + 3], which shows that the source offset is counted from the top
                // in both row orders.
                ASSERT_TRUE(dc.StretchDIB(CRect(0, 0, 4, 2), &bmp.info, bmp.bits.data(), CRect(3, 2, 7, 4)));
                for (int y = 0; y < 2; ++y)
                    for (int x = 0; x < 4; ++x)
                        ASSERT_EQ(surface.At(x, y), expected[(y + 2) * w + x + 3])
                            << c.name << " part " << x << "," << y;
                ASSERT_TRUE(surface.GuardIntact());
            }
        }
    }
}

// Every destination pixel covers two black and two white source pixels, and 510 / 4 = 127.5 must
// round up to 128. The 1-bit round shows that averaging works on the table's colours and not on
// the indexes.
TEST(DrawStretch, CheckerboardShrunkByTwoIsMidGrey)
{
    for (const int bpp : {1, 24}) {
        CBitmap bmp(16, 12, bpp, false);
        bmp.SetColor(0, RGB(0, 0, 0));
        bmp.SetColor(1, RGB(255, 255, 255));
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                bpp == 1 ? bmp.Put(x, y, (x + y) % 2) : bmp.PutGray(x, y, (x + y) % 2 ? 255 : 0);
        CTestSurface surface(8, 6);
        CDC dc;
        dc.AttachSurface(surface.Get());
        dc.StretchDIB(CRect(0, 0, 8, 6), &bmp.info, bmp.bits.data(), CRect(0, 0, 16, 12));
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(surface.At(x, y), RGB(128, 128, 128)) << bpp << "-bit pixel " << x << "," << y;
    }
}

// Shrinking weighs each source pixel by the part of it a destination pixel
// covers, also when the ratio is not whole.
TEST(DrawStretch, ShrinkingAveragesByArea)
{
    struct CCase {
        std::vector<int> source;
        std::vector<int> expected;
    };
    // In the second case each result covers 1.5 source pixels: (0 + 90 / 2) / 1.5 = 30 and (90 / 2
    // + 180) / 1.5 = 150. In the third it covers 5/3 of a pixel, and the last one gets 200 / (5/3)
    // = 120.
    const CCase cases[] = {
        {{0, 0, 255, 30, 60, 90}, {85, 60}},
        {{0, 90, 180}, {30, 150}},
        {{0, 0, 0, 0, 200}, {0, 0, 120}}, // the last third: 2/3 of 0 and all of 200
    };
    for (const CCase& c : cases) {
        const int sw = static_cast<int>(c.source.size());
        const int dw = static_cast<int>(c.expected.size());
        // The same row in both axes: x through the columns, y through rows.
        CBitmap across(sw, 1, 24, false);
        // The same values stand in one column, so the vertical pass must give the same numbers as
        // the horizontal one. The other axis is one pixel to one and adds nothing.
        CBitmap down(1, sw, 24, false);
        for (int i = 0; i < sw; ++i) {
            across.PutGray(i, 0, c.source[i]);
            down.PutGray(0, i, c.source[i]);
        }
        CTestSurface row(dw, 1);
        CTestSurface column(1, dw);
        CDC rowDC;
        CDC columnDC;
        rowDC.AttachSurface(row.Get());
        columnDC.AttachSurface(column.Get());
        rowDC.StretchDIB(CRect(0, 0, dw, 1), &across.info, across.bits.data(), CRect(0, 0, sw, 1));
        columnDC.StretchDIB(CRect(0, 0, 1, dw), &down.info, down.bits.data(), CRect(0, 0, 1, sw));
        for (int i = 0; i < dw; ++i) {
            EXPECT_EQ(GetRValue(row.At(i, 0)), c.expected[i]) << sw << " -> " << dw << " column " << i;
            EXPECT_EQ(GetRValue(column.At(0, i)), c.expected[i]) << sw << " -> " << dw << " row " << i;
        }
    }
}

// One-pixel stripes shrunk by 2.5: every result is a blend, none is the
// black or white a sampling shrink would give.
TEST(DrawStretch, ShrinkingFineDetailLooksSmooth)
{
    CBitmap bmp(100, 50, 24, false);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            bmp.PutGray(x, y, x % 2 ? 255 : 0);
    CTestSurface surface(40, 20);
    CDC dc;
    dc.AttachSurface(surface.Get());
    dc.StretchDIB(CRect(0, 0, 40, 20), &bmp.info, bmp.bits.data(), CRect(0, 0, 100, 50));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            // Every result covers 2.5 stripes, with white making up 1 or 1.5 of them. That gives
            // 255 * 0.4 = 102 or 255 * 0.6 = 153, and the limits leave one level for rounding. The
            // rows are all alike, so the vertical average changes nothing.
            const int v = GetGValue(surface.At(x, y));
            ASSERT_GE(v, 101) << x << "," << y;
            ASSERT_LE(v, 154) << x << "," << y;
        }
}

TEST(DrawStretch, FlatColourStaysExactAtAnyScale)
{
    // The fixed seed repeats the same sizes from run to run with the same standard library. The
    // four sizes are independent, so one axis may shrink while the other grows.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> size(1, 40);
    for (int n = 0; n < 60; ++n) {
        const int sw = size(rng), sh = size(rng), dw = size(rng), dh = size(rng);
        CBitmap bmp(sw, sh, 24, n % 2 == 0);
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x)
                bmp.Put(x, y, 0x123456);
        CTestSurface surface(dw, dh);
        CDC dc;
        dc.AttachSurface(surface.Get());
        dc.StretchDIB(CRect(0, 0, dw, dh), &bmp.info, bmp.bits.data(), CRect(0, 0, sw, sh));
        // No tolerance is allowed: weights that add up to slightly less or more than one would
        // shift a channel by a level. The stored value 0x123456 has blue in its low byte, hence
        // red is 0x12.
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x)
                ASSERT_EQ(surface.At(x, y), RGB(0x12, 0x34, 0x56)) << sw << "x" << sh << " -> " << dw << "x" << dh;
    }
}

// Enlarging interpolates between pixel centres: a two-pixel ramp grows into
// a monotone, symmetric ramp within one level of the exact bilinear value.
TEST(DrawStretch, EnlargingIsBilinearAndMonotone)
{
    CBitmap bmp(2, 2, 24, false);
    bmp.PutGray(0, 0, 0);
    bmp.PutGray(1, 0, 255);
    bmp.PutGray(0, 1, 0);
    bmp.PutGray(1, 1, 255);
    const int dw = 21;
    CTestSurface surface(dw, 5);
    CDC dc;
    dc.AttachSurface(surface.Get());
    dc.StretchDIB(CRect(0, 0, dw, 5), &bmp.info, bmp.bits.data(), CRect(0, 0, 2, 2));
    for (int x = 0; x < dw; ++x) {
        // The centre of destination pixel x, measured in source pixels from the centre of the
        // first one. At x = 10 it is 10.5 * 2 / 21 - 0.5 = 0.5, half way between the two.
        const double centre = (x + 0.5) * 2 / dw - 0.5;
        // Centres outside the two source centres take the nearer pixel's value: x = 0 gives about
        // -0.45, which becomes 0.
        const double t = std::min(1.0, std::max(0.0, centre));
        const int v = GetRValue(surface.At(x, 2));
        EXPECT_NEAR(v, 255 * t, 1.0) << x;
        EXPECT_NEAR(v + GetRValue(surface.At(dw - 1 - x, 2)), 255, 1) << x; // 127.5 rounds up on both sides
        if (x > 0) {
            EXPECT_GE(v, GetRValue(surface.At(x - 1, 2))) << x;
        }
        EXPECT_EQ(surface.At(x, 0), surface.At(x, 4)) << "rows of equal sources are equal";
    }
}

// Shrinking across and enlarging down: area in one axis, bilinear in the
// other.
TEST(DrawStretch, MixedScalingHandlesEachAxisOnItsOwn)
{
    CBitmap bmp(4, 2, 24, false);
    // Each pair of columns averages to 50, so both destination columns must come out alike before
    // the rows are blended.
    const int top[4] = {0, 100, 0, 100};
    for (int x = 0; x < 4; ++x) {
        bmp.PutGray(x, 0, top[x]);
        bmp.PutGray(x, 1, 200);
    }
    CTestSurface surface(2, 8);
    CDC dc;
    dc.AttachSurface(surface.Get());
    dc.StretchDIB(CRect(0, 0, 2, 8), &bmp.info, bmp.bits.data(), CRect(0, 0, 4, 2));
    for (int y = 0; y < 8; ++y) {
        const double centre = (y + 0.5) * 2 / 8 - 0.5;
        const double t = std::min(1.0, std::max(0.0, centre));
        // The blend runs from 50 in the upper source row to 200 in the lower one. At y = 3 the
        // centre is 0.375, which gives 50 + 56.25 = 106.25.
        EXPECT_NEAR(GetRValue(surface.At(0, y)), 50 + 150 * t, 1.0) << y;
        EXPECT_EQ(surface.At(0, y), surface.At(1, y)) << y;
    }
}

TEST(DrawStretch, RowOrderOfTheSourceDoesNotChangeTheResult)
{
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> byte(0, 255);
    CBitmap up(7, 5, 24, false);
    CBitmap down(7, 5, 24, true);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            // Drawn once and stored in both bitmaps, which therefore hold the same picture with
            // their rows in opposite order in memory.
            const DWORD v = byte(rng) | (byte(rng) << 8) | (byte(rng) << 16);
            up.Put(x, y, v);
            down.Put(x, y, v);
        }
    // The three sizes are wider but lower than the 7 by 5 source, 1:1, and narrower but taller, so
    // both mixtures of growing and shrinking are compared. The check covers the whole surface,
    // including what lies outside the smaller rectangles.
    for (const CRect& rcDest : {CRect(0, 0, 11, 3), CRect(0, 0, 7, 5), CRect(0, 0, 3, 9)}) {
        CTestSurface a(11, 9);
        CTestSurface b(11, 9);
        CDC dcA;
        CDC dcB;
        dcA.AttachSurface(a.Get());
        dcB.AttachSurface(b.Get());
        dcA.StretchDIB(rcDest, &up.info, up.bits.data(), CRect(0, 0, 7, 5));
        dcB.StretchDIB(rcDest, &down.info, down.bits.data(), CRect(0, 0, 7, 5));
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 11; ++x)
                ASSERT_EQ(a.At(x, y), b.At(x, y)) << x << "," << y;
        // And the picture is upright: its top-left pixel lands top-left.
        if (rcDest.Width() == 7) {
            // Comparing a with b alone would also pass if both were upside down. This ties the 1:1
            // result to the source's top row, whose bytes are blue, green, red.
            EXPECT_EQ(a.At(0, 0), RGB(up.Row(0)[2], up.Row(0)[1], up.Row(0)[0]));
        }
    }
}

TEST(DrawStretch, SourceRectangleIsClampedToThePicture)
{
    CBitmap bmp(5, 3, 24, false);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            bmp.Put(x, y, static_cast<DWORD>(x * 50 + y * 10));
    CTestSurface surface(5, 3);
    CDC dc;
    dc.AttachSurface(surface.Get());
    // The rectangle is cut to the 5 by 3 picture first and the result is then spread over the
    // whole destination, which makes this a 1:1 drawing. Scaling by the uncut size of 104 by 52
    // would give other pixels.
    EXPECT_TRUE(dc.StretchDIB(CRect(0, 0, 5, 3), &bmp.info, bmp.bits.data(), CRect(-4, -2, 100, 50)));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(surface.At(x, y), RGB(0, 0, x * 50 + y * 10)) << x << "," << y;
    // A source entirely outside draws nothing.
    surface.Fill(kBack);
    // The source starts at column 6 of a picture 5 wide, so nothing remains after clamping. That
    // counts as success, not as an error.
    EXPECT_TRUE(dc.StretchDIB(CRect(0, 0, 5, 3), &bmp.info, bmp.bits.data(), CRect(6, 0, 9, 3)));
    EXPECT_EQ(surface.At(2, 1), kBack);
}

// Large drawings are made in tiles of the destination. Each pixel must come
// out as it does when it is the only part visible: a narrow window onto the
// same destination, which a single tile covers, is compared with the whole
// drawing around the tile edges. Columns and rows alike, 24 and 8 bits
// (through the converted rows), 1:1, shrunk, extremely shrunk and grown.
TEST(DrawStretch, TiledDrawingMatchesAWindowOntoEachPart)
{
    // Sizes hold for the long axis only. The short one always goes from 2 source pixels to 3, so
    // even the 1:1 case is enlarged in that direction.
    struct CCase {
        const char* name;
        int sw, dw;  // along the long axis
        int nWindow; // window width, at most a tile
    };
    const CCase cases[] = {
        {"1:1", 9000, 9000, 64},
        {"shrunk", 9000, 4500, 64},
        {"grown", 5000, 9001, 64},
        {"shrunk 1000-fold", 1 << 20, 1000, 8},
    };
    for (int bpp : {24, 8}) {
        for (const CCase& c : cases) {
            for (bool bColumns : {true, false}) {
                SCOPED_TRACE(std::string(c.name) + (bColumns ? ", across" : ", down") + ", " + std::to_string(bpp));
                CBitmap bmp(bColumns ? c.sw : 2, bColumns ? 2 : c.sw, bpp, false);
                for (int i = 0; i < 256; ++i)
                    bmp.SetColor(i, RGB(i, 255 - i, i / 2));
                for (int k = 0; k < c.sw; ++k)
                    for (int j = 0; j < 2; ++j) {
                        // The k / 7 keeps the pattern from repeating every 256 pixels. Without it,
                        // a tile that read its source 4096 pixels off would still show the right
                        // values.
                        const int v = (k * 37 + j * 91 + k / 7) & 255;
                        if (bColumns)
                            bmp.Put(k, j, bpp == 8 ? v : static_cast<DWORD>(v) * 0x010203);
                        else
                            bmp.Put(j, k, bpp == 8 ? v : static_cast<DWORD>(v) * 0x010203);
                    }
                const CRect rcSrc(0, 0, bmp.Width(), bmp.Height());
                const int w = bColumns ? c.dw : 3;
                const int h = bColumns ? 3 : c.dw;
                CTestSurface whole(w, h);
                CDC wholeDC;
                wholeDC.AttachSurface(whole.Get());
                wholeDC.StretchDIB(CRect(0, 0, w, h), &bmp.info, bmp.bits.data(), rcSrc);
                // Windows across the first tile edges and at the far end.
                for (int nAt : {0, 4096 - c.nWindow / 2, 8192 - c.nWindow / 2, 240, c.dw - c.nWindow}) {
                    // Skips windows that do not fit the destination. For the 1000-pixel case only
                    // 0, 240 and 992 remain; for 9001 pixels the window at 8160 straddles 8192.
                    if (nAt < 0 || nAt + c.nWindow > c.dw)
                        continue;
                    CTestSurface part(bColumns ? c.nWindow : 3, bColumns ? 3 : c.nWindow);
                    CDC partDC;
                    partDC.AttachSurface(part.Get());
                    // The destination keeps its full size, and so its scale, but is moved by -nAt.
                    // Pixel 0 of the window is then pixel nAt of the whole drawing, and the
                    // surface's edges cut off the rest.
                    const CRect rcDest = bColumns ? CRect(-nAt, 0, w - nAt, h) : CRect(0, -nAt, w, h - nAt);
                    partDC.StretchDIB(rcDest, &bmp.info, bmp.bits.data(), rcSrc);
                    for (int d = 0; d < c.nWindow; ++d)
                        for (int j = 0; j < 3; ++j) {
                            const COLORREF crPart = bColumns ? part.At(d, j) : part.At(j, d);
                            const COLORREF crWhole = bColumns ? whole.At(nAt + d, j) : whole.At(j, nAt + d);
                            ASSERT_EQ(crPart, crWhole) << "at " << nAt + d;
                        }
                }
            }
        }
    }
}

// A context keeps what a stretch worked out for the next one. Every draw
// of a sequence on one context must come out as it does from a fresh one:
// the same geometry over new pixels and over a picture of another depth,
// under a clip that narrows the visible box or only cuts the spans, then
// another scale and another place.
TEST(DrawStretch, RedrawingOnOneContextMatchesAFreshContext)
{
    std::mt19937 rng(11);
    auto make = [&](int w, int h, int bpp) {
        CBitmap bmp(w, h, bpp, false);
        for (int i = 0; i < 256; ++i)
            bmp.SetColor(i, RGB(i, 255 - i, (i * 7) & 255));
        for (BYTE& v : bmp.bits)
            v = static_cast<BYTE>(rng());
        return bmp;
    };
    // Two-row strips: a grown strip reads its rows from the first again.
    const CBitmap strip = make(12, 2, 24);
    const CBitmap otherStrip = make(12, 2, 24);
    const CBitmap indexedStrip = make(12, 2, 8);
    const CBitmap small = make(12, 9, 24);
    const CBitmap other = make(12, 9, 24);
    const CBitmap indexed = make(12, 9, 8);
    const CBitmap large = make(40, 30, 24);
    struct CStep {
        const char* name;
        const CBitmap* pBitmap;
        CRect rcDest;
        CRect rcClip; // empty: no clip
        // How rcClip is combined with the clip already there. RGN_COPY replaces it; RGN_DIFF takes
        // the rectangle out of the visible area, leaving a hole with the same outer box.
        int nMode;
    };
    const CRect rcGrown(0, 0, 20, 15);
    const CRect rcExact(4, 3, 16, 12);
    // The order matters: every step meets what the earlier ones left in keptDC. The second and
    // third keep the geometry and change only pixels or depth, while the last returns to the 20 by
    // 15 size at another position.
    const CStep steps[] = {
        {"grown", &strip, rcGrown, CRect(), RGN_COPY},
        {"new pixels", &otherStrip, rcGrown, CRect(), RGN_COPY},
        {"another depth", &indexedStrip, rcGrown, CRect(), RGN_COPY},
        {"1:1", &small, rcExact, CRect(), RGN_COPY},
        {"1:1, another depth", &indexed, rcExact, CRect(), RGN_COPY},
        {"clip narrows the box", &small, rcGrown, CRect(3, 2, 14, 11), RGN_COPY},
        {"clip moves the box", &small, rcGrown, CRect(12, 6, 20, 15), RGN_COPY},
        {"clip cuts a hole", &other, rcGrown, CRect(5, 4, 9, 8), RGN_DIFF},
        {"shrunk", &large, rcGrown, CRect(), RGN_COPY},
        {"moved", &small, CRect(-3, 2, 17, 17), CRect(), RGN_COPY},
    };
    // This surface and its context live through all steps, whereas the fresh pair is created anew
    // in each one. That difference is what the test compares.
    CTestSurface kept(20, 15);
    CDC keptDC;
    keptDC.AttachSurface(kept.Get());
    for (const CStep& step : steps) {
        SCOPED_TRACE(step.name);
        const CBitmap& bmp = *step.pBitmap;
        const CRect rcSrc(0, 0, bmp.Width(), bmp.Height());
        CTestSurface fresh(20, 15);
        CDC freshDC;
        freshDC.AttachSurface(fresh.Get());
        CRgn clip;
        clip.CreateRectRgnIndirect(step.rcClip);
        for (CDC* pDC : {&keptDC, &freshDC}) {
            // The clip is cleared first because keptDC still has the one from the step before.
            // RGN_DIFF would otherwise cut its hole from that old clip, and the two contexts would
            // start from different areas.
            pDC->SelectClipRgn(nullptr);
            if (!step.rcClip.IsRectEmpty())
                pDC->SelectClipRgn(&clip, step.nMode);
        }
        // Removes the previous step's picture. The fresh surface has its starting colour, which
        // must equal kBack for the undrawn pixels to match.
        kept.Fill(kBack);
        keptDC.StretchDIB(step.rcDest, &bmp.info, bmp.bits.data(), rcSrc);
        freshDC.StretchDIB(step.rcDest, &bmp.info, bmp.bits.data(), rcSrc);
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(kept.At(x, y), fresh.At(x, y)) << "at " << x << "," << y;
    }
}

TEST(DrawStretch, NoAreaOrUnsupportedFormatsDrawNothing)
{
    CBitmap bmp(4, 4, 24, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            bmp.Put(x, y, 0x102030);
    CTestSurface surface(6, 6);
    CDC dc;
    dc.AttachSurface(surface.Get());
    // The right and bottom edges lie before the left and top ones. A destination with negative
    // size, like the one with zero height after it, is accepted and draws nothing.
    EXPECT_TRUE(dc.StretchDIB(CRect(4, 4, 0, 0), &bmp.info, bmp.bits.data(), CRect(0, 0, 4, 4)));
    EXPECT_TRUE(dc.StretchDIB(CRect(0, 0, 6, 0), &bmp.info, bmp.bits.data(), CRect(0, 0, 4, 4)));
    CBitmap rle(4, 4, 8, false, BI_RLE8);
    // A format that cannot be read answers FALSE, unlike the empty destinations above. The same
    // holds for 2 bits per pixel and for a missing header.
    EXPECT_FALSE(dc.StretchDIB(CRect(0, 0, 4, 4), &rle.info, rle.bits.data(), CRect(0, 0, 4, 4)));
    CBitmap odd(4, 4, 2, false);
    EXPECT_FALSE(dc.StretchDIB(CRect(0, 0, 4, 4), &odd.info, odd.bits.data(), CRect(0, 0, 4, 4)));
    EXPECT_FALSE(dc.StretchDIB(CRect(0, 0, 4, 4), nullptr, bmp.bits.data(), CRect(0, 0, 4, 4)));
    // All the calls share this surface, so one check at the end shows that none of them changed a
    // pixel.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(surface.At(x, y), kBack);
}

// Nearest-sample drawing (the zoom's frames) against its rule: destination
// pixel d of n reads source sample ((2d + 1) * size) / (2n). The cases take
// the kernel's paths: stretches long enough to be copied whole, short ones
// gathered pixel by pixel (shrinking a little, by half and more), enlarging,
// and a rectangle the surface's edges cut.
struct NearestCase {
    const char* pszName;
    int nSourceWidth;
    int nSourceHeight;
    CRect rcDest;
    int nWidth;
    int nHeight;
};

// The test's output names the case, not its bytes.
void PrintTo(const NearestCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class NearestTest : public testing::TestWithParam<NearestCase> {};

TEST_P(NearestTest, EachPixelIsTheSourceSampleUnderItsCentre)
{
    const NearestCase& c = GetParam();
    CTestSurface source(c.nSourceWidth, c.nSourceHeight);
    // The colour carries the pixel's own position, so a wrong sample shows where it came from. Red
    // and green hold the low bytes of x and y, and blue the higher bits: x = 700 gives red 188 and
    // blue 2.
    for (int y = 0; y < c.nSourceHeight; ++y)
        for (int x = 0; x < c.nSourceWidth; ++x)
            source.Set(x, y, RGB(x & 0xFF, y & 0xFF, (x >> 8) | (y >> 8) << 4));
    CTestSurface surface(c.nWidth, c.nHeight);
    CDC dc;
    dc.AttachSurface(surface.Get());
    dc.StretchNearest(c.rcDest, source.Get());
    const long long dw = c.rcDest.Width();
    const long long dh = c.rcDest.Height();
    for (int y = 0; y < c.nHeight; ++y)
        for (int x = 0; x < c.nWidth; ++x) {
            COLORREF crExpected = kBack;
            if (x >= c.rcDest.left && x < c.rcDest.right && y >= c.rcDest.top && y < c.rcDest.bottom) {
                // With 91 source columns drawn onto 61, the first three destination columns read
                // 91 / 122 = 0, 273 / 122 = 2 and 455 / 122 = 3. Positions count from rcDest.left
                // even when that is off the surface: with left = -5, column 0 is already the
                // sixth.
                const int sx = static_cast<int>((2 * (x - c.rcDest.left) + 1) * c.nSourceWidth / (2 * dw));
                const int sy = static_cast<int>((2 * (y - c.rcDest.top) + 1) * c.nSourceHeight / (2 * dh));
                crExpected = source.At(sx, sy);
            }
            ASSERT_EQ(surface.At(x, y), crExpected) << "at " << x << ", " << y;
        }
    EXPECT_TRUE(surface.GuardIntact());
}

INSTANTIATE_TEST_SUITE_P(Cases, NearestTest,
                         testing::Values(NearestCase{"LongStretchesCopied", 400, 4, CRect(0, 0, 396, 4), 396, 4},
                                         NearestCase{"ShrunkALittle", 300, 20, CRect(0, 0, 281, 19), 281, 19},
                                         NearestCase{"ShrunkByAThird", 91, 31, CRect(2, 1, 63, 22), 66, 24},
                                         NearestCase{"ShrunkBelowHalf", 100, 50, CRect(0, 0, 30, 14), 31, 15},
                                         NearestCase{"Enlarged", 7, 5, CRect(1, 1, 30, 22), 32, 24},
                                         NearestCase{"CutByTheEdges", 50, 40, CRect(-5, -3, 60, 45), 40, 30},
                                         NearestCase{"WideSource", 700, 3, CRect(0, 0, 650, 3), 650, 3},
                                         NearestCase{"NearlyHalvedAndCut", 199, 9, CRect(-7, 0, 93, 9), 80, 9},
                                         NearestCase{"NearlyItsOwnSize", 1001, 3, CRect(0, 0, 1000, 3), 1000, 3}),
                         [](const testing::TestParamInfo<NearestCase>& info) {
                             // The text becomes part of the test's name, so it has to be unique
                             // within the suite and made of letters and digits.
                             return std::string(info.param.pszName);
                         });

// The nearest-sample row kernel against the rule, plain and shuffled: a
// span [i0, i1) of n columns from a source row of nSource pixels, held in a
// buffer of exactly its size so that a read past its end is caught under
// the address sanitizer. Bytes outside the span stay as they were.
struct GatherCase {
    const char* pszName;
    int nSource;
    int nColumns;
    int i0;
    int i1;
};

// Has to stay in the same namespace as GatherCase, since the test library finds it through the
// type of its argument.
void PrintTo(const GatherCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class NearestGatherTest : public testing::TestWithParam<std::tuple<GatherCase, bool>> {};

TEST_P(NearestGatherTest, SpanIsTheSourceSamplesUnderItsColumns)
{
    const auto& [c, bShuffle] = GetParam();
    // Only the shuffled half of the cases is skipped on a processor without the instructions; the
    // plain half still runs there.
    if (bShuffle && !draw::CNearestGather::HasShuffle())
        GTEST_SKIP() << "no SSSE3";
    std::vector<BYTE> source(static_cast<std::size_t>(c.nSource) * 3);
    // The i / 251 breaks the repetition that i * 7 alone would have every 256 bytes, so a read
    // from a distant wrong offset is noticed.
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<BYTE>(i * 7 + i / 251);
    // Byte offsets, three per pixel. For 199 source pixels onto 100 columns, the last column reads
    // pixel 199 * 199 / 200 = 198, at offset 594. Its three bytes are the last of the 597 in the
    // buffer.
    std::vector<int> offsets(static_cast<std::size_t>(c.nColumns));
    for (int d = 0; d < c.nColumns; ++d)
        offsets[d] = static_cast<int>((2LL * d + 1) * c.nSource / (2LL * c.nColumns)) * 3;
    draw::CNearestGather gather;
    // The plan covers the whole row, with its length given in bytes; the span is chosen only when
    // drawing.
    gather.Plan(offsets.data(), c.nColumns, c.nSource * 3, bShuffle);
    constexpr BYTE kUntouched = 0xA5;
    std::vector<BYTE> out(static_cast<std::size_t>(c.nColumns) * 3, kUntouched);
    // The output pointer is that of column i0, not of the start of the row, while i0 and i1 still
    // count from column 0 of the plan.
    gather.Draw(source.data(), c.i0, c.i1, out.data() + c.i0 * 3);
    for (int d = 0; d < c.nColumns; ++d)
        for (int k = 0; k < 3; ++k) {
            // The span leaves out i1, so the case with i0 = i1 = 40 must leave every byte of the
            // buffer as it was.
            const bool bInSpan = d >= c.i0 && d < c.i1;
            ASSERT_EQ(out[d * 3 + k], bInSpan ? source[offsets[d] + k] : kUntouched) << "at " << d << ", byte " << k;
        }
}

// Combine runs each of the 13 cases twice, with and without shuffling, against the same expected
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, NearestGatherTest,
    testing::Combine(
        testing::Values(GatherCase{"NearlyHalved", 199, 100, 0, 100}, GatherCase{"NearlyHalvedCut", 199, 100, 3, 97},
                        GatherCase{"ExactlyHalved", 200, 100, 0, 100}, GatherCase{"NearlyItsOwnSize", 101, 100, 0, 100},
                        GatherCase{"ItsOwnSize", 64, 64, 0, 64}, GatherCase{"NotAWholeChunk", 64, 37, 0, 37},
                        GatherCase{"ChunkEdges", 150, 101, 5, 95}, GatherCase{"OnePixel", 150, 101, 7, 8},
                        GatherCase{"Empty", 150, 101, 40, 40}, GatherCase{"ShorterThanAChunk", 7, 4, 0, 4},
                        GatherCase{"Enlarged", 40, 97, 1, 96}, GatherCase{"ShrunkBelowHalf", 300, 100, 0, 100},
                        GatherCase{"WideRow", 3839, 1921, 2, 1920}),
        testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<GatherCase, bool>>& info) {
        // Without the suffix both runs of a case would have the same name, which the test library
        // does not accept.
        return std::string(std::get<0>(info.param).pszName) + (std::get<1>(info.param) ? "Shuffled" : "Plain");
    });

} // namespace
