// The order GetMessage hands out frames, ticks and input: input and closing
// first, so a run that must end draws nothing more; ticks and frames by the
// time each became due, so no window starves another. Each window here runs
// a "slide" on its tick: it asks for a few frames, one per WM_FRAME, and
// sets its timer again after the last. On the headless screen frames come
// at once; on a paced screen (below) at 16 ms slots, each costing 10 ms.
#include "platform/host/clientdc.h"
#include "platform/host/headless.h"
#include "platform/host/msgloop.h"
#include "platform/host/msgqueue.h"
#include "platform/host/scrnsave.h"
#include "platform/host/wnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr UINT kPeriod = 1000;

// What a case does at a moment of the run ("T0": window 0's first tick,
// "F1": a frame of window 1 ...), and what the windows do by themselves.
struct CRunPlan {
    int nFramesPerSlide = 2;
    std::string strAt;                            // the moment
    std::function<void(CHeadlessScreen*)> action; // done at it, before the window's own handling
    bool bAskIsRunOver = false;                   // each frame asks IsRunOver first and stops when over
};

struct CRun {
    CHeadlessScreen* pScreen = nullptr;
    CRunPlan plan;
    std::vector<std::string> seen;
    std::vector<int> framesLeft;
};
CRun* g_pRun = nullptr;

std::string Label(UINT message, const std::string& strIndex)
{
    switch (message) {
    case WM_TIMER: return "T" + strIndex;
    case WM_FRAME: return "F" + strIndex;
    case WM_KEYDOWN: return "K" + strIndex;
    case WM_CLOSE: return "C" + strIndex;
    case WM_DESTROY: return "D" + strIndex;
    default: return std::string();
    }
}

LRESULT SlideProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    const std::string strIndex = std::to_string(pWnd->GetIndex());
    CRun& run = *g_pRun;
    const std::string strSeen = Label(message, strIndex);
    // A moment is seen once (window 0's second tick is not "T0" again);
    // its action comes first, as if it had happened just then.
    if (!strSeen.empty() && strSeen == run.plan.strAt && run.plan.action) {
        auto action = std::move(run.plan.action);
        run.plan.action = nullptr;
        action(run.pScreen);
    }
    switch (message) {
    case WM_CREATE:
        run.framesLeft.resize(std::size_t(pWnd->GetIndex()) + 1);
        SetTimer(hWnd, 1, kPeriod, nullptr);
        break;
    case WM_TIMER:
        KillTimer(hWnd, 1);
        run.framesLeft[std::size_t(pWnd->GetIndex())] = run.plan.nFramesPerSlide;
        pWnd->RequestFrame();
        break;
    case WM_FRAME: {
        if (run.plan.bAskIsRunOver && IsRunOver(hWnd)) {
            run.seen.push_back("over" + strIndex);
            return 0;
        }
        CClientDC dc(pWnd);
        dc.PatBlt(0, 0, 4, 4, WHITENESS);
        dc.MarkFrameDrawn();
        if (--run.framesLeft[std::size_t(pWnd->GetIndex())] > 0)
            pWnd->RequestFrame();
        else
            SetTimer(hWnd, 1, kPeriod, nullptr);
        break;
    }
    default: break;
    }
    if (!strSeen.empty())
        run.seen.push_back(strSeen);
    return DefScreenSaverProc(hWnd, message, wParam, lParam);
}

CScreenEvent MakeEvent(CScreenEvent::Kind kind, int nWindow = 0)
{
    CScreenEvent ev;
    ev.kind = kind;
    ev.nWindow = nWindow;
    return ev;
}

struct OrderCase {
    const char* pszName;
    int nWindows;
    BOOL bCloseOnInput;
    CRunPlan plan;
    std::vector<std::string> expected; // the start of what the windows see
};

void PrintTo(const OrderCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class MessageOrderTest : public testing::TestWithParam<OrderCase> {};

TEST_P(MessageOrderTest, FramesTicksAndInputInTheirOrder)
{
    const OrderCase& c = GetParam();
    CHeadlessScreen screen(16, 16);
    for (int i = 1; i < c.nWindows; ++i)
        screen.AddWindow(16, 16);
    CRun run;
    run.pScreen = &screen;
    run.plan = c.plan;
    g_pRun = &run;
    // A run that goes on is closed once it has shown what the case looks at.
    RunScreenSaverWindow(&screen, &SlideProc, c.bCloseOnInput, [&](const MSG&) {
        if (run.seen.size() >= c.expected.size() && screen.GetTimeMillis() < 100 * kPeriod)
            screen.QueueEvent(MakeEvent(CScreenEvent::kindClose));
    });
    g_pRun = nullptr;
    ASSERT_GE(run.seen.size(), c.expected.size());
    const std::vector<std::string> start(run.seen.begin(), run.seen.begin() + std::ptrdiff_t(c.expected.size()));
    EXPECT_EQ(start, c.expected);
    // Nothing is drawn after a close has been seen.
    bool bClosed = false;
    for (const std::string& str : run.seen) {
        bClosed = bClosed || str[0] == 'C';
        EXPECT_FALSE(bClosed && str[0] == 'F') << "a frame after the close";
    }
}

CRunPlan Plan(int nFrames, std::string strAt = "", std::function<void(CHeadlessScreen*)> action = nullptr,
              bool bAskIsRunOver = false)
{
    return CRunPlan{nFrames, std::move(strAt), std::move(action), bAskIsRunOver};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageOrderTest,
    testing::Values(
        // Ticks due at the same time come before the frames they ask for;
        // then the windows' frames take turns, and each window's next tick
        // comes a period after its last frame.
        OrderCase{"TicksThenFramesTakingTurns",
                  2,
                  TRUE,
                  Plan(3),
                  {"T0", "T1", "F0", "F1", "F0", "F1", "F0", "F1", "T0", "T1", "F0", "F1"}},
        OrderCase{"OneWindowsFramesInARow", 1, TRUE, Plan(3), {"T0", "F0", "F0", "F0", "T0", "F0"}},
        // A key arriving while a frame is ready ends the run before it.
        OrderCase{"AKeyGoesBeforeAReadyFrame",
                  2,
                  TRUE,
                  Plan(3, "F0", [](CHeadlessScreen* p) { p->QueueEvent(MakeEvent(CScreenEvent::kindKey)); }),
                  {"T0", "T1", "F0", "K0", "C0", "D0", "D1"}},
        // In a preview the key ends nothing: the frames go on after it.
        OrderCase{"APreviewsKeyGoesBeforeTheFrameAndTheFramesGoOn",
                  1,
                  FALSE,
                  Plan(3, "F0", [](CHeadlessScreen* p) { p->QueueEvent(MakeEvent(CScreenEvent::kindKey)); }),
                  {"T0", "F0", "K0", "F0", "F0", "T0"}},
        // The screen closing (a signal, the window gone) mid-run.
        OrderCase{"TheScreenClosingMidRun",
                  2,
                  FALSE,
                  Plan(3, "F1", [](CHeadlessScreen* p) { p->QueueEvent(MakeEvent(CScreenEvent::kindClose, 1)); }),
                  {"T0", "T1", "F0", "F1", "C1", "D1", "D0"}},
        // A key that comes while a frame is being drawn: the frame asks
        // IsRunOver and stops, and no frame comes after.
        OrderCase{"IsRunOverMidFrame",
                  2,
                  TRUE,
                  Plan(
                      3, "F0", [](CHeadlessScreen* p) { p->QueueEvent(MakeEvent(CScreenEvent::kindKey, 1)); }, true),
                  {"T0", "T1", "over0", "K1", "C1", "D1", "D0"}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.pszName); });

// A display's clock in miniature: frames are granted at the next 16 ms
// slot after they are asked for, and the clock moves only by waiting and
// by the 20 ms each frame takes to draw (slower than the refresh).
class CPacedScreen : public CScreen {
public:
    static constexpr std::uint64_t kSlot = 16;
    static constexpr std::uint64_t kFrameCost = 20;

    CPacedScreen(CPacedScreen* pMain, int nIndex) : m_pMain(pMain != nullptr ? pMain : this), m_nIndex(nIndex) {}
    CSurface GetFrameBuffer() override { return CSurface(); }
    void Present(const CRect&) override {}
    void OnFrameDrawn() override { m_pMain->m_nNow += kFrameCost; }
    void RequestFrame() override
    {
        if (m_nSlot == 0)
            m_nSlot = (m_pMain->m_nNow / kSlot + 1) * kSlot;
    }
    void Flush() override {}
    std::uint64_t GetTimeMillis() override { return m_pMain->m_nNow; }
    CScreenEvent WaitForEvent(std::uint64_t nUntil) override
    {
        CPacedScreen& m = *m_pMain;
        CPacedScreen* pFirst = nullptr;
        for (CPacedScreen* p : m.m_windows)
            if (p->m_nSlot != 0 && (pFirst == nullptr || p->m_nSlot < pFirst->m_nSlot))
                pFirst = p;
        CScreenEvent ev;
        if (pFirst != nullptr && pFirst->m_nSlot <= std::max(m.m_nNow, nUntil)) {
            m.m_nNow = std::max(m.m_nNow, pFirst->m_nSlot);
            pFirst->m_nSlot = 0;
            ev.kind = CScreenEvent::kindFrame;
            ev.nWindow = pFirst->m_nIndex;
            return ev;
        }
        if (nUntil == kWaitForever)
            ev.kind = CScreenEvent::kindClose;
        else
            m.m_nNow = std::max(m.m_nNow, nUntil);
        return ev;
    }
    int GetWindowCount() override { return int(m_windows.size()); }
    CScreen* GetWindowScreen(int n) override
    {
        return n >= 0 && n < GetWindowCount() ? m_windows[std::size_t(n)] : nullptr;
    }

    std::vector<CPacedScreen*> m_windows; // on the main screen: every window's, itself first

private:
    CPacedScreen* m_pMain;
    int m_nIndex;
    std::uint64_t m_nNow = 0;
    std::uint64_t m_nSlot = 0; // the frame asked for, 0: none
};

// Window 0 runs 200 frames a slide, window 1 two; window 1's ticks and
// frames come when they are due while window 0's run goes on, and window 0
// keeps its pace (a frame every second slot) meanwhile.
TEST(MessageOrderPaced, ALongRunStarvesNoOtherWindow)
{
    CPacedScreen screen(nullptr, 0);
    CPacedScreen second(&screen, 1);
    screen.m_windows = {&screen, &second};
    struct CSeen {
        std::string str;
        std::uint64_t nAt;
    };
    std::vector<CSeen> seen;
    std::vector<int> framesLeft(2);
    static std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> s_proc;
    s_proc = [&](HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        CWnd* pWnd = CWnd::FromHandle(hWnd);
        const int n = pWnd->GetIndex();
        switch (message) {
        case WM_CREATE: SetTimer(hWnd, 1, kPeriod + UINT(n) * 8, nullptr); break;
        case WM_TIMER:
            seen.push_back({std::string(1, 'T').append(std::to_string(n)), screen.GetTimeMillis()});
            KillTimer(hWnd, 1);
            framesLeft[std::size_t(n)] = n == 0 ? 200 : 2;
            pWnd->RequestFrame();
            break;
        case WM_FRAME:
            seen.push_back({std::string(1, 'F').append(std::to_string(n)), screen.GetTimeMillis()});
            pWnd->GetScreen()->OnFrameDrawn();
            if (--framesLeft[std::size_t(n)] > 0)
                pWnd->RequestFrame();
            else
                SetTimer(hWnd, 1, kPeriod, nullptr);
            break;
        default: break;
        }
        if (screen.GetTimeMillis() > 9000)
            PostMessage(hWnd, WM_CLOSE, 0, 0);
        return DefScreenSaverProc(hWnd, message, wParam, lParam);
    };
    RunScreenSaverWindow(
        &screen, [](HWND h, UINT m, WPARAM w, LPARAM l) { return s_proc(h, m, w, l); }, FALSE);
    s_proc = nullptr;

    std::vector<std::uint64_t> ticks1;
    std::vector<std::uint64_t> frames0;
    for (const CSeen& s : seen) {
        if (s.str == "T1")
            ticks1.push_back(s.nAt);
        if (s.str == "F0")
            frames0.push_back(s.nAt);
    }
    ASSERT_GE(frames0.size(), 200u);
    ASSERT_GE(ticks1.size(), 3u) << "window 1 has had several slides while window 0's one went on";
    EXPECT_LT(ticks1[2], frames0[199]);
    EXPECT_LE(ticks1[0], 1008 + CPacedScreen::kFrameCost) << "window 1's first tick waits at most for a frame";
    std::uint64_t nLongestGap0 = 0;
    for (std::size_t i = 1; i < 200; ++i)
        nLongestGap0 = std::max(nLongestGap0, frames0[i] - frames0[i - 1]);
    // Window 0's frames: one per two slots, but a frame of window 1 between
    // them may push one into the next.
    EXPECT_LE(nLongestGap0, 3 * CPacedScreen::kSlot) << "window 0 waited for more than window 1's frame";
}

} // namespace
