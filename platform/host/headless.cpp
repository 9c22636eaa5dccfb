// The headless screen: a black frame buffer in memory, a clock that jumps to
// whatever time it is asked to wait for; further windows share both.
#include "platform/host/headless.h"

#include <algorithm>

// Simulates a screen without real waiting: events come from a queue, and a timed wait on an empty
// queue moves the clock straight to the requested time. Added windows keep their own pixels and
// statistics but reach the main screen's queue and clock through m_pMain. Presented rectangles
// gather in the frame buffer until a flush, a drawn frame or TakePresented moves them into one
// union.
CHeadlessScreen::CHeadlessScreen(int nWidth, int nHeight, int nDpi)
    : m_nDpi(nDpi), m_nNow(0), m_nFrames(0), m_pMain(this)
{
    m_frame.Allocate(nWidth, nHeight);
}

CSurface CHeadlessScreen::GetFrameBuffer()
{
    return m_frame.GetSurface(m_nDpi);
}

void CHeadlessScreen::Present(const CRect& rc)
{
    m_frame.Present(rc);
}

void CHeadlessScreen::ShowDirty()
{
    for (const CRect& rc : m_frame.TakeDirty())
        m_rcPresented.UnionRect(m_rcPresented, rc);
}

void CHeadlessScreen::Flush()
{
    ShowDirty();
}

void CHeadlessScreen::OnFrameDrawn()
{
    ++m_nFrames;
    ShowDirty();
    // Milliseconds become nanoseconds here; with no slot passed, no frame counts as late.
    m_frame.CountFrame(static_cast<std::int64_t>(m_pMain->m_nNow) * 1000000);
    if (m_frameSink)
        m_frameSink(GetFrameBuffer());
}

int CHeadlessScreen::GetIndexOnMain()
{
    for (int i = 0; i < m_pMain->GetWindowCount(); ++i)
        if (m_pMain->GetWindowScreen(i) == this)
            return i;
    return 0;
}

void CHeadlessScreen::RequestFrame()
{
    // One frame event per window at most is queued. WaitForEvent clears the flag on handing it
    // out, so a request made while handling that frame queues another.
    if (m_bFrameRequested)
        return;
    m_bFrameRequested = true;
    CScreenEvent ev;
    ev.kind = CScreenEvent::kindFrame;
    ev.nWindow = GetIndexOnMain();
    m_pMain->m_events.push_back(ev);
}

CScreen* CHeadlessScreen::GetWindowScreen(int nWindow)
{
    if (nWindow == 0)
        return this;
    // Window n is m_windows[n - 1], window 0 being this screen: with two added, 2 is valid and 3
    // gives null.
    if (nWindow < 0 || nWindow > static_cast<int>(m_windows.size()))
        return nullptr;
    return m_windows[static_cast<std::size_t>(nWindow - 1)].get();
}

CHeadlessScreen* CHeadlessScreen::AddWindow(int nWidth, int nHeight)
{
    m_windows.push_back(std::make_unique<CHeadlessScreen>(nWidth, nHeight, m_nDpi));
    // The constructor made the window its own main; left so, it would have a separate clock and
    // queue.
    m_windows.back()->m_pMain = this;
    return m_windows.back().get();
}

CHeadlessScreen* CHeadlessScreen::PlugWindow(int nWidth, int nHeight)
{
    CHeadlessScreen* pWindow = m_pMain->AddWindow(nWidth, nHeight);
    CScreenEvent ev;
    ev.kind = CScreenEvent::kindAdded;
    ev.nWindow = m_pMain->GetWindowCount() - 1;
    m_pMain->m_events.push_back(ev);
    return pWindow;
}

void CHeadlessScreen::UnplugWindow(int nWindow)
{
    CScreenEvent ev;
    ev.kind = CScreenEvent::kindRemoved;
    ev.nWindow = nWindow;
    m_pMain->m_events.push_back(ev);
}

CScreenEvent CHeadlessScreen::WaitForEvent(std::uint64_t nUntilMillis)
{
    if (m_pMain != this)
        return m_pMain->WaitForEvent(nUntilMillis);
    if (!m_events.empty()) {
        const CScreenEvent ev = m_events.front();
        m_events.pop_front();
        if (ev.kind == CScreenEvent::kindFrame)
            if (auto* pWindow = static_cast<CHeadlessScreen*>(GetWindowScreen(ev.nWindow)))
                pWindow->m_bFrameRequested = false;
        return ev;
    }
    CScreenEvent ev;
    // An endless wait on an empty queue could never finish, so it answers with a close.
    if (nUntilMillis == kWaitForever) {
        ev.kind = CScreenEvent::kindClose;
        return ev;
    }
    // A time already past leaves the clock alone, so it never runs backwards.
    m_nNow = std::max(m_nNow, nUntilMillis);
    return ev;
}

void CHeadlessScreen::Resize(int nWidth, int nHeight)
{
    m_frame.Allocate(nWidth, nHeight);
    CScreenEvent ev;
    ev.kind = CScreenEvent::kindResize;
    // Read back from the buffer, where negative sizes have become 0.
    ev.x = m_frame.GetWidth();
    ev.y = m_frame.GetHeight();
    ev.nWindow = GetIndexOnMain();
    m_pMain->m_events.push_back(ev);
}

CRect CHeadlessScreen::TakePresented()
{
    ShowDirty();
    const CRect rc = m_rcPresented;
    m_rcPresented = CRect();
    return rc;
}
