// The transitions drawing into small pictures: how many frames each makes,
// what the first frames show, DPI scaling of the steps, and that no clip is
// left behind.
#include "show/horzclose.h"
#include "show/slidetransition.h"
#include "show/vertclose.h"
#include "show/zoom.h"
#include "tests/show/show_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

enum Kind { kindHorz, kindVert, kindSlideRight, kindSlideLeft, kindZoom };

std::unique_ptr<CTransition> MakeTransition(Kind kind, int nStep)
{
    switch (kind) {
    case kindHorz: return std::make_unique<CHorzCloseTransition>(nStep);
    case kindVert: return std::make_unique<CVertCloseTransition>(nStep);
    case kindSlideRight: return std::make_unique<CSlideTransition>(1, nStep);
    case kindSlideLeft: return std::make_unique<CSlideTransition>(-1, nStep);
    case kindZoom: return std::make_unique<CZoomTransition>(nStep);
    }
    return nullptr;
}

struct FrameCase {
    const char* pszName;
    Kind kind;
    int nStep;
    CRect rcTarget;
    int nDpi;
    int nFrames; // picture drawings, the final one included
};

class TransitionFramesTest : public testing::TestWithParam<FrameCase> {};

TEST_P(TransitionFramesTest, DrawsTheFramesItsSizeAndStepGive)
{
    const FrameCase& c = GetParam();
    CImage screen;
    screen.Create(std::max(c.rcTarget.right, 1), std::max(c.rcTarget.bottom, 1), 0);
    CImage picture;
    FillColumns(picture, 4, 4);
    CFrameCountingDC dc(&screen, c.nDpi);
    MakeTransition(c.kind, c.nStep)->Draw(&dc, &picture, c.rcTarget);
    EXPECT_EQ(dc.m_nFrames, c.nFrames);
    EXPECT_FALSE(dc.HasClip());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransitionFramesTest,
    testing::Values(
        // 640 / (2 x 2) = 160 passes, then the final drawing.
        FrameCase{"HorzClose640", kindHorz, 2, CRect(0, 0, 640, 4), 96, 161},
        // Inner widths 5 and 1, then the final drawing.
        FrameCase{"HorzClose5", kindHorz, 2, CRect(0, 0, 5, 4), 96, 3},
        FrameCase{"HorzCloseZeroWidth", kindHorz, 2, CRect(3, 0, 3, 4), 96, 1},
        FrameCase{"VertClose400", kindVert, 2, CRect(0, 0, 4, 400), 96, 101},
        FrameCase{"VertCloseZeroHeight", kindVert, 2, CRect(0, 2, 4, 2), 96, 1},
        // ceil(640 / 5) = 128 frames, then the final drawing.
        FrameCase{"SlideRight640", kindSlideRight, 5, CRect(0, 0, 640, 4), 96, 129},
        FrameCase{"SlideLeft640", kindSlideLeft, 5, CRect(0, 0, 640, 4), 96, 129},
        FrameCase{"SlideRight7", kindSlideRight, 5, CRect(0, 0, 7, 4), 96, 3},
        FrameCase{"SlideZeroWidth", kindSlideRight, 5, CRect(2, 0, 2, 4), 96, 1},
        // q = 400 / 640: dx = 6, dy = 4; the 50th frame would reach 400.
        FrameCase{"Zoom640x400", kindZoom, 4, CRect(0, 0, 640, 400), 96, 50},
        // Square: dx = dy = 4, sizes 8 .. 96, the 13th (104) would reach 100.
        FrameCase{"ZoomSquare", kindZoom, 4, CRect(0, 0, 100, 100), 96, 13},
        // Higher than wide: dx = 4, dy = 8; heights 16 .. 96 < 100, widths 8 .. 48.
        FrameCase{"ZoomTall", kindZoom, 4, CRect(0, 0, 50, 100), 96, 7},
        FrameCase{"ZoomZeroWidth", kindZoom, 4, CRect(5, 0, 5, 10), 96, 1},
        FrameCase{"ZoomZeroHeight", kindZoom, 4, CRect(0, 5, 10, 5), 96, 1},
        // 192 DPI doubles the steps: half the frames, same time on the glass.
        FrameCase{"HorzClose640At192Dpi", kindHorz, 2, CRect(0, 0, 640, 4), 192, 81},
        FrameCase{"SlideRight640At192Dpi", kindSlideRight, 5, CRect(0, 0, 640, 4), 192, 65},
        // 144 DPI: step 2 becomes 3 (2 x 1.5); 640 / 6 = 106.7, 107 passes.
        FrameCase{"HorzClose640At144Dpi", kindHorz, 2, CRect(0, 0, 640, 4), 144, 108},
        // Below 96 DPI the steps stay as they are.
        FrameCase{"HorzClose640At72Dpi", kindHorz, 2, CRect(0, 0, 640, 4), 72, 161}),
    [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.pszName); });

// Column colours after an unscaled drawing show where each frame put the picture.
TEST(TransitionPixels, SlideFromTheLeftEntersWithThePictureRightEdge)
{
    CImage screen;
    screen.Create(7, 1, 0);
    CImage picture;
    FillColumns(picture, 7, 1);
    CFrameCountingDC dc(&screen);
    std::vector<std::vector<COLORREF>> frames;
    dc.m_onFrame = [&](int) {
        std::vector<COLORREF> row;
        for (int x = 0; x < 7; ++x)
            row.push_back(screen.GetPixel(x, 0));
        frames.push_back(row);
    };
    CSlideTransition(1, 5).Draw(&dc, &picture, CRect(0, 0, 7, 1));
    ASSERT_EQ(frames.size(), 3u);
    // Frame 1 at offset -7: entirely outside the target.
    for (COLORREF cr : frames[0])
        EXPECT_EQ(cr, RGB(0, 0, 0));
    // Frame 2 at offset -2: target column x shows picture column x + 2.
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(frames[1][x], RGB(10 + 20 * (x + 2), 200, 7)) << "column " << x;
    EXPECT_EQ(frames[1][5], RGB(0, 0, 0));
    for (int x = 0; x < 7; ++x)
        EXPECT_EQ(frames[2][x], RGB(10 + 20 * x, 200, 7));
}

TEST(TransitionPixels, SlideFromTheRightEntersWithThePictureLeftEdge)
{
    CImage screen;
    screen.Create(9, 1, 0);
    CImage picture;
    FillColumns(picture, 7, 1);
    CFrameCountingDC dc(&screen);
    std::vector<COLORREF> second;
    dc.m_onFrame = [&](int nFrame) {
        if (nFrame == 2)
            for (int x = 0; x < 9; ++x)
                second.push_back(screen.GetPixel(x, 0));
    };
    // Target columns 1..7 of a 9-wide screen: the clip keeps columns 0 and 8 black.
    CSlideTransition(-1, 5).Draw(&dc, &picture, CRect(1, 0, 8, 1));
    ASSERT_EQ(second.size(), 9u);
    // Offset +2: target columns 3..7 show picture columns 0..4.
    EXPECT_EQ(second[0], RGB(0, 0, 0));
    EXPECT_EQ(second[1], RGB(0, 0, 0));
    EXPECT_EQ(second[2], RGB(0, 0, 0));
    for (int x = 3; x < 8; ++x)
        EXPECT_EQ(second[x], RGB(10 + 20 * (x - 3), 200, 7)) << "column " << x;
    EXPECT_EQ(second[8], RGB(0, 0, 0));
    EXPECT_EQ(screen.GetPixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(screen.GetPixel(8, 0), RGB(0, 0, 0));
}

TEST(TransitionPixels, HorzCloseGrowsBandsFromBothSides)
{
    CImage screen;
    screen.Create(5, 1, 0);
    CImage picture;
    FillColumns(picture, 5, 1);
    CFrameCountingDC dc(&screen);
    std::vector<std::vector<COLORREF>> frames;
    dc.m_onFrame = [&](int) {
        std::vector<COLORREF> row;
        for (int x = 0; x < 5; ++x)
            row.push_back(screen.GetPixel(x, 0));
        frames.push_back(row);
    };
    CHorzCloseTransition(2).Draw(&dc, &picture, CRect(0, 0, 5, 1));
    ASSERT_EQ(frames.size(), 3u);
    for (COLORREF cr : frames[0])
        EXPECT_EQ(cr, RGB(0, 0, 0)) << "the first pass draws nothing visible";
    // Inner rectangle {2, 3}: the two outer columns on each side are drawn.
    const bool drawn[5] = {true, true, false, true, true};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(frames[1][x], drawn[x] ? RGB(10 + 20 * x, 200, 7) : RGB(0, 0, 0)) << "column " << x;
    EXPECT_EQ(frames[2][2], RGB(50, 200, 7));
    // The passes draw through the clip, the final drawing without one.
    EXPECT_EQ(dc.m_clipAtFrame, (std::vector<bool>{true, true, false}));
}

TEST(TransitionPixels, ZoomStartsAtTheCentreInTheTargetProportions)
{
    CImage screen;
    screen.Create(640, 400, 0);
    CImage picture;
    picture.Create(4, 4, 255);
    CFrameCountingDC dc(&screen);
    CRect rcFirst;
    dc.m_onFrame = [&](int nFrame) {
        if (nFrame != 1)
            return;
        // The first frame's extent: {314, 196, 326, 204}.
        EXPECT_EQ(screen.GetPixel(314, 196), RGB(255, 255, 255));
        EXPECT_EQ(screen.GetPixel(325, 203), RGB(255, 255, 255));
        EXPECT_EQ(screen.GetPixel(313, 196), RGB(0, 0, 0));
        EXPECT_EQ(screen.GetPixel(326, 203), RGB(0, 0, 0));
        EXPECT_EQ(screen.GetPixel(314, 195), RGB(0, 0, 0));
        EXPECT_EQ(screen.GetPixel(325, 204), RGB(0, 0, 0));
    };
    CZoomTransition(4).Draw(&dc, &picture, CRect(0, 0, 640, 400));
    EXPECT_EQ(dc.m_nFrames, 50);
    EXPECT_EQ(screen.GetPixel(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(screen.GetPixel(639, 399), RGB(255, 255, 255));
}

// A clip selected before the transition is not the transition's business,
// but every transition removes whatever clip it made.
TEST(TransitionClip, EveryTransitionRemovesItsClip)
{
    for (Kind kind : {kindHorz, kindVert, kindSlideRight, kindSlideLeft, kindZoom}) {
        CImage screen;
        screen.Create(20, 10, 0);
        CImage picture;
        FillColumns(picture, 4, 4);
        CFrameCountingDC dc(&screen);
        MakeTransition(kind, 3)->Draw(&dc, &picture, CRect(2, 1, 18, 9));
        EXPECT_FALSE(dc.HasClip()) << "transition " << kind;
        // The whole target shows the picture at the end.
        EXPECT_EQ(screen.GetPixel(2, 1), RGB(10, 200, 7)) << "transition " << kind;
        EXPECT_EQ(screen.GetPixel(1, 1), RGB(0, 0, 0)) << "transition " << kind;
    }
}

} // namespace
