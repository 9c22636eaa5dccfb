// The framework's default handling of saver messages: input ends a full-screen
// run, closing destroys the window, destroying ends the loop, erasing paints
// the class background (black).
#include "platform/host/clientdc.h"
#include "platform/host/msgqueue.h"
#include "platform/host/scrnsave.h"
#include "platform/host/wnd.h"

#include <cstdlib>

namespace {

void CloseOnInput(CWnd* pWnd)
{
    if (pWnd->GetCloseOnInput())
        pWnd->PostMessage(WM_CLOSE, 0, 0);
}

} // namespace

LRESULT DefScreenSaverProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    if (pWnd == nullptr)
        return 0;
    switch (message) {
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        CloseOnInput(pWnd);
        return 0;
    case WM_ACTIVATEAPP:
        if (!wParam)
            CloseOnInput(pWnd);
        return 0;
    case WM_MOUSEMOVE: {
        const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        if (!pWnd->m_bPointerSeen) {
            pWnd->m_bPointerSeen = TRUE;
            pWnd->m_ptPointerFirst = pt;
        } else if (std::abs(pt.x - pWnd->m_ptPointerFirst.x) > kPointerSlack ||
                   std::abs(pt.y - pWnd->m_ptPointerFirst.y) > kPointerSlack) {
            CloseOnInput(pWnd);
        }
        return 0;
    }
    case WM_CLOSE:
        pWnd->DestroyWindow();
        return 0;
    case WM_DESTROY:
        pWnd->GetQueue()->PostQuit(0);
        return 0;
    case WM_ERASEBKGND: {
        CRect rc;
        pWnd->GetClientRect(&rc);
        CClientDC dc(pWnd);
        dc.PatBlt(rc.left, rc.top, rc.Width(), rc.Height(), BLACKNESS);
        return 1;
    }
    default:
        return 0;
    }
}
