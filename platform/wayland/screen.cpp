// One output's surface. The frame buffer is 24-bit top-down in device
// pixels (the output's scale times its logical size); the changed
// rectangles are copied into the surface's image and damaged, and GTK's
// frame clock, which waits for the compositor's frame callback, paces the
// transition frames: a frame asked for is granted when the clock has
// painted (after-paint), or after 250 ms on an output that paints nothing.
#include "platform/clock/clock.h"
#include "platform/host/rowconvert.h"
#include "platform/host/scrnsave.h"
#include "platform/wayland/wlstate.h"

#include <gtk-layer-shell/gtk-layer-shell.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace {

constexpr char kTitle[] = "Pixwell Screen Saver";
// How long a surface may take to be shown, and the longest a transition
// frame waits for its output's clock (an output that is off sends none).
constexpr int kShowLimitMs = 5000;
constexpr int kFrameLimitMs = 250;

// 24-bit blue-green-red rows into the image's 32-bit pixels (blue, green,
// red, unused in memory order on a little-endian machine; the image's
// format leaves the unused byte unread).
void CopyRows(const CSurface& from, cairo_surface_t* pTo, const CRect& rc)
{
    // Nothing here checks bounds: rc must already lie inside both buffers, which the clipping in
    // Present ensures.
    unsigned char* pBase = cairo_image_surface_get_data(pTo);
    const int nStride = cairo_image_surface_get_stride(pTo);
    for (int y = rc.top; y < rc.bottom; ++y) {
        // Source pixels are 3 bytes apart and target pixels 4, so rc.left = 10 starts at byte 30
        // of one row and byte 40 of the other.
        ConvertBgrRowToX8r8g8b8(from.Row(y) + rc.left * 3,
                                reinterpret_cast<std::uint32_t*>(pBase + std::ptrdiff_t(y) * nStride) + rc.left,
                                rc.Width());
    }
}

// Paints the whole image and leaves clipping to the damaged area to GTK. Until OpenScreen has
// allocated the frame buffer there is no image, and the surface is plain black. Returning TRUE
// keeps GTK from drawing anything further.
gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer pData)
{
    auto* s = static_cast<CWaylandScreen::CState*>(pData);
    if (s->pImage != nullptr) {
        cairo_set_source_surface(cr, s->pImage, 0, 0);
    } else {
        cairo_set_source_rgb(cr, 0, 0, 0);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    return TRUE;
}

void OnAfterPaint(GdkFrameClock*, gpointer pData)
{
    auto* s = static_cast<CWaylandScreen::CState*>(pData);
    ++s->nPaints;
    if (s->bFrameRequested) {
        s->GrantFrame();
    }
}

gboolean OnFrameFallback(gpointer pData)
{
    auto* s = static_cast<CWaylandScreen::CState*>(pData);
    s->nFallback = 0; // removed as this returns
    s->GrantFrame();
    return G_SOURCE_REMOVE;
}

// OpenScreen waits for this flag together with the first paint.
gboolean OnMapped(GtkWidget*, GdkEvent*, gpointer pData)
{
    static_cast<CWaylandScreen::CState*>(pData)->bMapped = true;
    return FALSE;
}

// Every key press ends the run; the event says only that there was one, not which key.
gboolean OnKey(GtkWidget*, GdkEventKey*, gpointer pData)
{
    CScreenEvent ev;
    ev.kind = CScreenEvent::kindKey;
    static_cast<CWaylandScreen::CState*>(pData)->OnInput(ev, true);
    return TRUE;
}

gboolean OnButton(GtkWidget*, GdkEventButton* pEvent, gpointer pData)
{
    if (pEvent->type != GDK_BUTTON_PRESS) {
        return TRUE; // the double and triple clicks GDK adds
    }
    CScreenEvent ev;
    ev.kind = CScreenEvent::kindButton;
    static_cast<CWaylandScreen::CState*>(pData)->OnInput(ev, true);
    return TRUE;
}

// The pointer at logical (x, y): motion, or entering the surface, which is
// where it is first seen.
void OnPointerAt(CWaylandScreen::CState* s, double x, double y)
{
    CScreenEvent ev;
    ev.kind = CScreenEvent::kindMotion;
    // Events carry device pixels: logical 100.5 at scale 2 becomes 201.
    ev.x = int(x * s->nScale);
    ev.y = int(y * s->nScale);
    const bool bEnds = s->pointer.IsMovedAway(CPoint(ev.x, ev.y));
    // Only the latest position counts.
    if (!s->queued.empty() && s->queued.back().kind == CScreenEvent::kindMotion) {
        // Only a motion at the very end of the queue is replaced, so the order among motions,
        // keys, buttons and resizes is kept.
        s->queued.pop_back();
    }
    s->OnInput(ev, bEnds);
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* pEvent, gpointer pData)
{
    OnPointerAt(static_cast<CWaylandScreen::CState*>(pData), pEvent->x, pEvent->y);
    return TRUE;
}

gboolean OnEnter(GtkWidget*, GdkEventCrossing* pEvent, gpointer pData)
{
    OnPointerAt(static_cast<CWaylandScreen::CState*>(pData), pEvent->x, pEvent->y);
    return TRUE;
}

// The compositor closed the surface (its output is going): the window stays
// ours to destroy.
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer pData)
{
    static_cast<CWaylandScreen::CState*>(pData)->MarkGone();
    return TRUE;
}

// Both pointers are cleared before MarkGone, which would otherwise hide a widget that is being
// destroyed. The screen's destructor disconnects this handler first, so its own gtk_widget_destroy
// does not come through here.
void OnDestroyed(GtkWidget*, gpointer pData)
{
    auto* s = static_cast<CWaylandScreen::CState*>(pData);
    s->pWindow = nullptr;
    s->pClock = nullptr;
    s->MarkGone();
}

void OnSizeAllocate(GtkWidget* pWidget, GdkRectangle* pAllocation, gpointer pData)
{
    auto* s = static_cast<CWaylandScreen::CState*>(pData);
    const int nScale = std::max(gtk_widget_get_scale_factor(pWidget), 1);
    const int w = pAllocation->width * nScale;
    const int h = pAllocation->height * nScale;
    if (s->pImage == nullptr || (w == s->frame.GetWidth() && h == s->frame.GetHeight() && nScale == s->nScale)) {
        return; // before the first frame buffer, or nothing changed
    }
    // A drawing in progress holds the frame buffer: it is remade when the
    // resize is taken from the queue.
    std::erase_if(s->queued, [](const CScreenEvent& ev) { return ev.kind == CScreenEvent::kindResize; });
    CScreenEvent ev;
    ev.kind = CScreenEvent::kindResize;
    ev.x = w;
    ev.y = h;
    s->nPendingScale = nScale;
    s->queued.push_back(ev);
}

// The text DPI at scale 1: GTK's font DPI setting when there is one.
int GetBaseDpi()
{
    gint nXftDpi = -1;
    g_object_get(gtk_settings_get_default(), "gtk-xft-dpi", &nXftDpi, nullptr);
    // The setting is in 1024ths of a dot per inch and is rounded to the nearest: 98304 gives 96.
    // Zero or less means there is no setting, and 96 is assumed.
    return nXftDpi > 0 ? (nXftDpi + 512) / 1024 : 96;
}

} // namespace

void CWaylandScreen::CState::AllocateFrameBuffer(int w, int h)
{
    frame.Allocate(w, h);
    if (pImage != nullptr) {
        cairo_surface_destroy(pImage);
    }
    // Made black: cairo clears a new image's colour channels.
    pImage = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(frame.GetWidth(), 1),
                                        std::max(frame.GetHeight(), 1));
    cairo_surface_set_device_scale(pImage, nScale, nScale);
}

bool CWaylandScreen::CState::ShowDirty()
{
    if (!frame.HasDirty()) {
        return false;
    }
    if (pWindow == nullptr || bGone || pDesk->bEnding) {
        frame.DropDirty();
        return false;
    }
    const CSurface from = frame.GetSurface(nDpi);
    cairo_surface_flush(pImage);
    for (const CRect& rc : frame.TakeDirty()) {
        CopyRows(from, pImage, rc);
        cairo_surface_mark_dirty_rectangle(pImage, rc.left, rc.top, rc.Width(), rc.Height());
        // Logical pixels, rounded outwards.
        const int x0 = rc.left / nScale;
        const int y0 = rc.top / nScale;
        const int x1 = (rc.right + nScale - 1) / nScale;
        const int y1 = (rc.bottom + nScale - 1) / nScale;
        gtk_widget_queue_draw_area(pWindow, x0, y0, x1 - x0, y1 - y0);
    }
    return true;
}

void CWaylandScreen::CState::GrantFrame()
{
    bFrameRequested = false;
    if (nFallback != 0) {
        g_source_remove(nFallback);
        nFallback = 0;
    }
    for (std::size_t i = 0; i < pDesk->screens.size(); ++i) {
        if (pDesk->screens[i]->GetState() == this) {
            pDesk->frames.push_back(int(i));
        }
    }
}

// The event is queued in either case; bEnds is false for pointer motion that the watch does not
// count as moving away.
void CWaylandScreen::CState::OnInput(const CScreenEvent& ev, bool bEnds)
{
    queued.push_back(ev);
    if (bEnds) {
        pDesk->EndRun();
    }
}

void CWaylandScreen::CState::MarkGone()
{
    if (bGone) {
        return;
    }
    bGone = true;
    frame.DropDirty();
    // Its clock paints no more: a frame asked for is not held back.
    if (bFrameRequested) {
        GrantFrame();
    }
    if (pWindow != nullptr && !pDesk->bGone) {
        gtk_widget_hide(pWindow);
    }
    // An output's window ends alone while others are left; the last one
    // gone ends the run.
    CScreenEvent ev;
    ev.kind = CScreenEvent::kindClose;
    for (const std::unique_ptr<CWaylandScreen>& pScreen : pDesk->screens) {
        if (!pScreen->GetState()->bGone) {
            ev.kind = CScreenEvent::kindRemoved;
        }
    }
    queued.push_back(ev);
}

CWaylandScreen* CWaylandDesktop::OpenScreen(int nOutput, std::string* pstrError)
{
    CState& s = *m_pState;
    if (s.pDisplay == nullptr || nOutput < 0 || nOutput >= gdk_display_get_n_monitors(s.pDisplay)) {
        *pstrError = "there is no output " + std::to_string(nOutput);
        return nullptr;
    }
    CWaylandScreen::CState* p = s.MakeScreen(gdk_display_get_monitor(s.pDisplay, nOutput));
    // Shown once the compositor has configured it and its first frame is painted.
    if (!s.PumpUntil([p] { return p->IsShown() || p->bGone; }, kShowLimitMs) || p->bGone || s.bGone) {
        *pstrError = "the compositor did not show a surface on output " + std::to_string(nOutput) + " (" +
                     p->output.strName + ")";
        s.screens.pop_back();
        return nullptr;
    }
    p->Finish();
    return s.screens.back().get();
}

bool CWaylandScreen::CState::IsShown() const
{
    return bMapped && nPaints > 0;
}

void CWaylandScreen::CState::Finish()
{
    // A monitor that has just come is described only now.
    output = DescribeWaylandMonitor(pMonitor);
    nScale = std::max(gtk_widget_get_scale_factor(pWindow), 1);
    nDpi = GetBaseDpi() * nScale;
    AllocateFrameBuffer(gtk_widget_get_allocated_width(pWindow) * nScale,
                        gtk_widget_get_allocated_height(pWindow) * nScale);
}

void CWaylandDesktop::CState::OnOutputAdded(GdkMonitor* pMonitor)
{
    if (!bFollowing || bEnding) {
        return;
    }
    pending.push_back(MakeScreen(pMonitor));
}

void CWaylandDesktop::CState::TakeShownScreens()
{
    for (auto it = pending.begin(); it != pending.end();) {
        CWaylandScreen::CState* p = *it;
        if (p->bGone) {
            it = pending.erase(it); // never shown: it stays gone, without a window
        } else if (p->IsShown()) {
            p->Finish();
            CScreenEvent ev;
            ev.kind = CScreenEvent::kindAdded;
            p->queued.push_front(ev);
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
}

CWaylandScreen::CState* CWaylandDesktop::CState::MakeScreen(GdkMonitor* pMonitor)
{
    CState& s = *this;
    auto pState = std::make_unique<CWaylandScreen::CState>();
    CWaylandScreen::CState* p = pState.get();
    p->pDesk = &s;
    p->pMonitor = pMonitor;
    p->output = DescribeWaylandMonitor(p->pMonitor);
    p->bLayer = s.bLayerShell;

    GtkWindow* pWindow = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    p->pWindow = GTK_WIDGET(pWindow);
    gtk_window_set_title(pWindow, kTitle);
    gtk_widget_set_app_paintable(p->pWindow, TRUE);
    if (p->bLayer) {
        gtk_layer_init_for_window(pWindow);
        gtk_layer_set_namespace(pWindow, "pixsav");
        gtk_layer_set_layer(pWindow, GTK_LAYER_SHELL_LAYER_OVERLAY);
        gtk_layer_set_monitor(pWindow, p->pMonitor);
        for (GtkLayerShellEdge edge : {GTK_LAYER_SHELL_EDGE_LEFT, GTK_LAYER_SHELL_EDGE_RIGHT, GTK_LAYER_SHELL_EDGE_TOP,
                                       GTK_LAYER_SHELL_EDGE_BOTTOM}) {
            gtk_layer_set_anchor(pWindow, edge, TRUE);
        }
        gtk_layer_set_exclusive_zone(pWindow, -1); // over panels too
        gtk_layer_set_keyboard_mode(pWindow, GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE);
    } else {
        gtk_window_set_decorated(pWindow, FALSE);
        gtk_window_set_default_size(pWindow, p->output.nWidth, p->output.nHeight);
        int nMonitor = 0;
        while (nMonitor < gdk_display_get_n_monitors(s.pDisplay) &&
               gdk_display_get_monitor(s.pDisplay, nMonitor) != pMonitor) {
            ++nMonitor;
        }
        gtk_window_fullscreen_on_monitor(pWindow, gdk_display_get_default_screen(s.pDisplay), nMonitor);
    }
    gtk_widget_add_events(p->pWindow,
                          GDK_KEY_PRESS_MASK | GDK_BUTTON_PRESS_MASK | GDK_POINTER_MOTION_MASK | GDK_ENTER_NOTIFY_MASK);
    g_signal_connect(p->pWindow, "draw", G_CALLBACK(&OnDraw), p);
    g_signal_connect(p->pWindow, "map-event", G_CALLBACK(&OnMapped), p);
    g_signal_connect(p->pWindow, "key-press-event", G_CALLBACK(&OnKey), p);
    g_signal_connect(p->pWindow, "button-press-event", G_CALLBACK(&OnButton), p);
    g_signal_connect(p->pWindow, "motion-notify-event", G_CALLBACK(&OnMotion), p);
    g_signal_connect(p->pWindow, "enter-notify-event", G_CALLBACK(&OnEnter), p);
    g_signal_connect(p->pWindow, "delete-event", G_CALLBACK(&OnDelete), p);
    g_signal_connect(p->pWindow, "destroy", G_CALLBACK(&OnDestroyed), p);
    g_signal_connect(p->pWindow, "size-allocate", G_CALLBACK(&OnSizeAllocate), p);
    gtk_widget_realize(p->pWindow);
    GdkCursor* pBlank = gdk_cursor_new_from_name(s.pDisplay, "none");
    gdk_window_set_cursor(gtk_widget_get_window(p->pWindow), pBlank);
    if (pBlank != nullptr) {
        g_object_unref(pBlank);
    }
    p->pClock = gtk_widget_get_frame_clock(p->pWindow);
    g_signal_connect(p->pClock, "after-paint", G_CALLBACK(&OnAfterPaint), p);
    gtk_widget_show(p->pWindow);

    s.screens.push_back(std::unique_ptr<CWaylandScreen>(new CWaylandScreen(std::move(pState))));
    return p;
}

CWaylandScreen::CWaylandScreen(std::unique_ptr<CState> pState) : m_pState(std::move(pState)) {}

CWaylandScreen::~CWaylandScreen()
{
    CState& s = *m_pState;
    if (s.pWindow != nullptr) {
        g_signal_handlers_disconnect_by_data(s.pWindow, &s);
        if (s.pClock != nullptr) {
            g_signal_handlers_disconnect_by_data(s.pClock, &s);
        }
        gtk_widget_destroy(s.pWindow);
    }
    if (s.nFallback != 0) {
        g_source_remove(s.nFallback);
    }
    if (s.pImage != nullptr) {
        cairo_surface_destroy(s.pImage);
    }
}

CSurface CWaylandScreen::GetFrameBuffer()
{
    CState& s = *m_pState;
    return s.frame.GetSurface(s.nDpi);
}

void CWaylandScreen::Present(const CRect& rc)
{
    m_pState->frame.Present(rc);
}

void CWaylandScreen::OnFrameDrawn()
{
    CState& s = *m_pState;
    // A run that is ending (input or a signal seen by the last turn of the
    // loop) shows nothing more.
    if (s.pDesk->bEnding || s.bGone) {
        s.frame.DropDirty();
        return;
    }
    s.ShowDirty();
    s.nClockAtLast = s.pClock != nullptr ? gdk_frame_clock_get_frame_counter(s.pClock) : 0;
    if (s.frame.GetStats().nFrames == 0) {
        s.nClockAtFirst = s.nClockAtLast;
    }
    s.frame.CountFrame(GetMonotonicNanos());
}

void CWaylandScreen::RequestFrame()
{
    CState& s = *m_pState;
    if (s.bFrameRequested) {
        return;
    }
    s.bFrameRequested = true;
    // An output gone or a run ending paints nothing: nothing to wait for.
    if (s.pClock == nullptr || s.bGone || s.pDesk->bEnding || s.pDesk->bGone) {
        s.GrantFrame();
        return;
    }
    // The frame drawn since is painted by this cycle; with nothing drawn
    // the cycle still comes at the output's pace.
    gdk_frame_clock_request_phase(s.pClock, GDK_FRAME_CLOCK_PHASE_PAINT);
    s.nFallback = g_timeout_add(kFrameLimitMs, &OnFrameFallback, &s);
}

// Queues the redraw without waiting; the painting comes with a later turn of the event loop.
void CWaylandScreen::Flush()
{
    m_pState->ShowDirty();
}

std::uint64_t CWaylandScreen::GetTimeMillis()
{
    return GetMonotonicMillis();
}

// The first queued event of any of the run's windows, tagged with its
// window; a resize remakes that window's frame buffer as it is taken. Then
// the frames granted.
bool CWaylandDesktop::CState::TakeQueued(CScreenEvent* pEvent, bool bResizeToo)
{
    TakeShownScreens();
    for (std::size_t i = 0; i < screens.size(); ++i) {
        CWaylandScreen::CState& s = *screens[i]->GetState();
        for (auto it = s.queued.begin(); it != s.queued.end(); ++it) {
            if (it->kind == CScreenEvent::kindResize && !bResizeToo) {
                continue;
            }
            *pEvent = *it;
            s.queued.erase(it);
            pEvent->nWindow = int(i);
            if (pEvent->kind == CScreenEvent::kindResize) {
                s.nDpi = s.nDpi / s.nScale * s.nPendingScale;
                s.nScale = s.nPendingScale;
                s.AllocateFrameBuffer(pEvent->x, pEvent->y);
            }
            return true;
        }
    }
    if (!frames.empty()) {
        *pEvent = CScreenEvent();
        pEvent->kind = CScreenEvent::kindFrame;
        pEvent->nWindow = frames.front();
        frames.pop_front();
        return true;
    }
    return false;
}

CScreenEvent CWaylandDesktop::CState::Wait(std::uint64_t nUntilMillis)
{
    CScreenEvent close;
    close.kind = CScreenEvent::kindClose;
    for (;;) {
        CScreenEvent ev;
        if (TakeQueued(&ev, true)) {
            return ev;
        }
        if (bGone || bSignalled) {
            return close;
        }
        const std::uint64_t nNow = GetMonotonicMillis();
        if (nUntilMillis != CScreen::kWaitForever && nNow >= nUntilMillis) {
            Pump(0);
            if (!TakeQueued(&ev, true)) {
                return CScreenEvent{};
            }
            return ev;
        }
        const std::uint64_t nLeft = nUntilMillis == CScreen::kWaitForever ? 60000 : nUntilMillis - nNow;
        Pump(int(std::min<std::uint64_t>(nLeft, 60000)));
    }
}

CScreenEvent CWaylandScreen::WaitForEvent(std::uint64_t nUntilMillis)
{
    return m_pState->pDesk->Wait(nUntilMillis);
}

// Does not block, and leaves resizes in the queue so that the frame buffer is not remade under a
// drawing that is using it; WaitForEvent takes them later.
CScreenEvent CWaylandScreen::PollEvent()
{
    CWaylandDesktop::CState& desk = *m_pState->pDesk;
    desk.Pump(0);
    CScreenEvent ev;
    if (desk.TakeQueued(&ev, false)) {
        return ev;
    }
    if (desk.bGone || desk.bSignalled) {
        ev.kind = CScreenEvent::kindClose;
    }
    return ev;
}

void CWaylandScreen::HideWindow()
{
    CState& s = *m_pState;
    if (s.pWindow != nullptr && !s.pDesk->bGone) {
        gtk_widget_hide(s.pWindow);
        // Sends the request now, since the event loop may not turn again soon.
        gdk_display_flush(s.pDesk->pDisplay);
    }
}

int CWaylandScreen::GetWindowCount()
{
    const auto& screens = m_pState->pDesk->screens;
    return !screens.empty() && screens.front().get() == this ? int(screens.size()) : 1;
}

// Index 0 is the screen itself, whichever one is asked. Higher indices work only on the first
// screen; the others have a window count of 1 and answer null.
CScreen* CWaylandScreen::GetWindowScreen(int nWindow)
{
    const auto& screens = m_pState->pDesk->screens;
    if (nWindow == 0) {
        return this;
    }
    if (GetWindowCount() == 1 || nWindow < 0 || std::size_t(nWindow) >= screens.size()) {
        return nullptr;
    }
    return screens[std::size_t(nWindow)].get();
}

const CWaylandOutput& CWaylandScreen::GetOutput() const
{
    return m_pState->output;
}

int CWaylandScreen::GetDpi() const
{
    return m_pState->nDpi;
}

bool CWaylandScreen::IsLayerSurface() const
{
    return m_pState->bLayer;
}

int CWaylandScreen::TakeFrameCount(double* pdSpanMs, int* pnOutputFrames)
{
    CState& s = *m_pState;
    const CFrameStats stats = s.frame.TakeStats();
    *pdSpanMs = stats.GetSpanMs();
    *pnOutputFrames = stats.nFrames > 0 ? int(s.nClockAtLast - s.nClockAtFirst) + 1 : 0;
    return stats.nFrames;
}
