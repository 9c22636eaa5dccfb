// A screen in memory with a virtual clock: timers fire at once in clock
// terms, and every transition frame can be handed to a sink (the render
// tool saves them as files). 96 DPI.
#pragma once

#include "platform/host/framebuffer.h"
#include "platform/host/screen.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class CHeadlessScreen : public CScreen {
public:
    using FrameSink = std::function<void(const CSurface& frame)>;

    CHeadlessScreen(int nWidth, int nHeight, int nDpi = 96);

    CSurface GetFrameBuffer() override;
    void Present(const CRect& rc) override;
    void OnFrameDrawn() override;
    void RequestFrame() override;
    void Flush() override;
    std::uint64_t GetTimeMillis() override { return m_pMain->m_nNow; }
    CScreenEvent WaitForEvent(std::uint64_t nUntilMillis) override;
    int GetWindowCount() override { return 1 + static_cast<int>(m_windows.size()); }
    CScreen* GetWindowScreen(int nWindow) override;

    // One more window (a further monitor) of nWidth x nHeight, sharing this
    // screen's clock and events; it is window GetWindowCount() - 1.
    CHeadlessScreen* AddWindow(int nWidth, int nHeight);
    // A monitor coming and going while the run goes on: a window added and
    // announced (kindAdded), or window nWindow announced gone (kindRemoved;
    // its screen stays).
    CHeadlessScreen* PlugWindow(int nWidth, int nHeight);
    void UnplugWindow(int nWindow);

    // Called with the frame buffer after each picture drawing.
    void SetFrameSink(FrameSink sink) { m_frameSink = std::move(sink); }
    // Events handed out by the next waits, before any time passes (queued
    // on the main screen, whichever window it is called on).
    void QueueEvent(const CScreenEvent& ev) { m_pMain->m_events.push_back(ev); }
    // A new client size: the frame buffer is remade black and a kindResize
    // is queued.
    void Resize(int nWidth, int nHeight);

    int GetFrameCount() const { return m_nFrames; }
    // The window's frame statistics since the last call (times on the
    // virtual clock).
    CFrameStats TakeFrameStats() { return m_frame.TakeStats(); }
    // Union of the rectangles presented since the last call.
    CRect TakePresented();

private:
    int GetIndexOnMain();
    // What changed goes to the union TakePresented answers.
    void ShowDirty();

    CFrameBuffer m_frame{true}; // bottom up: the layout of a 24-bit bitmap file
    int m_nDpi;
    std::uint64_t m_nNow;
    int m_nFrames;
    CRect m_rcPresented;
    std::deque<CScreenEvent> m_events;
    bool m_bFrameRequested = false; // a kindFrame for this window is queued
    FrameSink m_frameSink;
    CHeadlessScreen* m_pMain; // the screen whose clock and events this window shares (itself for window 0)
    std::vector<std::unique_ptr<CHeadlessScreen>> m_windows;
};
