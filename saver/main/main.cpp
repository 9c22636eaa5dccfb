// The saver program: reads the command line, chooses the display (X11 or
// Wayland), opens the screen the mode asks for, installs the sound output
// and runs the saver window procedure until the window closes.
#include "platform/audio/deferred.h"
#include "platform/dialogs/gtkdialog.h"
#include "platform/host/msgloop.h"
#include "platform/host/scrnsave.h"
#include "platform/host/stopsignal.h"
#include "platform/host/wnd.h"
#include "platform/resources/resource.h"
#include "platform/wayland/desktop.h"
#include "platform/wayland/instance.h"
#include "platform/wayland/probe.h"
#include "platform/x11/cmdline.h"
#include "platform/x11/quit.h"
#include "platform/x11/x11screen.h"
#include "resources/module.h"
#include "saver/saverproc.h"
#include "saver/main/backend.h"
#include "settings/settings.h"
#include "tools/cli/cli.h"
#include "show/picturestore.h"
#include "resources/demo.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Test builds and scripts set PIXSAV_TEST_TRACE=1 to see, on stderr, when the
// window is up, when each tick starts, shows its first frame and has been
// drawn, and that WM_DESTROY arrived.
bool IsTracing()
{
    const char* psz = std::getenv("PIXSAV_TEST_TRACE");
    return psz != nullptr && std::string(psz) == "1";
}

// PIXSAV_DEBUG=1 asks for notices of how the saver runs on this desktop.
bool IsDebugging()
{
    const char* psz = std::getenv("PIXSAV_DEBUG");
    return psz != nullptr && *psz != '\0' && std::string(psz) != "0";
}

// Tests set PIXSAV_TEST_PICTURE_BUDGET_KB to a small budget to see
// processed pictures go to the cache file within a short run.
void ApplyTestPictureBudget()
{
    const char* psz = std::getenv("PIXSAV_TEST_PICTURE_BUDGET_KB");
    if (psz == nullptr)
        return;
    char* pEnd = nullptr;
    const unsigned long long n = std::strtoull(psz, &pEnd, 10);
    if (pEnd != psz && *pEnd == '\0' && n > 0)
        CPictureStore::SetBudgetLimit(static_cast<std::size_t>(n) << 10);
}

// The frames of a window's screen since the last call, as the trace says
// them, and which window it is (on X11 only with several windows).
std::function<std::string(CScreen*)> g_fnTakeFrames;
std::function<std::string(CScreen*)> g_fnWhere = [](CScreen*) { return std::string(); };
// Whether the tick being drawn has shown a frame yet.
bool g_bFrameSeen = false;
// What a window's screen is (Wayland: its output), for windows beyond the
// first g_nDescribed, which come with their monitors.
std::function<void(CScreen*)> g_fnDescribe;
int g_nDescribed = 0;

// Each window's tick, begun and drawn, as the trace tells it.
class CTickTrace : public CSaverTickObserver {
public:
    void OnTickBegin(HWND hWnd) override
    {
        CScreen* pScreen = GetScreenOf(hWnd);
        g_fnTakeFrames(pScreen);
        std::fprintf(stderr, "pixsav-trace: tick%s\n", g_fnWhere(pScreen).c_str());
        g_bFrameSeen = false;
    }
    void OnTickEnd(HWND hWnd) override
    {
        CScreen* pScreen = GetScreenOf(hWnd);
        std::fprintf(stderr, "pixsav-trace: slide drawn, %s%s\n", g_fnTakeFrames(pScreen).c_str(),
                     g_fnWhere(pScreen).c_str());
    }

private:
    static CScreen* GetScreenOf(HWND hWnd)
    {
        CWnd* pWnd = CWnd::FromHandle(hWnd);
        return pWnd != nullptr ? pWnd->GetScreen() : nullptr;
    }
};

LRESULT TracingSaverProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    CScreen* pScreen = pWnd != nullptr ? pWnd->GetScreen() : nullptr;
    const std::string strWhere = g_fnWhere(pScreen);
    if (message == WM_CREATE && g_fnDescribe && pWnd->GetIndex() >= g_nDescribed) {
        g_fnDescribe(pScreen);
    }
    // What ends a run, so that a trace tells why it ended.
    if (message == WM_KEYDOWN || message == WM_LBUTTONDOWN || message == WM_CLOSE ||
        (message == WM_ACTIVATEAPP && !wParam)) {
        std::fprintf(stderr, "pixsav-trace: %s%s\n",
                     message == WM_KEYDOWN       ? "key"
                     : message == WM_LBUTTONDOWN ? "button"
                     : message == WM_CLOSE       ? "WM_CLOSE"
                                                 : "focus lost",
                     strWhere.c_str());
    }
    const LRESULT lResult = ScreenSaverProc(hWnd, message, wParam, lParam);
    if (message == WM_DESTROY) {
        std::fprintf(stderr, "pixsav-trace: WM_DESTROY%s\n", strWhere.c_str());
    }
    return lResult;
}

// The framework's configuration mode: the dialog-class hook, then template
// 2003 run modally with the saver's dialog procedure.
int RunConfiguration(const CSaverCommand& cmd)
{
    if (!RegisterDialogClasses(GetPixsavModule())) {
        return 1;
    }
    CDialogTemplate dialogTemplate;
    CString strError;
    if (!LoadDialogTemplate(GetPixsavModule(), kConfigureDialogTemplate, &dialogTemplate, &strError)) {
        std::fprintf(stderr, "pixsav: %s\n", strError.c_str());
        return 1;
    }
    CGtkDialogOptions options;
    options.m_bOwnedByFocus = cmd.m_bOwned ? TRUE : FALSE;
    options.m_bTrace = IsTracing() ? TRUE : FALSE;
    const INT_PTR nResult = DialogBoxGtk(dialogTemplate, &ScreenSaverConfigureDialog, options, &strError);
    if (nResult < 0) {
        std::fprintf(stderr, "pixsav: %s\n", strError.c_str());
        return 1;
    }
    if (options.m_bTrace) {
        std::fprintf(stderr, "pixsav-trace: dialog ended with %ld\n", static_cast<long>(nResult));
    }
    return 0;
}

// The sound module lies beside the program in the build, and in the
// library folder's pixsav/ when installed; both are found from the
// program's own folder, never through the environment or the working folder.
std::string GetSoundModulePath()
{
    std::string strExe(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", strExe.data(), strExe.size());
    if (n <= 0 || std::size_t(n) >= strExe.size()) {
        return std::string();
    }
    strExe.resize(std::size_t(n));
    const std::string strDir = strExe.substr(0, strExe.rfind('/') + 1);
    for (const std::string& strPath :
         {strDir + "pixsav-sound.so", strDir + PIXSAV_SOUND_MODULE_FROM_BIN + "/pixsav-sound.so"}) {
        if (::access(strPath.c_str(), R_OK) == 0) {
            return strPath;
        }
    }
    return std::string();
}

// The saver windows on pScreen (one per monitor or output) with the sound
// output, until they close.
int RunSaverOn(CScreen* pScreen, BOOL bCloseOnInput, bool bTrace)
{
    // The framework's instance handle is the program's own resource module.
    AfxSetResourceHandle(GetPixsavModule());
    // The sound module is loaded at the first sound or the music's start:
    // with both off, the run never touches the sound system.
    CDeferredAudioOutput audio(GetSoundModulePath());
    SetAudioOutput(&audio);
    // On a screen the first slide comes as soon as it is ready.
    SetSaverRunOptions(CSaverRunOptions{true});
    CTickTrace trace;
    SetSaverTickObserver(bTrace ? &trace : nullptr);
    const int nExit = RunScreenSaverWindow(pScreen, bTrace ? &TracingSaverProc : &ScreenSaverProc, bCloseOnInput);
    SetSaverTickObserver(nullptr);
    SetAudioOutput(nullptr);
    return nExit;
}

int RunOnX11(const CSaverCommand& cmd, bool bTrace)
{
    CDemoPictures demo;
    if (cmd.m_nMode == CSaverCommand::modeDemo) {
        CString strError;
        if (!demo.Extract(strError)) {
            std::fprintf(stderr, "pixsav: %s\n", strError.c_str());
            return 1;
        }
    }

    CX11Screen screen;
    std::string strError;
    switch (screen.Open(cmd, &strError)) {
    case CX11Screen::openFailed: std::fprintf(stderr, "pixsav: %s\n", strError.c_str()); return 1;
    case CX11Screen::openOtherRunning: return 0; // the running saver came to the front
    case CX11Screen::openReady: break;
    }
    ApplyTestPictureBudget();
    if (bTrace) {
        g_fnTakeFrames = [&screen](CScreen* pScreen) {
            double dSpan = 0.0;
            const int nFrames = screen.TakeFrameCount(&dSpan, pScreen);
            char buf[64];
            std::snprintf(buf, sizeof buf, "%d frames in %.0f ms", nFrames, dSpan);
            return std::string(buf);
        };
        g_fnWhere = [&screen](CScreen* p) {
            return screen.GetWindowCount() > 1 ? " on window " + std::to_string(screen.GetWindowIndex(p))
                                               : std::string();
        };
        // The first frame of each tick: a transition is under way.
        screen.SetFrameObserver([] {
            if (!g_bFrameSeen) {
                g_bFrameSeen = true;
                std::fprintf(stderr, "pixsav-trace: first frame\n");
            }
        });
        std::fprintf(stderr, "pixsav-trace: window 0x%lx dpi %d refresh %.2f shm %s\n", screen.GetWindowId(),
                     screen.GetDpi(), screen.GetRefreshHz(), screen.IsShared() ? "yes" : "no");
    }
    if (cmd.m_nMode == CSaverCommand::modeDemo) {
        demo.UseInSettings(GetSaverSettings());
    }
    return RunSaverOn(&screen, cmd.m_nMode == CSaverCommand::modeFullScreen, bTrace);
}

int RunOnWayland(bool bTrace)
{
    std::string strError;
    CWaylandInstance instance;
    switch (instance.Claim(GetWaylandSocketPath(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR")),
                           &strError)) {
    case CWaylandInstance::resultFailed: std::fprintf(stderr, "pixsav: %s\n", strError.c_str()); return 1;
    case CWaylandInstance::resultOtherRunning: return 0; // its surfaces are on top already
    case CWaylandInstance::resultOwner: break;
    }
    if (!strError.empty()) {
        std::fprintf(stderr, "pixsav: --quit cannot reach this run: %s\n", strError.c_str());
        strError.clear();
    }
    CWaylandDesktop desktop;
    if (!desktop.Open(&strError)) {
        std::fprintf(stderr, "pixsav: %s\n", strError.c_str());
        return 1;
    }
    const int nOutputs = desktop.GetOutputCount();
    if (nOutputs == 0) {
        std::fprintf(stderr, "pixsav: the Wayland compositor has no outputs\n");
        return 1;
    }
    if (IsDebugging() && (!desktop.HasLayerShell() || !desktop.HasSeat())) {
        std::fprintf(stderr, "pixsav: the compositor has %s%s\n",
                     desktop.HasLayerShell() ? "a layer shell"
                                             : "no layer shell; using a full-screen window on each output",
                     desktop.HasSeat() ? "" : "; it has no seat, so only pixsav --quit or a signal ends the run");
    }
    ApplyTestPictureBudget();
    std::vector<CWaylandScreen*> screens;
    for (int m = 0; m < nOutputs; ++m) {
        CWaylandScreen* pScreen = desktop.OpenScreen(m, &strError);
        if (pScreen == nullptr) {
            std::fprintf(stderr, "pixsav: %s\n", strError.c_str());
            return 1;
        }
        screens.push_back(pScreen);
    }
    // A kiosk puts every window over all its outputs: one is enough, also
    // when more outputs come.
    bool bKiosk = false;
    for (CWaylandScreen* pScreen : screens) {
        if (screens.size() > 1 && !desktop.PlacesWindowOnItsOutput(pScreen)) {
            bKiosk = true;
            if (IsDebugging()) {
                std::fputs("pixsav: the compositor puts every window over all its outputs; using one window\n", stderr);
            }
            desktop.CloseScreensFrom(1);
            screens.erase(screens.begin() + 1, screens.end());
            break;
        }
    }
    if (bTrace) {
        // Outputs that come while the run goes on are windows at the end.
        CWaylandScreen* pFirst = screens.front();
        auto indexOf = [pFirst](CScreen* pScreen) {
            for (int m = 0; m < pFirst->GetWindowCount(); ++m) {
                if (pFirst->GetWindowScreen(m) == pScreen) {
                    return m;
                }
            }
            return -1;
        };
        g_fnWhere = [indexOf](CScreen* pScreen) { return " on output " + std::to_string(indexOf(pScreen)); };
        g_fnTakeFrames = [](CScreen* pScreen) {
            double dSpan = 0.0;
            int nOutputFrames = 0;
            const int nFrames = static_cast<CWaylandScreen*>(pScreen)->TakeFrameCount(&dSpan, &nOutputFrames);
            char buf[96];
            std::snprintf(buf, sizeof buf, "%d frames in %.0f ms, %d output frames", nFrames, dSpan, nOutputFrames);
            return std::string(buf);
        };
        g_fnDescribe = [indexOf](CScreen* pScreen) {
            const auto* pOutput = static_cast<CWaylandScreen*>(pScreen);
            const CWaylandOutput& out = pOutput->GetOutput();
            const CSurface frame = pScreen->GetFrameBuffer();
            std::fprintf(stderr, "pixsav-trace: output %d at %d,%d size %dx%d scale %d dpi %d refresh %.2f layer %s\n",
                         indexOf(pScreen), out.nX, out.nY, frame.nWidth, frame.nHeight, out.nScale, pOutput->GetDpi(),
                         out.dRefreshHz, pOutput->IsLayerSurface() ? "yes" : "no");
        };
        for (CWaylandScreen* pScreen : screens) {
            g_fnDescribe(pScreen);
        }
        g_nDescribed = int(screens.size());
    }
    if (!bKiosk) {
        desktop.FollowOutputs();
    }
    desktop.EndOnRequest(instance.GetQuitFd(), [&instance] { return instance.TakeQuitRequest(); });
    return RunSaverOn(screens.front(), TRUE, bTrace);
}

// pixsav --quit: the full-screen saver of this Wayland compositor and of
// this X display (or of the one --backend names) is asked to end, and
// waited for.
int RunQuit(EBackend asked)
{
    constexpr int kWaitMs = 5000;
    bool bEnded = false;
    bool bFailed = false;
    const std::string strSocket = GetWaylandSocketPath(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR"));
    if (asked != EBackend::x11 && !strSocket.empty()) {
        std::string strError;
        switch (CWaylandInstance::Quit(strSocket, kWaitMs, &strError)) {
        case CWaylandInstance::quitEnded: bEnded = true; break;
        case CWaylandInstance::quitNoneRunning: break;
        case CWaylandInstance::quitStillRunning:
            std::fprintf(stderr, "pixsav: the saver on Wayland did not end within %d s\n", kWaitMs / 1000);
            bFailed = true;
            break;
        case CWaylandInstance::quitFailed:
            std::fprintf(stderr, "pixsav: cannot ask the saver on Wayland to end: %s\n", strError.c_str());
            bFailed = true;
            break;
        }
    }
    if (asked != EBackend::wayland) {
        std::string strError;
        switch (QuitX11Saver(kWaitMs, &strError)) {
        case EX11Quit::ended: bEnded = true; break;
        case EX11Quit::noneRunning:
            if (asked == EBackend::x11 && !strError.empty()) {
                std::fprintf(stderr, "pixsav: %s\n", strError.c_str());
                return 1;
            }
            break;
        case EX11Quit::stillRunning:
            std::fprintf(stderr, "pixsav: the saver on X11 did not end within %d s\n", kWaitMs / 1000);
            bFailed = true;
            break;
        }
    }
    if (bFailed) {
        return 1;
    }
    if (!bEnded) {
        std::fprintf(stderr, "pixsav: no full-screen saver is running\n");
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv, argv + argc);
    EBackend asked = EBackend::automatic;
    std::string strError;
    if (!TakeBackendOption(&args, &asked, &strError))
        return ReportUsageError("pixsav", strError);
    std::vector<const char*> argp;
    for (const std::string& s : args) {
        argp.push_back(s.c_str());
    }
    const CSaverCommand cmd = ParseSaverCommandLine(int(argp.size()), argp.data(), std::getenv("XSCREENSAVER_WINDOW"));
    switch (cmd.m_nMode) {
    case CSaverCommand::modeHelp: return PrintHelp(GetSaverUsage());
    case CSaverCommand::modeVersion: return PrintVersion("pixsav");
    case CSaverCommand::modeError: return ReportUsageError("pixsav", cmd.m_strError);
    case CSaverCommand::modeConfigure: return RunConfiguration(cmd);
    case CSaverCommand::modeQuit: return RunQuit(asked);
    case CSaverCommand::modePassword:
        std::fprintf(stderr, "pixsav: passwords belong to the system's screen locker\n");
        return 0;
    default: break;
    }

    std::string strWhy;
    const bool bWaylandLive = asked != EBackend::x11 && cmd.m_nMode == CSaverCommand::modeFullScreen &&
                              IsWaylandCompositorLive(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR"),
                                                      &strWhy);
    EBackend chosen = EBackend::x11;
    if (!ChooseBackend(asked, cmd.m_nMode, bWaylandLive, &chosen, &strError)) {
        std::fprintf(stderr, "pixsav: %s%s%s\n", strError.c_str(), strWhy.empty() ? "" : ": ", strWhy.c_str());
        return 1;
    }
    const bool bTrace = IsTracing();
    const int nStatus = chosen == EBackend::wayland ? RunOnWayland(bTrace) : RunOnX11(cmd, bTrace);
    // Ended by SIGTERM or SIGINT: the windows are gone, the display closed
    // and the run's files removed; the process now ends by that signal, as
    // its parent expects.
    if (bTrace && GetStopSignal() != 0)
        std::fprintf(stderr, "pixsav-trace: cleaned up; ending by signal %d\n", GetStopSignal());
    EndByStopSignal();
    return nStatus;
}
