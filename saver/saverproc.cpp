// The saver window's procedure: owns the show, runs the one-shot slide timer,
// blackens the window and starts the music. On several monitors each window
// has its own show and timer; the music and the slide sound come from the
// first. Every message is passed on to the framework's default handling.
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
#include <memory>
#include <vector>

namespace {

// What each saver window owns: the show (made on the window's first
// message, released when it is destroyed), the client rectangle and the
// slide timer's identifier (0: no timer).
struct CSaverWindow {
    HWND hWnd = nullptr;
    std::unique_ptr<CSlideShow> pShow;
    CRect rcClient;
    UINT_PTR nTimer = 0;
};
// Held by pointer: a message handled inside another (WM_DESTROY inside
// WM_CLOSE) may add or remove entries while the outer one holds its own.
std::vector<std::unique_ptr<CSaverWindow>> g_windows;

CSaverWindow& FindWindow(HWND hWnd)
{
    for (const std::unique_ptr<CSaverWindow>& p : g_windows)
        if (p->hWnd == hWnd)
            return *p;
    g_windows.push_back(std::make_unique<CSaverWindow>());
    g_windows.back()->hWnd = hWnd;
    return *g_windows.back();
}

CShowObserver* g_pObserver = nullptr; // given to every new show

constexpr UINT_PTR kSlideTimerId = 1;

// The slide period: 6500 ms at speed 0 down to 1500 ms at speed 100. Only an
// edited registry holds a speed outside 0..100; it is taken as the nearest end.
UINT GetSlidePeriod(int nSpeed)
{
    return static_cast<UINT>(6500 - 50 * std::clamp(nSpeed, kMinSpeed, kMaxSpeed));
}

} // namespace

void SetSaverShowObserver(CShowObserver* pObserver)
{
    g_pObserver = pObserver;
}

CSlideShow* GetSaverShowOf(HWND hWnd)
{
    for (const std::unique_ptr<CSaverWindow>& p : g_windows)
        if (p->hWnd == hWnd)
            return p->pShow.get();
    return nullptr;
}

CSlideShow* GetSaverShow()
{
    for (const std::unique_ptr<CSaverWindow>& p : g_windows)
        if (CWnd* pWnd = CWnd::FromHandle(p->hWnd); pWnd != nullptr && pWnd->GetIndex() == 0)
            return p->pShow.get();
    return nullptr;
}

LRESULT ScreenSaverProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CSaverWindow& state = FindWindow(hWnd);
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    // The first monitor's window plays the music and the slide sound.
    const bool bFirst = pWnd->GetIndex() == 0;
    if (state.pShow == nullptr) {
        state.rcClient = CRect();
        CShowOptions options;
        // Monitor m starts at slide m, so the monitors do not mirror each other.
        options.nFirstSlide = pWnd->GetIndex();
        options.bSound = bFirst;
        options.pObserver = g_pObserver;
        // The monitors' shows share the one memory budget for processed pictures.
        options.nBudgetShare = std::max(1, pWnd->GetRunWindowCount());
        // The effects read their captions from the artwork as they are made.
        AfxSetResourceHandle(GetPixsavModule());
        state.pShow = std::make_unique<CSlideShow>(options);
    }
    CSlideShow* pShow = state.pShow.get();
    CSaverSettings* pSettings = GetSaverSettings();

    switch (message) {
    case WM_CREATE: {
        if (bFirst && pSettings->GetEnableMusic()) {
            const CString path = pSettings->GetMidiFileName();
            CFileStatus status;
            if (CFile::GetStatus(path.c_str(), status))
                PlayMidiFile(path.c_str());
        }
        pShow->Initialize();
        state.nTimer = SetTimer(hWnd, kSlideTimerId, GetSlidePeriod(pSettings->GetSpeed()), nullptr);
        break;
    }
    case WM_TIMER: {
        // One-shot in effect: the next period counts from the end of this slide.
        KillTimer(hWnd, state.nTimer);
        CClientDC dc(pWnd);
        pWnd->GetClientRect(&state.rcClient);
        pShow->ShowNext(&dc, state.rcClient);
        state.nTimer = SetTimer(hWnd, kSlideTimerId, GetSlidePeriod(pSettings->GetSpeed()), nullptr);
        break;
    }
    case WM_ERASEBKGND: {
        // The whole client area, not only the part that needs it.
        pWnd->GetClientRect(&state.rcClient);
        CClientDC dc(pWnd);
        CGdiObject* pOldBrush = dc.SelectStockObject(BLACK_BRUSH);
        dc.Rectangle(&state.rcClient);
        dc.SelectObject(pOldBrush);
        break;
    }
    case WM_DESTROY:
        if (state.nTimer != 0) {
            KillTimer(hWnd, state.nTimer);
            state.nTimer = 0;
        }
        break;
    default: break;
    }

    const LRESULT lResult = DefScreenSaverProc(hWnd, message, wParam, lParam);
    if (message == WM_DESTROY) {
        // The run is over: the window's entry goes, and with it the show
        // with its slides, effects and processed pictures, so the process
        // ends with nothing left.
        std::erase_if(g_windows, [hWnd](const std::unique_ptr<CSaverWindow>& p) { return p->hWnd == hWnd; });
    }
    return lResult;
}
