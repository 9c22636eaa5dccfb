// The saver program: reads the command line, opens the X screen the mode
// asks for, installs the sound output and runs the saver window procedure
// until the window closes.
#include "platform/audio/deferred.h"
#include "platform/dialogs/gtkdialog.h"
#include "platform/host/msgloop.h"
#include "platform/host/scrnsave.h"
#include "platform/resources/resource.h"
#include "platform/x11/cmdline.h"
#include "platform/x11/x11screen.h"
#include "resources/module.h"
#include "settings/settings.h"
#include "show/picturestore.h"
#include "tools/render/demo.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Test builds and scripts set PIXSAV_TEST_TRACE=1 to see, on stderr, when the
// window is up, when each tick starts, shows its first frame and has been
// drawn, and that WM_DESTROY arrived.
bool IsTracing()
{
    const char* psz = std::getenv("PIXSAV_TEST_TRACE");
    return psz != nullptr && std::string(psz) == "1";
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

// The screen whose frames the trace counts.
CX11Screen* g_pTracedScreen = nullptr;
// Whether the tick being drawn has shown a frame yet.
bool g_bFrameSeen = false;

LRESULT TracingSaverProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    double dSpan = 0.0;
    if (message == WM_TIMER) {
        g_pTracedScreen->TakeFrameCount(&dSpan);
        std::fprintf(stderr, "pixsav-trace: tick\n");
        g_bFrameSeen = false;
    }
    const LRESULT lResult = ScreenSaverProc(hWnd, message, wParam, lParam);
    if (message == WM_TIMER) {
        const int nFrames = g_pTracedScreen->TakeFrameCount(&dSpan);
        std::fprintf(stderr, "pixsav-trace: slide drawn, %d frames in %.0f ms\n", nFrames, dSpan);
    } else if (message == WM_DESTROY) {
        std::fprintf(stderr, "pixsav-trace: WM_DESTROY\n");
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
    for (const std::string& strPath : {strDir + "pixsav-sound.so",
                                       strDir + PIXSAV_SOUND_MODULE_FROM_BIN + "/pixsav-sound.so"}) {
        if (::access(strPath.c_str(), R_OK) == 0) {
            return strPath;
        }
    }
    return std::string();
}

} // namespace

int main(int argc, char** argv)
{
    const CSaverCommand cmd = ParseSaverCommandLine(argc, argv, std::getenv("XSCREENSAVER_WINDOW"));
    switch (cmd.m_nMode) {
    case CSaverCommand::modeHelp:
        std::fputs(GetSaverUsage(), stdout);
        return 0;
    case CSaverCommand::modeVersion:
        std::printf("pixsav %s\n", PIXSAV_VERSION);
        return 0;
    case CSaverCommand::modeError:
        std::fprintf(stderr, "pixsav: %s\n%s", cmd.m_strError.c_str(), GetSaverUsage());
        return 1;
    case CSaverCommand::modeConfigure:
        return RunConfiguration(cmd);
    case CSaverCommand::modePassword:
        std::fprintf(stderr, "pixsav: passwords belong to the system's screen locker\n");
        return 0;
    default:
        break;
    }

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
    case CX11Screen::openFailed:
        std::fprintf(stderr, "pixsav: %s\n", strError.c_str());
        return 1;
    case CX11Screen::openOtherRunning:
        return 0; // the running saver came to the front
    case CX11Screen::openReady:
        break;
    }
    ApplyTestPictureBudget();
    const bool bTrace = IsTracing();
    if (bTrace) {
        g_pTracedScreen = &screen;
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

    // The framework's instance handle is the program's own resource module.
    AfxSetResourceHandle(GetPixsavModule());
    // The sound module is loaded at the first sound or the music's start:
    // with both off, the run never touches the sound system.
    CDeferredAudioOutput audio(GetSoundModulePath());
    SetAudioOutput(&audio);
    if (cmd.m_nMode == CSaverCommand::modeDemo) {
        demo.UseInSettings(GetSaverSettings());
    }
    const BOOL bCloseOnInput = cmd.m_nMode == CSaverCommand::modeFullScreen;
    const int nExit = RunScreenSaverWindow(&screen, bTrace ? &TracingSaverProc : &ScreenSaverProc, bCloseOnInput);
    SetAudioOutput(nullptr);
    return nExit;
}
