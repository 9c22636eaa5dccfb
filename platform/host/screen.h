// The seam between the screen-saver framework and a display: a back end gives
// the saver window's frame buffer, shows what changed, grants transition
// frames at the window's refresh, keeps the clock and waits for events; on
// several monitors, one window per monitor. Headless, X11 and Wayland
// implement it.
#pragma once

#include "platform/draw/dc.h"
#include "platform/types/wintypes.h"

#include <cstdint>

// What a back end reports from WaitForEvent. Input is reported as it is; the
// framework (DefScreenSaverProc) decides whether it ends the run.
struct CScreenEvent {
    enum Kind {
        kindNone,      // the wait reached its time with nothing to report
        kindKey,       // a key was pressed
        kindButton,    // a mouse button was pressed
        kindMotion,    // the pointer is at (x, y), client coordinates
        kindFocusLost, // the window lost the input focus to another window
        kindClose,     // the run must end: close button, signal, parent gone, display gone
        kindResize,    // the client area is now x by y pixels; the frame buffer was remade
        kindExpose,    // rc needs redrawing (the framework blackens the whole window)
        kindFrame,     // the frame nWindow asked for with RequestFrame may be drawn now
        kindAdded,     // a monitor came: nWindow is a new window, GetWindowScreen(nWindow) its screen
        kindRemoved,   // window nWindow's monitor went: that window ends, the others go on (its
                       // screen stays valid, unseen, until this screen goes)
    };
    Kind kind = kindNone;
    int x = 0;
    int y = 0;
    CRect rc;
    int nWindow = 0; // which of the run's windows (GetWindowScreen) it concerns
};

class CScreen {
public:
    static constexpr std::uint64_t kWaitForever = UINT64_MAX;

    virtual ~CScreen() = default;

    // The window's 24-bit frame buffer: client width and height, and the DPI
    // text and transition steps scale by. It stays valid until WaitForEvent
    // reports kindResize; device contexts are opened on it per message.
    virtual CSurface GetFrameBuffer() = 0;

    // rc (frame-buffer coordinates, already clipped to it) was changed. It
    // must reach the glass no later than the next OnFrameDrawn or Flush.
    virtual void Present(const CRect& rc) = 0;

    // One picture drawing has ended: a transition frame. Everything presented
    // so far is sent to the glass and the frame is counted; nothing waits
    // here (frames are paced by RequestFrame). The headless screen hands the
    // frame to its frame sink.
    virtual void OnFrameDrawn() = 0;

    // Asks for one kindFrame event for this window when its next frame can
    // be shown: at the window's next refresh on a real display, at once on
    // the headless screen (its clock does not move). Asking again before the
    // event arrives is the same request. The caller draws one frame per
    // event and asks again for the next; nothing waits here.
    virtual void RequestFrame() = 0;

    // The end of a dispatched message: everything presented reaches the
    // glass. No waiting for a refresh is needed.
    virtual void Flush() = 0;

    // The clock timers run on, in milliseconds, never going back. Virtual for
    // the headless screen, monotonic for a real display.
    virtual std::uint64_t GetTimeMillis() = 0;

    // Waits until an event arrives or the clock reaches nUntilMillis
    // (kWaitForever: no time limit), and returns the first event or kindNone
    // at the time limit. The headless clock jumps to nUntilMillis at once; a
    // headless wait without limit and without events reports kindClose, since
    // nothing could ever arrive.
    virtual CScreenEvent WaitForEvent(std::uint64_t nUntilMillis) = 0;

    // The first event that has already arrived, or kindNone, without
    // waiting: for a drawing in progress. It never remakes a frame buffer
    // (the drawing holds it): a resize is kept for a later WaitForEvent.
    virtual CScreenEvent PollEvent() { return WaitForEvent(GetTimeMillis()); }

    // The window is being destroyed: it leaves the glass at once, before
    // WM_DESTROY releases what the run holds (the desktop comes back
    // without waiting for that). Nothing by default.
    virtual void HideWindow() {}

    // A full-screen run on several monitors has a window on each: window 0
    // is this screen; monitors that come while it runs add windows at the
    // end (kindAdded), those that go keep their index (kindRemoved); every window has its own frame buffer, presenting and
    // frames through its own screen object, while the clock and the events
    // of all of them are this screen's (CScreenEvent::nWindow tells which).
    // The screens live as long as this one.
    virtual int GetWindowCount() { return 1; }
    virtual CScreen* GetWindowScreen(int nWindow) { return nWindow == 0 ? this : nullptr; }
};
