// Process and X server plumbing for the saver tests.
#include <gtest/gtest.h>
// (before the X headers, whose None macro it would clash with)
#include "tests/x11/harness.h"
#include "tests/x11/process.h"

#include <X11/Xutil.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

CXvfb::~CXvfb()
{
    Kill();
}

bool CXvfb::IsInstalled()
{
    return FindInPath("Xvfb");
}

// Forks the server and learns its display from a pipe: the child keeps the write end across exec
// and the server writes its number there. False from a failed pipe leaves nothing behind; false
// after the wait has already ended the child through Kill().
bool CXvfb::Start(int nWidth, int nHeight, std::string* pstrError, int nDepth)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        *pstrError = "pipe failed";
        return false;
    }
    const std::string strScreen = std::to_string(nWidth) + "x" + std::to_string(nHeight) + "x" + std::to_string(nDepth);
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(fds[0]);
        const int fdNull = ::open("/dev/null", O_RDWR);
        ::dup2(fdNull, 0);
        ::dup2(fdNull, 1);
        ::dup2(fdNull, 2);
        const std::string strFd = std::to_string(fds[1]);
        // -displayfd: the server picks a free display and writes its number.
        ::execlp("Xvfb", "Xvfb", "-displayfd", strFd.c_str(), "-screen", "0", strScreen.c_str(), "-dpi", "96",
                 "-nolisten", "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent has closed its own write end by now, so if the child ends early (exec failing
    // with 127, say), the read below sees end of file and the wait stops at once instead of
    // lasting 20 seconds.
    std::string strNumber;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The newline marks the number as complete. A read may deliver only part of it, so digits
    // alone do not end the loop.
    while (strNumber.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd pfd{fds[0], POLLIN, 0};
        if (::poll(&pfd, 1, 100) > 0) {
            char buf[32];
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) {
                break;
            }
            strNumber.append(buf, std::size_t(n));
        }
    }
    ::close(fds[0]);
    if (strNumber.find('\n') == std::string::npos) {
        *pstrError = "Xvfb did not start";
        Kill();
        return false;
    }
    // Cuts the newline and whatever follows it: "99\n" becomes "99", and the display name ":99".
    strNumber.resize(strNumber.find('\n'));
    m_strDisplay.assign(1, ':');
    m_strDisplay.append(strNumber);
    return true;
}

void CXvfb::Kill()
{
    // The guard matters because kill() with a pid of -1 would signal every process the user may
    // signal. Resetting m_pid below makes a second call, such as the destructor's after an
    // explicit Kill(), do nothing.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        if (ReapWithin(m_pid, std::chrono::seconds(10)) < 0) {
            ::kill(m_pid, SIGKILL);
            ReapWithin(m_pid, std::chrono::seconds(10));
        }
        m_pid = -1;
    }
}

CSaverProcess::~CSaverProcess()
{
    // A status of 0 or more means the child has been reaped. Its pid may then belong to another
    // process, so it must not be signalled.
    if (m_pid > 0 && m_nStatus < 0) {
        ::kill(m_pid, SIGKILL);
        ReapWithin(m_pid, std::chrono::seconds(10));
    }
    if (m_fdErr >= 0) {
        ::close(m_fdErr);
    }
}

// The child's stderr goes into the pipe that ReadAvailable() drains. args[0] has to be a path,
// since execv does not search PATH, and env is added to the inherited environment, replacing
// variables of the same name.
bool CSaverProcess::Start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        return false;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(fds[0]);
        ::dup2(fds[1], 2);
        for (const auto& [name, value] : env) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        // The pointers refer to the strings in args, which the forked child has its own copy of;
        // execv needs the null pointer at the end.
        std::vector<char*> argv;
        for (const std::string& s : args) {
            argv.push_back(const_cast<char*>(s.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    m_fdErr = fds[0];
    ::fcntl(m_fdErr, F_SETFL, O_NONBLOCK);
    return m_pid > 0;
}

// Waits up to nTimeoutMs for the first data, then takes all there is. The descriptor is
// non-blocking, so the loop ends with -1 when the pipe is empty for now and with 0 at end of file.
void CSaverProcess::ReadAvailable(int nTimeoutMs)
{
    if (m_fdErr < 0) {
        return;
    }
    pollfd pfd{m_fdErr, POLLIN, 0};
    if (::poll(&pfd, 1, nTimeoutMs) <= 0) {
        return;
    }
    char buf[4096];
    ssize_t n;
    while ((n = ::read(m_fdErr, buf, sizeof buf)) > 0) {
        m_strOutput.append(buf, std::size_t(n));
    }
    if (n == 0) {
        ::close(m_fdErr);
        // -1 tells WaitForLine() that no more output can come.
        m_fdErr = -1;
    }
}

bool CSaverProcess::WaitForLine(const std::string& str, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The search comes before the end and time checks, so text that arrived with the last read
        // is still found.
        const std::size_t i = m_strOutput.find(str, m_nScanned);
        if (i != std::string::npos) {
            // The next wait starts behind this match, so waiting twice for "slide drawn" needs two
            // such lines. A failed wait leaves m_nScanned alone, and the same text stays open to
            // later searches.
            m_nScanned = i + str.size();
            return true;
        }
        if (m_fdErr < 0 || std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        ReadAvailable(50);
    }
}

int CSaverProcess::WaitForExit(std::chrono::milliseconds timeout)
{
    // A child can be reaped only once, so later calls answer from the stored status.
    if (m_nStatus >= 0) {
        return m_nStatus;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Drained on every pass, because a child blocked on a full pipe would not get to its exit.
        ReadAvailable(0);
        const int n = ReapWithin(m_pid, std::chrono::milliseconds(20), &m_nEndSignal);
        if (n >= 0) {
            m_nStatus = n;
            // Picks up what the child wrote between the last drain and its end.
            ReadAvailable(0);
            return n;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return -1;
        }
    }
}

bool CSaverProcess::IsRunning()
{
    // A zero timeout still makes one full pass, so this also collects output and records the
    // status of a child that has ended.
    return WaitForExit(std::chrono::milliseconds(0)) < 0;
}

void CSaverProcess::Signal(int nSignal)
{
    if (m_pid > 0 && m_nStatus < 0) {
        ::kill(m_pid, nSignal);
    }
}

::testing::AssertionResult EndsBySignal(CSaverProcess& saver, int nSignal, std::chrono::milliseconds timeout)
{
    const int nStatus = saver.WaitForExit(timeout);
    if (nStatus < 0) {
        return ::testing::AssertionFailure() << "still running; it said: " << saver.GetOutput();
    }
    if (saver.GetEndSignal() != nSignal) {
        return ::testing::AssertionFailure() << (saver.GetEndSignal() != 0 ? "ended by signal " : "exited with status ")
                                             << (saver.GetEndSignal() != 0 ? saver.GetEndSignal() : nStatus)
                                             << ", not by signal " << nSignal << "; it said: " << saver.GetOutput();
    }
    // The signal comes again only once the windows are destroyed and the
    // screen closed.
    const std::string& strOut = saver.GetOutput();
    // Position in the output stands for order in time: the destroy line has to come before the
    // line announcing the signal.
    const std::size_t nDestroyed = strOut.find("pixsav-trace: WM_DESTROY");
    const std::size_t nEnding = strOut.find("pixsav-trace: cleaned up; ending by signal " + std::to_string(nSignal));
    if (nDestroyed == std::string::npos || nEnding == std::string::npos || nEnding < nDestroyed) {
        return ::testing::AssertionFailure() << "ended by the signal before its window went; it said: " << strOut;
    }
    return ::testing::AssertionSuccess();
}

CSaverHome::CSaverHome()
{
    std::string strTemplate = ::testing::TempDir() + "/pixsav-x11-XXXXXX";
    // mkdtemp fills in the X's in place, hence the writable string. On failure the folder name
    // stays empty, which the destructor checks before removing anything.
    m_strFolder = ::mkdtemp(strTemplate.data()) != nullptr ? strTemplate : std::string();
}

CSaverHome::~CSaverHome()
{
    if (!m_strFolder.empty()) {
        std::error_code ec;
        // The overload with an error code does not throw on a failed removal, which would be fatal
        // in a destructor.
        std::filesystem::remove_all(m_strFolder, ec);
    }
}

void CSaverHome::WriteSettings(int nWidth, int nHeight, int r, int g, int b, bool bSound, const std::string& strMidi)
{
    const std::string strPicture = m_strFolder + "/picture.bmp";
    // BMP rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes, rounded up to
    // 16; a width of 64 gives 192 and needs no padding.
    const int nRowBytes = (nWidth * 3 + 3) & ~3;
    const int nData = nRowBytes * nHeight;
    std::string bmp;
    auto u16 = [&](unsigned v) {
        bmp += char(v & 0xFF);
        bmp += char((v >> 8) & 0xFF);
    };
    auto u32 = [&](unsigned v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    bmp += "BM";
    // File size: 54 bytes of headers (14 + 40) plus the pixels. For 64 x 48 that is 54 + 9216 =
    // 9270.
    u32(unsigned(54 + nData));
    u32(0);
    u32(54);
    u32(40);
    u32(unsigned(nWidth));
    u32(unsigned(nHeight));
    u16(1);
    u16(24);
    u32(0);
    u32(unsigned(nData));
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (int y = 0; y < nHeight; ++y) {
        for (int x = 0; x < nWidth; ++x) {
            // BMP stores each pixel as blue, green, red.
            bmp += char(b);
            bmp += char(g);
            bmp += char(r);
        }
        bmp.append(std::size_t(nRowBytes - nWidth * 3), '\0');
    }
    std::ofstream(strPicture, std::ios::binary) << bmp;
    std::filesystem::create_directories(m_strFolder + "/pixsav");
    std::ofstream(m_strFolder + "/pixsav/registry.reg")
        << "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Corvale Software\\PixSav\\Config]\n"
        << "\"Speed\"=dword:00000064\n\"EnableTransitions\"=dword:00000001\n"
        << "\"EnableSound\"=dword:0000000" << (bSound ? 1 : 0) << "\n"
        << "\"EnableMusic\"=dword:0000000" << (strMidi.empty() ? 0 : 1) << "\n"
        << "\"MidiFileName\"=\"" << strMidi << "\"\n"
        << "\"NumImages\"=dword:00000001\n\"Image1\"=\"" << strPicture << "\"\n";
}

// The members change only once the image has been fetched, so a false return leaves the earlier
// picture in place.
bool CWindowPixels::Read(Display* pDisplay, Window w)
{
    XWindowAttributes wa;
    if (!XGetWindowAttributes(pDisplay, w, &wa)) {
        return false;
    }
    XImage* pImage = XGetImage(pDisplay, w, 0, 0, unsigned(wa.width), unsigned(wa.height), AllPlanes, ZPixmap);
    if (pImage == nullptr) {
        return false;
    }
    m_nWidth = wa.width;
    m_nHeight = wa.height;
    m_pixels.resize(std::size_t(m_nWidth) * std::size_t(m_nHeight));
    // Shifts the channel down to bit 0 and scales it to 0..255 whatever its width: with mask
    // 0xF800 the shift is 11 and the mask becomes 31, so 31 gives 255 and 16 gives 131. An empty
    // mask gives 0.
    auto channel = [](unsigned long nPixel, unsigned long nMask) {
        int nShift = 0;
        while (nMask != 0 && (nMask & 1) == 0) {
            nMask >>= 1;
            ++nShift;
        }
        return int(((nPixel >> nShift) & nMask) * 255 / (nMask == 0 ? 1 : nMask));
    };
    for (int y = 0; y < m_nHeight; ++y) {
        for (int x = 0; x < m_nWidth; ++x) {
            const unsigned long p = XGetPixel(pImage, x, y);
            m_pixels[std::size_t(y) * std::size_t(m_nWidth) + std::size_t(x)] = {
                channel(p, wa.visual->red_mask), channel(p, wa.visual->green_mask), channel(p, wa.visual->blue_mask)};
        }
    }
    XDestroyImage(pImage);
    return true;
}

void CWindowPixels::Save(const std::string& path) const
{
    // Binary PPM takes one byte per channel, which fits because Read() scales to 0..255.
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << m_nWidth << " " << m_nHeight << "\n255\n";
    for (const CRgb& c : m_pixels) {
        out << char(c.r) << char(c.g) << char(c.b);
    }
}
