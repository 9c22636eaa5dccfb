// The one loop of the saver process.
#include "platform/host/msgloop.h"

#include "platform/host/msgqueue.h"
#include "platform/host/wnd.h"

#include <memory>
#include <vector>

int RunScreenSaverWindow(CScreen* pScreen, WNDPROC pfnWndProc, BOOL bCloseOnInput, const CMessageHook& afterMessage)
{
    CMessageQueue queue(pScreen);
    // One window per screen window (monitor), in their order, on the one queue.
    std::vector<std::unique_ptr<CWnd>> windows;
    std::vector<CScreen*> screens;
    for (int i = 0; i < pScreen->GetWindowCount(); ++i) {
        CScreen* pWindowScreen = pScreen->GetWindowScreen(i);
        if (pWindowScreen == nullptr)
            break;
        screens.push_back(pWindowScreen);
        windows.push_back(std::make_unique<CWnd>(pWindowScreen, &queue, pfnWndProc, bCloseOnInput));
    }
    for (const std::unique_ptr<CWnd>& pWnd : windows)
        pWnd->SetRunWindowCount(static_cast<int>(windows.size()));
    for (const std::unique_ptr<CWnd>& pWnd : windows)
        pWnd->Create();
    auto flushAll = [&] {
        for (CScreen* p : screens)
            p->Flush();
    };
    flushAll();
    // A monitor that comes gets a window of its own at the end; one that
    // goes takes only its window away.
    // (A monitor that went before it was shown leaves its index unused.)
    auto addWindow = [&](int nIndex) {
        CScreen* pWindowScreen = pScreen->GetWindowScreen(nIndex);
        if (pWindowScreen == nullptr || nIndex < static_cast<int>(windows.size()))
            return;
        while (static_cast<int>(windows.size()) < nIndex) {
            queue.AddEventWindow(nullptr);
            windows.push_back(nullptr);
        }
        screens.push_back(pWindowScreen);
        windows.push_back(std::make_unique<CWnd>(pWindowScreen, &queue, pfnWndProc, bCloseOnInput));
        for (const std::unique_ptr<CWnd>& pWnd : windows)
            if (pWnd)
                pWnd->SetRunWindowCount(static_cast<int>(windows.size()));
        windows.back()->Create();
    };
    MSG msg;
    while (queue.GetMessage(&msg)) {
        if (msg.message == WM_SCREENADDED) {
            addWindow(static_cast<int>(msg.wParam));
            flushAll();
            continue;
        }
        CWnd* pTarget = CWnd::FromHandle(msg.hwnd);
        if (pTarget != nullptr && msg.message == WM_SCREENREMOVED) {
            pTarget->DestroyAlone();
            flushAll();
            continue;
        }
        if (pTarget != nullptr)
            pTarget->SendMessage(msg.message, msg.wParam, msg.lParam);
        flushAll();
        if (afterMessage)
            afterMessage(msg);
    }
    // Never leave without WM_DESTROY, whatever ended the loop; one window
    // ending ends them all.
    for (const std::unique_ptr<CWnd>& pWnd : windows)
        if (pWnd)
            pWnd->DestroyWindow();
    return queue.GetExitCode();
}
