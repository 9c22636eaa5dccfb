// The store of processed pictures: a show over more pictures than its
// budget holds draws every tick as with everything in memory, a cache that
// cannot be written keeps the pictures in memory, the cache file goes with
// its run, and files of runs that are gone are swept away. A photo's
// consecutive slides share one reading of its file.
#include "platform/clock/clock.h"
#include "platform/resources/resource.h"
#include "resources/module.h"
#include "settings/settings.h"
#include "show/cachefile.h"
#include "show/picturestore.h"
#include "show/slideshow.h"
#include "show/slidetransition.h"
#include "show/zoom.h"
#include "tests/common/picture_file.h"
#include "tests/show/show_fixtures.h"

#include <ostream>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Pictures that compress badly and differ from one another.
void FillNoise(CImage& image, int nWidth, int nHeight, unsigned nSeed)
{
    image.Create(nWidth, nHeight, 0);
    unsigned n = nSeed * 2654435761u + 1;
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            n = n * 1103515245u + 12345u;
            image.SetPixel(x, y, RGB((n >> 8) & 0xFF, (n >> 16) & 0xFF, (x * 7 + y * 3 + nSeed * 40) & 0xFF));
        }
}

// The slide and the processed picture's size of every tick.
class CTickLog : public CShowObserver {
public:
    struct CEntry {
        int nSlide = -1;
        int nWidth = 0;
        int nHeight = 0;
    };
    void OnTick(const CShowTick& tick) override
    {
        CEntry entry;
        entry.nSlide = tick.nSlide;
        if (tick.pPicture != nullptr) {
            entry.nWidth = tick.pPicture->GetWidth();
            entry.nHeight = tick.pPicture->GetHeight();
        }
        m_ticks.push_back(entry);
    }
    std::vector<CEntry> m_ticks;
};

class PictureStoreShowTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_pConfig = std::make_unique<CPrivateConfig>();
        AfxSetResourceHandle(GetPixsavModule());
        FreezeCalendarClock(1000000000); // the randomised effects draw alike in both runs
        CSaverSettings* pSettings = GetSaverSettings();
        pSettings->Load();
        pSettings->SetEnableSound(FALSE);
        pSettings->SetEnableTransitions(TRUE);
    }
    void TearDown() override
    {
        CPictureStore::SetBudgetLimit(0);
        UnfreezeCalendarClock();
    }
    std::string WritePicture(const std::string& strName, unsigned nSeed)
    {
        CImage image;
        FillNoise(image, kWidth, kHeight, nSeed);
        return WritePictureFile(m_pConfig->Root() + "/" + strName, image);
    }
    // Every tick's screen over two laps, with the store's budget limited
    // to nBudget bytes (0: the default).
    // With bWorker, the ticks are drawn in steps, each next slide prepared
    // on a worker thread meanwhile.
    std::vector<std::vector<COLORREF>> RunTwoLaps(std::size_t nBudget, std::size_t nLimit, bool* pbCached,
                                                  int nBudgetShare = 1, bool bWorker = false)
    {
        CPictureStore::SetBudgetLimit(nBudget);
        std::vector<std::vector<COLORREF>> ticks;
        std::string strCachePath;
        {
            CShowOptions options;
            options.nBudgetShare = nBudgetShare;
            CSlideWorker worker;
            CSlideShow show(options);
            show.Initialize();
            CImage screen;
            screen.Create(120, 100, 0);
            if (bWorker) {
                show.SetWorker(&worker);
                CImageDC dc(&screen);
                show.PrepareNext(&dc, CRect(0, 0, 120, 100));
            }
            for (int k = 0; k < 2 * show.GetSlideCount(); ++k) {
                CImageDC dc(&screen);
                if (!bWorker)
                    show.ShowNext(&dc, CRect(0, 0, 120, 100));
                else if (show.BeginNext(&dc, CRect(0, 0, 120, 100)))
                    while (show.StepNext(&dc)) {
                    }
                ticks.push_back(ReadRows(screen, 0, 100));
                EXPECT_LE(show.GetStore()->GetResidentBytes(), nLimit) << "tick " << k;
            }
            strCachePath = show.GetStore()->GetCachePath();
            *pbCached = !strCachePath.empty() && std::filesystem::exists(strCachePath);
        }
        if (!strCachePath.empty()) {
            EXPECT_FALSE(std::filesystem::exists(strCachePath)) << "the cache file outlives its show";
        }
        return ticks;
    }

    static constexpr int kWidth = 45;
    static constexpr int kHeight = 31;
    // Bytes of one picture's pixel array: rows padded to 4 bytes.
    static constexpr std::size_t kPictureBytes = ((kWidth * 3 + 3) & ~3) * kHeight;
    // The copy the 120 x 100 window shows: the picture's odd margins make it
    // a pixel larger each way. Only these copies stay in memory.
    static constexpr std::size_t kShownBytes = (((kWidth + 1) * 3 + 3) & ~3) * (kHeight + 1);
    std::unique_ptr<CPrivateConfig> m_pConfig;
};

TEST_F(PictureStoreShowTest, ABudgetOfAFewPicturesDrawsEveryTickAsWithAllInMemory)
{
    GetSaverSettings()->SetImages({WritePicture("a.bmp", 1), WritePicture("b.bmp", 2), WritePicture("c.bmp", 3)});
    bool bCached = false;
    const auto all = RunTwoLaps(0, 27 * kShownBytes, &bCached);
    EXPECT_TRUE(bCached) << "the pictures go to the cache once fitted, though the default budget holds them";
    // Four pictures in memory at most, besides the one being shown.
    const auto bounded = RunTwoLaps(4 * kPictureBytes, 5 * kPictureBytes, &bCached);
    EXPECT_TRUE(bCached);
    ASSERT_EQ(bounded.size(), all.size());
    for (std::size_t k = 0; k < all.size(); ++k)
        ASSERT_EQ(bounded[k], all[k]) << "tick " << k;
}

// The next slide prepared on the worker while the tick draws, with the
// store evicting as it goes: every tick the same as drawn in one piece.
TEST_F(PictureStoreShowTest, SlidesPreparedAheadDrawEveryTickAsMadeWhenShown)
{
    GetSaverSettings()->SetImages({WritePicture("a.bmp", 1), WritePicture("b.bmp", 2), WritePicture("c.bmp", 3)});
    bool bCached = false;
    const auto all = RunTwoLaps(0, 27 * kShownBytes, &bCached);
    for (std::size_t nBudget : {std::size_t(0), 4 * kPictureBytes}) {
        // Besides the budget: the picture shown (pinned) and the one made room for.
        const auto ahead = RunTwoLaps(nBudget, nBudget == 0 ? 27 * kShownBytes : 6 * kPictureBytes, &bCached, 1, true);
        EXPECT_TRUE(bCached);
        ASSERT_EQ(ahead.size(), all.size());
        for (std::size_t k = 0; k < all.size(); ++k)
            ASSERT_EQ(ahead[k], all[k]) << "tick " << k << ", budget " << nBudget;
    }
}

// A pinned picture (a transition draws from it) stays in memory whatever
// is added; unpinned it may leave again.
TEST(PictureStoreTest, APinnedPictureStaysInMemoryOverTheBudget)
{
    CImage a;
    FillNoise(a, 40, 30, 1);
    const std::size_t nBytes = a.GetPixelArraySize();
    CPictureStore store(nBytes + nBytes / 2, ::testing::TempDir());
    const int nFirst = store.Register();
    const int nSecond = store.Register();
    const int nThird = store.Register();
    CImage* pFirst = store.Add(nFirst, std::make_unique<CImage>(a));
    store.Pin(nFirst);
    CImage b;
    FillNoise(b, 40, 30, 2);
    store.Add(nSecond, std::make_unique<CImage>(b));
    store.MakeRoom(nBytes);
    EXPECT_TRUE(store.IsInMemory(nFirst)) << "pinned";
    EXPECT_EQ(pFirst->GetPixel(3, 4), a.GetPixel(3, 4));
    store.Unpin(nFirst);
    store.Add(nThird, std::make_unique<CImage>(b));
    EXPECT_FALSE(store.IsInMemory(nFirst)) << "unpinned, the oldest leaves";
    ASSERT_NE(store.Fetch(nFirst), nullptr);
    EXPECT_EQ(store.Fetch(nFirst)->GetPixel(3, 4), a.GetPixel(3, 4));
}

// A window resized mid-show (a preview's parent, a new scale): each slide's
// picture comes back from the cache and is fitted to the new size without
// its effect running again, and every tick at the new size draws what a
// show at that size from the start draws (whose second lap draws the kept
// copies). Afterwards only the fitted copies are in memory.
TEST_F(PictureStoreShowTest, AResizedWindowRefitsFromTheCacheAsAFreshShowDraws)
{
    std::vector<std::string> paths;
    for (unsigned i = 0; i < 3; ++i) {
        CImage image;
        FillNoise(image, 150, 110, i + 1); // larger than either window: always fitted
        paths.push_back(WritePictureFile(m_pConfig->Root() + "/large" + std::to_string(i) + ".bmp", image));
    }
    GetSaverSettings()->SetImages(paths);
    const CRect rcSmall(0, 0, 120, 100);
    const CRect rcLarge(0, 0, 200, 160);
    constexpr int kTicks = 9;   // three laps of three slides
    constexpr int kResized = 4; // the first tick at the large size, in the second lap
    auto drawTicks = [&](bool bResize, bool bWorker) {
        CPictureStore::SetBudgetLimit(std::size_t(1) << 20);
        std::vector<std::unique_ptr<CEffect>> effects;
        effects.push_back(std::make_unique<CCountingEffect>());
        const CCountingEffect* pEffect = static_cast<CCountingEffect*>(effects.back().get());
        std::vector<std::unique_ptr<CTransition>> transitions;
        transitions.push_back(std::make_unique<CZoomTransition>(4));
        transitions.push_back(std::make_unique<CSlideTransition>(1, 5));
        std::vector<std::vector<COLORREF>> ticks;
        CSlideWorker worker;
        CSlideShow show(std::move(effects), std::move(transitions));
        show.Initialize();
        CImage screen;
        screen.Create(rcLarge.Width(), rcLarge.Height(), 0);
        auto sizeOf = [&](int k) { return bResize && k < kResized ? rcSmall : rcLarge; };
        if (bWorker) {
            show.SetWorker(&worker);
            CImageDC dc(&screen);
            show.PrepareNext(&dc, sizeOf(0));
        }
        for (int k = 0; k < kTicks; ++k) {
            CImageDC dc(&screen);
            if (!bWorker)
                show.ShowNext(&dc, sizeOf(k));
            else if (show.BeginNext(&dc, sizeOf(k)))
                while (show.StepNext(&dc)) {
                }
            if (k >= kResized)
                ticks.push_back(ReadRows(screen, 0, rcLarge.Height()));
        }
        show.CancelPreparation();
        EXPECT_EQ(pEffect->m_nApplied, 3) << "each slide's effect runs once, resize: " << bResize;
        for (int i = 0; i < show.GetSlideCount(); ++i)
            EXPECT_FALSE(show.GetStore()->IsInMemory(show.GetSlide(i).GetKey()))
                << "slide " << i << ": only its fitted copy stays in memory";
        EXPECT_FALSE(show.GetStore()->GetCachePath().empty());
        return ticks;
    };
    for (bool bWorker : {false, true}) {
        const auto fresh = drawTicks(false, bWorker);
        const auto resized = drawTicks(true, bWorker);
        ASSERT_EQ(resized.size(), fresh.size());
        for (std::size_t k = 0; k < fresh.size(); ++k)
            EXPECT_EQ(resized[k], fresh[k]) << "tick " << k + kResized << ", worker: " << bWorker;
    }
}

TEST_F(PictureStoreShowTest, TheShowsOfSeveralMonitorsShareOneBudget)
{
    GetSaverSettings()->SetImages({WritePicture("a.bmp", 1), WritePicture("b.bmp", 2)});
    bool bCached = false;
    // Of a budget of eight pictures, each of two monitors' shows keeps four.
    RunTwoLaps(8 * kPictureBytes, 5 * kPictureBytes, &bCached, 2);
    EXPECT_TRUE(bCached);
}

TEST_F(PictureStoreShowTest, APhotosFileIsReadOnceForItsConsecutiveSlides)
{
    const std::string strA = WritePicture("a.bmp", 1);
    GetSaverSettings()->SetImages({strA, WritePicture("b.bmp", 2)});
    CTickLog log;
    CShowOptions options;
    options.pObserver = &log;
    CSlideShow show(options);
    show.Initialize();
    CImage screen;
    screen.Create(120, 100, 0);
    CImageDC dc(&screen);
    show.ShowNext(&dc, CRect(0, 0, 120, 100));
    // Gone from the disc: the next eight slides are made from the first reading.
    std::filesystem::remove(strA);
    for (int k = 1; k < 9; ++k) {
        show.ShowNext(&dc, CRect(0, 0, 120, 100));
        ASSERT_EQ(log.m_ticks.size(), static_cast<std::size_t>(k + 1));
        EXPECT_EQ(log.m_ticks[k].nSlide, k);
        EXPECT_EQ(log.m_ticks[k].nWidth, kWidth) << "slide " << k << " was made from the default picture";
        EXPECT_EQ(log.m_ticks[k].nHeight, kHeight) << "slide " << k;
    }
    // Its last slide made, the reading goes.
    EXPECT_FALSE(show.GetSources().Holds(strA));
}

// Two ways the cache cannot take a picture: its folder cannot be made, or
// the disc fills part way through a picture.
struct FailureCase {
    const char* pszName;
    bool bFolderIsAFile;
    rlim_t nFileSizeLimit; // 0: none
};

// The test's output names the case, not its bytes.
void PrintTo(const FailureCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class PictureStoreFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(PictureStoreFailureTest, PicturesStayInMemoryAndStderrSaysSoOnce)
{
    const FailureCase& c = GetParam();
    CPrivateConfig config;
    std::string strFolder = config.Root() + "/cache";
    if (c.bFolderIsAFile) {
        std::ofstream(config.Root() + "/file") << "x";
        strFolder = config.Root() + "/file/pixsav";
    }
    std::vector<CImage> originals(4);
    for (unsigned i = 0; i < originals.size(); ++i)
        FillNoise(originals[i], 40, 30, i + 1);
    const std::size_t nBytes = originals[0].GetPixelArraySize();

    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    if (c.nFileSizeLimit > 0) {
        rlimit limit = old;
        limit.rlim_cur = c.nFileSizeLimit;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    testing::internal::CaptureStderr();
    CPictureStore store(nBytes, strFolder);
    std::vector<int> keys;
    for (const CImage& image : originals) {
        keys.push_back(store.Register());
        store.Add(keys.back(), std::make_unique<CImage>(image));
    }
    const std::string strErr = testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_NE(strErr.find("cannot write the picture cache"), std::string::npos) << strErr;
    EXPECT_EQ(strErr.find('\n'), strErr.size() - 1) << "said more than once: " << strErr;
    EXPECT_GT(store.GetResidentBytes(), nBytes) << "kept over the budget";
    for (std::size_t i = 0; i < originals.size(); ++i) {
        const CImage* pImage = store.Fetch(keys[i]);
        ASSERT_NE(pImage, nullptr) << "picture " << i;
        ASSERT_EQ(pImage->GetPixelArraySize(), nBytes);
        EXPECT_EQ(std::memcmp(pImage->GetBits(), originals[i].GetBits(), nBytes), 0) << "picture " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureStoreFailureTest,
                         testing::Values(FailureCase{"FolderCannotBeMade", true, 0},
                                         // Room for one compressed picture, not two.
                                         FailureCase{"DiscFillsMidPicture", false, 6000}),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                             return std::string(info.param.pszName);
                         });

TEST(PictureStoreTest, PicturesComeBackFromTheCacheAsTheyWere)
{
    CPrivateConfig config;
    CPictureStore store(1, config.Root() + "/cache"); // nothing but the picture shown stays
    std::vector<CImage> originals(3);
    std::vector<int> keys;
    for (unsigned i = 0; i < originals.size(); ++i) {
        FillNoise(originals[i], 33, 17, i + 7);
        keys.push_back(store.Register());
        store.Add(keys.back(), std::make_unique<CImage>(originals[i]));
    }
    EXPECT_EQ(store.GetResidentBytes(), originals[2].GetPixelArraySize());
    EXPECT_FALSE(store.IsInMemory(keys[0]));
    struct stat st {};
    ASSERT_EQ(stat(store.GetCachePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (int lap = 0; lap < 2; ++lap)
        for (std::size_t i = 0; i < originals.size(); ++i) {
            const CImage* pImage = store.Fetch(keys[i]);
            ASSERT_NE(pImage, nullptr);
            EXPECT_EQ(pImage->GetWidth(), 33);
            EXPECT_EQ(pImage->GetHeight(), 17);
            EXPECT_EQ(std::memcmp(pImage->GetBits(), originals[i].GetBits(), originals[i].GetPixelArraySize()), 0)
                << "lap " << lap << ", picture " << i;
            EXPECT_EQ(store.GetResidentBytes(), pImage->GetPixelArraySize());
        }
}

TEST(PictureCacheFileTest, SweepRemovesOnlyFilesNoRunHolds)
{
    CPrivateConfig config;
    const std::string strFolder = config.Root() + "/cache";
    std::filesystem::create_directories(strFolder);
    // A running saver's file: made by a cache file that is still open.
    CPictureCacheFile running(strFolder);
    CPictureCacheFile::CBlob blob;
    std::string strError;
    const unsigned char bytes[16] = {1, 2, 3};
    ASSERT_TRUE(running.Append(bytes, sizeof bytes, &blob, &strError)) << strError;
    const std::string strLeft = strFolder + "/pictures-killed.cache";
    const std::string strOther = strFolder + "/notes.txt";
    std::ofstream(strLeft) << "left by a killed run";
    std::ofstream(strOther) << "not ours";

    CPictureCacheFile::Sweep(strFolder);
    EXPECT_FALSE(std::filesystem::exists(strLeft));
    EXPECT_TRUE(std::filesystem::exists(running.GetPath()));
    EXPECT_TRUE(std::filesystem::exists(strOther));
    unsigned char back[16] = {};
    EXPECT_TRUE(running.Read(blob, back, sizeof back, &strError)) << strError;
    EXPECT_EQ(std::memcmp(back, bytes, sizeof bytes), 0);
}

} // namespace
