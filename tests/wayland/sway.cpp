// The headless sway session. As root the session runs as the system user
// "pixsav-test", made when missing; as anyone else it runs as them.
#include "tests/wayland/sway.h"

#include "tests/x11/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr char kTestUser[] = "pixsav-test";

// The unprivileged user of the session, made when missing (we are root).
bool FindTestUser(uid_t* pUid, gid_t* pGid, std::string* pstrError)
{
    // The first pass looks the name up and, if that fails, runs useradd; the second pass only
    // looks again. The exit status of useradd is ignored because only the lookup counts.
    for (int nTry = 0; nTry < 2; ++nTry) {
        if (const passwd* pw = ::getpwnam(kTestUser)) {
            *pUid = pw->pw_uid;
            *pGid = pw->pw_gid;
            return true;
        }
        if (nTry == 0) {
            // Another test may make it at the same time; the second look decides.
            const std::string strCommand = std::string("useradd --system --no-create-home --shell /usr/sbin/nologin ") +
                                           kTestUser + " 2>/dev/null";
            [[maybe_unused]] const int n = std::system(strCommand.c_str());
        }
    }
    *pstrError = std::string("there is no user \"") + kTestUser + "\" for the compositor and useradd could not make it";
    return false;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

// A Start() that fails part way leaves its processes and directory behind in the members; Stop()
// clears them from here if the caller has not.
CSway::~CSway()
{
    Stop();
}

bool CSway::IsInstalled(std::string* pstrMissing)
{
    pstrMissing->clear();
    for (const char* pszName : {"sway", "swaymsg", "grim", "wtype"}) {
        if (!FindInPath(pszName)) {
            *pstrMissing += std::string(pstrMissing->empty() ? "" : ", ") + pszName;
        }
    }
    return pstrMissing->empty();
}

// The result has two meanings: with bWait it is what ReapWithin() gives, otherwise the child's
// pid. Either way -1 means that fork failed. A child that cannot change user exits with 126, one
// whose program cannot be executed with 127.
int CSway::Run(const std::vector<std::string>& argv, bool bWait, const std::string& strStdout)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fdNull = ::open("/dev/null", O_RDWR);
        // Opened before the change of user, so the file is created with the caller's rights and
        // stays readable to the caller despite mode 0600. O_TRUNC drops the output of an earlier
        // command.
        const int fdOut = strStdout.empty() ? fdNull : ::open(strStdout.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fdNull, 0);
        ::dup2(fdOut, 1);
        ::dup2(fdNull, 2);
        // The groups go first and the uid last: after setuid() the process would no longer have
        // the right to change its groups.
        if (m_bSwitchUser && (::setgroups(0, nullptr) != 0 || ::setgid(m_gid) != 0 || ::setuid(m_uid) != 0)) {
            ::_exit(126);
        }
        const char* pszPath = std::getenv("PATH");
        // Copied before clearenv(), since getenv() points into the environment that is about to be
        // cleared.
        const std::string strPath = pszPath != nullptr ? pszPath : "/usr/bin:/bin";
        ::clearenv();
        ::setenv("PATH", strPath.c_str(), 1);
        ::setenv("HOME", m_strRuntimeDir.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", m_strRuntimeDir.c_str(), 1);
        ::setenv("TMPDIR", m_strRuntimeDir.c_str(), 1);
        // Still empty when Start() launches sway itself, so only the later clients get
        // WAYLAND_DISPLAY.
        if (!m_strDisplay.empty()) {
            ::setenv("WAYLAND_DISPLAY", m_strDisplay.c_str(), 1);
        }
        ::setenv("WLR_BACKENDS", "headless", 1);
        ::setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
        ::setenv("WLR_RENDERER", "pixman", 1);
        std::vector<char*> args;
        for (const std::string& s : argv) {
            args.push_back(const_cast<char*>(s.c_str()));
        }
        // execvp() finds the end of the arguments by this null pointer.
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    if (pid < 0) {
        return -1;
    }
    return bWait ? ReapWithin(pid, std::chrono::milliseconds(10000)) : pid;
}

bool CSway::Start(const std::vector<CSwayOutput>& outputs, std::string* pstrError)
{
    if (::getuid() == 0) {
        if (!FindTestUser(&m_uid, &m_gid, pstrError)) {
            return false;
        }
        m_bSwitchUser = true;
    }
    // A writable array, because mkdtemp() replaces the X characters in place.
    char szTemplate[] = "/tmp/pixsav-sway.XXXXXX";
    if (::mkdtemp(szTemplate) == nullptr) {
        *pstrError = std::string("mkdtemp: ") + std::strerror(errno);
        return false;
    }
    // Stored at once, so that Stop() removes the directory even if a later step fails. mkdtemp()
    // gives it mode 0700, so without the chown below the test user could not enter it.
    m_strRuntimeDir = szTemplate;
    if (m_bSwitchUser && ::chown(m_strRuntimeDir.c_str(), m_uid, m_gid) != 0) {
        *pstrError = m_strRuntimeDir + ": chown: " + std::strerror(errno);
        return false;
    }
    std::ofstream config(m_strRuntimeDir + "/config");
    config << "xwayland disable\n";
    int nX = 0;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const CSwayOutput& o = outputs[i];
        config << "output HEADLESS-" << i + 1 << " resolution " << o.nWidth << "x" << o.nHeight << " position " << nX
               << " 0 scale " << o.nScale << "\n";
        // Positions count in scaled units, not device pixels. With outputs of 1920 at scale 2 and
        // 800 at scale 1, the first sits at 0 and the second at 1920 / 2 = 960.
        nX += o.nWidth / o.nScale;
    }
    // Closing flushes the text to disk before sway reads it.
    config.close();
    ::chmod((m_strRuntimeDir + "/config").c_str(), 0644);

    const std::string strOutputs = std::to_string(outputs.size());
    // Run() clears the environment, so env adds the number of outputs. It then becomes sway by
    // exec, keeping the pid, so m_pid is the compositor's own.
    m_pid = Run({"env", "WLR_HEADLESS_OUTPUTS=" + strOutputs, "sway", "-c", m_strRuntimeDir + "/config"}, false);
    if (m_pid < 0) {
        *pstrError = "cannot start sway";
        return false;
    }
    // Ready once both its sockets are there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_strDisplay.empty() || m_strIpc.empty()) {
        // A wait of zero only polls; a result of 0 or more means the process has ended and is
        // reaped. m_pid is then reset so that Stop() does not signal a pid the system may give out
        // again.
        if (ReapWithin(m_pid, std::chrono::milliseconds(0)) >= 0) {
            m_pid = -1;
            *pstrError = "sway ended at start";
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            *pstrError = "sway made no sockets within 10 s";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (const auto& entry : std::filesystem::directory_iterator(m_strRuntimeDir)) {
            const std::string strName = entry.path().filename().string();
            // The Wayland socket has a lock file beside it whose name starts the same way; only
            // the socket may count.
            if (!entry.is_socket()) {
                continue;
            }
            if (strName.rfind("wayland-", 0) == 0) {
                // The bare name is enough here, as clients look it up under XDG_RUNTIME_DIR, while
                // swaymsg -s is given the full path.
                m_strDisplay = strName;
            } else if (strName.rfind("sway-ipc.", 0) == 0) {
                m_strIpc = entry.path().string();
            }
        }
    }
    // The held keyboard: it types its one key after an hour.
    m_pidKeyboard = Run({"wtype", "-s", "3600000", "x"}, false);
    std::string strSeats;
    // Asks again until the seat lists a keyboard, under the same deadline as the sockets, so both
    // waits share the 10 seconds. The match is on the exact text, including the space after the
    // colon.
    while (strSeats.find("\"type\": \"keyboard\"") == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline || !Command("-t get_seats", &strSeats)) {
            *pstrError = "the virtual keyboard did not appear on the seat";
            return false;
        }
    }
    return true;
}

bool CSway::Stop()
{
    if (m_pidKeyboard > 0) {
        ::kill(m_pidKeyboard, SIGKILL);
        ReapWithin(m_pidKeyboard, std::chrono::milliseconds(2000));
        m_pidKeyboard = -1;
    }
    bool bWasRunning = false;
    if (m_pid > 0) {
        // Asked before any signal is sent, so that a compositor which ended by itself is reported
        // as not running.
        bWasRunning = ReapWithin(m_pid, std::chrono::milliseconds(0)) < 0;
        ::kill(m_pid, SIGTERM);
        // A process held by Freeze(true) does not act on SIGTERM until it is continued, so it
        // takes the full 5 seconds and then SIGKILL, which works on a stopped process too.
        if (ReapWithin(m_pid, std::chrono::milliseconds(5000)) < 0) {
            ::kill(m_pid, SIGKILL);
            ReapWithin(m_pid, std::chrono::milliseconds(2000));
        }
        m_pid = -1;
    }
    if (!m_strRuntimeDir.empty()) {
        // With an error code, remove_all() reports a failure there instead of throwing, which
        // matters because the destructor comes through here.
        std::error_code ec;
        std::filesystem::remove_all(m_strRuntimeDir, ec);
        m_strRuntimeDir.clear();
    }
    // Start() waits for as long as either name is empty; an old one left here would end that wait
    // too early and also be passed to the new sway.
    m_strDisplay.clear();
    m_strIpc.clear();
    return bWasRunning;
}

void CSway::Freeze(bool bFrozen)
{
    // Without this check, kill() with a pid of -1 would signal every process the caller is
    // permitted to signal.
    if (m_pid > 0) {
        ::kill(m_pid, bFrozen ? SIGSTOP : SIGCONT);
    }
}

std::map<std::string, std::string> CSway::GetClientEnvironment() const
{
    return {{"XDG_RUNTIME_DIR", m_strRuntimeDir}, {"WAYLAND_DISPLAY", m_strDisplay}};
}

bool CSway::Command(const std::string& strCommand, std::string* pstrOutput)
{
    const std::string strOut = m_strRuntimeDir + "/swaymsg.out";
    std::vector<std::string> argv = {"swaymsg", "-s", m_strIpc};
    std::stringstream words(strCommand);
    std::string strWord;
    // Splits at white space only, with no regard to quotes: "-t get_seats" becomes the two
    // arguments "-t" and "get_seats".
    while (words >> strWord) {
        argv.push_back(strWord);
    }
    const int nStatus = Run(argv, true, strOut);
    // Filled in even when the command failed, so the caller can see what was printed.
    if (pstrOutput != nullptr) {
        *pstrOutput = ReadAll(strOut);
    }
    return nStatus == 0;
}

bool CSway::Screenshot(const std::string& strOutput, CShot* pShot, std::string* pstrError)
{
    const std::string strPath = m_strRuntimeDir + "/shot.ppm";
    const int nStatus = Run({"grim", "-t", "ppm", "-o", strOutput, strPath}, true);
    if (nStatus != 0) {
        *pstrError = "grim -o " + strOutput + " failed with status " + std::to_string(nStatus);
        return false;
    }
    const std::string strData = ReadAll(strPath);
    std::istringstream in(strData);
    std::string strMagic;
    int nMax = 0;
    in >> strMagic >> pShot->nWidth >> pShot->nHeight >> nMax;
    // Takes the single white space after the maximum value, leaving the read position on the first
    // pixel byte. For "P6\n800 600\n255\n" that is offset 15, and 800 * 600 * 3 = 1440000 bytes
    // must follow.
    in.get();
    const std::size_t nBytes = std::size_t(pShot->nWidth) * std::size_t(pShot->nHeight) * 3;
    if (strMagic != "P6" || nMax != 255 || strData.size() < std::size_t(in.tellg()) + nBytes) {
        *pstrError = "grim wrote no 8-bit PPM picture";
        return false;
    }
    pShot->rgb.assign(strData.begin() + in.tellg(), strData.begin() + in.tellg() + std::ptrdiff_t(nBytes));
    return true;
}

bool CSway::SendKey(std::string* pstrError)
{
    const int nStatus = Run({"wtype", "q"}, true);
    if (nStatus != 0) {
        *pstrError = "wtype failed with status " + std::to_string(nStatus);
        return false;
    }
    return true;
}

void SaveShot(const CShot& shot, const std::string& strPath)
{
    std::ofstream out(strPath, std::ios::binary);
    // The same header layout that Screenshot() reads, with the pixel bytes following directly.
    out << "P6\n" << shot.nWidth << " " << shot.nHeight << "\n255\n";
    out.write(reinterpret_cast<const char*>(shot.rgb.data()), std::streamsize(shot.rgb.size()));
}
