// The saver on a Wayland desktop: one connection to the compositor (GTK 3),
// its outputs, and a full-screen surface per output that serves as a saver
// window's screen. On a compositor with the layer shell each surface is an
// overlay layer anchored to all four edges with the keyboard to itself;
// without it (GNOME), a full-screen window on that output. Every surface of
// a desktop shares one event loop, and the first screen opened reports the
// events of all of them (CScreenEvent::nWindow: the output's index).
//
// Input on any surface, SIGTERM or SIGINT, a request to end (pixsav --quit)
// or losing the compositor ends the run: every surface is hidden at once, so the desktop comes back within a
// frame, and a transition under way stops at its next frame. An output
// plugged in gets a surface and a window of its own; one unplugged takes its
// surface and window away, the last output gone ends the run.
#pragma once

#include "platform/host/screen.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct CWaylandOutput {
    std::string strName; // the output's make and model
    int nX = 0;          // layout position and size, logical pixels
    int nY = 0;
    int nWidth = 0;
    int nHeight = 0;
    int nScale = 1;
    double dRefreshHz = 0.0; // 0 when the compositor does not say
};

class CWaylandScreen;

class CWaylandDesktop {
public:
    CWaylandDesktop();
    ~CWaylandDesktop();
    CWaylandDesktop(const CWaylandDesktop&) = delete;
    CWaylandDesktop& operator=(const CWaylandDesktop&) = delete;

    // Connects to $WAYLAND_DISPLAY and installs the SIGTERM and SIGINT
    // handlers. Once per process.
    bool Open(std::string* pstrError);

    // How many outputs the compositor has.
    int GetOutputCount() const;
    bool HasLayerShell() const;
    // Whether the compositor has a seat: without one no input reaches the
    // run (a headless compositor), only --quit and the signals end it.
    bool HasSeat() const;

    // From now on an output that comes gets a surface of its own, told by
    // the first screen as kindAdded once shown (at the end of the screens).
    void FollowOutputs();

    // Watches fd (readable) for requests to end the run: when fnTake says one
    // came, the run ends as on input. Once the screens are open.
    void EndOnRequest(int fd, std::function<bool()> fnTake);

    // Without the layer shell: whether the compositor kept the screen's
    // full-screen window within its output's size. A kiosk that stretches
    // every window over all its outputs does not; one window is then all the
    // run uses, the others closed (from nFirst on, never the first) before
    // the run starts.
    bool PlacesWindowOnItsOutput(const CWaylandScreen* pScreen) const;
    void CloseScreensFrom(int nFirst);

    // A surface covering output nOutput (0 to GetOutputCount() - 1), shown
    // and sized by the compositor when this returns; the desktop owns it.
    CWaylandScreen* OpenScreen(int nOutput, std::string* pstrError);

    struct CState;

private:
    std::unique_ptr<CState> m_pState;
};

class CWaylandScreen : public CScreen {
public:
    ~CWaylandScreen() override;

    CSurface GetFrameBuffer() override;
    void Present(const CRect& rc) override;
    void OnFrameDrawn() override;
    void RequestFrame() override;
    void Flush() override;
    std::uint64_t GetTimeMillis() override;
    CScreenEvent WaitForEvent(std::uint64_t nUntilMillis) override;
    CScreenEvent PollEvent() override;
    void HideWindow() override;
    // The first screen opened is the run's: its windows are every output's
    // screen, and its events are theirs.
    int GetWindowCount() override;
    CScreen* GetWindowScreen(int nWindow) override;

    const CWaylandOutput& GetOutput() const;
    int GetDpi() const;
    bool IsLayerSurface() const;
    // Transition frames shown since the last call, the time from the first
    // of them to the last, and the frames the output's clock ran meanwhile.
    int TakeFrameCount(double* pdSpanMs, int* pnOutputFrames);

    // The back end's own view of it.
    struct CState;
    CState* GetState() const { return m_pState.get(); }

private:
    friend class CWaylandDesktop;
    explicit CWaylandScreen(std::unique_ptr<CState> pState);
    std::unique_ptr<CState> m_pState;
};
