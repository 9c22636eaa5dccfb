// The saver window object: a handle is the object's own address, so looking
// it up needs no table.
#include "platform/host/wnd.h"

#include "platform/host/msgqueue.h"
#include "platform/host/scrnsave.h"

// Ties one screen, the shared queue and a window procedure together under a handle. The
// constructor registers the handle with the queue, Create opens the way for messages, and
// DestroyWindow closes it for good. SendMessage calls the procedure directly, while PostMessage
// goes through the queue; the free functions at the end resolve a handle and forward to the
// object.
CWnd::CWnd(CScreen* pScreen, CMessageQueue* pQueue, WNDPROC pfnWndProc, BOOL bCloseOnInput)
    : m_hWnd(reinterpret_cast<HWND>(this)), m_pScreen(pScreen), m_pQueue(pQueue), m_pfnWndProc(pfnWndProc),
      m_bCloseOnInput(bCloseOnInput), m_nIndex(0), m_bCreated(FALSE), m_bDestroyed(FALSE)
{
    m_nIndex = m_pQueue->AddEventWindow(m_hWnd);
}

// Uses the queue, which must therefore outlive the window.
CWnd::~CWnd()
{
    m_pQueue->KillTimers(m_hWnd);
    m_pQueue->RemoveEventWindow(m_hWnd);
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    // Nothing is checked: the handle must be null or belong to a CWnd that still exists.
    return reinterpret_cast<CWnd*>(hWnd);
}

BOOL CWnd::Create()
{
    if (m_bCreated)
        return FALSE;
    // Set before WM_CREATE, since SendMessage delivers nothing until it is set.
    m_bCreated = TRUE;
    SendMessage(WM_CREATE, 0, 0);
    PostMessage(WM_ERASEBKGND, 0, 0);
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    if (!IsWindow())
        return FALSE;
    // Hidden first, as a destroyed window is.
    m_pScreen->HideWindow();
    // Sent before the flag is set, as SendMessage would drop it afterwards. The clean-up follows,
    // so a timer set while handling WM_DESTROY goes too.
    SendMessage(WM_DESTROY, 0, 0);
    m_bDestroyed = TRUE;
    m_pQueue->KillTimers(m_hWnd);
    m_pQueue->DropFrame(m_hWnd);
    return TRUE;
}

BOOL CWnd::DestroyAlone()
{
    if (!IsWindow())
        return FALSE;
    // Set first, so the window procedure can already read it during WM_DESTROY.
    m_bAlone = TRUE;
    return DestroyWindow();
}

void CWnd::RequestFrame()
{
    if (IsWindow() && !m_pQueue->HasFrame(m_hWnd))
        m_pScreen->RequestFrame();
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    const CSurface frame = m_pScreen->GetFrameBuffer();
    *lpRect = RECT{0, 0, frame.nWidth, frame.nHeight};
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages still queued when the window was destroyed end here.
    if (m_bDestroyed || !m_bCreated)
        return 0;
    return m_pfnWndProc(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_bDestroyed)
        return FALSE;
    m_pQueue->Post(MSG{m_hWnd, message, wParam, lParam});
    return TRUE;
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect)
{
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    if (pWnd == nullptr)
        return FALSE;
    pWnd->GetClientRect(lpRect);
    return TRUE;
}

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    return pWnd == nullptr ? 0 : pWnd->SendMessage(message, wParam, lParam);
}

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    return pWnd == nullptr ? FALSE : pWnd->PostMessage(message, wParam, lParam);
}

BOOL DestroyWindow(HWND hWnd)
{
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    return pWnd == nullptr ? FALSE : pWnd->DestroyWindow();
}
