// The saver thread's message queue: posted messages first, then the screen's
// events turned into window messages, then due timers, as WM_TIMER. Timers
// run on the screen's clock.
#pragma once

#include "platform/host/screen.h"
#include "platform/host/winmsg.h"
#include "platform/types/wintypes.h"

#include <cstdint>
#include <deque>
#include <vector>

class CMessageQueue {
public:
    explicit CMessageQueue(CScreen* pScreen);
    CMessageQueue(const CMessageQueue&) = delete;
    CMessageQueue& operator=(const CMessageQueue&) = delete;

    // The windows the screen's events are delivered to, in the order of the
    // screen's windows (each CWnd adds itself and answers its index).
    int AddEventWindow(HWND hWnd);
    void RemoveEventWindow(HWND hWnd);
    // By window index; null where a window was removed.
    const std::vector<HWND>& GetEventWindows() const { return m_eventWindows; }

    void Post(const MSG& msg);
    // GetMessage answers FALSE (WM_QUIT) once the queue before it is empty.
    void PostQuit(int nExitCode);

    // A periodic timer firing nElapse ms (10 at least) from now and every
    // nElapse ms after; setting an existing id restarts it. Returns the id,
    // 0 for id 0.
    UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT nElapse);
    BOOL KillTimer(HWND hWnd, UINT_PTR nIDEvent);
    void KillTimers(HWND hWnd);
    BOOL HasTimers() const { return !m_timers.empty(); }

    // Waits for the next message; FALSE with WM_QUIT in pMsg when the loop
    // must end.
    BOOL GetMessage(MSG* pMsg);
    int GetExitCode() const { return m_nExitCode; }

    // Takes the events the screen already has, without waiting, and queues
    // them as messages, up to the first close: how a drawing in progress
    // learns of input.
    void PollScreen();
    // Messages queued and not yet taken by GetMessage, oldest first.
    const std::deque<MSG>& GetPending() const { return m_messages; }
    BOOL IsQuitting() const { return m_bQuit; }

    // Shortest period a timer runs with.
    static constexpr UINT kMinElapse = 10;

private:
    struct CTimer {
        HWND hWnd;
        UINT_PTR nId;
        UINT nElapse;
        std::uint64_t nDue;
    };
    // Turns a screen event into messages for the event window.
    void PostScreenEvent(const CScreenEvent& ev);

    CScreen* m_pScreen;
    std::vector<HWND> m_eventWindows; // where screen events go, by window index
    std::deque<MSG> m_messages;
    std::vector<CTimer> m_timers;
    BOOL m_bQuit;
    int m_nExitCode;
};

// SetTimer and KillTimer on the queue of the handle's window.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT_PTR nIDEvent);
