// The saver thread's message queue. GetMessage answers, in this order:
//  1. messages already queued, oldest first: posted ones and the screen's
//     input, close, resize and expose events turned into messages (WM_FRAME
//     is not among them, see 4);
//  2. WM_QUIT once the loop must end: no frame or timer after it;
//  3. when a timer is due or a frame ready, the screen's events that have
//     already arrived are taken first, without waiting, and go to 1: input
//     and closing always come before a frame or a tick, so a run that must
//     end draws nothing more;
//  4. then due timers (WM_TIMER) and ready frames (WM_FRAME, one at most
//     per window) by the time each became due, the one waiting longest
//     first; a timer before a frame of the same millisecond, frames in the
//     order the screen granted them: no window starves the others;
//  5. else it waits for the screen's next event or the next timer.
// Timers run on the screen's clock.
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
    // Messages queued and not yet taken by GetMessage, oldest first
    // (without the ready frames).
    const std::deque<MSG>& GetPending() const { return m_messages; }

    // Whether a WM_FRAME for the window is ready and not yet taken.
    BOOL HasFrame(HWND hWnd) const;
    // The window's ready frame is not delivered (its window is going).
    void DropFrame(HWND hWnd) { TakeFrame(hWnd); }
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
    struct CFrame {
        HWND hWnd;
        std::uint64_t nReady; // the screen's clock when it was granted
    };
    // Turns a screen event into messages for the event window.
    void PostScreenEvent(const CScreenEvent& ev);
    void AddFrame(HWND hWnd);
    BOOL TakeFrame(HWND hWnd);

    CScreen* m_pScreen;
    std::vector<HWND> m_eventWindows; // where screen events go, by window index
    std::deque<MSG> m_messages;
    std::vector<CTimer> m_timers;
    std::deque<CFrame> m_frames; // ready frames, in the order granted
    BOOL m_bQuit;
    int m_nExitCode;
};

// SetTimer and KillTimer on the queue of the handle's window.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT_PTR nIDEvent);
