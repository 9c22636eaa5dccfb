// The framework's default handling of saver messages: input ends a full-screen
// run, closing destroys the window, destroying ends the loop (unless the
// window's monitor went and others remain), erasing paints
// the class background (black); and whether input waiting ends the run,
// for drawing that is still in progress.
#include "platform/host/clientdc.h"
#include "platform/host/msgqueue.h"
#include "platform/host/scrnsave.h"
#include "platform/host/wnd.h"

#include <algorithm>
#include <vector>

namespace {

void CloseOnInput(CWnd* pWnd)
{
    if (pWnd->GetCloseOnInput())
        pWnd->PostMessage(WM_CLOSE, 0, 0);
}

// Whether message is input that ends a run closing on input; pointer motion
// counts once the watch says it moved away.
bool IsClosingInput(UINT message, WPARAM wParam, LPARAM lParam, CPointerWatch& pointer)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: return true;
    case WM_ACTIVATEAPP: return !wParam;
    case WM_MOUSEMOVE: return pointer.IsMovedAway(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
    default: return false;
    }
}

} // namespace

BOOL IsRunOver(HWND hWnd)
{
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    if (pWnd == nullptr || !pWnd->IsWindow())
        return TRUE;
    CMessageQueue* pQueue = pWnd->GetQueue();
    pQueue->PollScreen();
    if (pQueue->IsQuitting())
        return TRUE;
    // The pointer rule runs on copies: the messages are handled later, and
    // record the first position then.
    struct CPointer {
        CWnd* pWnd;
        CPointerWatch watch;
    };
    std::vector<CPointer> pointers;
    for (const MSG& msg : pQueue->GetPending()) {
        if (msg.message == WM_CLOSE || msg.message == WM_DESTROY)
            return TRUE;
        CWnd* pTarget = CWnd::FromHandle(msg.hwnd);
        if (pTarget == nullptr || !pTarget->GetCloseOnInput())
            continue;
        auto it = std::find_if(pointers.begin(), pointers.end(), [&](const CPointer& p) { return p.pWnd == pTarget; });
        if (it == pointers.end())
            it = pointers.insert(pointers.end(), CPointer{pTarget, pTarget->GetPointerWatch()});
        if (IsClosingInput(msg.message, msg.wParam, msg.lParam, it->watch))
            return TRUE;
    }
    return FALSE;
}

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
    case WM_ACTIVATEAPP:
    case WM_MOUSEMOVE:
        if (IsClosingInput(message, wParam, lParam, pWnd->GetPointerWatch()))
            CloseOnInput(pWnd);
        return 0;
    case WM_CLOSE: pWnd->DestroyWindow(); return 0;
    case WM_DESTROY: {
        // A window whose monitor went leaves the others running, unless it
        // was the last.
        CMessageQueue* pQueue = pWnd->GetQueue();
        const std::vector<HWND>& windows = pQueue->GetEventWindows();
        const bool bOthersLive = std::any_of(windows.begin(), windows.end(), [hWnd](HWND h) {
            const CWnd* p = CWnd::FromHandle(h);
            return h != hWnd && p != nullptr && p->IsWindow();
        });
        if (!pWnd->IsDestroyedAlone() || !bOthersLive)
            pQueue->PostQuit(0);
        return 0;
    }
    case WM_ERASEBKGND: {
        CRect rc;
        pWnd->GetClientRect(&rc);
        CClientDC dc(pWnd);
        dc.PatBlt(rc.left, rc.top, rc.Width(), rc.Height(), BLACKNESS);
        return 1;
    }
    default: return 0;
    }
}
