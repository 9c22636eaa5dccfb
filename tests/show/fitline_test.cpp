// Caption lines fitted to their band: a line that fits is drawn as before
// byte for byte; a wider one shrinks to fit with its margins, never below the
// smallest legible size, and is left out when even that is too wide.
#include "show/fitline.h"
#include "tests/show/show_fixtures.h"

#include <ostream>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace {

constexpr const char* kLongLine = "Now anyone can create thousands of photo effects just like the professionals...";

struct CInk {
    CRect rc{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    bool Any() const { return rc.right > rc.left; }
};

CInk FindInk(const CImage& image)
{
    CInk ink;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetPixel(x, y) != RGB(0, 0, 0)) {
                ink.rc.left = std::min<LONG>(ink.rc.left, x);
                ink.rc.top = std::min<LONG>(ink.rc.top, y);
                ink.rc.right = std::max<LONG>(ink.rc.right, x + 1);
                ink.rc.bottom = std::max<LONG>(ink.rc.bottom, y + 1);
            }
    return ink;
}

int NormalWidth(int nDpi)
{
    CImage image;
    image.Create(8, 8, 0);
    CFrameCountingDC dc(&image, nDpi);
    CRect rc(0, 0, 0, 0);
    dc.DrawText(kLongLine, &rc, DT_CALCRECT);
    return rc.Width();
}

// Draws the long line into a band of the given width at y 10 .. 10 + 2 lines
// of a picture 40 pixels taller; returns the ink and the picture.
CInk DrawInBand(int nWidth, int nDpi, CImage& image, int* pnLine)
{
    image.Create(nWidth, 40 + 2 * 16 * nDpi / 96, 0);
    CFrameCountingDC dc(&image, nDpi);
    dc.SetTextColor(RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    CRect rcMeasure(0, 0, 0, 0);
    *pnLine = dc.DrawText(kLongLine, &rcMeasure, DT_CALCRECT);
    const int nBefore = dc.GetTextPixels();
    EXPECT_TRUE(DrawFittingLine(&dc, kLongLine, CRect(0, 10, nWidth, 10 + *pnLine)));
    EXPECT_EQ(dc.GetTextPixels(), nBefore) << "the normal size again afterwards";
    return FindInk(image);
}

TEST(FitLine, ALineThatFitsIsDrawnAsBeforeByteForByte)
{
    for (int nDpi : {96, 192}) {
        const int nWidth = NormalWidth(nDpi);
        for (int nBand : {nWidth, nWidth + 1, nWidth + 37}) {
            CImage fitted;
            int nLine = 0;
            DrawInBand(nBand, nDpi, fitted, &nLine);
            CImage plain;
            plain.Create(fitted.GetWidth(), fitted.GetHeight(), 0);
            CFrameCountingDC dc(&plain, nDpi);
            dc.SetTextColor(RGB(255, 255, 255));
            dc.SetBkMode(TRANSPARENT);
            CRect rc(0, 10, nBand, 10 + nLine);
            dc.DrawText(kLongLine, &rc, DT_CENTER);
            EXPECT_EQ(ReadRows(fitted, 0, fitted.GetHeight()), ReadRows(plain, 0, plain.GetHeight()))
                << nDpi << " DPI, band " << nBand;
        }
    }
}

struct ShrinkCase {
    int nDpi;
    int nBandPercent; // of the normal width
};

void PrintTo(const ShrinkCase& c, std::ostream* pOut)
{
    *pOut << c.nDpi << " dpi, a band " << c.nBandPercent << " % of the normal width";
}

class FitLineShrinkTest : public testing::TestWithParam<ShrinkCase> {};

// Down to the smallest legible size the whole line shows inside the
// margins, using most of the room; its middle stays where the normal line's
// is. Below 60 % of the normal width is a small preview's case.
TEST_P(FitLineShrinkTest, AWiderLineShrinksToFitWithItsMargins)
{
    const ShrinkCase& c = GetParam();
    const int nBand = NormalWidth(c.nDpi) * c.nBandPercent / 100;
    const int nMargin = kFitLineMargin * std::max(c.nDpi, 96) / 96;
    CImage image;
    int nLine = 0;
    const CInk ink = DrawInBand(nBand, c.nDpi, image, &nLine);
    ASSERT_TRUE(ink.Any());
    EXPECT_GE(ink.rc.left, nMargin - 1) << "left margin";
    EXPECT_LE(ink.rc.right, nBand - nMargin + 1) << "right margin";
    EXPECT_GT(ink.rc.Width(), (nBand - 2 * nMargin) * 85 / 100) << "the largest size that fits";
    EXPECT_GE(ink.rc.top, 10);
    EXPECT_LE(ink.rc.bottom, 10 + nLine);
    EXPECT_NEAR((ink.rc.left + ink.rc.right) / 2.0, nBand / 2.0, 2.0) << "centred";
}

INSTANTIATE_TEST_SUITE_P(Bands, FitLineShrinkTest,
                         testing::Values(ShrinkCase{96, 95}, ShrinkCase{96, 80}, ShrinkCase{96, 66}, ShrinkCase{96, 55},
                                         ShrinkCase{96, 50}, ShrinkCase{192, 90}, ShrinkCase{192, 70},
                                         ShrinkCase{192, 50}),
                         [](const testing::TestParamInfo<ShrinkCase>& info) {
                             return "Dpi" + std::to_string(info.param.nDpi) + "Band" +
                                    std::to_string(info.param.nBandPercent);
                         });

// Too narrow even for the smallest legible size (7 pixels at 96 DPI): the
// line is left out and the band stays as it was.
TEST(FitLine, TooNarrowForTheSmallestLegibleSizeTheLineIsLeftOut)
{
    for (int nDpi : {96, 192}) {
        const int nBand = NormalWidth(nDpi) * 35 / 100;
        CImage image;
        image.Create(nBand, 40 + 2 * 16 * nDpi / 96, 0);
        CFrameCountingDC dc(&image, nDpi);
        dc.SetTextColor(RGB(255, 255, 255));
        dc.SetBkMode(TRANSPARENT);
        const int nBefore = dc.GetTextPixels();
        EXPECT_FALSE(DrawFittingLine(&dc, kLongLine, CRect(0, 10, nBand, 40))) << nDpi << " DPI";
        EXPECT_EQ(dc.GetTextPixels(), nBefore);
        EXPECT_FALSE(FindInk(image).Any()) << nDpi << " DPI: nothing drawn";
    }
}

} // namespace
