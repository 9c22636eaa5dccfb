// Message order as msgqueue.h says: queued messages, then input that has
// arrived, then due timers and ready frames by their due time; a slow tick
// never piles up timer messages behind it.
#include "platform/host/msgqueue.h"

#include "platform/host/wnd.h"

#include <algorithm>

// Merges posted messages, screen events, timers and frame grants into one stream that GetMessage
// hands out a message at a time. Screen events go through PostScreenEvent, which picks the handle
// from the window table and calls Post, where frames split off into a list of their own. Timers
// stay in their list and become messages only when GetMessage picks one. Nothing here locks, so
// the calls belong on one thread.
CMessageQueue::CMessageQueue(CScreen* pScreen) : m_pScreen(pScreen), m_bQuit(FALSE), m_nExitCode(0) {}

int CMessageQueue::AddEventWindow(HWND hWnd)
{
    m_eventWindows.push_back(hWnd);
    return static_cast<int>(m_eventWindows.size()) - 1;
}

// The slot is nulled, not erased, so the later windows keep their index: after window 1 of 0, 1, 2
// goes, events for window 2 still find slot 2.
void CMessageQueue::RemoveEventWindow(HWND hWnd)
{
    for (HWND& h : m_eventWindows)
        if (h == hWnd)
            h = nullptr;
}

void CMessageQueue::Post(const MSG& msg)
{
    if (msg.message == WM_FRAME)
        AddFrame(msg.hwnd);
    else
        m_messages.push_back(msg);
}

void CMessageQueue::AddFrame(HWND hWnd)
{
    // A second grant before the first is taken is dropped, so the window keeps its earlier place
    // and ready time.
    if (HasFrame(hWnd))
        return;
    m_frames.push_back(CFrame{hWnd, m_pScreen->GetTimeMillis()});
}

BOOL CMessageQueue::HasFrame(HWND hWnd) const
{
    return std::any_of(m_frames.begin(), m_frames.end(), [&](const CFrame& f) { return f.hWnd == hWnd; });
}

BOOL CMessageQueue::TakeFrame(HWND hWnd)
{
    const auto it = std::find_if(m_frames.begin(), m_frames.end(), [&](const CFrame& f) { return f.hWnd == hWnd; });
    if (it == m_frames.end())
        return FALSE;
    m_frames.erase(it);
    return TRUE;
}

void CMessageQueue::PostQuit(int nExitCode)
{
    // Only notes the end: GetMessage still hands out what is queued first. A later call replaces
    // the exit code.
    m_bQuit = TRUE;
    m_nExitCode = nExitCode;
}

UINT_PTR CMessageQueue::SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT nElapse)
{
    if (nIDEvent == 0)
        return 0;
    // A request for 3 ms runs as 10: set at clock 1000, it is first due at 1010.
    nElapse = std::max(nElapse, kMinElapse);
    const std::uint64_t nDue = m_pScreen->GetTimeMillis() + nElapse;
    for (CTimer& timer : m_timers) {
        if (timer.hWnd == hWnd && timer.nId == nIDEvent) {
            timer.nElapse = nElapse;
            timer.nDue = nDue;
            return nIDEvent;
        }
    }
    m_timers.push_back(CTimer{hWnd, nIDEvent, nElapse, nDue});
    return nIDEvent;
}

BOOL CMessageQueue::KillTimer(HWND hWnd, UINT_PTR nIDEvent)
{
    const auto it = std::find_if(m_timers.begin(), m_timers.end(),
                                 [&](const CTimer& t) { return t.hWnd == hWnd && t.nId == nIDEvent; });
    if (it == m_timers.end())
        return FALSE;
    m_timers.erase(it);
    // A WM_TIMER already waiting for it goes too.
    std::erase_if(m_messages,
                  [&](const MSG& m) { return m.hwnd == hWnd && m.message == WM_TIMER && m.wParam == nIDEvent; });
    return TRUE;
}

void CMessageQueue::KillTimers(HWND hWnd)
{
    std::erase_if(m_timers, [&](const CTimer& t) { return t.hWnd == hWnd; });
}

void CMessageQueue::PostScreenEvent(const CScreenEvent& ev)
{
    // A new window has no handle yet: the message loop opens it.
    if (ev.kind == CScreenEvent::kindAdded) {
        Post(MSG{nullptr, WM_SCREENADDED, static_cast<WPARAM>(ev.nWindow), 0});
        return;
    }
    // An event may name a window that has no slot yet, and it is then dropped.
    if (ev.nWindow < 0 || static_cast<std::size_t>(ev.nWindow) >= m_eventWindows.size())
        return;
    HWND hWnd = m_eventWindows[static_cast<std::size_t>(ev.nWindow)];
    if (hWnd == nullptr)
        return;
    switch (ev.kind) {
    case CScreenEvent::kindKey: Post(MSG{hWnd, WM_KEYDOWN, 0, 0}); break;
    case CScreenEvent::kindButton: Post(MSG{hWnd, WM_LBUTTONDOWN, 0, 0}); break;
    case CScreenEvent::kindMotion: Post(MSG{hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(ev.x, ev.y)}); break;
    case CScreenEvent::kindFocusLost: Post(MSG{hWnd, WM_ACTIVATEAPP, FALSE, 0}); break;
    case CScreenEvent::kindClose: Post(MSG{hWnd, WM_CLOSE, 0, 0}); break;
    case CScreenEvent::kindResize:
        // The size goes in before the erase, so the window procedure learns the new size before it
        // is asked to blacken the area.
        Post(MSG{hWnd, WM_SIZE, 0, MAKELPARAM(ev.x, ev.y)});
        Post(MSG{hWnd, WM_ERASEBKGND, 0, 0});
        break;
    case CScreenEvent::kindExpose: Post(MSG{hWnd, WM_ERASEBKGND, 0, 0}); break;
    case CScreenEvent::kindFrame: Post(MSG{hWnd, WM_FRAME, 0, 0}); break;
    case CScreenEvent::kindRemoved: Post(MSG{hWnd, WM_SCREENREMOVED, 0, 0}); break;
    case CScreenEvent::kindAdded: break;
    case CScreenEvent::kindNone: break;
    }
}

BOOL CMessageQueue::GetMessage(MSG* pMsg)
{
    for (;;) {
        if (!m_messages.empty()) {
            *pMsg = m_messages.front();
            m_messages.pop_front();
            return TRUE;
        }
        if (m_bQuit) {
            *pMsg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(m_nExitCode), 0};
            return FALSE;
        }
        const std::uint64_t nNow = m_pScreen->GetTimeMillis();
        // With equal due times the first in the list wins; with no timers this is end(), which
        // must be ruled out before due is read.
        auto due = std::min_element(m_timers.begin(), m_timers.end(),
                                    [](const CTimer& a, const CTimer& b) { return a.nDue < b.nDue; });
        const bool bTimerDue = due != m_timers.end() && due->nDue <= nNow;
        if (bTimerDue || !m_frames.empty()) {
            // What has arrived goes first: input ends a run before anything more is drawn.
            const CScreenEvent ev = m_pScreen->WaitForEvent(nNow);
            // Back to the top, so the message made from this event is taken first; the timer or
            // frame stays in its list and is found again later.
            if (ev.kind != CScreenEvent::kindNone) {
                PostScreenEvent(ev);
                continue;
            }
            // At clock 1012, a timer due at 1010 yields to a frame ready since 1005, but one due
            // at 1005 or earlier goes first.
            if (bTimerDue && (m_frames.empty() || due->nDue <= m_frames.front().nReady)) {
                // Counted from now, not from the old due time: a 50 ms timer due at 1000 but taken
                // at 1130 is next due at 1180, and the ticks between are skipped.
                due->nDue = nNow + due->nElapse;
                *pMsg = MSG{due->hWnd, WM_TIMER, due->nId, 0};
                return TRUE;
            }
            *pMsg = MSG{m_frames.front().hWnd, WM_FRAME, 0, 0};
            m_frames.pop_front();
            return TRUE;
        }
        // When the wait reaches this time it returns kindNone, which posts nothing, and the next
        // pass finds the timer due.
        const std::uint64_t nUntil = due != m_timers.end() ? due->nDue : CScreen::kWaitForever;
        const CScreenEvent ev = m_pScreen->WaitForEvent(nUntil);
        PostScreenEvent(ev);
    }
}

void CMessageQueue::PollScreen()
{
    for (;;) {
        const CScreenEvent ev = m_pScreen->PollEvent();
        if (ev.kind == CScreenEvent::kindNone)
            return;
        PostScreenEvent(ev);
        // A screen that must end says so on every call: once is enough.
        if (ev.kind == CScreenEvent::kindClose)
            return;
    }
}

// The callback is ignored: ticks arrive only as WM_TIMER. A window not yet created or already
// destroyed gets no timer.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT nElapse, TIMERPROC)
{
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    if (pWnd == nullptr || !pWnd->IsWindow())
        return 0;
    return pWnd->GetQueue()->SetTimer(hWnd, nIDEvent, nElapse);
}

BOOL KillTimer(HWND hWnd, UINT_PTR nIDEvent)
{
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    return pWnd == nullptr ? FALSE : pWnd->GetQueue()->KillTimer(hWnd, nIDEvent);
}
