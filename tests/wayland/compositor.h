// What the Wayland saver tests run on: a private headless compositor —
// sway, phoc (both with the layer shell) or weston (without it; alone, or
// in a window per output on a headless sway) — with
// outputs of given sizes, software rendering and no input devices, started
// as an unprivileged user since sway refuses root, and the clients that
// look at it and type on it (grim or weston-screenshooter, wtype, swaymsg)
// run as that user too. On sway a virtual keyboard is held for the whole
// session, as a desktop has a keyboard before the saver starts; phoc and
// weston without input devices have no seat, so nothing can be typed there.
// Every wait has a time limit.
#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// westonInSway: weston's Wayland back end in a window per output on a
// headless sway, so that an output can be closed (its window killed).
enum class ECompositor { sway, phoc, weston, westonInSway };

struct CCompositorOutput {
    int nWidth; // mode, in device pixels
    int nHeight;
    int nScale;
};

// A screenshot of one output, 8-bit RGB.
struct CShot {
    int nWidth = 0;
    int nHeight = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* At(int x, int y) const
    {
        return &rgb[(std::size_t(y) * std::size_t(nWidth) + std::size_t(x)) * 3];
    }
};

class CCompositor {
public:
    explicit CCompositor(ECompositor kind = ECompositor::sway) : m_kind(kind) {}
    ~CCompositor();
    CCompositor(const CCompositor&) = delete;
    CCompositor& operator=(const CCompositor&) = delete;

    static const char* GetName(ECompositor kind);
    // The programs a session of this kind needs; the missing ones named in pstrMissing.
    static bool IsInstalled(ECompositor kind, std::string* pstrMissing);
    ECompositor GetKind() const { return m_kind; }
    // Whether keys can be typed on it (a seat with a keyboard).
    bool HasKeyboard() const { return m_kind == ECompositor::sway; }
    // How many outputs a session may have (weston's headless back end has one).
    static std::size_t GetMaxOutputs(ECompositor kind);

    // Outputs 1, 2, ... side by side. False with the reason.
    bool Start(const std::vector<CCompositorOutput>& outputs, std::string* pstrError);
    // Ends the compositor (SIGTERM, then SIGKILL) and answers whether it was running.
    bool Stop();

    // XDG_RUNTIME_DIR and WAYLAND_DISPLAY, for a client of this session.
    std::map<std::string, std::string> GetClientEnvironment() const;
    // The name of output nOutput (from 0), as screenshots and commands take it.
    std::string GetOutputName(int nOutput) const;
    bool Screenshot(int nOutput, CShot* pShot, std::string* pstrError);
    // A key pressed and released on the seat; returns when it was sent.
    bool SendKey(std::string* pstrError);
    // A sway command through its IPC socket (sway only).
    bool Command(const std::string& strCommand, std::string* pstrOutput = nullptr);
    // westonInSway: closes output nOutput's window, which takes the output away.
    bool CloseOutput(int nOutput);
    // Whether the compositor the clients talk to still runs.
    bool IsRunning();
    // Stops the compositor's process (SIGSTOP) or lets it go on (SIGCONT):
    // a compositor that sends no frames and takes no input meanwhile.
    void Freeze(bool bFrozen);

private:
    // Runs argv as the session's user with the session's environment in
    // its runtime folder; with bWait, waits (up to 10 s) and answers the
    // exit status, else the pid.
    int Run(const std::vector<std::string>& argv, bool bWait, const std::string& strStdout = std::string());
    bool WriteConfig(const std::vector<CCompositorOutput>& outputs, std::string* pstrError);
    // Waits for the session's sockets, then for it to be ready for clients.
    bool WaitUntilReady(std::size_t nOutputs, std::string* pstrError);

    ECompositor m_kind;
    pid_t m_pid = -1;
    pid_t m_pidKeyboard = -1;
    pid_t m_pidNested = -1; // westonInSway: weston
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    bool m_bSwitchUser = false;
    std::string m_strRuntimeDir;
    std::string m_strDisplay;
    std::string m_strIpc;
};

// Writes the shot as a PPM picture, to look at (PIXSAV_TEST_SNAPSHOT_DIR).
void SaveShot(const CShot& shot, const std::string& strPath);
