// The show with a photo in its list: the entry is kept by the settings'
// load, decoded by the engine fitted within the show's window, and reaches
// the slide's effect upright at that size.
#include "photo/picturesfolder.h"
#include "settings/registry_access.h"
#include "settings/settings.h"
#include "show/slidejob.h"
#include "show/slideshow.h"
#include "tests/photo/photo_fixtures.h"
#include "tests/show/show_fixtures.h"

#include "platform/resources/resource.h"
#include "resources/module.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A show of one picture through an effect that notes what it was given.
struct CPhotoShow {
    CPrivateConfig config;
    std::string strPhoto;
    CCountingEffect* pSeen = nullptr;
    std::unique_ptr<CSlideShow> pShow;

    CPhotoShow()
    {
        AfxSetResourceHandle(GetPixsavModule());
        strPhoto = config.Root() + "/holiday.jpg";
        EXPECT_TRUE(SaveFixture(strPhoto, MakeMarkedPicture(640, 480), EFixture::Jpeg, 6));
        const char kKey[] = "SOFTWARE\\Corvale Software\\PixSav\\Config";
        EXPECT_EQ(RegWriteString(HKEY_CURRENT_USER, kKey, "Image1", strPhoto), 0);
        EXPECT_EQ(RegWriteDword(HKEY_CURRENT_USER, kKey, "NumImages", 1), 0);
        CSaverSettings* pSettings = GetSaverSettings();
        pSettings->Load();
        pSettings->SetEnableSound(FALSE);
        pSettings->SetEnableTransitions(FALSE);
        std::vector<std::unique_ptr<CEffect>> effects;
        auto pEffect = std::make_unique<CCountingEffect>("seen");
        pSeen = pEffect.get();
        effects.push_back(std::move(pEffect));
        std::vector<std::unique_ptr<CTransition>> transitions;
        transitions.push_back(std::make_unique<CRecordingTransition>());
        pShow = std::make_unique<CSlideShow>(std::move(effects), std::move(transitions));
        pShow->Initialize();
    }
    // Upright (the photo was stored turned) and within the 320 x 320 window.
    void ExpectSeenFitted() const
    {
        ASSERT_EQ(pSeen->m_nApplied, 1);
        EXPECT_EQ(pSeen->m_nWidth, 320);
        EXPECT_EQ(pSeen->m_nHeight, 240);
        const COLORREF cr = pSeen->m_crTopLeft;
        EXPECT_GT(GetRValue(cr), 200) << std::hex << cr;
        EXPECT_LT(GetGValue(cr), 60) << std::hex << cr;
        EXPECT_LT(GetBValue(cr), 60) << std::hex << cr;
    }
};

TEST(PhotoShowTest, AJpegInTheListIsShownFittedToTheWindow)
{
    CPhotoShow show;
    ASSERT_EQ(show.pShow->GetSlideCount(), 1);
    EXPECT_EQ(show.pShow->GetSlide(0).GetPath(), show.strPhoto);
    CImage screen;
    screen.Create(320, 320, 0);
    CFrameCountingDC dc(&screen);
    show.pShow->ShowNext(&dc, CRect(0, 0, 320, 320));
    show.ExpectSeenFitted();
}

TEST(PhotoShowTest, APhotoPreparedOnTheWorkerIsFittedToTheWindowToo)
{
    CPhotoShow show;
    CSlideWorker worker;
    show.pShow->SetWorker(&worker);
    CImage screen;
    screen.Create(320, 320, 0);
    CFrameCountingDC dc(&screen);
    show.pShow->PrepareNext(&dc, CRect(0, 0, 320, 320));
    ASSERT_TRUE(show.pShow->WaitForNext(&dc));
    show.ExpectSeenFitted();
    if (show.pShow->BeginNext(&dc, CRect(0, 0, 320, 320)))
        while (show.pShow->StepNext(&dc)) {
        }
    EXPECT_EQ(show.pShow->GetTick(), 1);
    // The next tick's preparation ends before the worker does.
    show.pShow.reset();
}

TEST(PhotoShowTest, ARunningShowKeepsTheCopiesAnEarlierImportMade)
{
    // The import deletes an earlier version's copies only when it can hold
    // the pictures folder exclusively; a show holds it shared from its start.
    CPrivateConfig config;
    ::setenv("XDG_DATA_HOME", (config.Root() + "/data").c_str(), 1);
    std::filesystem::create_directories(GetPicturesFolder());
    {
        CPicturesFolderLock before(GetPicturesFolder(), CPicturesFolderLock::EMode::Exclusive);
        EXPECT_TRUE(before.IsHeld());
    }
    AfxSetResourceHandle(GetPixsavModule());
    GetSaverSettings()->Load();
    CSlideShow show;
    show.Initialize();
    CPicturesFolderLock import(GetPicturesFolder(), CPicturesFolderLock::EMode::Exclusive);
    EXPECT_FALSE(import.IsHeld());
    ::unsetenv("XDG_DATA_HOME");
}

TEST(PhotoShowTest, PeekingAtAPictureNeverWaitsOnAPipe)
{
    CPrivateConfig config;
    const std::string strFifo = config.Root() + "/pipe.bmp";
    ASSERT_EQ(::mkfifo(strFifo.c_str(), 0600), 0);
    auto peek = std::async(std::launch::async, [&] { return PeekSlidePictureBytes(strFifo); });
    if (peek.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Release the blocked reader before failing.
        const int fd = ::open(strFifo.c_str(), O_WRONLY | O_NONBLOCK);
        ADD_FAILURE() << "the peek waited for a writer";
        peek.wait();
        ::close(fd);
        return;
    }
    EXPECT_EQ(peek.get(), 0u);
    // A bitmap says its 24-bit size; a photo, read by the engine, nothing.
    CImage image;
    image.Create(5, 3, 0);
    CFile file;
    ASSERT_TRUE(file.Open((config.Root() + "/five.bmp").c_str(), CFile::modeCreate | CFile::modeWrite));
    ASSERT_TRUE(image.Write(file));
    file.Close();
    EXPECT_EQ(PeekSlidePictureBytes(config.Root() + "/five.bmp"), 16u * 3);
    ASSERT_TRUE(SaveFixture(config.Root() + "/a.jpg", MakeMarkedPicture(8, 8), EFixture::Jpeg));
    EXPECT_EQ(PeekSlidePictureBytes(config.Root() + "/a.jpg"), 0u);
}

} // namespace
