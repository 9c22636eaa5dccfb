// One slide: processing once, conversion to 24 bits, the default picture, the
// sound before the blackening, the bands and the picture's place, transitions
// on and off, and a window too short for a picture.
#include "platform/resources/resource.h"
#include "resources/module.h"
#include "settings/settings.h"
#include "show/fitrect.h"
#include "show/slide.h"
#include "tests/common/picture_file.h"
#include "tests/show/show_fixtures.h"

#include <ostream>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Shared ground for the slide tests. The private folder lasts for a whole suite, while the
// settings and the audio recorder are set again for each test. A test typically writes a picture
// file, builds a slide over it with an effect that keeps counts, draws into an in-memory screen,
// and then checks those counts and single pixels.
class SlideTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder must exist before a test touches the settings or writes a picture, because
        // the constructor redirects the XDG variables and Root() is where the picture files go.
        s_pConfig = new CPrivateConfig;
        AfxSetResourceHandle(GetPixsavModule());
    }
    static void TearDownTestSuite()
    {
        // Removes the folder together with the pictures the tests wrote into it.
        delete s_pConfig;
        // The parameterised suite below inherits these static functions, so the pair runs again
        // for it and the pointer is filled with a new folder.
        s_pConfig = nullptr;
    }
    void SetUp() override
    {
        // The settings object outlives a single test, so both switches are put back to a known
        // state here; a test that needs sound turns it on itself.
        CSaverSettings* pSettings = GetSaverSettings();
        pSettings->SetEnableSound(FALSE);
        pSettings->SetEnableTransitions(TRUE);
        SetAudioOutput(&m_audio);
    }
    // The recorder is a member of the fixture and dies with it, so it is unregistered first and no
    // pointer to it stays behind.
    void TearDown() override { SetAudioOutput(nullptr); }

    // A 24-bit picture file of one colour.
    std::string WritePicture(const std::string& strName, int nWidth, int nHeight, COLORREF cr)
    {
        CImage image;
        FillPicture(image, nWidth, nHeight, cr);
        return WritePictureFile(s_pConfig->Root() + "/" + strName, image);
    }

    static CPrivateConfig* s_pConfig;
    // A new fixture object is made for each test, so the wave count starts from zero and no hook
    // is left over.
    CRecordingAudio m_audio;
};

CPrivateConfig* SlideTest::s_pConfig = nullptr;

TEST_F(SlideTest, ProcessesItsPictureOnceAndReusesItOnEveryLap)
{
    const std::string strPath = WritePicture("once.bmp", 8, 6, RGB(10, 20, 30));
    CCountingEffect effect;
    CSlide slide(strPath, &effect);
    // Building the slide does not run the effect; the work waits until the picture is first
    // needed.
    EXPECT_FALSE(slide.IsProcessed());
    CImage screen;
    screen.Create(64, 64, 0);
    CFrameCountingDC dc(&screen);
    CSlideDrawn drawn;
    slide.Draw(&dc, CRect(0, 0, 64, 64), nullptr, "", TRUE, &drawn);
    ASSERT_TRUE(slide.IsProcessed());
    const CImage* pFirst = drawn.pPicture;
    ASSERT_NE(pFirst, nullptr);
    slide.Draw(&dc, CRect(0, 0, 64, 64), nullptr, "");
    slide.Draw(&dc, CRect(0, 0, 64, 64), nullptr, "", TRUE, &drawn);
    EXPECT_EQ(effect.m_nApplied, 1);
    // The same address after three drawings shows that the processed picture was kept, not made
    // again with equal content.
    EXPECT_EQ(drawn.pPicture, pFirst);
    EXPECT_EQ(slide.GetImage(), pFirst);
}

TEST_F(SlideTest, ConvertsAnEightBitPictureBeforeTheEffectRuns)
{
    // A 2 x 1 picture, 8 bits with a two-entry colour table: red, blue.
    const std::string strPath = s_pConfig->Root() + "/eight.bmp";
    // The pixels start at 14 + 40 + 2 x 4 = 62, and the one row of two index bytes is padded to
    // four, giving 66 bytes. Colour table entries are stored blue first, so 0, 0, 255 is red and
    // 255, 0, 0 is blue.
    const unsigned char bmp[] = {'B', 'M', 66, 0, 0, 0, 0, 0, 0, 0, 62,  0, 0,   0,       // file header, pixels at 62
                                 40,  0,   0,  0, 2, 0, 0, 0, 1, 0, 0,   0, 1,   0, 8, 0, // info header: 2 x 1, 8 bits
                                 0,   0,   0,  0, 4, 0, 0, 0, 0, 0, 0,   0, 0,   0, 0, 0,
                                 2,   0,   0,  0, 0, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0, // colour table: red, blue
                                 0,   1,   0,  0};                                        // one row, padded
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the slide reads it.
    std::ofstream(strPath, std::ios::binary).write(reinterpret_cast<const char*>(bmp), sizeof bmp);
    CCountingEffect effect;
    CSlide slide(strPath, &effect);
    // Asking for the image processes the slide without any drawing.
    CImage* pImage = slide.GetImage();
    EXPECT_EQ(effect.m_nBitCount, 24);
    // The first pixel has index 0, red in the table, so the effect saw real colours and not
    // indexes.
    EXPECT_EQ(effect.m_crTopLeft, RGB(255, 0, 0));
    ASSERT_EQ(pImage->GetBitCount(), 24);
    EXPECT_EQ(pImage->GetWidth(), 2);
    EXPECT_EQ(pImage->GetPixel(1, 0), RGB(0, 0, 255));
}

TEST_F(SlideTest, AMissingPictureIsTheWhiteDefaultAtItsNaturalSize)
{
    CCountingEffect effect;
    CSlide slide(s_pConfig->Root() + "/missing.bmp", &effect);
    CImage screen;
    screen.Create(200, 200, 0);
    CFrameCountingDC dc(&screen);
    slide.Draw(&dc, CRect(0, 0, 200, 200), nullptr, "");
    // The effect runs on the default picture just as it would on a loaded one.
    EXPECT_EQ(effect.m_nApplied, 1);
    EXPECT_EQ(effect.m_nWidth, 16);
    EXPECT_EQ(effect.m_nHeight, 16);
    EXPECT_EQ(effect.m_crTopLeft, RGB(255, 255, 255));
    // The caption is the effect's name, so the same text must be measured here to find the bands
    // the slide used.
    const int lh = MeasureLineHeight(dc, "Counting");
    const CRect rcDest = FitRect(CRect(0, 2 * lh, 200, 200 - lh), CRect(0, 0, 16, 16), FALSE);
    EXPECT_EQ(rcDest.Width(), 16);
    // The right and bottom edges of a rectangle are exclusive: the last picture pixel is at right
    // - 1, bottom - 1, and the column at right must still be black.
    EXPECT_EQ(screen.GetPixel(rcDest.left, rcDest.top), RGB(255, 255, 255));
    EXPECT_EQ(screen.GetPixel(rcDest.right - 1, rcDest.bottom - 1), RGB(255, 255, 255));
    EXPECT_EQ(screen.GetPixel(rcDest.left - 1, rcDest.top), RGB(0, 0, 0));
    EXPECT_EQ(screen.GetPixel(rcDest.right, rcDest.bottom - 1), RGB(0, 0, 0));
}

TEST_F(SlideTest, TheSoundPlaysToItsEndBeforeTheAreaIsBlackened)
{
    GetSaverSettings()->SetEnableSound(TRUE);
    const std::string strPath = WritePicture("sound.bmp", 4, 4, RGB(0, 0, 255));
    CCountingEffect effect;
    CSlide slide(strPath, &effect);
    CImage screen;
    screen.Create(64, 64, 255); // the previous slide: white
    CFrameCountingDC dc(&screen);
    std::vector<COLORREF> atSound;
    m_audio.m_onWave = [&]() {
        // Only the first showing is sampled; by the second, the screen already holds the slide's
        // own drawing.
        if (!atSound.empty())
            return;
        // Two opposite corners and the centre: if the area were blackened before the sound, these
        // would no longer be white.
        atSound = {screen.GetPixel(0, 0), screen.GetPixel(63, 63), screen.GetPixel(32, 32)};
        EXPECT_EQ(effect.m_nApplied, 1) << "the picture is processed before the sound";
    };
    slide.Draw(&dc, CRect(0, 0, 64, 64), nullptr, "");
    slide.Draw(&dc, CRect(0, 0, 64, 64), nullptr, "");
    EXPECT_EQ(m_audio.m_nWaves, 2) << "on every showing";
    EXPECT_TRUE(m_audio.m_bWaited) << "synchronous: the call returns when the sound has ended";
    for (COLORREF cr : atSound)
        EXPECT_EQ(cr, RGB(255, 255, 255));
    EXPECT_EQ(screen.GetPixel(0, 0), RGB(0, 0, 0));

    GetSaverSettings()->SetEnableSound(FALSE);
    slide.Draw(&dc, CRect(0, 0, 64, 64), nullptr, "");
    EXPECT_EQ(m_audio.m_nWaves, 2);
}

TEST_F(SlideTest, TransitionsDisabledDrawThePictureAtOnceIntoItsPlace)
{
    const std::string strPath = WritePicture("place.bmp", 64, 48, RGB(255, 255, 255));
    CCountingEffect effect;
    CSlide slide(strPath, &effect);
    CRecordingTransition transition;
    // The same slide and transition serve both passes, so calls are counted as a difference from
    // the start of each pass.
    for (BOOL bTransitions : {TRUE, FALSE}) {
        GetSaverSettings()->SetEnableTransitions(bTransitions);
        CImage screen;
        screen.Create(320, 240, 0);
        CFrameCountingDC dc(&screen);
        const int nCallsBefore = transition.m_nCalls;
        slide.Draw(&dc, CRect(0, 0, 320, 240), &transition, "");
        const int lh = MeasureLineHeight(dc, "Counting");
        const CRect rcDest = FitRect(CRect(0, 2 * lh, 320, 240 - lh), CRect(0, 0, 64, 48), FALSE);
        EXPECT_EQ(transition.m_nCalls - nCallsBefore, bTransitions ? 1 : 0);
        if (bTransitions) {
            EXPECT_EQ(transition.m_rcLast, rcDest);
        }
        // One picture drawing either way: the recording transition draws the picture once, and
        // without a transition the slide draws it directly.
        EXPECT_EQ(dc.m_nFrames, 1);
        EXPECT_EQ(screen.GetPixel(rcDest.left, rcDest.top), RGB(255, 255, 255));
        EXPECT_EQ(screen.GetPixel(rcDest.right - 1, rcDest.bottom - 1), RGB(255, 255, 255));
        EXPECT_EQ(screen.GetPixel(rcDest.left, rcDest.top - 1), RGB(0, 0, 0));
        EXPECT_EQ(screen.GetPixel(rcDest.right, rcDest.bottom - 1), RGB(0, 0, 0));
    }
}

struct PromoWidthCase {
    int nWidth;
    bool bDrawn;
};

// GoogleTest finds this function by the parameter's type and uses it to describe the case in its
// messages.
void PrintTo(const PromoWidthCase& c, std::ostream* pOut)
{
    *pOut << c.nWidth << " pixels wide, the line " << (c.bDrawn ? "drawn" : "not drawn");
}

class SlidePromoWidthTest : public SlideTest, public testing::WithParamInterface<PromoWidthCase> {};

TEST_P(SlidePromoWidthTest, ThePromotionalLineNeedsAWidthOf320)
{
    const PromoWidthCase& c = GetParam();
    // The picture is black, so lit pixels can come only from text.
    const std::string strPath = WritePicture("promo.bmp", 4, 4, RGB(0, 0, 0));
    CCountingEffect effect;
    CSlide slide(strPath, &effect);
    CImage withLine;
    withLine.Create(c.nWidth, 200, 0);
    CImage without;
    without.Create(c.nWidth, 200, 0);
    CFrameCountingDC dcWith(&withLine);
    CFrameCountingDC dcWithout(&without);
    slide.Draw(&dcWith, CRect(0, 0, c.nWidth, 200), nullptr, "with Pixwell.");
    slide.Draw(&dcWithout, CRect(0, 0, c.nWidth, 200), nullptr, "");
    const int lh = MeasureLineHeight(dcWith, "Counting");
    // The line's band is the second line height, from lh to 2 lh.
    EXPECT_EQ(AnyLit(withLine, lh, 2 * lh), c.bDrawn);
    // Nothing else differs: the line stays in its band.
    EXPECT_EQ(ReadRows(withLine, 0, lh), ReadRows(without, 0, lh));
    EXPECT_EQ(ReadRows(withLine, 2 * lh, 200), ReadRows(without, 2 * lh, 200));
    // The caption is in the bottom band in both.
    EXPECT_TRUE(AnyLit(without, 200 - lh, 200));
}

// 320 and 319 sit on either side of the limit; 640 and 100 check it further away.
INSTANTIATE_TEST_SUITE_P(Widths, SlidePromoWidthTest,
                         testing::Values(PromoWidthCase{320, true}, PromoWidthCase{319, false},
                                         PromoWidthCase{640, true}, PromoWidthCase{100, false}),
                         [](const testing::TestParamInfo<PromoWidthCase>& info) {
                             // The width becomes part of the test's name, so two cases with the
                             // same width would clash.
                             return "Width" + std::to_string(info.param.nWidth);
                         });

TEST_F(SlideTest, AWindowShorterThanThreeLineHeightsShowsTheCaptionsOnly)
{
    const std::string strPath = WritePicture("short.bmp", 16, 16, RGB(255, 255, 255));
    CCountingEffect effect;
    CSlide slide(strPath, &effect);
    CRecordingTransition transition;
    // The line height has to be known before the screens can be sized, so it is measured on a
    // small context of its own.
    CImage probe;
    probe.Create(8, 8, 0);
    CFrameCountingDC dcProbe(&probe);
    const int lh = MeasureLineHeight(dcProbe, "Counting");
    // The picture area runs from 2 lh to the height less lh. With lh = 20, a height of 60 gives
    // rows 40 to 40, which is none, and the smaller heights give a negative count.
    for (int nHeight : {3 * lh, 3 * lh - 1, lh, 1}) {
        CImage screen;
        screen.Create(400, nHeight, 0);
        CFrameCountingDC dc(&screen);
        slide.Draw(&dc, CRect(0, 0, 400, nHeight), &transition, "with Pixwell.");
        EXPECT_EQ(dc.m_nFrames, 0) << "height " << nHeight;
        EXPECT_EQ(transition.m_nCalls, 0) << "height " << nHeight;
        EXPECT_FALSE(dc.HasClip());
        if (nHeight == 3 * lh) {
            EXPECT_TRUE(AnyLit(screen, nHeight - lh, nHeight)) << "the caption is still written";
        }
    }
    // One more row leaves room for the picture.
    CImage screen;
    // With lh = 20 the height is 61 and the area is rows 40 to 41: a single row is enough for the
    // transition to begin.
    screen.Create(400, 3 * lh + 1, 0);
    CFrameCountingDC dc(&screen);
    slide.Draw(&dc, CRect(0, 0, 400, 3 * lh + 1), &transition, "");
    EXPECT_EQ(transition.m_nCalls, 1);
}

} // namespace

namespace {

// Counts the rows it got through, reporting each to its progress receiver.
class CRowEffect : public CEffect {
public:
    CRowEffect() : CEffect("Rows") {}
    BOOL Apply(CImage* pImage, CImage*) override
    {
        for (int y = 0; y < pImage->GetHeight(); ++y) {
            // The row is counted before the cancel question, so the row at which the effect stops
            // is included.
            ++m_nRows;
            // Returning FALSE tells the caller that the picture was left incomplete.
            if (ReportStepCancelled())
                return FALSE;
        }
        return TRUE;
    }
    int m_nRows = 0;
};

// A context whose run is over from the start.
class COverDC : public CFrameCountingDC {
public:
    using CFrameCountingDC::CFrameCountingDC;
    BOOL IsRunOver() override { return TRUE; }
};

} // namespace

// Input during the processing of a large picture ends the run without
// waiting for the effect: it stops within a few rows, nothing is drawn or
// played, and a later showing processes the picture whole.
TEST_F(SlideTest, ARunEndingDuringProcessingStopsTheEffectAndDrawsNothing)
{
    // Sound is on so that a slide carrying on after the cut-short processing would show up in the
    // wave count.
    GetSaverSettings()->SetEnableSound(TRUE);
    // 400 rows are far more than the 64 allowed below, so an effect that ignored the end of the
    // run would be noticed.
    const std::string strPath = WritePicture("rows.bmp", 8, 400, RGB(0, 0, 255));
    CRowEffect effect;
    CSlide slide(strPath, &effect);
    CImage screen;
    // A white screen makes even the blackening visible, not just the picture.
    screen.Create(64, 64, 255);
    COverDC over(&screen);
    slide.Draw(&over, CRect(0, 0, 64, 64), nullptr, "");
    // The limit leaves some slack: the effect need not stop at its very first row.
    EXPECT_LE(effect.m_nRows, 64) << "the effect ran on after the run was over";
    EXPECT_FALSE(slide.IsProcessed()) << "a cut-short picture is not kept";
    EXPECT_EQ(m_audio.m_nWaves, 0);
    EXPECT_EQ(over.m_nFrames, 0);
    EXPECT_EQ(screen.GetPixel(32, 32), RGB(255, 255, 255)) << "nothing drawn";

    // The counter adds up over calls, so it is cleared to make the second run's rows countable.
    effect.m_nRows = 0;
    CFrameCountingDC dc(&screen);
    slide.Draw(&dc, CRect(0, 0, 64, 64), nullptr, "");
    // Exactly 400 means the effect began again at the first row instead of resuming where it was
    // stopped.
    EXPECT_EQ(effect.m_nRows, 400);
    ASSERT_TRUE(slide.IsProcessed());
    EXPECT_EQ(m_audio.m_nWaves, 1);
    GetSaverSettings()->SetEnableSound(FALSE);
}
