// The transitions drawing into small pictures: how many frames each makes,
// what the first frames show, DPI scaling of the steps, and that no clip is
// left behind.
#include "show/horzclose.h"
#include "show/slidetransition.h"
#include "show/vertclose.h"
#include "show/transitionpicture.h"
#include "show/zoom.h"
#include "tests/show/show_fixtures.h"

#include <ostream>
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

// The test's output names the case, not its bytes.
void PrintTo(const FrameCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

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

INSTANTIATE_TEST_SUITE_P(Cases, TransitionFramesTest,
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

// Frames drawn by copies from the once-stretched picture against the plain
// method, which stretches the whole picture for every frame.
namespace {

// A photo-like picture: smooth shading with a sharp edge and fine stripes,
// no pixel black, so every pixel a frame draws shows as a change.
void FillPhotoLike(CImage& image, int nWidth, int nHeight)
{
    image.Create(nWidth, nHeight, 0);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            const int r = 30 + (200 * x) / std::max(nWidth - 1, 1);
            const int g = x < nWidth / 3 ? 220 : 60 + (150 * y) / std::max(nHeight - 1, 1);
            const int b = (x + y) % 5 == 0 ? 250 : 20 + (x * y) % 90;
            image.SetPixel(x, y, RGB(r, g, b));
        }
}

// Every frame's screen, as the transition left it after that frame.
std::vector<std::vector<COLORREF>> RecordFrames(CTransition& transition, CImage& picture, const CRect& rcTarget,
                                                int nScreenWidth, int nScreenHeight, int nDpi,
                                                std::vector<std::vector<CRect>>* pChanged = nullptr)
{
    CImage screen;
    screen.Create(nScreenWidth, nScreenHeight, 0);
    CFrameCountingDC dc(&screen, nDpi);
    std::vector<std::vector<COLORREF>> frames;
    dc.m_onFrame = [&](int) {
        frames.push_back(ReadRows(screen, 0, nScreenHeight));
        if (pChanged != nullptr)
            pChanged->push_back(dc.m_changed);
        dc.m_changed.clear();
    };
    transition.Draw(&dc, &picture, rcTarget);
    return frames;
}

struct CopyCase {
    const char* pszName;
    int nPictureWidth;
    int nPictureHeight;
    CRect rcTarget;
    int nScreenWidth;
    int nScreenHeight;
    int nDpi;
};

// The test's output names the case, not its bytes.
void PrintTo(const CopyCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class TransitionCopyTest : public testing::TestWithParam<CopyCase> {};

TEST_P(TransitionCopyTest, CloseAndSlideFramesAreThePlainFramesAndReportWhatChanged)
{
    const CopyCase& c = GetParam();
    const int nScreenWidth = c.nScreenWidth;
    const int nScreenHeight = c.nScreenHeight;
    for (Kind kind : {kindHorz, kindVert, kindSlideRight, kindSlideLeft}) {
        CImage picture;
        FillPhotoLike(picture, c.nPictureWidth, c.nPictureHeight);
        std::unique_ptr<CTransition> pPlain = MakeTransition(kind, 3);
        pPlain->m_bPlainFrames = true;
        const auto expected = RecordFrames(*pPlain, picture, c.rcTarget, nScreenWidth, nScreenHeight, c.nDpi);
        std::vector<std::vector<CRect>> changed;
        const auto actual = RecordFrames(*MakeTransition(kind, 3), picture, c.rcTarget, nScreenWidth, nScreenHeight,
                                         c.nDpi, &changed);
        ASSERT_EQ(actual.size(), expected.size()) << "transition " << kind;
        for (size_t f = 0; f < actual.size(); ++f) {
            ASSERT_EQ(actual[f], expected[f]) << "transition " << kind << ", frame " << f;
            // A pixel is reported exactly when the frame changed it.
            const std::vector<COLORREF> before = f > 0 ? actual[f - 1]
                                                       : std::vector<COLORREF>(actual[f].size(), RGB(0, 0, 0));
            for (int y = 0; y < nScreenHeight; ++y)
                for (int x = 0; x < nScreenWidth; ++x) {
                    bool bReported = false;
                    for (const CRect& rc : changed[f])
                        bReported = bReported || (x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom);
                    const size_t i = static_cast<size_t>(y) * nScreenWidth + x;
                    const bool bChanged = actual[f][i] != before[i];
                    // The slide redraws what moved; a column equal to its
                    // neighbour may look unchanged.
                    if (kind == kindHorz || kind == kindVert) {
                        ASSERT_EQ(bReported, bChanged)
                            << "transition " << kind << ", frame " << f << " at " << x << ", " << y;
                    } else if (bChanged) {
                        ASSERT_TRUE(bReported) << "transition " << kind << ", frame " << f << " at " << x << ", " << y;
                    }
                }
        }
    }
}

// The zoom's growing frames come from halved copies: each pixel lies
// within the picture values under it and its neighbours (up to 2 frame
// pixels and 1 picture pixel away), and the final frame is the plain one.
TEST_P(TransitionCopyTest, ZoomFramesStayWithinThePictureUnderThem)
{
    const CopyCase& c = GetParam();
    const int nScreenWidth = c.nScreenWidth;
    const int nScreenHeight = c.nScreenHeight;
    CImage picture;
    FillPhotoLike(picture, c.nPictureWidth, c.nPictureHeight);
    CZoomTransition plain(3);
    plain.m_bPlainFrames = true;
    const auto expected = RecordFrames(plain, picture, c.rcTarget, nScreenWidth, nScreenHeight, c.nDpi);
    CZoomTransition zoom(3);
    std::vector<std::vector<CRect>> changed;
    const auto actual = RecordFrames(zoom, picture, c.rcTarget, nScreenWidth, nScreenHeight, c.nDpi, &changed);
    ASSERT_EQ(actual.size(), expected.size());
    ASSERT_FALSE(actual.empty());
    EXPECT_EQ(actual.back(), expected.back());
    const int pw = picture.GetWidth();
    const int ph = picture.GetHeight();
    for (size_t f = 0; f + 1 < actual.size(); ++f) {
        ASSERT_EQ(changed[f].size(), 1u) << "frame " << f;
        // The frame's rectangle, drawn whole, as far as the screen reaches;
        // it grows about the target's centre, which gives the part cut off.
        CRect rc = changed[f][0];
        rc.right = 2 * ((c.rcTarget.left + c.rcTarget.right) / 2) - rc.left;
        rc.bottom = 2 * ((c.rcTarget.top + c.rcTarget.bottom) / 2) - rc.top;
        for (int y = 0; y < nScreenHeight; ++y)
            for (int x = 0; x < nScreenWidth; ++x) {
                const size_t i = static_cast<size_t>(y) * nScreenWidth + x;
                const bool bInside = x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
                ASSERT_EQ(bInside, x >= changed[f][0].left && x < changed[f][0].right && y >= changed[f][0].top &&
                                       y < changed[f][0].bottom);
                if (!bInside) {
                    // Outside the frame's rectangle the plain frame is what shows.
                    ASSERT_EQ(actual[f][i], f > 0 ? actual[f - 1][i] : RGB(0, 0, 0)) << "frame " << f;
                    continue;
                }
                const int sx0 = std::max(0, (x - rc.left - 2) * pw / rc.Width() - 1);
                const int sx1 = std::min(pw, (x - rc.left + 3) * pw / rc.Width() + 2);
                const int sy0 = std::max(0, (y - rc.top - 2) * ph / rc.Height() - 1);
                const int sy1 = std::min(ph, (y - rc.top + 3) * ph / rc.Height() + 2);
                for (int channel = 0; channel < 3; ++channel) {
                    int lo = 255;
                    int hi = 0;
                    for (int sy = sy0; sy < sy1; ++sy)
                        for (int sx = sx0; sx < sx1; ++sx) {
                            const int v = (picture.GetPixel(sx, sy) >> (8 * channel)) & 0xFF;
                            lo = std::min(lo, v);
                            hi = std::max(hi, v);
                        }
                    const int v = (actual[f][i] >> (8 * channel)) & 0xFF;
                    ASSERT_GE(v, lo - 1) << "frame " << f << " at " << x << ", " << y;
                    ASSERT_LE(v, hi + 1) << "frame " << f << " at " << x << ", " << y;
                }
            }
    }
}

// The halved copies the slide's preparation makes ahead give the zoom the
// frames it draws when it makes them itself; copies of another size (made
// for a window since resized) are not used.
TEST_P(TransitionCopyTest, ZoomFramesFromCopiesMadeAheadAreTheFramesMadeInPlace)
{
    const CopyCase& c = GetParam();
    CImage picture;
    FillPhotoLike(picture, c.nPictureWidth, c.nPictureHeight);
    // The picture as the slide draws it: at the target's size.
    std::unique_ptr<CImage> pFitted = MakeStretchedCopy(&picture, c.rcTarget.Width(), c.rcTarget.Height());
    ASSERT_NE(pFitted, nullptr);
    CZoomTransition zoom(3);
    const auto expected = RecordFrames(zoom, *pFitted, c.rcTarget, c.nScreenWidth, c.nScreenHeight, c.nDpi);
    std::unique_ptr<CImage> pOther = MakeStretchedCopy(&picture, c.rcTarget.Width() + 6, c.rcTarget.Height() + 4);
    for (CImage* pFrom : {pFitted.get(), pOther.get()}) {
        CImage screen;
        screen.Create(c.nScreenWidth, c.nScreenHeight, 0);
        CFrameCountingDC dc(&screen, c.nDpi);
        std::vector<std::vector<COLORREF>> frames;
        dc.m_onFrame = [&](int) { frames.push_back(ReadRows(screen, 0, c.nScreenHeight)); };
        CHalvedCopies copies = MakeHalvedCopies(pFrom);
        ASSERT_FALSE(copies.empty());
        std::unique_ptr<CTransitionFrames> pFrames = zoom.BeginWithCopies(&dc, pFitted.get(), c.rcTarget,
                                                                          std::move(copies));
        while (pFrames->DrawFrame(&dc)) {
        }
        EXPECT_EQ(frames, expected) << (pFrom == pOther.get() ? "copies of another size" : "copies made ahead");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TransitionCopyTest,
                         testing::Values(
                             // Shrunk with odd sizes on both axes, the target off the origin.
                             CopyCase{"Shrunk", 53, 37, CRect(4, 3, 33, 26), 36, 28, 96},
                             // Enlarged, and at the picture's own size.
                             CopyCase{"Enlarged", 9, 7, CRect(2, 1, 31, 24), 34, 26, 96},
                             CopyCase{"OneToOne", 23, 17, CRect(5, 2, 28, 19), 31, 21, 96},
                             // Taller than wide, with steps scaled by the DPI.
                             CopyCase{"TallAt144Dpi", 31, 61, CRect(1, 1, 20, 42), 23, 44, 144},
                             // The target runs past the screen's right and bottom edges.
                             CopyCase{"PastTheEdge", 40, 30, CRect(10, 8, 50, 38), 41, 33, 96}),
                         [](const testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.pszName); });

} // namespace

namespace {

// A context whose run ends once it has seen nFramesBeforeEnd frames.
class CEndingDC : public CFrameCountingDC {
public:
    CEndingDC(CImage* pImage, int nFramesBeforeEnd) : CFrameCountingDC(pImage), m_nEnd(nFramesBeforeEnd) {}
    BOOL IsRunOver() override
    {
        ++m_nAsked;
        return m_nFrames >= m_nEnd;
    }
    int m_nEnd;
    int m_nAsked = 0;
};

// Every transition asks before each frame and, once the run is over, draws
// nothing more (not even the whole picture) and leaves no clip; a run that
// is over before the first frame draws nothing at all.
TEST(TransitionInterrupt, EveryTransitionStopsBeforeTheNextFrame)
{
    for (Kind kind : {kindHorz, kindVert, kindSlideRight, kindSlideLeft, kindZoom}) {
        for (int nEnd : {0, 1, 3}) {
            CImage screen;
            screen.Create(200, 100, 0);
            CImage picture;
            FillColumns(picture, 4, 4);
            CFrameCountingDC whole(&screen);
            MakeTransition(kind, 3)->Draw(&whole, &picture, CRect(2, 1, 198, 99));
            ASSERT_GT(whole.m_nFrames, 3) << "transition " << kind;

            screen.Create(200, 100, 0);
            CEndingDC dc(&screen, nEnd);
            MakeTransition(kind, 3)->Draw(&dc, &picture, CRect(2, 1, 198, 99));
            EXPECT_EQ(dc.m_nFrames, nEnd) << "transition " << kind << ", over after " << nEnd;
            EXPECT_EQ(dc.m_nAsked, nEnd + 1) << "transition " << kind << ", over after " << nEnd;
            EXPECT_FALSE(dc.HasClip()) << "transition " << kind;
            if (nEnd == 0) {
                EXPECT_EQ(screen.GetPixel(100, 50), RGB(0, 0, 0)) << "transition " << kind;
            }
        }
    }
}

} // namespace

namespace {

// Every frame's screen, drawn by the blocking loop or one frame per call
// on a new context each time (as the saver draws one frame per message).
std::vector<std::vector<COLORREF>> RecordFrames(Kind kind, CRect rcTarget, int nDpi, bool bStepped)
{
    CImage screen;
    screen.Create(90, 70, 0);
    CImage picture;
    FillColumns(picture, 13, 9);
    std::vector<std::vector<COLORREF>> frames;
    const std::unique_ptr<CTransition> pTransition = MakeTransition(kind, 3);
    auto record = [&](int) { frames.push_back(ReadRows(screen, 0, screen.GetHeight())); };
    if (!bStepped) {
        CFrameCountingDC dc(&screen, nDpi);
        dc.m_onFrame = record;
        pTransition->Draw(&dc, &picture, rcTarget);
        return frames;
    }
    std::unique_ptr<CTransitionFrames> pFrames;
    {
        CFrameCountingDC dc(&screen, nDpi);
        pFrames = pTransition->Begin(&dc, &picture, rcTarget);
    }
    for (BOOL bMore = TRUE; bMore;) {
        CFrameCountingDC dc(&screen, nDpi);
        dc.m_onFrame = record;
        bMore = pFrames->DrawFrame(&dc);
        EXPECT_FALSE(dc.HasClip()) << "each frame releases its clip";
        EXPECT_EQ(dc.m_nFrames, 1) << "one frame per call";
    }
    return frames;
}

TEST(TransitionSteps, OneFramePerCallDrawsTheFramesOfTheWholeDrawing)
{
    for (Kind kind : {kindHorz, kindVert, kindSlideRight, kindSlideLeft, kindZoom}) {
        for (const CRect& rc :
             {CRect(3, 2, 80, 61), CRect(0, 0, 90, 70), CRect(20, 5, 20, 40), CRect(-10, 4, 60, 90)}) {
            for (int nDpi : {96, 144}) {
                const auto whole = RecordFrames(kind, rc, nDpi, false);
                const auto steps = RecordFrames(kind, rc, nDpi, true);
                ASSERT_FALSE(whole.empty());
                ASSERT_EQ(steps.size(), whole.size()) << "transition " << kind << " at " << nDpi << " dpi";
                for (std::size_t i = 0; i < whole.size(); ++i)
                    ASSERT_EQ(steps[i], whole[i]) << "transition " << kind << ", frame " << i;
            }
        }
    }
}

// The sequence says the final frame is next exactly once, before the frame
// after which it answers FALSE.
TEST(TransitionSteps, TheFinalFrameIsAnnouncedBeforeItIsDrawn)
{
    for (Kind kind : {kindHorz, kindVert, kindSlideRight, kindSlideLeft, kindZoom}) {
        CImage screen;
        screen.Create(60, 40, 0);
        CImage picture;
        FillColumns(picture, 4, 4);
        CFrameCountingDC dc(&screen);
        const auto pFrames = MakeTransition(kind, 3)->Begin(&dc, &picture, CRect(0, 0, 60, 40));
        int nFrames = 0;
        bool bFinalNext = false;
        do {
            ASSERT_FALSE(bFinalNext) << "transition " << kind << ": frames after the final one";
            bFinalNext = pFrames->IsFinalNext();
            ++nFrames;
        } while (pFrames->DrawFrame(&dc));
        EXPECT_TRUE(bFinalNext) << "transition " << kind;
        EXPECT_EQ(dc.m_nFrames, nFrames);
    }
}

} // namespace
