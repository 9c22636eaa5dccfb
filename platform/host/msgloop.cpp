// The one loop of the saver process.
#include "platform/host/msgloop.h"

#include "platform/host/msgqueue.h"
#include "platform/host/wnd.h"

int RunScreenSaverWindow(CScreen* pScreen, WNDPROC pfnWndProc, BOOL bCloseOnInput)
{
    CMessageQueue queue(pScreen);
    CWnd wnd(pScreen, &queue, pfnWndProc, bCloseOnInput);
    wnd.Create();
    pScreen->Flush();
    MSG msg;
    while (queue.GetMessage(&msg)) {
        CWnd* pTarget = CWnd::FromHandle(msg.hwnd);
        if (pTarget != nullptr)
            pTarget->SendMessage(msg.message, msg.wParam, msg.lParam);
        pScreen->Flush();
    }
    // Never leave without WM_DESTROY, whatever ended the loop.
    wnd.DestroyWindow();
    return queue.GetExitCode();
}
