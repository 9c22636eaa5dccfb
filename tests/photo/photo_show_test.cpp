// The show with a photo in its list: the entry is kept by the settings'
// load, decoded by the engine fitted within the show's window, and reaches
// the slide's effect upright at that size.
#include "settings/registry_access.h"
#include "settings/settings.h"
#include "show/slideshow.h"
#include "tests/photo/photo_fixtures.h"
#include "tests/show/show_fixtures.h"

#include "platform/resources/resource.h"
#include "resources/module.h"

#include <gtest/gtest.h>

namespace {

TEST(PhotoShowTest, AJpegInTheListIsShownFittedToTheWindow)
{
    CPrivateConfig config;
    AfxSetResourceHandle(GetPixsavModule());
    const std::string strPhoto = config.Root() + "/holiday.jpg";
    ASSERT_TRUE(SaveFixture(strPhoto, MakeMarkedPicture(640, 480), EFixture::Jpeg, 6));
    const char kKey[] = "SOFTWARE\\Corvale Software\\PixSav\\Config";
    ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, kKey, "Image1", strPhoto), 0);
    ASSERT_EQ(RegWriteDword(HKEY_CURRENT_USER, kKey, "NumImages", 1), 0);
    CSaverSettings* pSettings = GetSaverSettings();
    pSettings->Load();
    pSettings->SetEnableSound(FALSE);
    pSettings->SetEnableTransitions(FALSE);

    std::vector<std::unique_ptr<CEffect>> effects;
    auto pEffect = std::make_unique<CCountingEffect>("seen");
    CCountingEffect* pSeen = pEffect.get();
    effects.push_back(std::move(pEffect));
    std::vector<std::unique_ptr<CTransition>> transitions;
    transitions.push_back(std::make_unique<CRecordingTransition>());
    CSlideShow show(std::move(effects), std::move(transitions));
    show.Initialize();
    ASSERT_EQ(show.GetSlideCount(), 1);
    EXPECT_EQ(show.GetSlide(0).GetPath(), strPhoto);

    CImage screen;
    screen.Create(320, 320, 0);
    CFrameCountingDC dc(&screen);
    show.ShowNext(&dc, CRect(0, 0, 320, 320));
    // Upright (the photo was stored turned) and within the 320 x 320 window.
    ASSERT_EQ(pSeen->m_nApplied, 1);
    EXPECT_EQ(pSeen->m_nWidth, 320);
    EXPECT_EQ(pSeen->m_nHeight, 240);
    const COLORREF cr = pSeen->m_crTopLeft;
    EXPECT_GT(GetRValue(cr), 200) << std::hex << cr;
    EXPECT_LT(GetGValue(cr), 60) << std::hex << cr;
    EXPECT_LT(GetBValue(cr), 60) << std::hex << cr;
}

} // namespace
