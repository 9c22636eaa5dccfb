// The framework core: input ends a full-screen run but not a preview, the
// pointer may wander a few pixels, a screen's close always reaches
// WM_DESTROY, timers run on the screen's clock, and a drawing in progress
// learns whether the run is over; monitors coming and going add and remove
// windows while the run goes on.
#include "platform/host/headless.h"
#include "platform/host/msgloop.h"
#include "platform/host/msgqueue.h"
#include "platform/host/scrnsave.h"
#include "platform/host/wnd.h"

#include <ostream>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Messages seen by the procedure below, in order.
std::vector<UINT>* g_pSeen = nullptr;

LRESULT RecordingProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_pSeen->push_back(message);
    if (message == WM_CREATE)
        SetTimer(hWnd, 7, 1000, nullptr);
    return DefScreenSaverProc(hWnd, message, wParam, lParam);
}

CScreenEvent MakeEvent(CScreenEvent::Kind kind, int x = 0, int y = 0)
{
    CScreenEvent ev;
    ev.kind = kind;
    ev.x = x;
    ev.y = y;
    return ev;
}

int CountOf(const std::vector<UINT>& seen, UINT message)
{
    return static_cast<int>(std::count(seen.begin(), seen.end(), message));
}

struct InputCase {
    const char* pszName;
    std::vector<CScreenEvent> events;
    BOOL bCloseOnInput;
    bool bEndsAtOnce;
};

// The test's output names the case, not its bytes.
void PrintTo(const InputCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class HostInputTest : public testing::TestWithParam<InputCase> {};

// The screen's events come first; then only the timer would go on, and a
// run that was not ended by them ends when the headless screen runs dry...
// which it never does while a timer is set. So a run that goes on is seen
// as WM_TIMER messages arriving: it is closed after the first one.
// Delivers the queue's messages until the loop ends, closing the window
// after its first tick.
void RunClosingAfterFirstTick(CMessageQueue& queue, CWnd& wnd)
{
    MSG msg;
    while (queue.GetMessage(&msg)) {
        CWnd::FromHandle(msg.hwnd)->SendMessage(msg.message, msg.wParam, msg.lParam);
        if (msg.message == WM_TIMER)
            wnd.PostMessage(WM_CLOSE, 0, 0);
    }
}

TEST_P(HostInputTest, InputEndsOnlyAFullScreenRun)
{
    const InputCase& c = GetParam();
    std::vector<UINT> seen;
    g_pSeen = &seen;
    CHeadlessScreen screen(32, 24);
    for (const CScreenEvent& ev : c.events)
        screen.QueueEvent(ev);
    CMessageQueue queue(&screen);
    CWnd wnd(&screen, &queue, RecordingProc, c.bCloseOnInput);
    wnd.Create();
    RunClosingAfterFirstTick(queue, wnd);
    g_pSeen = nullptr;
    EXPECT_EQ(CountOf(seen, WM_TIMER), c.bEndsAtOnce ? 0 : 1);
    EXPECT_EQ(CountOf(seen, WM_DESTROY), 1);
    EXPECT_EQ(seen.back(), WM_DESTROY);
}

// A drawing in progress asks whether the run is over: the answer is what
// the loop will do with the events, which stay queued for it.
TEST_P(HostInputTest, IsRunOverAnswersWhatTheLoopWillDo)
{
    const InputCase& c = GetParam();
    std::vector<UINT> seen;
    g_pSeen = &seen;
    CHeadlessScreen screen(32, 24);
    CMessageQueue queue(&screen);
    CWnd wnd(&screen, &queue, RecordingProc, c.bCloseOnInput);
    wnd.Create();
    EXPECT_FALSE(IsRunOver(wnd.GetSafeHwnd())) << "nothing has arrived yet";
    for (const CScreenEvent& ev : c.events)
        screen.QueueEvent(ev);
    EXPECT_EQ(IsRunOver(wnd.GetSafeHwnd()) != FALSE, c.bEndsAtOnce);
    EXPECT_EQ(IsRunOver(wnd.GetSafeHwnd()) != FALSE, c.bEndsAtOnce) << "asking again changes nothing";
    RunClosingAfterFirstTick(queue, wnd);
    g_pSeen = nullptr;
    EXPECT_EQ(CountOf(seen, WM_TIMER), c.bEndsAtOnce ? 0 : 1) << "the events were handled as before";
    EXPECT_TRUE(IsRunOver(wnd.GetSafeHwnd())) << "the window is gone";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostInputTest,
    testing::Values(InputCase{"KeyFullScreen", {MakeEvent(CScreenEvent::kindKey)}, TRUE, true},
                    InputCase{"KeyPreview", {MakeEvent(CScreenEvent::kindKey)}, FALSE, false},
                    InputCase{"ButtonFullScreen", {MakeEvent(CScreenEvent::kindButton)}, TRUE, true},
                    InputCase{"FocusLostFullScreen", {MakeEvent(CScreenEvent::kindFocusLost)}, TRUE, true},
                    InputCase{"MotionWithinSlack",
                              {MakeEvent(CScreenEvent::kindMotion, 10, 10), MakeEvent(CScreenEvent::kindMotion, 14, 6)},
                              TRUE,
                              false},
                    InputCase{
                        "MotionBeyondSlack",
                        {MakeEvent(CScreenEvent::kindMotion, 10, 10), MakeEvent(CScreenEvent::kindMotion, 15, 10)},
                        TRUE,
                        true},
                    InputCase{"MotionPreview",
                              {MakeEvent(CScreenEvent::kindMotion, 0, 0), MakeEvent(CScreenEvent::kindMotion, 30, 20)},
                              FALSE,
                              false},
                    // Closing by the screen (signal, parent gone) ends any run.
                    InputCase{"ClosePreview", {MakeEvent(CScreenEvent::kindClose)}, FALSE, true},
                    InputCase{"ExposeFullScreen", {MakeEvent(CScreenEvent::kindExpose)}, TRUE, false}),
    [](const testing::TestParamInfo<InputCase>& info) { return std::string(info.param.pszName); });

// A screen that must end (its window gone, the display lost) reports a
// close on every call: asking mid-drawing takes it once and answers at once.
class CClosedScreen : public CHeadlessScreen {
public:
    CClosedScreen() : CHeadlessScreen(8, 8) {}
    CScreenEvent WaitForEvent(std::uint64_t) override
    {
        ++m_nWaits;
        return MakeEvent(CScreenEvent::kindClose);
    }
    int m_nWaits = 0;
};

TEST(HostLoop, IsRunOverTakesAClosingScreensCloseOnce)
{
    std::vector<UINT> seen;
    g_pSeen = &seen;
    CClosedScreen screen;
    CMessageQueue queue(&screen);
    CWnd wnd(&screen, &queue, RecordingProc, FALSE);
    wnd.Create();
    EXPECT_TRUE(IsRunOver(wnd.GetSafeHwnd()));
    EXPECT_EQ(screen.m_nWaits, 1);
    g_pSeen = nullptr;
}

TEST(HostLoop, TimersFireOnTheScreenClockAndAResizeErasesTheNewSize)
{
    std::vector<UINT> seen;
    g_pSeen = &seen;
    CHeadlessScreen screen(32, 24);
    CMessageQueue queue(&screen);
    CWnd wnd(&screen, &queue, RecordingProc, FALSE);
    wnd.Create();
    std::vector<std::uint64_t> times;
    MSG msg;
    while (queue.GetMessage(&msg)) {
        wnd.SendMessage(msg.message, msg.wParam, msg.lParam);
        if (msg.message == WM_TIMER) {
            times.push_back(screen.GetTimeMillis());
            if (times.size() == 1)
                screen.Resize(48, 30);
            if (times.size() == 3)
                wnd.PostMessage(WM_CLOSE, 0, 0);
        }
    }
    g_pSeen = nullptr;
    // Periodic until killed, 1000 ms apart.
    EXPECT_EQ(times, (std::vector<std::uint64_t>{1000, 2000, 3000}));
    CRect rc;
    wnd.GetClientRect(&rc);
    EXPECT_EQ(rc, CRect(0, 0, 48, 30));
    EXPECT_EQ(CountOf(seen, WM_SIZE), 1);
    EXPECT_EQ(CountOf(seen, WM_ERASEBKGND), 2) << "once after creation, once after the resize";
}

TEST(HostLoop, AKilledTimerSendsNothingMore)
{
    CHeadlessScreen screen(8, 8);
    CMessageQueue queue(&screen);
    std::vector<UINT> seen;
    g_pSeen = &seen;
    CWnd wnd(&screen, &queue, RecordingProc, FALSE);
    wnd.Create();
    EXPECT_TRUE(KillTimer(wnd.GetSafeHwnd(), 7));
    EXPECT_FALSE(KillTimer(wnd.GetSafeHwnd(), 7));
    // Nothing can arrive any more: the headless screen reports a close.
    MSG msg;
    while (queue.GetMessage(&msg))
        wnd.SendMessage(msg.message, msg.wParam, msg.lParam);
    g_pSeen = nullptr;
    EXPECT_EQ(CountOf(seen, WM_TIMER), 0);
    EXPECT_EQ(CountOf(seen, WM_DESTROY), 1);
}

// Monitors coming and going while the loop runs: each message as the
// procedure saw it, with the window's index and the run's window count then.
struct CSeenMessage {
    int nIndex;
    UINT message;
    int nRunWindows;
};
std::vector<CSeenMessage>* g_pSeenByWindow = nullptr;

LRESULT RecordingByWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    g_pSeenByWindow->push_back(CSeenMessage{pWnd->GetIndex(), message, pWnd->GetRunWindowCount()});
    if (message == WM_CREATE)
        SetTimer(hWnd, 7, 1000, nullptr);
    return DefScreenSaverProc(hWnd, message, wParam, lParam);
}

int CountFor(const std::vector<CSeenMessage>& seen, int nIndex, UINT message)
{
    return static_cast<int>(std::count_if(
        seen.begin(), seen.end(), [&](const CSeenMessage& m) { return m.nIndex == nIndex && m.message == message; }));
}

// A monitor plugged in gets a window of its own at once, created with the
// run's new window count, with its own timer; unplugging the first monitor
// destroys only its window, and the run goes on in the other until that
// one closes.
TEST(HostLoop, AMonitorThatComesGetsAWindowAndOneThatGoesLosesOnlyItsOwn)
{
    std::vector<CSeenMessage> seen;
    g_pSeenByWindow = &seen;
    CHeadlessScreen screen(32, 24);
    int nTicks = 0;
    const int nExit = RunScreenSaverWindow(&screen, RecordingByWindowProc, TRUE, [&](const MSG& msg) {
        if (msg.message != WM_TIMER)
            return;
        ++nTicks;
        if (nTicks == 1)
            screen.PlugWindow(16, 12);
        if (nTicks == 4)
            screen.UnplugWindow(0);
        if (nTicks == 8)
            PostMessage(msg.hwnd, WM_CLOSE, 0, 0);
    });
    g_pSeenByWindow = nullptr;
    EXPECT_EQ(nExit, 0);
    ASSERT_EQ(CountFor(seen, 1, WM_CREATE), 1) << "no window for the new monitor";
    const auto created = std::find_if(seen.begin(), seen.end(),
                                      [](const CSeenMessage& m) { return m.nIndex == 1 && m.message == WM_CREATE; });
    EXPECT_EQ(created->nRunWindows, 2);
    EXPECT_EQ(CountFor(seen, 0, WM_DESTROY), 1);
    EXPECT_EQ(CountFor(seen, 1, WM_DESTROY), 1);
    // After window 0 went, only window 1 ticked: the run went on.
    const auto gone = std::find_if(seen.begin(), seen.end(),
                                   [](const CSeenMessage& m) { return m.nIndex == 0 && m.message == WM_DESTROY; });
    ASSERT_NE(gone, seen.end());
    int nAfter = 0;
    for (auto it = gone + 1; it != seen.end(); ++it) {
        EXPECT_NE(it->nIndex, 0) << "window 0 got a message after it was destroyed";
        nAfter += it->message == WM_TIMER;
    }
    EXPECT_GE(nAfter, 3);
}

// The last monitor going ends the run.
TEST(HostLoop, TheLastMonitorGoingEndsTheRun)
{
    std::vector<CSeenMessage> seen;
    g_pSeenByWindow = &seen;
    CHeadlessScreen screen(32, 24);
    screen.AddWindow(16, 12);
    int nTicks = 0;
    const int nExit = RunScreenSaverWindow(&screen, RecordingByWindowProc, TRUE, [&](const MSG& msg) {
        if (msg.message == WM_TIMER && ++nTicks == 2) {
            screen.UnplugWindow(1);
            screen.UnplugWindow(0);
        }
    });
    g_pSeenByWindow = nullptr;
    EXPECT_EQ(nExit, 0);
    EXPECT_EQ(CountFor(seen, 0, WM_DESTROY), 1);
    EXPECT_EQ(CountFor(seen, 1, WM_DESTROY), 1);
    EXPECT_EQ(nTicks, 2) << "the run went on without a monitor";
}

} // namespace
