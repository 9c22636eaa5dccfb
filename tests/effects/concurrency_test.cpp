// Effects at once and in bands: two runs interleaved row by row on two
// threads give the pictures they give one after the other; every effect in
// row bands at 1, 2, 3 and 8 threads gives the plain one-thread picture;
// cancellation stops the bands and leaves nothing running.
#include "effects/bands.h"
#include "effects/brushstrokes.h"
#include "effects/catalogue.h"
#include "effects/pagecurl.h"
#include "effects/pointillize.h"
#include "platform/clock/clock.h"
#include "resources/module.h"
#include "tests/effects/fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

class EffectRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxSetResourceHandle(GetPixsavModule());
        FreezeCalendarClock(1234567890);
    }
    void TearDown() override { UnfreezeCalendarClock(); }
};

CImage MakePicture(int nWidth, int nHeight)
{
    CImage picture;
    picture.Create(nWidth, nHeight, 0);
    FillPhotoLike(picture);
    return picture;
}

// Two runs that take turns: each step waits until the other run has made
// its own (or has ended), so their rows interleave one for one.
class CTurns {
public:
    void Take(int nSide)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_nTurn == nSide || m_bEnded[1 - nSide]; });
        m_nTurn = 1 - nSide;
        m_changed.notify_all();
    }
    void End(int nSide)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bEnded[nSide] = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_nTurn = 0;
    bool m_bEnded[2] = {false, false};
};

class CTurnProgress : public CEffectProgress {
public:
    CTurnProgress(CTurns& turns, int nSide) : m_turns(turns), m_nSide(nSide) {}
    void Step() override { m_turns.Take(m_nSide); }
    BOOL IsCancelled() override { return FALSE; }

private:
    CTurns& m_turns;
    int m_nSide;
};

TEST_F(EffectRuns, TwoRunsInterleavedOnTwoThreadsGiveTheSequentialPictures)
{
    // The same effect object on two pictures, and two different effects,
    // for all nine: one 199 x 150 picture (small: Brush Strokes halves its
    // radius) and one 256 x 181.
    const auto catalogue = CreateEffectCatalogue();
    const CImage first = MakePicture(199, 150);
    const CImage second = MakePicture(256, 181);
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        for (std::size_t nOther : {i, (i + 4) % catalogue.size()}) {
            const CEffect& effectA = *catalogue[i];
            const CEffect& effectB = *catalogue[nOther];
            SCOPED_TRACE(effectA.GetName() + " with " + effectB.GetName());
            CImage expectedA(first);
            CImage expectedB(second);
            ASSERT_TRUE(effectA.Apply(&expectedA, nullptr, CEffectRun{}));
            ASSERT_TRUE(effectB.Apply(&expectedB, nullptr, CEffectRun{}));

            // Row by row in turns, each run on its own thread alone; then
            // both at once on the shared pool.
            for (int nThreads : {1, 0}) {
                CImage a(first);
                CImage b(second);
                CTurns turns;
                CTurnProgress progressA(turns, 0);
                CTurnProgress progressB(turns, 1);
                BOOL bDoneA = FALSE;
                BOOL bDoneB = FALSE;
                std::thread threadA([&] {
                    bDoneA = effectA.Apply(&a, nullptr, CEffectRun{&progressA, nullptr, nThreads});
                    turns.End(0);
                });
                std::thread threadB([&] {
                    bDoneB = effectB.Apply(&b, nullptr, CEffectRun{&progressB, nullptr, nThreads});
                    turns.End(1);
                });
                threadA.join();
                threadB.join();
                EXPECT_TRUE(bDoneA && bDoneB);
                EXPECT_TRUE(SamePixels(a, expectedA)) << nThreads << " threads";
                EXPECT_TRUE(SamePixels(b, expectedB)) << nThreads << " threads";
            }
        }
    }
}

// The nine effects, the page curl's other corners, and wider strokes,
// dabs and dots than the catalogue's (a pen 3 pixels wide reaches further
// across band edges).
std::vector<std::unique_ptr<CEffect>> MakeBandCases()
{
    auto effects = CreateEffectCatalogue();
    for (int nKind = 1; nKind < 8; ++nKind) {
        auto pCurl = std::make_unique<CPageCurlEffect>(nKind, 15.0, 0.5);
        pCurl->SetName("Page Curl kind " + std::to_string(nKind));
        effects.push_back(std::move(pCurl));
    }
    auto add = [&](std::unique_ptr<CEffect> pEffect, const char* pszName) {
        pEffect->SetName(pszName);
        effects.push_back(std::move(pEffect));
    };
    add(std::make_unique<CBrushStrokesEffect>(19, 2, TRUE), "strokes r 19, random direction");
    add(std::make_unique<CBrushStrokesEffect>(12, 4, FALSE), "round dabs r 12");
    add(std::make_unique<CPointillizeEffect>(7), "dots r 7");
    return effects;
}

TEST_F(EffectRuns, EveryEffectInBandsGivesTheOneThreadPicture)
{
    struct Size {
        int nWidth, nHeight;
    } sizes[] = {{243, 461}, {190, 179}}; // the second small: Brush Strokes halves its radius
    const auto effects = MakeBandCases();
    for (const Size& size : sizes) {
        const CImage source = MakePicture(size.nWidth, size.nHeight);
        for (int nThreads : {2, 3, 8}) {
            // The bands do not divide the picture evenly.
            const CEffectRun run{nullptr, nullptr, nThreads};
            const CBands bands(run, size.nHeight);
            ASSERT_GT(bands.GetCount(), 1);
            EXPECT_NE(size.nHeight % bands.GetBandRows(), 0) << nThreads;
        }
        for (const auto& pEffect : effects) {
            SCOPED_TRACE(pEffect->GetName() + " " + std::to_string(size.nWidth) + "x" + std::to_string(size.nHeight));
            CImage plain(source);
            CStepCounter plainSteps;
            ASSERT_TRUE(pEffect->Apply(&plain, nullptr, CEffectRun{&plainSteps, nullptr, 1}));
            // Brush Strokes counts with its radius as constructed, which it
            // halves for small pictures; otherwise the count is exact.
            if (size.nWidth >= 200 || size.nHeight >= 200) {
                EXPECT_EQ(plainSteps.m_nSteps, pEffect->GetStepCount(&plain));
            }
            EXPECT_FALSE(SamePixels(plain, source));
            for (int nThreads : {1, 2, 3, 8}) {
                CImage banded(source);
                CStepCounter steps;
                ASSERT_TRUE(pEffect->Apply(&banded, nullptr, CEffectRun{&steps, nullptr, nThreads}));
                EXPECT_TRUE(SamePixels(banded, plain)) << nThreads << " threads";
                EXPECT_EQ(steps.m_nSteps, plainSteps.m_nSteps) << nThreads << " threads";
            }
        }
    }
}

TEST(EffectBands, CancelledMidBandStartsNoOtherBandAndLeavesNothingRunning)
{
    // The flag goes up in the middle of band 5: bands already running end,
    // none starts after it (but those that had just looked), and nothing
    // runs once Run has returned.
    std::atomic<bool> bCancel{false};
    const CEffectRun run{nullptr, &bCancel, 4};
    const CBands bands(run, 4096);
    ASSERT_GE(bands.GetCount(), 12);
    std::atomic<int> nRunning{0};
    std::atomic<int> nStartedAfter{0};
    std::atomic<int> nEnded{0};
    const BOOL bDone = bands.Run([&](int nBand) {
        ++nRunning;
        if (bCancel.load())
            ++nStartedAfter;
        if (nBand == 5)
            bCancel.store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ++nEnded;
        --nRunning;
        return bands.GetEndRow(nBand) - bands.GetFirstRow(nBand);
    });
    EXPECT_FALSE(bDone);
    EXPECT_EQ(nRunning.load(), 0);
    EXPECT_LE(nStartedAfter.load(), 3); // the other threads, each in one band at most
    EXPECT_LT(nEnded.load(), bands.GetCount());
    const int nEndedThen = nEnded.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(nEnded.load(), nEndedThen);
}

TEST_F(EffectRuns, CancelledEffectStopsAndLeavesThePictureAlone)
{
    // A flag already up: nothing is painted. A receiver that cancels at its
    // first step: Apply answers FALSE with one step reported, and once it
    // has returned no band changes the picture any more.
    const auto catalogue = CreateEffectCatalogue();
    const CImage source = MakePicture(300, 1200);
    for (const auto& pEffect : catalogue) {
        SCOPED_TRACE(pEffect->GetName());
        CImage untouched(source);
        std::atomic<bool> bUp{true};
        EXPECT_FALSE(pEffect->Apply(&untouched, nullptr, CEffectRun{nullptr, &bUp, 4}));
        EXPECT_TRUE(SamePixels(untouched, source));

        CImage cut(source);
        CStepCounter counter(1);
        EXPECT_FALSE(pEffect->Apply(&cut, nullptr, CEffectRun{&counter, nullptr, 4}));
        EXPECT_EQ(counter.m_nSteps, 1);
        const CImage afterwards(cut);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(SamePixels(cut, afterwards));
    }
}

} // namespace
