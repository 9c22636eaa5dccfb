// What the saver tests run on: a private Xvfb server, the saver as a child
// process with its stderr read line by line, and a picture and settings
// for it in a scratch folder. Every wait has a time limit.
#pragma once

// gtest before Xlib, whose macros clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// The X server. Start() answers false with the reason when it cannot run.
class CXvfb {
public:
    ~CXvfb();
    static bool IsInstalled();
    bool Start(int nWidth, int nHeight, std::string* pstrError, int nDepth = 24);
    void Kill();
    const std::string& GetDisplayName() const { return m_strDisplay; }

private:
    pid_t m_pid = -1;
    std::string m_strDisplay;
};

class CSaverProcess {
public:
    ~CSaverProcess();
    bool Start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env);
    // Waits for a stderr line containing str; false at the time limit or
    // when the process ended first.
    bool WaitForLine(const std::string& str, std::chrono::milliseconds timeout);
    // The exit status (or 128 + signal), -1 when still running at the limit.
    int WaitForExit(std::chrono::milliseconds timeout);
    // Once ended: the signal that ended it, 0 when it exited.
    int GetEndSignal() const { return m_nEndSignal; }
    bool IsRunning();
    void Signal(int nSignal);
    pid_t GetPid() const { return m_pid; }
    const std::string& GetOutput() const { return m_strOutput; }

private:
    void ReadAvailable(int nTimeoutMs);

    pid_t m_pid = -1;
    int m_nEndSignal = 0;
    int m_fdErr = -1;
    int m_nStatus = -1;
    std::string m_strOutput;
    std::size_t m_nScanned = 0;
};

// Success when the saver ends within timeout by nSignal, as it does after
// cleaning up on SIGTERM or SIGINT, having destroyed its window first.
::testing::AssertionResult EndsBySignal(CSaverProcess& saver, int nSignal, std::chrono::milliseconds timeout);

// A scratch folder with a registry holding the settings and one picture.
class CSaverHome {
public:
    CSaverHome();
    ~CSaverHome();
    // A 24-bit picture of w x h in one colour (r, g, b) as the only picture;
    // speed 100 (1.5 s to the first slide), transitions on; the slide sound
    // when asked, and music when given a MIDI file.
    void WriteSettings(int nPictureWidth, int nPictureHeight, int r, int g, int b, bool bSound = false,
                       const std::string& strMidi = std::string());
    const std::string& GetFolder() const { return m_strFolder; }

private:
    std::string m_strFolder;
};

struct CRgb {
    int r, g, b;
};

// The window's pixels as the server has them.
class CWindowPixels {
public:
    bool Read(Display* pDisplay, Window w);
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    CRgb Get(int x, int y) const { return m_pixels[std::size_t(y) * std::size_t(m_nWidth) + std::size_t(x)]; }
    // Writes a PPM picture (to look at a run).
    void Save(const std::string& path) const;

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<CRgb> m_pixels;
};

// Waits until pred() holds, polling the display; false at the limit.
template <typename Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        struct timespec ts {
            0, 10 * 1000 * 1000
        };
        nanosleep(&ts, nullptr);
    }
    return true;
}
