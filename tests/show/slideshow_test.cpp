// The show: its catalogue and picture-major playlist, which slide, transition
// and promotional line each tick uses, the companion check, and the text
// shown while there are no pictures.
#include "platform/registry/registry.h"
#include "platform/clock/clock.h"
#include "platform/resources/resource.h"
#include "resources/module.h"
#include "settings/registry_access.h"
#include "settings/settings.h"
#include "show/fitline.h"
#include "show/fitrect.h"
#include "show/slideshow.h"
#include "tests/common/picture_file.h"
#include "tests/show/show_fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <memory>
#include <ostream>

namespace {

const char* const kCaptions[] = {"Jigsaw Puzzle", "Mural",           "Page Curl",     "Circle Swirl", "Paint Stroke",
                                 "Antique",       "Color Quadrants", "Impressionism", "Colored Chalk"};

class SlideShowTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_pConfig = std::make_unique<CPrivateConfig>();
        AfxSetResourceHandle(GetPixsavModule());
        CSaverSettings* pSettings = GetSaverSettings();
        pSettings->Load(); // from the empty private registry
        pSettings->SetEnableSound(FALSE);
        pSettings->SetEnableTransitions(TRUE);
    }

    // A 4 x 4 picture of one grey.
    std::string WritePicture(const std::string& strName, BYTE nGrey = 128)
    {
        CImage image;
        image.Create(4, 4, nGrey);
        return WritePictureFile(m_pConfig->Root() + "/" + strName, image);
    }

    // A show of nine effects that note their use and five transitions that
    // note their calls; both draw as the real ones do.
    std::unique_ptr<CSlideShow> MakeWatchedShow()
    {
        std::vector<std::unique_ptr<CEffect>> effects;
        for (int i = 0; i < 9; ++i) {
            auto pEffect = std::make_unique<CCountingEffect>("effect " + std::to_string(i));
            m_effects.push_back(pEffect.get());
            effects.push_back(std::move(pEffect));
        }
        std::vector<std::unique_ptr<CTransition>> transitions;
        for (int t = 0; t < 5; ++t) {
            auto pTransition = std::make_unique<CRecordingTransition>();
            m_transitions.push_back(pTransition.get());
            transitions.push_back(std::move(pTransition));
        }
        return std::make_unique<CSlideShow>(std::move(effects), std::move(transitions));
    }
    // The effect whose caption was drawn since nBefore was taken, or -1.
    int DrawnEffect(const std::vector<int>& nBefore) const
    {
        int nDrawn = -1;
        for (size_t i = 0; i < m_effects.size(); ++i)
            if (m_effects[i]->m_nNamed != nBefore[i])
                nDrawn = static_cast<int>(i);
        return nDrawn;
    }

    std::unique_ptr<CPrivateConfig> m_pConfig;
    std::vector<CCountingEffect*> m_effects;          // owned by the show
    std::vector<CRecordingTransition*> m_transitions; // likewise
};

TEST_F(SlideShowTest, TheCatalogueHoldsFiveTransitionsFourLinesAndNineEffects)
{
    CSlideShow show;
    EXPECT_EQ(show.GetTick(), 0);
    EXPECT_FALSE(show.IsCompanionInstalled());
    show.Initialize();
    EXPECT_EQ(show.GetTransitionCount(), 5);
    const CStringArray& lines = show.GetPromoLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Now anyone can create thousands of photo effects just like the professionals...");
    EXPECT_EQ(lines[1], "with Pixwell.");
    EXPECT_EQ(lines[2], "Call Corvale Software at (800) 555-0142 to order...");
    EXPECT_EQ(lines[3], "or order online at " PIXSAV_WEB_ADDRESS);
    ASSERT_EQ(show.GetEffectCount(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(show.GetEffect(i).GetName(), kCaptions[i]);
    EXPECT_EQ(show.GetSlideCount(), 0);
}

TEST_F(SlideShowTest, ThePlaylistIsPictureMajor)
{
    const std::string strA = WritePicture("a.bmp");
    const std::string strB = WritePicture("b.bmp");
    for (const CStringArray& pictures : {CStringArray{strA}, CStringArray{strA, strB}}) {
        GetSaverSettings()->SetImages(pictures);
        CSlideShow show;
        show.Initialize();
        ASSERT_EQ(show.GetSlideCount(), static_cast<int>(pictures.size()) * 9);
        for (int i = 0; i < show.GetSlideCount(); ++i) {
            const CSlide& slide = show.GetSlide(i);
            EXPECT_EQ(slide.GetPath(), pictures[static_cast<size_t>(i / 9)]) << "slide " << i;
            EXPECT_EQ(slide.GetEffect(), &show.GetEffect(i % 9)) << "slide " << i;
            EXPECT_EQ(slide.GetEffect()->GetName(), kCaptions[i % 9]) << "slide " << i;
            EXPECT_FALSE(slide.IsProcessed()) << "slide " << i;
        }
    }
}

// Two pictures: 18 slides, 5 transitions, 4 lines, each advancing with the
// tick on its own, across the picture boundary and the lap.
TEST_F(SlideShowTest, EachTickTakesSlideTransitionAndLineByTheTickCount)
{
    GetSaverSettings()->SetImages({WritePicture("a.bmp", 128), WritePicture("b.bmp", 64)});
    const std::unique_ptr<CSlideShow> pShow = MakeWatchedShow();
    CSlideShow& show = *pShow;
    show.Initialize();
    ASSERT_EQ(show.GetSlideCount(), 18);
    CImage screen;
    screen.Create(400, 200, 0);
    CFrameCountingDC dc(&screen);
    const int lh = MeasureLineHeight(dc, "effect 0");
    const CRect rcPicture = FitRect(CRect(0, 2 * lh, 400, 200 - lh), CRect(0, 0, 4, 4), FALSE);
    const int xMiddle = (rcPicture.left + rcPicture.right) / 2;
    const int yMiddle = (rcPicture.top + rcPicture.bottom) / 2;
    for (int k = 0; k < 40; ++k) {
        std::vector<int> named;
        for (const CCountingEffect* pEffect : m_effects)
            named.push_back(pEffect->m_nNamed);
        std::vector<int> calls;
        for (CRecordingTransition* pTransition : m_transitions)
            calls.push_back(pTransition->m_nCalls);

        show.ShowNext(&dc, CRect(0, 0, 400, 200));

        EXPECT_EQ(show.GetTick(), k + 1);
        // The slide is its picture (told by its grey) through its effect.
        const COLORREF crPicture = screen.GetPixel(xMiddle, yMiddle);
        const int nPicture = crPicture == RGB(128, 128, 128) ? 0 : crPicture == RGB(64, 64, 64) ? 1 : -1;
        EXPECT_EQ(nPicture, k % 18 / 9) << "tick " << k;
        EXPECT_EQ(DrawnEffect(named), k % 9) << "tick " << k;
        for (int t = 0; t < 5; ++t)
            EXPECT_EQ(m_transitions[t]->m_nCalls - calls[t], t == k % 5 ? 1 : 0) << "tick " << k;

        // The line band holds exactly promotional line k mod 4, fitted to
        // the width (the first is wider than 400 pixels).
        CImage expected;
        expected.Create(400, 200, 0);
        CImageDC dcExpected(&expected);
        dcExpected.SetTextColor(RGB(255, 255, 255));
        dcExpected.SetBkMode(TRANSPARENT);
        CRect rcLine(0, lh, 400, 2 * lh);
        DrawFittingLine(&dcExpected, show.GetPromoLines()[k % 4], rcLine);
        EXPECT_EQ(ReadRows(screen, 0, 2 * lh), ReadRows(expected, 0, 2 * lh)) << "tick " << k;
    }
    // Forty ticks are more than two laps: each slide was processed once,
    // so each effect once for each picture.
    for (size_t i = 0; i < m_effects.size(); ++i)
        EXPECT_EQ(m_effects[i]->m_nApplied, 2) << "effect " << i;
}

TEST_F(SlideShowTest, WithTheCompanionInstalledNoLineIsEverDrawn)
{
    ASSERT_EQ(
        RegWriteString(HKEY_LOCAL_MACHINE, "Software\\Corvale Software\\PixStudio", "InstallDir", "/opt/pixstudio"),
        ERROR_SUCCESS);
    GetSaverSettings()->SetImages({WritePicture("a.bmp")});
    const std::unique_ptr<CSlideShow> pShow = MakeWatchedShow();
    CSlideShow& show = *pShow;
    show.Initialize();
    EXPECT_TRUE(show.IsCompanionInstalled());
    CImage screen;
    screen.Create(400, 200, 0);
    CFrameCountingDC dc(&screen);
    const int lh = MeasureLineHeight(dc, "effect 0");
    for (int k = 0; k < 8; ++k) {
        show.ShowNext(&dc, CRect(0, 0, 400, 200));
        EXPECT_FALSE(AnyLit(screen, 0, 2 * lh)) << "tick " << k;
        EXPECT_TRUE(AnyLit(screen, 200 - lh, 200)) << "the caption stays, tick " << k;
    }
    EXPECT_EQ(show.GetTick(), 8);
}

TEST_F(SlideShowTest, AnEmptyInstallDirMeansNotInstalled)
{
    ASSERT_EQ(RegWriteString(HKEY_LOCAL_MACHINE, "Software\\Corvale Software\\PixStudio", "InstallDir", ""),
              ERROR_SUCCESS);
    CSlideShow show;
    show.Initialize();
    EXPECT_FALSE(show.IsCompanionInstalled());
}

TEST_F(SlideShowTest, WithoutPicturesEveryTickWritesTheSameTextAndTheTickStays)
{
    CSlideShow show;
    show.Initialize();
    CImage screen;
    screen.Create(200, 120, 0);
    CFrameCountingDC dc(&screen);
    show.ShowNext(&dc, CRect(0, 0, 200, 120));
    const std::vector<COLORREF> first = ReadRows(screen, 0, 120);
    // Wrapped at word breaks from the top; white on the black window.
    EXPECT_TRUE(AnyLit(screen, 0, 20));
    EXPECT_FALSE(AnyLit(screen, 80, 120));
    EXPECT_EQ(dc.GetTextColor(), RGB(0, 0, 0)) << "the text colour is restored";
    for (int k = 1; k < 4; ++k) {
        // Smoothed text drawn over itself grows at its edges: compare each
        // tick's text on a black window.
        dc.PatBlt(0, 0, 200, 120, BLACKNESS);
        show.ShowNext(&dc, CRect(0, 0, 200, 120));
        EXPECT_EQ(ReadRows(screen, 0, 120), first) << "tick " << k;
    }
    EXPECT_EQ(show.GetTick(), 0);
    EXPECT_EQ(dc.m_nFrames, 0);
}

} // namespace

namespace {

struct StartCase {
    int nPictures;
    int nWindowCount;
    std::vector<int> firstSlides; // window m's first slide
};

void PrintTo(const StartCase& c, std::ostream* pOut)
{
    *pOut << c.nPictures << (c.nPictures == 1 ? " picture" : " pictures") << " on " << c.nWindowCount
          << (c.nWindowCount == 1 ? " window" : " windows");
}

class ShowStartTest : public SlideShowTest, public testing::WithParamInterface<StartCase> {};

// With at least as many pictures as windows, window m of M starts on
// picture floor(m P / M) through the first effect; with fewer, at slide m.
TEST_P(ShowStartTest, EachWindowStartsWhereItsIndexAndThePictureCountSay)
{
    const StartCase& c = GetParam();
    CStringArray pictures;
    for (int i = 0; i < c.nPictures; ++i)
        pictures.push_back(WritePicture(std::string(1, 'p').append(std::to_string(i)).append(".bmp")));
    GetSaverSettings()->SetImages(pictures);
    for (int m = 0; m < c.nWindowCount; ++m) {
        CShowOptions options;
        options.nFirstSlide = m;
        options.nWindow = m;
        options.nWindowCount = c.nWindowCount;
        CSlideShow show(options);
        show.Initialize();
        EXPECT_EQ(show.GetSlideOfTick(0), c.firstSlides[static_cast<std::size_t>(m)]) << "window " << m;
        EXPECT_EQ(show.GetSlideOfTick(1), (c.firstSlides[static_cast<std::size_t>(m)] + 1) % show.GetSlideCount())
            << "then the show's own order";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ShowStartTest,
                         testing::Values(StartCase{1, 1, {0}}, StartCase{5, 1, {0}}, StartCase{2, 2, {0, 9}},
                                         StartCase{5, 2, {0, 18}}, StartCase{7, 3, {0, 18, 36}},
                                         StartCase{3, 3, {0, 9, 18}},
                                         // Fewer pictures than monitors: slide m, one effect apart.
                                         StartCase{1, 3, {0, 1, 2}}, StartCase{2, 3, {0, 1, 2}}),
                         [](const testing::TestParamInfo<StartCase>& info) {
                             return std::to_string(info.param.nPictures) + "PicturesOn" +
                                    std::to_string(info.param.nWindowCount) + "Windows";
                         });

} // namespace

namespace {

// An effect that works until it is told to stop: its preparation ends only
// through the cancel flag.
class CEndlessEffect : public CEffect {
public:
    CEndlessEffect() : CEffect("Endless") {}
    BOOL Apply(CImage*, CImage*) override
    {
        m_bStarted.store(true);
        while (!ReportStepCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return FALSE;
    }
    std::atomic<bool> m_bStarted{false};
};

class CRunOverDC : public CImageDC {
public:
    explicit CRunOverDC(CImage* pImage) : CImageDC(pImage) {}
    BOOL IsRunOver() override { return ++m_nAsked >= 3; }
    int m_nAsked = 0;
};

std::unique_ptr<CSlideShow> MakeEndlessShow(CEndlessEffect** ppEffect)
{
    std::vector<std::unique_ptr<CEffect>> effects;
    auto pEffect = std::make_unique<CEndlessEffect>();
    *ppEffect = pEffect.get();
    effects.push_back(std::move(pEffect));
    std::vector<std::unique_ptr<CTransition>> transitions;
    transitions.push_back(std::make_unique<CRecordingTransition>());
    return std::make_unique<CSlideShow>(std::move(effects), std::move(transitions));
}

// A preparation under way stops when its show cancels it, when the run
// ends while the tick waits for it, and when the show goes.
TEST_F(SlideShowTest, APreparationUnderWayEndsWhenTheRunDoes)
{
    GetSaverSettings()->SetImages({WritePicture("a.bmp")});
    CImage screen;
    screen.Create(100, 80, 0);
    for (int nHow = 0; nHow < 3; ++nHow) {
        CSlideWorker worker;
        CEndlessEffect* pEffect = nullptr;
        std::unique_ptr<CSlideShow> pShow = MakeEndlessShow(&pEffect);
        pShow->Initialize();
        pShow->SetWorker(&worker);
        CImageDC dc(&screen);
        pShow->PrepareNext(&dc, CRect(0, 0, 100, 80));
        while (!pEffect->m_bStarted.load())
            std::this_thread::yield();
        EXPECT_FALSE(pShow->IsNextPrepared());
        if (nHow == 0) {
            pShow->CancelPreparation();
            EXPECT_TRUE(pShow->IsNextPrepared());
        } else if (nHow == 1) {
            CRunOverDC over(&screen);
            EXPECT_FALSE(pShow->WaitForNext(&over));
            EXPECT_EQ(over.m_nAsked, 3) << "asked between waits until the run was over";
            EXPECT_TRUE(pShow->IsNextPrepared());
        }
        pShow.reset(); // nHow 2: the show goes with the job under way, and waits for its end
    }
}

} // namespace

namespace {

// A slide prepared for one size and begun at another (the window was
// resized meanwhile) is fitted again: the tick draws as if made at once.
TEST_F(SlideShowTest, APreparedSlideBegunAtAnotherSizeIsFittedAgain)
{
    GetSaverSettings()->SetImages({WritePicture("a.bmp", 90), WritePicture("b.bmp", 200)});
    FreezeCalendarClock(1000000000); // a randomised effect draws alike in both runs
    auto drawTicks = [&](bool bAhead) {
        CSlideWorker worker;
        CSlideShow show;
        show.Initialize();
        CImage screen;
        screen.Create(160, 120, 0);
        std::vector<std::vector<COLORREF>> ticks;
        if (bAhead) {
            show.SetWorker(&worker);
            CImageDC dc(&screen);
            show.PrepareNext(&dc, CRect(0, 0, 100, 80));
        }
        for (int k = 0; k < 3; ++k) {
            CImageDC dc(&screen);
            // Each tick at a size the one before was not prepared for.
            const CRect rc(0, 0, 120 + 20 * (k % 2), 100 + 10 * (k % 2));
            if (show.BeginNext(&dc, rc))
                while (show.StepNext(&dc)) {
                }
            ticks.push_back(ReadRows(screen, 0, 120));
        }
        return ticks;
    };
    EXPECT_EQ(drawTicks(true), drawTicks(false));
    UnfreezeCalendarClock();
}

} // namespace
