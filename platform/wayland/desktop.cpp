// The connection to the compositor, its outputs, the signals and the event
// loop every surface shares. GDK ends the process when it reads from or
// flushes to a lost connection, so the loop watches the compositor's socket
// itself, before each turn and in its poll, and hides a hang-up from GDK:
// the run then ends through the saver's own close.
#include "platform/wayland/wlstate.h"

#include "platform/host/stopsignal.h"

#include <gdk/gdkwayland.h>
#include <glib-unix.h>
#include <gtk-layer-shell/gtk-layer-shell.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace {

CWaylandDesktop::CState* g_pDesktop = nullptr;

// The compositor closed its end: hung up, or readable with nothing to read.
bool HasHungUp(int fd, short nRevents)
{
    if ((nRevents & (POLLHUP | POLLERR)) != 0) {
        return true;
    }
    if ((nRevents & POLLIN) == 0) {
        return false;
    }
    char ch = 0;
    const ssize_t n = ::recv(fd, &ch, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// What the compositor offers, read on a connection of its own before GTK
// starts: GTK and gtk-layer-shell print a critical and a warning when they
// look for a seat or the layer shell that is not there.
struct CGlobals {
    bool bSeat = false;
    bool bLayerShell = false;
};

void OnGlobal(void* pData, wl_registry*, uint32_t, const char* pszInterface, uint32_t)
{
    auto* pGlobals = static_cast<CGlobals*>(pData);
    pGlobals->bSeat |= std::strcmp(pszInterface, "wl_seat") == 0;
    pGlobals->bLayerShell |= std::strcmp(pszInterface, "zwlr_layer_shell_v1") == 0;
}

void OnGlobalRemoved(void*, wl_registry*, uint32_t) {}

CGlobals ReadGlobals()
{
    CGlobals globals;
    wl_display* pDisplay = wl_display_connect(nullptr);
    if (pDisplay == nullptr) {
        globals.bSeat = true; // GTK will say what is wrong
        return globals;
    }
    static const wl_registry_listener listener = {&OnGlobal, &OnGlobalRemoved};
    wl_registry* pRegistry = wl_display_get_registry(pDisplay);
    wl_registry_add_listener(pRegistry, &listener, &globals);
    wl_display_roundtrip(pDisplay);
    wl_registry_destroy(pRegistry);
    wl_display_disconnect(pDisplay);
    return globals;
}

// Without a seat GDK asks for the keyboard of no seat while it starts (and
// may again later); that is known, and said once with PIXSAV_DEBUG instead.
void DropSeatlessCriticals(const gchar* pszDomain, GLogLevelFlags nLevel, const gchar* pszMessage, gpointer pData)
{
    if (pszMessage != nullptr && std::strstr(pszMessage, "GDK_IS_SEAT") != nullptr) {
        return;
    }
    g_log_default_handler(pszDomain, nLevel, pszMessage, pData);
}

void MarkCompositorGone(CWaylandDesktop::CState* pDesk)
{
    pDesk->bGone = true;
    pDesk->bEnding = true;
}

gint PollWatchingCompositor(GPollFD* pFds, guint nFds, gint nTimeout)
{
    const gint nReady = g_poll(pFds, nFds, nTimeout);
    if (g_pDesktop != nullptr && g_pDesktop->fdCompositor >= 0) {
        for (guint i = 0; i < nFds; ++i) {
            if (pFds[i].fd == g_pDesktop->fdCompositor && HasHungUp(pFds[i].fd, short(pFds[i].revents))) {
                MarkCompositorGone(g_pDesktop);
                pFds[i].revents = 0;
            }
        }
    }
    return nReady;
}

gboolean OnTerminate(gpointer pData)
{
    auto* pDesk = static_cast<CWaylandDesktop::CState*>(pData);
    pDesk->bSignalled = true;
    pDesk->EndRun();
    return G_SOURCE_CONTINUE;
}

gboolean OnEndRequest(gint, GIOCondition, gpointer pData)
{
    auto* pDesk = static_cast<CWaylandDesktop::CState*>(pData);
    if (pDesk->fnTakeEndRequest()) {
        pDesk->EndOnRequest();
    }
    return G_SOURCE_CONTINUE;
}

gboolean OnSigTerm(gpointer pData)
{
    NoteStopSignal(SIGTERM);
    return OnTerminate(pData);
}

gboolean OnSigInt(gpointer pData)
{
    NoteStopSignal(SIGINT);
    return OnTerminate(pData);
}

gboolean OnTimeout(gpointer pData)
{
    *static_cast<bool*>(pData) = true;
    return G_SOURCE_REMOVE;
}

void OnMonitorAdded(GdkDisplay*, GdkMonitor* pMonitor, gpointer pData)
{
    static_cast<CWaylandDesktop::CState*>(pData)->OnOutputAdded(pMonitor);
}

void OnMonitorRemoved(GdkDisplay*, GdkMonitor* pMonitor, gpointer pData)
{
    auto* pDesk = static_cast<CWaylandDesktop::CState*>(pData);
    for (std::unique_ptr<CWaylandScreen>& pScreen : pDesk->screens) {
        CWaylandScreen::CState* pState = pScreen->GetState();
        if (pState->pMonitor == pMonitor) {
            pState->MarkGone();
        }
    }
}

} // namespace

CWaylandOutput DescribeWaylandMonitor(GdkMonitor* pMonitor)
{
    CWaylandOutput out;
    const char* pszMake = gdk_monitor_get_manufacturer(pMonitor);
    const char* pszModel = gdk_monitor_get_model(pMonitor);
    out.strName = std::string(pszMake != nullptr ? pszMake : "") +
                  (pszMake != nullptr && pszModel != nullptr ? " " : "") + (pszModel != nullptr ? pszModel : "");
    GdkRectangle geometry{};
    gdk_monitor_get_geometry(pMonitor, &geometry);
    out.nX = geometry.x;
    out.nY = geometry.y;
    out.nWidth = geometry.width;
    out.nHeight = geometry.height;
    out.nScale = std::max(gdk_monitor_get_scale_factor(pMonitor), 1);
    out.dRefreshHz = gdk_monitor_get_refresh_rate(pMonitor) / 1000.0;
    return out;
}

void CWaylandDesktop::CState::EndRun()
{
    bEnding = true;
    // Hidden surfaces paint nothing: frames asked for are not held back.
    for (std::unique_ptr<CWaylandScreen>& pScreen : screens) {
        if (pScreen->GetState()->bFrameRequested) {
            pScreen->GetState()->GrantFrame();
        }
    }
    if (!bGone) {
        for (std::unique_ptr<CWaylandScreen>& pScreen : screens) {
            if (pScreen->GetState()->pWindow != nullptr) {
                gtk_widget_hide(pScreen->GetState()->pWindow);
            }
        }
        gdk_display_flush(pDisplay);
    }
}

void CWaylandDesktop::CState::EndOnRequest()
{
    EndRun();
    if (!screens.empty()) {
        CScreenEvent ev;
        ev.kind = CScreenEvent::kindClose;
        screens.front()->GetState()->queued.push_back(ev);
    }
}

void CWaylandDesktop::FollowOutputs()
{
    m_pState->bFollowing = true;
}

void CWaylandDesktop::EndOnRequest(int fd, std::function<bool()> fnTake)
{
    CState& s = *m_pState;
    if (fd < 0 || s.nEndRequests != 0) {
        return;
    }
    s.fnTakeEndRequest = std::move(fnTake);
    s.nEndRequests = g_unix_fd_add(fd, G_IO_IN, &OnEndRequest, &s);
}

void CWaylandDesktop::CState::Pump(int nTimeoutMs)
{
    // GDK ends the process when it cannot flush to a lost compositor, and it
    // flushes first thing in every turn of the loop.
    pollfd pfd{fdCompositor, POLLIN, 0};
    if (bGone || (::poll(&pfd, 1, 0) > 0 && HasHungUp(fdCompositor, pfd.revents))) {
        MarkCompositorGone(this);
        return;
    }
    bool bFired = false;
    const guint nTimer = nTimeoutMs > 0 ? g_timeout_add(guint(nTimeoutMs), &OnTimeout, &bFired) : 0;
    g_main_context_iteration(nullptr, nTimeoutMs > 0);
    if (nTimer != 0 && !bFired) {
        g_source_remove(nTimer);
    }
}

CWaylandDesktop::CWaylandDesktop() : m_pState(std::make_unique<CState>()) {}

CWaylandDesktop::~CWaylandDesktop()
{
    CState& s = *m_pState;
    if (s.nSigTerm != 0) {
        g_source_remove(s.nSigTerm);
        g_source_remove(s.nSigInt);
    }
    if (s.nEndRequests != 0) {
        g_source_remove(s.nEndRequests);
    }
    // Without a compositor every request would go nowhere: the surfaces are
    // left to the process's end.
    if (s.bGone) {
        for (std::unique_ptr<CWaylandScreen>& pScreen : s.screens) {
            pScreen->GetState()->pWindow = nullptr;
        }
    }
    s.screens.clear();
    if (s.pDisplay != nullptr && !s.bGone) {
        gdk_display_flush(s.pDisplay);
    }
    if (g_pDesktop == &s) {
        g_main_context_set_poll_func(nullptr, nullptr);
        g_pDesktop = nullptr;
    }
}

bool CWaylandDesktop::Open(std::string* pstrError)
{
    CState& s = *m_pState;
    // A saver has no use for the accessibility bus, and looking for it
    // costs a second when there is none.
    setenv("NO_AT_BRIDGE", "1", 0);
    gdk_set_allowed_backends("wayland");
    const CGlobals globals = ReadGlobals();
    s.bSeat = globals.bSeat;
    if (!globals.bSeat) {
        g_log_set_handler("Gdk", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                          &DropSeatlessCriticals, nullptr);
    }
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* pszName = std::getenv("WAYLAND_DISPLAY");
        *pstrError = std::string("cannot connect to the Wayland compositor \"") + (pszName != nullptr ? pszName : "") +
                     "\"";
        return false;
    }
    s.pDisplay = gdk_display_get_default();
    if (s.pDisplay == nullptr || !GDK_IS_WAYLAND_DISPLAY(s.pDisplay)) {
        *pstrError = "the display GTK opened is not a Wayland display";
        return false;
    }
    s.fdCompositor = wl_display_get_fd(gdk_wayland_display_get_wl_display(s.pDisplay));
    g_pDesktop = &s;
    // A write to a lost compositor must fail, not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    g_main_context_set_poll_func(nullptr, &PollWatchingCompositor);
    s.nSigTerm = g_unix_signal_add(SIGTERM, &OnSigTerm, &s);
    s.nSigInt = g_unix_signal_add(SIGINT, &OnSigInt, &s);
    g_signal_connect(s.pDisplay, "monitor-added", G_CALLBACK(&OnMonitorAdded), &s);
    g_signal_connect(s.pDisplay, "monitor-removed", G_CALLBACK(&OnMonitorRemoved), &s);
    // Tests set PIXSAV_TEST_NO_LAYER_SHELL=1 to see the windows a compositor
    // without the layer shell gets.
    const char* pszNoLayer = std::getenv("PIXSAV_TEST_NO_LAYER_SHELL");
    s.bLayerShell = globals.bLayerShell && !(pszNoLayer != nullptr && std::string(pszNoLayer) == "1") &&
                    gtk_layer_is_supported();
    return true;
}

int CWaylandDesktop::GetOutputCount() const
{
    const CState& s = *m_pState;
    return s.pDisplay != nullptr ? gdk_display_get_n_monitors(s.pDisplay) : 0;
}

bool CWaylandDesktop::HasLayerShell() const
{
    return m_pState->bLayerShell;
}

bool CWaylandDesktop::HasSeat() const
{
    return m_pState->bSeat;
}

bool CWaylandDesktop::PlacesWindowOnItsOutput(const CWaylandScreen* pScreen) const
{
    // Where a window lies is the compositor's secret on Wayland; its size is
    // not: a window stretched beyond its output lies over others too.
    const CWaylandScreen::CState& s = *pScreen->GetState();
    if (s.bLayer || s.pWindow == nullptr) {
        return true;
    }
    return gtk_widget_get_allocated_width(s.pWindow) <= s.output.nWidth &&
           gtk_widget_get_allocated_height(s.pWindow) <= s.output.nHeight;
}

void CWaylandDesktop::CloseScreensFrom(int nFirst)
{
    CState& s = *m_pState;
    while (int(s.screens.size()) > std::max(nFirst, 1)) {
        s.screens.pop_back();
    }
}

// OpenScreen is in screen.cpp, beside the surface it makes.
