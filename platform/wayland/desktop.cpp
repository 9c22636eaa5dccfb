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
    g_signal_connect(s.pDisplay, "monitor-removed", G_CALLBACK(&OnMonitorRemoved), &s);
    // Tests set PIXSAV_TEST_NO_LAYER_SHELL=1 to see the windows a compositor
    // without the layer shell gets.
    const char* pszNoLayer = std::getenv("PIXSAV_TEST_NO_LAYER_SHELL");
    s.bLayerShell = gtk_layer_is_supported() && !(pszNoLayer != nullptr && std::string(pszNoLayer) == "1");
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

// OpenScreen is in screen.cpp, beside the surface it makes.
