// What the Wayland saver tests run on: a private headless sway (software
// rendering, no input devices) with outputs of given sizes, started as an
// unprivileged user since sway refuses root, and the clients that look at
// it and type on it (grim, wtype, swaymsg) run as that user too. A virtual
// keyboard is held for the whole session, as a desktop has a keyboard
// before the saver starts. Every wait has a time limit.
#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

struct CSwayOutput {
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

class CSway {
public:
    ~CSway();
    // The programs a session needs; the missing ones named in pstrMissing.
    static bool IsInstalled(std::string* pstrMissing);
    // Outputs HEADLESS-1, HEADLESS-2, ... side by side. False with the reason.
    bool Start(const std::vector<CSwayOutput>& outputs, std::string* pstrError);
    // Ends the compositor (SIGTERM, then SIGKILL) and answers whether it was running.
    bool Stop();

    // XDG_RUNTIME_DIR and WAYLAND_DISPLAY, for a client of this session.
    std::map<std::string, std::string> GetClientEnvironment() const;
    bool Screenshot(const std::string& strOutput, CShot* pShot, std::string* pstrError);
    // A key pressed and released on the seat; returns when it was sent.
    bool SendKey(std::string* pstrError);
    // Stops the compositor's process (SIGSTOP) or lets it go on (SIGCONT):
    // a compositor that sends no frames and takes no input meanwhile.
    void Freeze(bool bFrozen);
    // A sway command through its IPC socket.
    bool Command(const std::string& strCommand, std::string* pstrOutput = nullptr);

private:
    // Runs argv as the session's user with the session's environment; with
    // bWait, waits (up to 10 s) and answers the exit status, else the pid.
    int Run(const std::vector<std::string>& argv, bool bWait, const std::string& strStdout = std::string());

    pid_t m_pid = -1;
    pid_t m_pidKeyboard = -1;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    bool m_bSwitchUser = false;
    std::string m_strRuntimeDir;
    std::string m_strDisplay;
    std::string m_strIpc;
};

// Writes the shot as a PPM picture, to look at (PIXSAV_TEST_SNAPSHOT_DIR).
void SaveShot(const CShot& shot, const std::string& strPath);
