// The saver window's procedure: owns the show, runs the one-shot slide timer,
// blackens the window and starts the music. Every message is passed on to
// the framework's default handling.
#include "platform/files/file.h"
#include "platform/host/clientdc.h"
#include "platform/host/msgqueue.h"
#include "platform/host/scrnsave.h"
#include "platform/host/wnd.h"
#include "platform/resources/resource.h"
#include "resources/module.h"
#include "saver/midi.h"
#include "saver/saverproc.h"
#include "settings/settings.h"
#include "show/slideshow.h"

#include <algorithm>

namespace {

// The process-wide objects of the saver window: the show (made on the first
// message, released when the window is destroyed), the client rectangle and
// the slide timer's identifier (0: no timer).
CSlideShow* g_pShow = nullptr;
CRect g_rcClient;
UINT_PTR g_nTimer = 0;

constexpr UINT_PTR kSlideTimerId = 1;

// The slide period: 6500 ms at speed 0 down to 1500 ms at speed 100. Only an
// edited registry holds a speed outside 0..100; it is taken as the nearest end.
UINT GetSlidePeriod(int nSpeed)
{
    return static_cast<UINT>(6500 - 50 * std::clamp(nSpeed, kMinSpeed, kMaxSpeed));
}

} // namespace

CSlideShow* GetSaverShow()
{
    return g_pShow;
}

LRESULT ScreenSaverProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_pShow == nullptr) {
        g_rcClient = CRect();
        g_pShow = new CSlideShow;
    }
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    CSaverSettings* pSettings = GetSaverSettings();

    switch (message) {
    case WM_CREATE: {
        AfxSetResourceHandle(GetPixsavModule());
        if (pSettings->GetEnableMusic()) {
            const CString path = pSettings->GetMidiFileName();
            CFileStatus status;
            if (CFile::GetStatus(path.c_str(), status))
                PlayMidiFile(path.c_str());
        }
        g_pShow->Initialize();
        g_nTimer = SetTimer(hWnd, kSlideTimerId, GetSlidePeriod(pSettings->GetSpeed()), nullptr);
        break;
    }
    case WM_TIMER: {
        // One-shot in effect: the next period counts from the end of this slide.
        KillTimer(hWnd, g_nTimer);
        CClientDC dc(pWnd);
        pWnd->GetClientRect(&g_rcClient);
        g_pShow->ShowNext(&dc, g_rcClient);
        g_nTimer = SetTimer(hWnd, kSlideTimerId, GetSlidePeriod(pSettings->GetSpeed()), nullptr);
        break;
    }
    case WM_ERASEBKGND: {
        // The whole client area, not only the part that needs it.
        pWnd->GetClientRect(&g_rcClient);
        CClientDC dc(pWnd);
        CGdiObject* pOldBrush = dc.SelectStockObject(BLACK_BRUSH);
        dc.Rectangle(&g_rcClient);
        dc.SelectObject(pOldBrush);
        break;
    }
    case WM_DESTROY:
        if (g_nTimer != 0) {
            KillTimer(hWnd, g_nTimer);
            g_nTimer = 0;
        }
        break;
    default: break;
    }

    const LRESULT lResult = DefScreenSaverProc(hWnd, message, wParam, lParam);
    if (message == WM_DESTROY) {
        // The run is over: release the show with its slides, effects and
        // processed pictures, so the process ends with nothing left.
        delete g_pShow;
        g_pShow = nullptr;
    }
    return lResult;
}
