// The window object of the saver window: its handle, its client rectangle
// (the screen's frame buffer) and the window procedure its messages go to.
#pragma once

#include "platform/host/pointerwatch.h"
#include "platform/host/screen.h"
#include "platform/host/winmsg.h"
#include "platform/types/wintypes.h"

class CMessageQueue;

class CWnd {
public:
    // bCloseOnInput: a full-screen run ends on a key, a button, pointer
    // motion or focus loss; a preview run does not.
    CWnd(CScreen* pScreen, CMessageQueue* pQueue, WNDPROC pfnWndProc, BOOL bCloseOnInput);
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // The window object of a handle this class gave out; null for null.
    static CWnd* FromHandle(HWND hWnd);
    HWND GetSafeHwnd() const { return m_hWnd; }

    // Sends WM_CREATE and queues the first erase. FALSE when already created.
    BOOL Create();
    // Hides the window (CScreen::HideWindow), sends WM_DESTROY (once) and
    // stops the window's timers; later messages are not delivered.
    BOOL DestroyWindow();
    // Destroys the window as DestroyWindow does while the run goes on in the
    // other windows (its monitor went); the last window so destroyed ends
    // the run too.
    BOOL DestroyAlone();
    BOOL IsDestroyedAlone() const { return m_bAlone; }
    BOOL IsWindow() const { return m_bCreated && !m_bDestroyed; }

    // {0, 0, width, height} of the frame buffer, read again on every call.
    void GetClientRect(LPRECT lpRect) const;

    // Calls the window procedure, unless the window is destroyed.
    LRESULT SendMessage(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL PostMessage(UINT message, WPARAM wParam, LPARAM lParam);

    CScreen* GetScreen() const { return m_pScreen; }
    // One WM_FRAME for this window when its next frame can be shown (none
    // more while one is ready and not yet taken).
    void RequestFrame();

    // The window's place among the run's windows: 0 on the first monitor.
    int GetIndex() const { return m_nIndex; }
    // How many windows the run has (one per monitor), set by the message loop.
    int GetRunWindowCount() const { return m_nRunWindowCount; }
    void SetRunWindowCount(int nCount) { m_nRunWindowCount = nCount; }
    CMessageQueue* GetQueue() const { return m_pQueue; }
    BOOL GetCloseOnInput() const { return m_bCloseOnInput; }

    // The pointer rule's state for the window's input messages; a copy
    // judges input still waiting without recording anything.
    CPointerWatch& GetPointerWatch() { return m_pointerWatch; }

private:
    HWND m_hWnd;
    CPointerWatch m_pointerWatch;
    CScreen* m_pScreen;
    CMessageQueue* m_pQueue;
    WNDPROC m_pfnWndProc;
    BOOL m_bCloseOnInput;
    int m_nIndex;
    int m_nRunWindowCount = 1;
    BOOL m_bCreated;
    BOOL m_bDestroyed;
    BOOL m_bAlone = FALSE;
};

// The Win32-style calls on a handle.
BOOL GetClientRect(HWND hWnd, LPRECT lpRect);
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL DestroyWindow(HWND hWnd);
