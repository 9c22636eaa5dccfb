// The saver window procedure on the headless screen: the slide period and
// its clamping, the one-shot timer, erasing, the empty show, the music, the
// sound before the blackening, and the release of the show at the end.
#include "platform/audio/mmsystem.h"
#include "platform/resources/resource.h"
#include "saver/midi.h"
#include "saver/saverproc.h"
#include "settings/settings.h"
#include "tests/common/picture_file.h"
#include "tests/saver/saver_fixtures.h"

#include <ostream>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace {

class SaverProcTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_pConfig = std::make_unique<CPrivateConfig>();
        CSaverSettings* pSettings = GetSaverSettings();
        pSettings->Load();
        pSettings->SetEnableTransitions(TRUE);
        SetAudioOutput(&m_audio);
    }
    void TearDown() override
    {
        // The music device stays open for the process's life; the next test
        // in this process opens its own.
        SetAudioOutput(nullptr);
        if (GetMusicDevice() != 0)
            mciSendCommand(GetMusicDevice(), MCI_CLOSE, 0, 0);
    }

    std::string WritePicture(const std::string& strName, int nWidth, int nHeight, COLORREF cr)
    {
        CImage image;
        FillPicture(image, nWidth, nHeight, cr);
        return WritePictureFile(m_pConfig->Root() + "/" + strName, image);
    }
    std::string WriteMidi(const std::string& strName)
    {
        // A header chunk and one empty track: the smallest playable file.
        const unsigned char midi[] = {'M', 'T', 'h', 'd', 0,   0, 0, 6, 0, 0, 0,    1,    0,
                                      96,  'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
        const std::string strPath = m_pConfig->Root() + "/" + strName;
        std::ofstream(strPath, std::ios::binary).write(reinterpret_cast<const char*>(midi), sizeof midi);
        return strPath;
    }

    std::unique_ptr<CPrivateConfig> m_pConfig;
    CRecordingAudio m_audio;
};

struct PeriodCase {
    int nSpeed;
    std::uint64_t nPeriod; // ms
};

void PrintTo(const PeriodCase& c, std::ostream* pOut)
{
    *pOut << "speed " << c.nSpeed << ", " << c.nPeriod << " ms";
}

class SaverPeriodTest : public SaverProcTest, public testing::WithParamInterface<PeriodCase> {};

TEST_P(SaverPeriodTest, TicksComeOnePeriodApart)
{
    GetSaverSettings()->SetSpeed(GetParam().nSpeed);
    CSaverRun run(64, 48);
    run.nTicksWanted = 3;
    run.Run();
    const std::uint64_t p = GetParam().nPeriod;
    EXPECT_EQ(run.tickTimes, (std::vector<std::uint64_t>{p, 2 * p, 3 * p}));
}

INSTANTIATE_TEST_SUITE_P(Speeds, SaverPeriodTest,
                         testing::Values(PeriodCase{0, 6500}, PeriodCase{50, 4000}, PeriodCase{100, 1500},
                                         // Outside 0..100 only by editing the registry: the nearest end.
                                         PeriodCase{-1, 6500}, PeriodCase{-100000, 6500}, PeriodCase{101, 1500},
                                         PeriodCase{130, 1500}, PeriodCase{1000000, 1500}),
                         [](const testing::TestParamInfo<PeriodCase>& info) {
                             const int n = info.param.nSpeed;
                             return std::string(n < 0 ? "SpeedMinus" : "Speed") + std::to_string(n < 0 ? -n : n);
                         });

TEST_F(SaverProcTest, TheSpeedIsReadAgainOnEveryTick)
{
    GetSaverSettings()->SetSpeed(0);
    CSaverRun run(64, 48);
    run.nTicksWanted = 3;
    // Tick 0 has started its next period at speed 0 when the speed changes.
    run.afterTick = [](int nTick) {
        if (nTick == 0)
            GetSaverSettings()->SetSpeed(100);
    };
    run.Run();
    EXPECT_EQ(run.tickTimes, (std::vector<std::uint64_t>{6500, 13000, 14500}));
}

TEST_F(SaverProcTest, ASlowTickDoesNotPileUpTimerMessages)
{
    GetSaverSettings()->SetSpeed(100);
    CSaverRun run(64, 48);
    run.nTicksWanted = 3;
    // The tick "takes" 10 s of clock time: the next period counts from its end.
    run.beforeTick = [&run](int) { run.screen.WaitForEvent(run.screen.GetTimeMillis() + 10000); };
    run.Run();
    EXPECT_EQ(run.tickTimes, (std::vector<std::uint64_t>{1500, 13000, 24500}));
}

TEST_F(SaverProcTest, EraseBlackensTheWholeWindowWheneverItIsExposed)
{
    CSaverRun run(64, 48);
    FillWhite(run.screen);
    run.nTicksWanted = 2;
    bool bBlackAtFirstTick = false;
    bool bBlackAfterExpose = false;
    run.beforeTick = [&](int nTick) {
        if (nTick == 0)
            bBlackAtFirstTick = AllBlack(run.screen);
        else
            bBlackAfterExpose = AllBlack(run.screen);
    };
    run.afterTick = [&](int nTick) {
        if (nTick != 0)
            return;
        FillWhite(run.screen);
        CScreenEvent ev;
        ev.kind = CScreenEvent::kindExpose;
        ev.rc = CRect(0, 0, 8, 8); // only a corner needs it; all of it is blackened
        run.screen.QueueEvent(ev);
    };
    run.Run();
    EXPECT_TRUE(bBlackAtFirstTick) << "the window is black until the first slide";
    EXPECT_TRUE(bBlackAfterExpose);
}

TEST_F(SaverProcTest, WithoutPicturesEveryTickWritesTheTextAndTheTickStays)
{
    CSaverRun run(200, 100);
    run.nTicksWanted = 3;
    std::vector<std::vector<BYTE>> frames;
    run.afterTick = [&](int) {
        frames.push_back(CopyFrame(run.screen));
        EXPECT_EQ(GetSaverShow()->GetTick(), 0);
        // Each later tick draws on a black window, as the first one did.
        const CSurface frame = run.screen.GetFrameBuffer();
        for (int y = 0; y < frame.nHeight; ++y)
            std::fill(frame.Row(y), frame.Row(y) + frame.nWidth * 3, BYTE(0));
    };
    run.Run();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_NE(frames[0], std::vector<BYTE>(frames[0].size(), 0));
    EXPECT_EQ(frames[1], frames[0]);
    EXPECT_EQ(frames[2], frames[0]);
    EXPECT_EQ(m_audio.m_nWaves, 0);
}

// Drawn over itself, antialiased text would thicken tick by tick: every
// tick's drawing gives the same pixels on whatever the window shows.
TEST_F(SaverProcTest, WithoutPicturesTheTextDoesNotThickenTickByTick)
{
    CSaverRun run(200, 100);
    run.nTicksWanted = 6;
    std::vector<std::vector<BYTE>> frames;
    run.afterTick = [&](int) { frames.push_back(CopyFrame(run.screen)); };
    run.Run();
    ASSERT_EQ(frames.size(), 6u);
    EXPECT_NE(frames[0], std::vector<BYTE>(frames[0].size(), 0));
    EXPECT_EQ(frames[1], frames[0]);
    EXPECT_EQ(frames[5], frames[0]);
}

TEST_F(SaverProcTest, TheShowIsReleasedWhenTheWindowIsDestroyed)
{
    CSaverRun run(64, 48);
    run.nTicksWanted = 1;
    run.afterTick = [](int) { EXPECT_NE(GetSaverShow(), nullptr); };
    run.Run();
    EXPECT_EQ(GetSaverShow(), nullptr);
    ASSERT_FALSE(run.messages.empty());
    EXPECT_EQ(run.messages.front(), WM_CREATE);
    EXPECT_EQ(run.messages.back(), WM_DESTROY);
}

TEST_F(SaverProcTest, TheSlideSoundPlaysWhileThePreviousSlideIsShown)
{
    GetSaverSettings()->SetImages({WritePicture("a.bmp", 16, 12, RGB(200, 40, 40))});
    GetSaverSettings()->SetEnableSound(TRUE);
    CSaverRun run(160, 120);
    run.nTicksWanted = 2;
    std::vector<BYTE> afterFirst;
    std::vector<BYTE> atSecondSound;
    run.afterTick = [&](int nTick) {
        if (nTick == 0)
            afterFirst = CopyFrame(run.screen);
    };
    m_audio.m_onWave = [&]() {
        if (!afterFirst.empty())
            atSecondSound = CopyFrame(run.screen);
    };
    run.Run();
    EXPECT_EQ(m_audio.m_nWaves, 2);
    ASSERT_FALSE(afterFirst.empty());
    EXPECT_EQ(atSecondSound, afterFirst);
}

TEST_F(SaverProcTest, MusicStartsOnCreateOnlyWhenEnabledAndTheFileExists)
{
    struct MusicCase {
        BOOL bEnable;
        bool bFileExists;
        bool bPlays;
    };
    for (const MusicCase& c :
         {MusicCase{TRUE, true, true}, MusicCase{TRUE, false, false}, MusicCase{FALSE, true, false}}) {
        CRecordingAudio audio;
        SetAudioOutput(&audio);
        const std::string strPath = c.bFileExists ? WriteMidi("music.mid") : m_pConfig->Root() + "/none.mid";
        GetSaverSettings()->SetEnableMusic(c.bEnable);
        GetSaverSettings()->SetMidiFileName(strPath);
        CSaverRun run(64, 48);
        run.nTicksWanted = 1;
        run.Run();
        if (GetMusicDevice() != 0)
            mciSendCommand(GetMusicDevice(), MCI_CLOSE, 0, 0);
        EXPECT_EQ(audio.m_nSequencePlays, c.bPlays ? 1 : 0);
        EXPECT_EQ(audio.m_strSequence, c.bPlays ? strPath : "");
        // Failed or missing music leaves the show running.
        EXPECT_EQ(run.tickTimes.size(), 1u);
    }
}

// PlayMidiFile's commands, against an output that fails where asked to.
class CFailingSequencer : public CRecordingAudio {
public:
    MCIERROR PlaySequence() override
    {
        ++m_nSequencePlays;
        return m_errPlay;
    }
    void CloseSequence() override { ++m_nClosed; }
    MCIERROR m_errPlay = 0;
    int m_nClosed = 0;
};

TEST_F(SaverProcTest, PlayMidiFileClosesTheDeviceWhenPlayingFails)
{
    const std::string strPath = WriteMidi("music.mid");
    CFailingSequencer sequencer;
    SetAudioOutput(&sequencer);
    EXPECT_EQ(PlayMidiFile(strPath.c_str()), 0u);
    EXPECT_EQ(sequencer.m_nSequencePlays, 1);
    EXPECT_EQ(sequencer.m_nClosed, 0) << "the device stays open while the music plays";
    mciSendCommand(GetMusicDevice(), MCI_CLOSE, 0, 0);
    sequencer.m_nClosed = 0;

    sequencer.m_errPlay = MCIERR_HARDWARE;
    EXPECT_EQ(PlayMidiFile(strPath.c_str()), MCIERR_HARDWARE);
    EXPECT_EQ(sequencer.m_nClosed, 1);
}

TEST_F(SaverProcTest, PlayMidiFileReturnsTheOpenErrorForANonMidiFile)
{
    const std::string strPath = WritePicture("not-music.bmp", 2, 2, RGB(0, 0, 0));
    EXPECT_NE(PlayMidiFile(strPath.c_str()), 0u);
    EXPECT_EQ(m_audio.m_nSequencePlays, 0);
}

} // namespace

// Several monitors: a window each, with its own show and timer on the one
// loop. Monitor m starts at slide m; only the first plays the slide sound
// and the music; a key on any monitor ends every window.
struct CMonitorRun {
    static inline std::vector<HWND> s_windows;    // by index
    static inline std::vector<int> s_ticks;       // ticks drawn per window
    static inline std::vector<int> s_firstSlides; // the slide each window drew first
    static inline std::vector<int> s_destroyed;
    static inline CHeadlessScreen* s_pScreen = nullptr;

    static LRESULT Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        const int i = CWnd::FromHandle(hWnd)->GetIndex();
        if (message == WM_CREATE)
            s_windows[static_cast<std::size_t>(i)] = hWnd;
        const LRESULT lResult = ScreenSaverProc(hWnd, message, wParam, lParam);
        if (message == WM_TIMER) {
            CSlideShow* pShow = GetSaverShowOf(hWnd);
            if (s_ticks[static_cast<std::size_t>(i)]++ == 0) {
                for (int n = 0; n < pShow->GetSlideCount(); ++n)
                    if (pShow->GetSlide(n).IsProcessed())
                        s_firstSlides[static_cast<std::size_t>(i)] = n;
            }
            // A key on the last monitor once the first has drawn two slides.
            if (i == 0 && s_ticks[0] == 2) {
                CScreenEvent ev;
                ev.kind = CScreenEvent::kindKey;
                ev.nWindow = static_cast<int>(s_windows.size()) - 1;
                s_pScreen->QueueEvent(ev);
            }
        }
        if (message == WM_DESTROY)
            ++s_destroyed[static_cast<std::size_t>(i)];
        return lResult;
    }
};

TEST_F(SaverProcTest, EachMonitorShowsItsOwnShowAndAKeyOnAnyEndsThemAll)
{
    CSaverSettings* pSettings = GetSaverSettings();
    pSettings->SetImages({WritePicture("a.bmp", 8, 6, RGB(200, 30, 30))});
    pSettings->SetEnableSound(TRUE);
    pSettings->SetEnableMusic(TRUE);
    pSettings->SetMidiFileName(WriteMidi("music.mid"));
    CHeadlessScreen screen(160, 120);
    screen.AddWindow(200, 150);
    screen.AddWindow(120, 90);
    CMonitorRun::s_pScreen = &screen;
    CMonitorRun::s_windows.assign(3, nullptr);
    CMonitorRun::s_ticks.assign(3, 0);
    CMonitorRun::s_firstSlides.assign(3, -1);
    CMonitorRun::s_destroyed.assign(3, 0);

    EXPECT_EQ(RunScreenSaverWindow(&screen, &CMonitorRun::Proc, TRUE), 0);
    if (GetMusicDevice() != 0)
        mciSendCommand(GetMusicDevice(), MCI_CLOSE, 0, 0);

    EXPECT_EQ(CMonitorRun::s_firstSlides, (std::vector<int>{0, 1, 2})) << "monitor m starts at slide m";
    EXPECT_EQ(CMonitorRun::s_destroyed, (std::vector<int>{1, 1, 1})) << "every window ends";
    // Each timer runs on its own: every window drew at least its first slide
    // (the key came after the first window's second).
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(CMonitorRun::s_ticks[static_cast<std::size_t>(i)], 1) << "window " << i;
        EXPECT_FALSE(AllBlack(*static_cast<CHeadlessScreen*>(screen.GetWindowScreen(i)))) << "window " << i;
    }
    EXPECT_EQ(m_audio.m_nWaves, CMonitorRun::s_ticks[0]) << "the slide sound comes from the first monitor only";
    EXPECT_EQ(m_audio.m_nSequencePlays, 1) << "the music plays once";
    EXPECT_EQ(GetSaverShow(), nullptr);
}

namespace {

// Which window each WM_FRAME went to, and when each window's ticks began and ended.
struct CFrameLog : CSaverTickObserver {
    static inline CFrameLog* s_pLog = nullptr;
    std::vector<int> frames; // window index per WM_FRAME
    std::vector<std::vector<std::uint64_t>> begins{3};
    std::vector<int> ends = std::vector<int>(3, 0);
    CHeadlessScreen* pScreen = nullptr;
    std::function<void(int nWindow)> onEnd;
    int nTicksWanted = 2; // by window 0

    static LRESULT Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_FRAME)
            s_pLog->frames.push_back(CWnd::FromHandle(hWnd)->GetIndex());
        return ScreenSaverProc(hWnd, message, wParam, lParam);
    }
    void OnTickBegin(HWND hWnd) override
    {
        begins[static_cast<std::size_t>(CWnd::FromHandle(hWnd)->GetIndex())].push_back(pScreen->GetTimeMillis());
    }
    void OnTickEnd(HWND hWnd) override
    {
        const int i = CWnd::FromHandle(hWnd)->GetIndex();
        ++ends[static_cast<std::size_t>(i)];
        if (onEnd)
            onEnd(i);
        if (i == 0 && ends[0] == nTicksWanted)
            PostMessage(hWnd, WM_CLOSE, 0, 0);
    }
    int Run(CHeadlessScreen& screen)
    {
        pScreen = &screen;
        s_pLog = this;
        SetSaverTickObserver(this);
        const int nExit = RunScreenSaverWindow(&screen, &Proc, FALSE);
        SetSaverTickObserver(nullptr);
        s_pLog = nullptr;
        return nExit;
    }
};

} // namespace

// Two monitors' transitions run at the same time: their frames alternate
// on the one loop instead of one window's whole transition after the other's.
TEST_F(SaverProcTest, TwoWindowsDrawTheirTransitionsFrameByFrameInTurn)
{
    GetSaverSettings()->SetImages({WritePicture("a.bmp", 400, 300, RGB(200, 30, 30))});
    GetSaverSettings()->SetSpeed(100);
    CHeadlessScreen screen(320, 240);
    screen.AddWindow(320, 240);
    CFrameLog log;
    log.Run(screen);
    ASSERT_GE(log.frames.size(), 40u);
    EXPECT_EQ(log.begins[0], (std::vector<std::uint64_t>{1500, 3000}));
    EXPECT_EQ(log.begins[1][0], 1500u) << "both first ticks are due at once";
    // While both draw (the first ticks have the same frame count), no
    // window draws two frames in a row.
    int nBoth = 0;
    while (nBoth + 1 < static_cast<int>(log.frames.size()) && log.frames[nBoth] != log.frames[nBoth + 1])
        ++nBoth;
    EXPECT_GE(nBoth, 20) << "frames in turn at the start";
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(AllBlack(*static_cast<CHeadlessScreen*>(screen.GetWindowScreen(i)))) << "window " << i;
}

// Output that plays a sound until the test says it has ended.
class CHeldAudio : public CRecordingAudio {
public:
    BOOL PlayWaveThen(const BYTE* pData, std::size_t nSize, const CSoundEnded& pEnded) override
    {
        PlayWave(pData, nSize, FALSE);
        m_pEnded = pEnded;
        return TRUE;
    }
    CSoundEnded m_pEnded;
};

// The first window's click plays on while the loop goes on: the other
// window draws its whole slide meanwhile, and the first blackens and
// draws only once the click has ended; the clock does not move for it.
TEST_F(SaverProcTest, TheClickHoldsUpOnlyTheFirstWindowsSlide)
{
    GetSaverSettings()->SetImages({WritePicture("a.bmp", 40, 30, RGB(200, 30, 30))});
    GetSaverSettings()->SetEnableSound(TRUE);
    GetSaverSettings()->SetSpeed(100);
    CHeldAudio audio;
    SetAudioOutput(&audio);
    CHeadlessScreen screen(160, 120);
    screen.AddWindow(160, 120);
    CFrameLog log;
    log.nTicksWanted = 1;
    bool bFirstBlackMeanwhile = false;
    log.onEnd = [&](int nWindow) {
        if (nWindow != 1 || log.ends[1] != 1)
            return;
        bFirstBlackMeanwhile = AllBlack(screen) && log.ends[0] == 0;
        ASSERT_NE(audio.m_pEnded, nullptr);
        audio.m_pEnded->store(true);
    };
    log.Run(screen);
    SetAudioOutput(&m_audio);
    EXPECT_EQ(audio.m_nWaves, 1) << "the second window is silent";
    EXPECT_TRUE(bFirstBlackMeanwhile) << "window 1 drew its slide while the click played";
    EXPECT_EQ(log.ends[0], 1);
    EXPECT_FALSE(AllBlack(screen)) << "window 0's slide came after the click";
    EXPECT_EQ(log.begins[0], (std::vector<std::uint64_t>{1500}));
}

// On a screen the first slide starts as soon as it is ready, not one
// period in; the next one period after the first has been drawn.
TEST_F(SaverProcTest, OnAScreenTheFirstSlideComesAtOnce)
{
    GetSaverSettings()->SetImages({WritePicture("a.bmp", 40, 30, RGB(200, 30, 30))});
    GetSaverSettings()->SetSpeed(100);
    SetSaverRunOptions(CSaverRunOptions{true});
    CSaverRun run(160, 120);
    run.nTicksWanted = 3;
    std::vector<bool> black;
    run.beforeTick = [&](int) { black.push_back(AllBlack(run.screen)); };
    run.Run();
    SetSaverRunOptions(CSaverRunOptions());
    EXPECT_EQ(run.tickTimes, (std::vector<std::uint64_t>{0, 1500, 3000}));
    EXPECT_EQ(black, (std::vector<bool>{true, false, false}));
}

namespace {

// Which slide each window drew on each tick, and when, in a run whose
// monitors come and go.
struct CHotplugLog : CSaverTickObserver, CShowObserver {
    CHeadlessScreen* pScreen = nullptr;
    int nLastSlide = -1; // of the tick just drawn (the show tells before the window)
    std::vector<std::vector<int>> slides = std::vector<std::vector<int>>(2);
    std::vector<std::vector<std::uint64_t>> begins = std::vector<std::vector<std::uint64_t>>(2);
    std::vector<int> destroyed = std::vector<int>(2, 0);
    std::uint64_t nPlugged = 0;
    static inline CHotplugLog* s_pLog = nullptr;

    static LRESULT Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_DESTROY)
            ++s_pLog->destroyed[static_cast<std::size_t>(CWnd::FromHandle(hWnd)->GetIndex())];
        return ScreenSaverProc(hWnd, message, wParam, lParam);
    }
    void OnTick(const CShowTick& tick) override { nLastSlide = tick.nSlide; }
    void OnTickBegin(HWND hWnd) override
    {
        begins[static_cast<std::size_t>(CWnd::FromHandle(hWnd)->GetIndex())].push_back(pScreen->GetTimeMillis());
    }
    void OnTickEnd(HWND hWnd) override
    {
        const int i = CWnd::FromHandle(hWnd)->GetIndex();
        slides[static_cast<std::size_t>(i)].push_back(nLastSlide);
        // The second monitor comes after the first one's first slide, the
        // first goes after its second; the second ends the run after three.
        if (i == 0 && slides[0].size() == 1) {
            pScreen->PlugWindow(120, 90);
            nPlugged = pScreen->GetTimeMillis();
        }
        if (i == 0 && slides[0].size() == 2)
            pScreen->UnplugWindow(0);
        if (i == 1 && slides[1].size() == 3)
            PostMessage(hWnd, WM_CLOSE, 0, 0);
    }
};

} // namespace

// A monitor plugged in mid-run gets a show of its own at once, starting on
// the picture its place among the monitors gives it (the second of two, on
// the second picture); unplugging the first leaves the second running.
TEST_F(SaverProcTest, AMonitorPluggedInGetsItsOwnShowAtOnceAndOutlivesOneUnplugged)
{
    GetSaverSettings()->SetImages(
        {WritePicture("a.bmp", 8, 6, RGB(200, 30, 30)), WritePicture("b.bmp", 8, 6, RGB(30, 200, 30))});
    GetSaverSettings()->SetSpeed(100);
    SetSaverRunOptions(CSaverRunOptions{true});
    CHeadlessScreen screen(160, 120);
    CHotplugLog log;
    log.pScreen = &screen;
    CHotplugLog::s_pLog = &log;
    SetSaverTickObserver(&log);
    SetSaverShowObserver(&log);
    const int nExit = RunScreenSaverWindow(&screen, &CHotplugLog::Proc, FALSE);
    SetSaverShowObserver(nullptr);
    SetSaverTickObserver(nullptr);
    SetSaverRunOptions(CSaverRunOptions());
    CHotplugLog::s_pLog = nullptr;

    EXPECT_EQ(nExit, 0);
    EXPECT_EQ(log.slides[0], (std::vector<int>{0, 1})) << "the first monitor's show, undisturbed";
    ASSERT_EQ(log.slides[1].size(), 3u) << "the plugged monitor's show went on after the first was unplugged";
    EXPECT_EQ(log.slides[1], (std::vector<int>{9, 10, 11})) << "it starts on the second picture";
    EXPECT_EQ(log.begins[1].front(), log.nPlugged) << "its first slide at once";
    EXPECT_EQ(log.destroyed, (std::vector<int>{1, 1}));
    EXPECT_FALSE(AllBlack(*static_cast<CHeadlessScreen*>(screen.GetWindowScreen(1))));
}

// An expose in the middle of a transition blackens the window; the slide
// is drawn again whole at once, and the tick ends as it would have.
TEST_F(SaverProcTest, AnExposeMidTransitionRedrawsTheSlideWhole)
{
    GetSaverSettings()->SetImages({WritePicture("a.bmp", 300, 200, RGB(200, 30, 30))});
    GetSaverSettings()->SetSpeed(100);
    std::vector<std::vector<BYTE>> ends;
    std::vector<std::size_t> frameCounts;
    for (bool bExpose : {false, true}) {
        CSaverRun run(320, 240);
        run.nTicksWanted = 1;
        int nFrames = 0;
        run.beforeTick = [&](int) {
            run.screen.SetFrameSink([&](const CSurface&) {
                if (++nFrames == 5 && bExpose) {
                    CScreenEvent ev;
                    ev.kind = CScreenEvent::kindExpose;
                    ev.rc = CRect(0, 0, 320, 240);
                    run.screen.QueueEvent(ev);
                }
            });
        };
        run.afterTick = [&](int) { ends.push_back(CopyFrame(run.screen)); };
        run.Run();
        frameCounts.push_back(static_cast<std::size_t>(nFrames));
    }
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1], ends[0]) << "the slide as its transition would have left it";
    EXPECT_GT(frameCounts[0], 20u);
    EXPECT_LT(frameCounts[1], 10u) << "the transition ended at the expose";
}
