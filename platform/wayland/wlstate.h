// What the desktop and its screens share inside the Wayland back end: the
// GTK connection, the run's ending flags and the one event loop.
#pragma once

#include "platform/host/framebuffer.h"
#include "platform/host/pointerwatch.h"
#include "platform/wayland/desktop.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

struct CWaylandDesktop::CState {
    GdkDisplay* pDisplay = nullptr;
    bool bLayerShell = false;
    bool bSeat = true; // false: no input can reach the run
    int fdCompositor = -1;
    bool bGone = false;      // the compositor's connection was lost
    bool bSignalled = false; // SIGTERM or SIGINT arrived
    bool bEnding = false;    // surfaces hidden; frames go unseen
    guint nSigTerm = 0;
    guint nSigInt = 0;
    guint nEndRequests = 0; // the watch on the quit requests' socket
    std::function<bool()> fnTakeEndRequest;
    std::vector<std::unique_ptr<CWaylandScreen>> screens;
    std::deque<int> frames; // the windows whose frames were granted, in that order
    // Outputs that came while the run goes on: their surfaces until shown.
    bool bFollowing = false;
    std::vector<CWaylandScreen::CState*> pending;

    // Hides every surface at once.
    void EndRun();
    // A surface made and shown on the monitor, at the end of the screens; not
    // yet drawable (Finish).
    CWaylandScreen::CState* MakeScreen(GdkMonitor* pMonitor);
    // A monitor that came: its surface, told as kindAdded once shown.
    void OnOutputAdded(GdkMonitor* pMonitor);
    void TakeShownScreens();
    // Ends the run as input does: every surface hidden, the first window closed.
    void EndOnRequest();
    // One turn of the event loop: blocks up to nTimeoutMs (0: does not block).
    void Pump(int nTimeoutMs);
    // Runs the loop until bDone() holds or nLimitMs pass; answers bDone().
    template <class F>
    bool PumpUntil(F bDone, int nLimitMs);
    // The first queued event of any window (resizes only when bResizeToo):
    // input and the rest before any granted frame, frames in the order granted.
    bool TakeQueued(CScreenEvent* pEvent, bool bResizeToo);
    // Pumps until an event can be taken or the clock reaches nUntilMillis.
    CScreenEvent Wait(std::uint64_t nUntilMillis);
};

struct CWaylandScreen::CState {
    CWaylandDesktop::CState* pDesk = nullptr;
    CWaylandOutput output;
    GdkMonitor* pMonitor = nullptr;
    GtkWidget* pWindow = nullptr;
    GdkFrameClock* pClock = nullptr;
    cairo_surface_t* pImage = nullptr; // what the surface shows, the compositor's pixel format
    bool bLayer = false;
    bool bMapped = false;
    bool bGone = false;
    int nScale = 1;
    int nPendingScale = 1; // of the resize waiting in the queue
    int nDpi = 96;

    CFrameBuffer frame{false}; // device pixels, top down
    std::deque<CScreenEvent> queued;
    CPointerWatch pointer;

    std::uint64_t nPaints = 0; // frames the surface's clock has painted
    bool bFrameRequested = false;
    guint nFallback = 0; // the timeout granting a frame the clock does not
    std::int64_t nClockAtFirst = 0;
    std::int64_t nClockAtLast = 0;

    void AllocateFrameBuffer(int w, int h);
    // Configured and painted once: it can be drawn on after Finish, which
    // makes its frame buffer at its size.
    bool IsShown() const;
    void Finish();
    // Copies the changed rectangles to the surface's image and damages
    // them; false when nothing changed.
    bool ShowDirty();
    void OnInput(const CScreenEvent& ev, bool bEnds);
    void MarkGone();
    // The frame asked for may be drawn: kindFrame for this window.
    void GrantFrame();
};

// What GDK says of a monitor.
CWaylandOutput DescribeWaylandMonitor(GdkMonitor* pMonitor);

template <class F>
bool CWaylandDesktop::CState::PumpUntil(F bDone, int nLimitMs)
{
    const gint64 nEnd = g_get_monotonic_time() + gint64(nLimitMs) * 1000;
    while (!bDone()) {
        const gint64 nLeft = nEnd - g_get_monotonic_time();
        if (nLeft <= 0 || bGone) {
            return bDone();
        }
        Pump(int((nLeft + 999) / 1000));
    }
    return true;
}
