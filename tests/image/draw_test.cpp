// Drawing pictures into other pictures: the three Draw forms, conversion of
// any depth to 24 bits through an image context, and bitmap resources.
#include "image/image.h"
#include "platform/resources/resource.h"
#include "tests/image/bmp_bytes.h"

#include <gtest/gtest.h>

namespace {

// Bounding box of the pixels that differ from the fill byte.
CRect ChangedBox(const CImage& image, COLORREF crFill)
{
    // The box starts inside out, so the first differing pixel sets all four sides. Right and
    // bottom are one past the last such pixel; a picture with no change returns the inverted box,
    // which matches no real rectangle.
    CRect box(image.GetWidth(), image.GetHeight(), -1, -1);
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetPixel(x, y) != crFill) {
                box.left = std::min<int>(box.left, x);
                box.top = std::min<int>(box.top, y);
                box.right = std::max<int>(box.right, x + 1);
                box.bottom = std::max<int>(box.bottom, y + 1);
            }
    return box;
}

TEST(ImageDraw, NaturalSizeAndStretchedDestinations)
{
    CImage picture;
    // The picture is black and the target white, so each drawn pixel shows up in ChangedBox. The
    // two coloured corners tell whether the picture landed the right way round.
    ASSERT_TRUE(picture.Create(100, 50, 0));
    picture.SetPixel(0, 0, RGB(255, 0, 0));
    picture.SetPixel(99, 49, RGB(0, 0, 255));

    CImage target;
    ASSERT_TRUE(target.Create(200, 120, 255));
    {
        CImageDC dc(&target);
        EXPECT_TRUE(picture.Draw(&dc, 30, 40));
    }
    // 30 + 100 gives 130 and 40 + 50 gives 90, both exclusive.
    EXPECT_EQ(ChangedBox(target, RGB(255, 255, 255)), CRect(30, 40, 130, 90));
    EXPECT_EQ(target.GetPixel(30, 40), RGB(255, 0, 0));
    EXPECT_EQ(target.GetPixel(129, 89), RGB(0, 0, 255));

    // The target is made white again, as the pixels of the previous draw would otherwise widen the
    // box.
    ASSERT_TRUE(target.Create(200, 120, 255));
    {
        CImageDC dc(&target);
        // The destination is 50 by 25, half the picture's size each way, so this form has to
        // shrink the picture to fit.
        EXPECT_TRUE(picture.Draw(&dc, CRect(10, 20, 60, 45)));
    }
    EXPECT_EQ(ChangedBox(target, RGB(255, 255, 255)), CRect(10, 20, 60, 45));

    // The general form: only the source's right half, at natural size.
    ASSERT_TRUE(target.Create(200, 120, 255));
    {
        CImageDC dc(&target);
        EXPECT_TRUE(picture.Draw(&dc, CRect(0, 0, 50, 50), CRect(50, 0, 100, 50)));
    }
    EXPECT_EQ(ChangedBox(target, RGB(255, 255, 255)), CRect(0, 0, 50, 50));
    // Source column 99 lies 49 columns into the right half, so the blue corner arrives at 49, 49.
    EXPECT_EQ(target.GetPixel(49, 49), RGB(0, 0, 255));
}

TEST(ImageDraw, NoContextDrawsNothing)
{
    CImage picture;
    EXPECT_FALSE(picture.Draw(nullptr, 0, 0));
    EXPECT_FALSE(picture.Draw(nullptr, CRect(0, 0, 4, 4)));
}

// An 8-bit picture: a two-row pattern through a small table.
std::vector<BYTE> IndexedFile()
{
    CBmpSpec s;
    s.nWidth = 3;
    s.nHeight = 2;
    s.nBitCount = 8;
    s.nClrUsed = 3;
    s.table = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    // Each row of 3 indices is padded to 4 bytes. The top row 2, 2, 0 shows as blue, blue, red.
    s.pixels = PackRows({{0, 1, 2}, {2, 2, 0}}); // bottom row first
    return BuildBmp(s);
}

TEST(ImageDraw, IndexedPictureConvertsThroughItsTable)
{
    std::vector<BYTE> bytes = IndexedFile();
    CMemFile file(bytes.data(), bytes.size());
    CImage loaded;
    ASSERT_TRUE(loaded.Read(file));
    CImage converted;
    ASSERT_TRUE(converted.Create(loaded.GetWidth(), loaded.GetHeight(), 255));
    {
        CImageDC dc(&converted);
        EXPECT_TRUE(loaded.Draw(&dc, 0, 0));
    }
    EXPECT_EQ(converted.GetPixel(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(converted.GetPixel(2, 0), RGB(255, 0, 0));
    EXPECT_EQ(converted.GetPixel(0, 1), RGB(255, 0, 0));
    EXPECT_EQ(converted.GetPixel(1, 1), RGB(0, 255, 0));
}

TEST(ImageDraw, BitmapResourceBecomesTwentyFourBits)
{
    std::vector<BYTE> bytes = IndexedFile();
    // 30 bytes hold the 14-byte file header and only 16 of the 40 bytes of the info header.
    std::vector<BYTE> broken(bytes.begin(), bytes.begin() + 30);
    // The entries point into the two vectors, which must stay alive and unresized while the module
    // is in use.
    const CResourceEntry entries[] = {{135, "BITMAP", bytes.data(), bytes.size()},
                                      {136, "BITMAP", broken.data(), broken.size()},
                                      {137, "EDGE", bytes.data(), bytes.size()}};
    const CResourceModule module{entries, 3};
    // The old handle is put back at the end because the module is a local of this test.
    HINSTANCE hOld = AfxGetResourceHandle();
    AfxSetResourceHandle(&module);

    CImage image;
    ASSERT_TRUE(image.LoadBitmapResource(135));
    EXPECT_EQ(image.GetBitCount(), 24);
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(image.GetPixel(2, 0), RGB(255, 0, 0));
    EXPECT_EQ(image.GetPixel(1, 1), RGB(0, 255, 0));

    // The id's high bits are not part of it.
    CImage high;
    // 0x10000 + 135 is 65671, whose low 16 bits are 135 again.
    EXPECT_TRUE(high.LoadBitmapResource(0x10000 + 135));
    EXPECT_EQ(high.GetWidth(), 3);

    // 136 is the cut-off bitmap, 137 exists only under another type and 999 is not in the table. A
    // failed load must leave the new picture in its default state, 16 pixels wide and white.
    for (UINT nId : {136u, 137u, 999u}) {
        SCOPED_TRACE(nId);
        CImage unchanged;
        EXPECT_FALSE(unchanged.LoadBitmapResource(nId));
        EXPECT_EQ(unchanged.GetWidth(), 16);
        EXPECT_EQ(unchanged.GetPixel(3, 3), RGB(255, 255, 255));
    }
    AfxSetResourceHandle(hOld);
}

TEST(ImageDraw, SmallerPictureDrawnIntoWhiteKeepsTheRestWhite)
{
    CImage dot;
    ASSERT_TRUE(dot.Create(2, 2, 0));
    CImage target;
    ASSERT_TRUE(target.Create(6, 6, 255));
    {
        CImageDC dc(&target);
        ASSERT_TRUE(dot.Draw(&dc, 5, 5)); // partly off the target
    }
    // Of the four pixels only the one at 5, 5 lies inside the 6 by 6 target.
    EXPECT_EQ(ChangedBox(target, RGB(255, 255, 255)), CRect(5, 5, 6, 6));
}

} // namespace
