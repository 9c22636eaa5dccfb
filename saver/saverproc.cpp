// The saver window's procedure: owns the show, runs the one-shot slide timer,
// blackens the window and starts the music. A tick begins on the timer and
// draws one frame per WM_FRAME; the period counts from the end of the tick.
// On several monitors each window has its own show, timer and frames on
// the one loop, and the next slide of every show is prepared on one worker
// thread; the music and the slide sound come from the first window. Every
// message is passed on to the framework's default handling.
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
// message, released when it is destroyed), the client rectangle, the
// slide timer's identifier (0: no timer) and where its tick stands.
struct CSaverWindow {
    enum class EPhase {
        Idle,    // the timer runs toward the next tick
        Waiting, // the tick is due and waits, frame by frame, for its slide
        Drawing, // the tick draws a frame per WM_FRAME
    };
    HWND hWnd = nullptr;
    std::unique_ptr<CSlideShow> pShow;
    CRect rcClient;
    UINT_PTR nTimer = 0;
    EPhase ePhase = EPhase::Idle;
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
CSaverTickObserver* g_pTickObserver = nullptr;
CSaverRunOptions g_runOptions;
// Prepares the next slides of every window; made with the first window,
// joined when the last is gone.
std::unique_ptr<CSlideWorker> g_pWorker;

constexpr UINT_PTR kSlideTimerId = 1;

// The slide period: 6500 ms at speed 0 down to 1500 ms at speed 100. Only an
// edited registry holds a speed outside 0..100; it is taken as the nearest end.
UINT GetSlidePeriod(int nSpeed)
{
    return static_cast<UINT>(6500 - 50 * std::clamp(nSpeed, kMinSpeed, kMaxSpeed));
}

void ArmTimer(CSaverWindow& state)
{
    state.ePhase = CSaverWindow::EPhase::Idle;
    state.nTimer = SetTimer(state.hWnd, kSlideTimerId, GetSlidePeriod(GetSaverSettings()->GetSpeed()), nullptr);
}

// The tick has been drawn: the next period counts from now.
void EndTick(CSaverWindow& state)
{
    ArmTimer(state);
    if (g_pTickObserver != nullptr)
        g_pTickObserver->OnTickEnd(state.hWnd);
}

// The tick's slide is ready: it starts, and draws on at each frame.
void BeginTick(CSaverWindow& state, CWnd* pWnd)
{
    if (g_pTickObserver != nullptr)
        g_pTickObserver->OnTickBegin(state.hWnd);
    CClientDC dc(pWnd);
    pWnd->GetClientRect(&state.rcClient);
    if (state.pShow->BeginNext(&dc, state.rcClient)) {
        state.ePhase = CSaverWindow::EPhase::Drawing;
        pWnd->RequestFrame();
    } else {
        EndTick(state);
    }
}

// The tick is due. On a real screen it begins at the first frame its
// slide is ready for, so that even its first frame is paced; on the tick
// clock at once, waiting for its slide if need be.
void StartTick(CSaverWindow& state, CWnd* pWnd)
{
    if (g_runOptions.bStartAtOnce) {
        state.ePhase = CSaverWindow::EPhase::Waiting;
        pWnd->RequestFrame();
        return;
    }
    if (!state.pShow->IsNextPrepared()) {
        CClientDC dc(pWnd);
        if (!state.pShow->WaitForNext(&dc)) {
            ArmTimer(state); // the run is over: the window closes next
            return;
        }
    }
    BeginTick(state, pWnd);
}

void OnFrame(CSaverWindow& state, CWnd* pWnd)
{
    switch (state.ePhase) {
    case CSaverWindow::EPhase::Idle: break;
    case CSaverWindow::EPhase::Waiting:
        if (state.pShow->IsNextPrepared())
            BeginTick(state, pWnd);
        else
            pWnd->RequestFrame();
        break;
    case CSaverWindow::EPhase::Drawing: {
        BOOL bMore = FALSE;
        {
            CClientDC dc(pWnd);
            bMore = state.pShow->StepNext(&dc);
        }
        if (bMore)
            pWnd->RequestFrame();
        else
            EndTick(state);
        break;
    }
    }
}

} // namespace

void SetSaverShowObserver(CShowObserver* pObserver)
{
    g_pObserver = pObserver;
}

void SetSaverTickObserver(CSaverTickObserver* pObserver)
{
    g_pTickObserver = pObserver;
}

void SetSaverRunOptions(const CSaverRunOptions& options)
{
    g_runOptions = options;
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
        // Monitors start on pictures spread over the list, or (with fewer
        // pictures than monitors) monitor m at slide m.
        options.nFirstSlide = pWnd->GetIndex();
        options.nWindow = pWnd->GetIndex();
        options.nWindowCount = std::max(1, pWnd->GetRunWindowCount());
        options.bSound = bFirst;
        options.pObserver = g_pObserver;
        // The monitors' shows share the one memory budget for processed pictures.
        options.nBudgetShare = std::max(1, pWnd->GetRunWindowCount());
        // The effects read their captions from the artwork as they are made.
        AfxSetResourceHandle(GetPixsavModule());
        state.pShow = std::make_unique<CSlideShow>(options);
        if (g_pWorker == nullptr)
            g_pWorker = std::make_unique<CSlideWorker>();
        state.pShow->SetWorker(g_pWorker.get());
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
        {
            // The first slide is prepared while the window is still black.
            CClientDC dc(pWnd);
            pWnd->GetClientRect(&state.rcClient);
            pShow->PrepareNext(&dc, state.rcClient);
        }
        if (g_runOptions.bStartAtOnce)
            StartTick(state, pWnd);
        else
            ArmTimer(state);
        break;
    }
    case WM_TIMER:
        // One-shot in effect: the next period counts from the end of this slide.
        KillTimer(hWnd, state.nTimer);
        state.nTimer = 0;
        if (state.ePhase == CSaverWindow::EPhase::Idle)
            StartTick(state, pWnd);
        break;
    case WM_FRAME: OnFrame(state, pWnd); break;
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
        // Nothing of the show runs on the worker once the window is gone.
        pShow->CancelPreparation();
        if (state.ePhase == CSaverWindow::EPhase::Drawing) {
            pShow->StopTick();
            state.ePhase = CSaverWindow::EPhase::Idle;
            if (g_pTickObserver != nullptr)
                g_pTickObserver->OnTickEnd(hWnd);
        }
        break;
    default: break;
    }

    const LRESULT lResult = DefScreenSaverProc(hWnd, message, wParam, lParam);
    if (message == WM_ERASEBKGND && state.ePhase == CSaverWindow::EPhase::Drawing) {
        // Exposed while the picture comes in: it is drawn again whole.
        CClientDC dc(pWnd);
        pShow->RepaintTick(&dc);
    }
    if ((message == WM_SIZE || message == WM_ERASEBKGND) && state.ePhase != CSaverWindow::EPhase::Idle) {
        // A new frame buffer may come without the frame asked for on the
        // old one: asking again is the same request.
        pWnd->RequestFrame();
    }
    if (message == WM_DESTROY) {
        // The run is over: the window's entry goes, and with it the show
        // with its slides, effects and processed pictures, so the process
        // ends with nothing left.
        std::erase_if(g_windows, [hWnd](const std::unique_ptr<CSaverWindow>& p) { return p->hWnd == hWnd; });
        if (g_windows.empty())
            g_pWorker.reset();
    }
    return lResult;
}
