// The saver's screen on an X display: the window for each way the saver
// runs (full screen with a window per monitor, preview child, a given
// window, the demo window), its
// frame buffer shown through MIT-SHM or XPutImage, input and window events,
// and transition frames granted at each monitor's own refresh.
#pragma once

#include "platform/host/framebuffer.h"
#include "platform/host/screen.h"
#include "platform/x11/cmdline.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CX11Screen : public CScreen {
public:
    enum OpenResult {
        openReady,        // the window is up; run the saver on it
        openOtherRunning, // a full-screen saver runs already and was raised
        openFailed,       // see the error text
    };

    CX11Screen();
    ~CX11Screen() override;
    CX11Screen(const CX11Screen&) = delete;
    CX11Screen& operator=(const CX11Screen&) = delete;

    // Connects to $DISPLAY and makes the window the command asks for
    // (modeFullScreen, modePreview, modeWindow or modeDemo).
    OpenResult Open(const CSaverCommand& cmd, std::string* pstrError);

    CSurface GetFrameBuffer() override;
    void Present(const CRect& rc) override;
    void OnFrameDrawn() override;
    void RequestFrame() override;
    void Flush() override;
    std::uint64_t GetTimeMillis() override;
    CScreenEvent WaitForEvent(std::uint64_t nUntilMillis) override;
    CScreenEvent PollEvent() override;
    void HideWindow() override;
    void HideWindow(int nWindow);
    // Full screen: a window per monitor (window 0 is this screen).
    int GetWindowCount() override;
    CScreen* GetWindowScreen(int nWindow) override;
    // Which window pWindow is (GetWindowScreen's index), -1 for none.
    int GetWindowIndex(CScreen* pWindow);

    // The CScreen calls for window nWindow.
    CSurface GetFrameBuffer(int nWindow);
    void Present(int nWindow, const CRect& rc);
    void OnFrameDrawn(int nWindow);
    void RequestFrame(int nWindow);
    void Flush(int nWindow);

    // What the display told us (for reports and tests).
    int GetDpi() const;
    double GetRefreshHz(int nWindow = 0) const; // of the monitor the window is on
    bool IsShared() const;                      // MIT-SHM in use
    unsigned long GetWindowId() const;
    // A window's transition frames shown since the last call, and the time
    // from the first of them to the last; the window by index or by its
    // screen (GetWindowScreen).
    int TakeFrameCount(double* pdSpanMs, int nWindow = 0);
    int TakeFrameCount(double* pdSpanMs, CScreen* pWindow);
    CFrameStats TakeFrameStats(int nWindow);
    // Called after each transition frame has been shown (for traces).
    void SetFrameObserver(std::function<void()> observer);

private:
    struct CState;
    std::unique_ptr<CState> m_pState;
};
