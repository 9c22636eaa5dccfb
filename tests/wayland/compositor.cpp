// The headless compositor sessions. As root the session runs as the system
// user "pixsav-test", made when missing; as anyone else it runs as them.
#include "tests/wayland/compositor.h"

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
#include <png.h>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr char kTestUser[] = "pixsav-test";
// weston's socket (sway and phoc choose their own).
constexpr char kWestonSocket[] = "wayland-pixsav";

// The unprivileged user of the session, made when missing (we are root).
bool FindTestUser(uid_t* pUid, gid_t* pGid, std::string* pstrError)
{
    // Two passes give two lookups with one useradd between them. Its exit status is ignored,
    // because the second getpwnam gives the real answer; only when that finds nothing too does the
    // loop fall through to the error.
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

// A file that cannot be opened reads as an empty string, with no error. Command then hands out
// empty text, and ReadPpm refuses it for lack of the "P6" mark.
std::string ReadAll(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

CCompositor::~CCompositor()
{
    // Start returns at its first failure without undoing its earlier steps, so this call is what
    // ends half-started processes and removes the folder when the caller does not.
    Stop();
}

const char* CCompositor::GetName(ECompositor kind)
{
    switch (kind) {
    case ECompositor::sway: return "sway";
    case ECompositor::phoc: return "phoc";
    case ECompositor::weston: return "weston";
    case ECompositor::westonInSway: return "westonInSway";
    }
    return "";
}

bool CCompositor::IsInstalled(ECompositor kind, std::string* pstrMissing)
{
    std::vector<const char*> programs;
    switch (kind) {
    case ECompositor::sway: programs = {"sway", "swaymsg", "grim", "wtype"}; break;
    case ECompositor::phoc: programs = {"phoc", "grim"}; break;
    case ECompositor::weston: programs = {"weston", "weston-info", "weston-screenshooter"}; break;
    case ECompositor::westonInSway:
        programs = {"sway", "swaymsg", "wtype", "weston", "weston-info", "weston-screenshooter"};
        break;
    }
    // The list doubles as the result: cleared first, it stays empty exactly when every program is
    // found. On phoc with both programs missing it reads "phoc, grim".
    pstrMissing->clear();
    for (const char* pszName : programs) {
        if (!FindInPath(pszName)) {
            *pstrMissing += std::string(pstrMissing->empty() ? "" : ", ") + pszName;
        }
    }
    return pstrMissing->empty();
}

std::size_t CCompositor::GetMaxOutputs(ECompositor kind)
{
    return kind == ECompositor::weston ? 1 : kind == ECompositor::westonInSway ? 4 : 8;
}

// The child leaves with 126 when its user or folder cannot be set, and 127 when the program cannot
// be executed. Without bWait the caller still gets a pid in those cases and learns of the failure
// only by reaping it; it also owns that pid and has to end it. A failed fork gives -1.
int CCompositor::Run(const std::vector<std::string>& argv, bool bWait, const std::string& strStdout)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fdNull = ::open("/dev/null", O_RDWR);
        // Opened before the user is switched, so as root the file belongs to root with mode 0600.
        // The program can still write to it through the inherited descriptor, and O_TRUNC drops
        // what an earlier run left there.
        const int fdOut = strStdout.empty() ? fdNull : ::open(strStdout.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fdNull, 0);
        ::dup2(fdOut, 1);
        ::dup2(fdNull, 2);
        // The order matters: setuid comes last because it gives up the right to make the other two
        // calls. Without setgroups the program would keep root's supplementary groups.
        if (m_bSwitchUser && (::setgroups(0, nullptr) != 0 || ::setgid(m_gid) != 0 || ::setuid(m_uid) != 0)) {
            ::_exit(126);
        }
        // Files that a program writes under a relative name land in the runtime folder; Screenshot
        // relies on this to find what weston-screenshooter made.
        if (::chdir(m_strRuntimeDir.c_str()) != 0) {
            ::_exit(126);
        }
        const char* pszPath = std::getenv("PATH");
        // Copied because clearenv may invalidate the pointer from getenv. PATH is the one variable
        // carried over, so the display settings of a surrounding desktop do not reach the session.
        const std::string strPath = pszPath != nullptr ? pszPath : "/usr/bin:/bin";
        ::clearenv();
        ::setenv("PATH", strPath.c_str(), 1);
        ::setenv("HOME", m_strRuntimeDir.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", m_strRuntimeDir.c_str(), 1);
        ::setenv("TMPDIR", m_strRuntimeDir.c_str(), 1);
        // Still empty when the first compositor is started, so that one gets no WAYLAND_DISPLAY;
        // later programs get the socket found by WaitUntilReady.
        if (!m_strDisplay.empty()) {
            ::setenv("WAYLAND_DISPLAY", m_strDisplay.c_str(), 1);
        }
        ::setenv("WLR_BACKENDS", "headless", 1);
        ::setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
        ::setenv("WLR_RENDERER", "pixman", 1);
        std::vector<char*> args;
        for (const std::string& str : argv) {
            args.push_back(const_cast<char*>(str.c_str()));
        }
        // execvp finds the end of the arguments by this null pointer. The other entries point into
        // argv's strings, which stay alive in the child until the call.
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    if (pid < 0) {
        return -1;
    }
    return bWait ? ReapWithin(pid, std::chrono::milliseconds(10000)) : pid;
}

// For westonInSway two files are written: sway's here and weston.ini below. The files are made
// readable to all because root may write them while the test user's compositor reads them.
bool CCompositor::WriteConfig(const std::vector<CCompositorOutput>& outputs, std::string* pstrError)
{
    if (m_kind == ECompositor::westonInSway) {
        // sway with one output wide enough for weston's windows side by side.
        std::ofstream sway(m_strRuntimeDir + "/config");
        // Sized from the first output for all of them. Two outputs of 500x400 give (500 + 40) * 2
        // = 1080 by 400 + 200 = 600, which leaves room around each window.
        sway << "xwayland disable\noutput HEADLESS-1 resolution " << (outputs.front().nWidth + 40) * int(outputs.size())
             << "x" << outputs.front().nHeight + 200 << "\n";
        sway.close();
        ::chmod((m_strRuntimeDir + "/config").c_str(), 0644);
    }
    const char* pszFile = m_kind == ECompositor::sway   ? "/config"
                          : m_kind == ECompositor::phoc ? "/phoc.ini"
                                                        : "/weston.ini";
    const std::string strPath = m_strRuntimeDir + pszFile;
    std::ofstream config(strPath);
    if (m_kind == ECompositor::weston || m_kind == ECompositor::westonInSway) {
        // A grey desktop without a panel: nothing coloured but the saver's
        // picture. The outputs are on its command line.
        config << "[shell]\nbackground-color=0xff404040\npanel-position=none\n";
    }
    if (m_kind == ECompositor::sway) {
        config << "xwayland disable\n";
    }
    int nX = 0;
    // For both weston kinds the loop does not run at all, since its condition also tests the kind.
    for (std::size_t i = 0; i < outputs.size() && (m_kind == ECompositor::sway || m_kind == ECompositor::phoc); ++i) {
        const CCompositorOutput& o = outputs[i];
        if (m_kind == ECompositor::sway) {
            config << "output HEADLESS-" << i + 1 << " resolution " << o.nWidth << "x" << o.nHeight << " position "
                   << nX << " 0 scale " << o.nScale << "\n";
        } else {
            config << "[output:HEADLESS-" << i + 1 << "]\nmode = " << o.nWidth << "x" << o.nHeight
                   << "\nscale = " << o.nScale << "\nx = " << nX << "\ny = 0\n";
        }
        // Positions count in scaled units, not device pixels: an 800 wide output at scale 1 puts
        // the next at x = 800, a 640 wide one at scale 2 moves it on by only 320. The scale must
        // not be zero.
        nX += o.nWidth / o.nScale;
    }
    config.close();
    // Tested after close, so that an error in writing out the buffered text is seen as well.
    if (!config || ::chmod(strPath.c_str(), 0644) != 0) {
        *pstrError = strPath + ": cannot write the configuration";
        return false;
    }
    return true;
}

// The steps build on each other: the user must be known before the folder is handed over, the
// folder must exist before the configuration, and the configuration before the compositor reads
// it. On failure, what was made so far is left for Stop.
bool CCompositor::Start(const std::vector<CCompositorOutput>& outputs, std::string* pstrError)
{
    if (outputs.empty() || outputs.size() > GetMaxOutputs(m_kind)) {
        *pstrError = std::string(GetName(m_kind)) + " cannot have " + std::to_string(outputs.size()) + " outputs here";
        return false;
    }
    if (::getuid() == 0) {
        if (!FindTestUser(&m_uid, &m_gid, pstrError)) {
            return false;
        }
        m_bSwitchUser = true;
    }
    // A writable array, since mkdtemp replaces the six X in place. The folder it makes is open to
    // its owner alone, hence the chown below when the user is switched.
    char szTemplate[] = "/tmp/pixsav-wayland.XXXXXX";
    if (::mkdtemp(szTemplate) == nullptr) {
        *pstrError = std::string("mkdtemp: ") + std::strerror(errno);
        return false;
    }
    m_strRuntimeDir = szTemplate;
    if (m_bSwitchUser && ::chown(m_strRuntimeDir.c_str(), m_uid, m_gid) != 0) {
        *pstrError = m_strRuntimeDir + ": chown: " + std::strerror(errno);
        return false;
    }
    if (!WriteConfig(outputs, pstrError)) {
        return false;
    }
    const std::string strOutputs = "WLR_HEADLESS_OUTPUTS=" + std::to_string(outputs.size());
    switch (m_kind) {
    case ECompositor::sway:
    case ECompositor::westonInSway:
        // The variable goes through env because Run clears the environment. env replaces itself
        // with sway, so m_pid is the compositor's own pid, and the signals of Stop and Freeze
        // reach it. For westonInSway sway has one output, whatever the number asked for.
        m_pid = Run({"env", m_kind == ECompositor::sway ? strOutputs : "WLR_HEADLESS_OUTPUTS=1", "sway", "-c",
                     m_strRuntimeDir + "/config"},
                    false);
        break;
    case ECompositor::phoc: m_pid = Run({"env", strOutputs, "phoc", "-C", m_strRuntimeDir + "/phoc.ini"}, false); break;
    case ECompositor::weston: {
        // The size is divided by the scale and the scale passed beside it: 640x480 at scale 2
        // becomes a width of 320 and a height of 240 with --scale=2.
        const CCompositorOutput& o = outputs.front();
        // --debug offers the screenshot protocol.
        m_pid = Run({"weston", "--backend=headless-backend.so", std::string("--socket=") + kWestonSocket,
                     "--width=" + std::to_string(o.nWidth / o.nScale),
                     "--height=" + std::to_string(o.nHeight / o.nScale), "--scale=" + std::to_string(o.nScale),
                     "--use-pixman", "--idle-time=0", "--config=" + m_strRuntimeDir + "/weston.ini", "--debug"},
                    false);
        break;
    }
    }
    if (m_pid < 0) {
        *pstrError = std::string("cannot start ") + GetName(m_kind);
        return false;
    }
    if (!WaitUntilReady(outputs.size(), pstrError)) {
        return false;
    }
    if (m_kind != ECompositor::westonInSway) {
        return true;
    }
    // weston as a client of sway (its WAYLAND_DISPLAY is sway's), one
    // window per output; the saver and the tools are weston's clients.
    const CCompositorOutput& o = outputs.front();
    m_pidNested = Run({"weston", "--backend=wayland-backend.so", std::string("--socket=") + kWestonSocket,
                       "--output-count=" + std::to_string(outputs.size()), "--width=" + std::to_string(o.nWidth),
                       "--height=" + std::to_string(o.nHeight), "--use-pixman", "--idle-time=0",
                       "--config=" + m_strRuntimeDir + "/weston.ini", "--debug"},
                      false);
    // Set only after weston was started, since Run passes m_strDisplay on and weston must connect
    // to sway. From here on the clients connect to weston instead.
    m_strDisplay = kWestonSocket;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A zero status from weston-info means that weston accepts clients. The time limit is looked
    // at only after a failed probe, and a probe may itself take up to 10 s, so the whole wait can
    // exceed the limit.
    while (Run({"weston-info"}, true, m_strRuntimeDir + "/info.txt") != 0) {
        if (m_pidNested < 0 || ReapWithin(m_pidNested, std::chrono::milliseconds(0)) >= 0 ||
            std::chrono::steady_clock::now() >= deadline) {
            *pstrError = "weston did not start on sway";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool CCompositor::IsRunning()
{
    // The nested weston can end while sway goes on, so it is the one asked about. A negative
    // answer from ReapWithin with no waiting time counts as still running.
    const pid_t pid = m_kind == ECompositor::westonInSway ? m_pidNested : m_pid;
    return pid > 0 && ReapWithin(pid, std::chrono::milliseconds(0)) < 0;
}

// The $ ties the number to the end of the title. Output 1 gives the criterion [title="wayland1$"]
// and the word kill, which Command passes to swaymsg as two arguments. Other kinds answer false
// without running anything.
bool CCompositor::CloseOutput(int nOutput)
{
    // weston names the window of output k "Weston Compositor - waylandk".
    return m_kind == ECompositor::westonInSway && Command("[title=\"wayland" + std::to_string(nOutput) + "$\"] kill");
}

bool CCompositor::WaitUntilReady(std::size_t nOutputs, std::string* pstrError)
{
    const std::string strName = GetName(m_kind);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // One step of every waiting loop below. True means give up, with the reason set; false comes
    // after a pause of 20 ms, so the loops need no sleep of their own. The deadline is shared:
    // time spent on the sockets is missing from the second stage.
    auto expired = [&](const std::string& strWhat) {
        if (ReapWithin(m_pid, std::chrono::milliseconds(0)) >= 0) {
            // The process is already reaped, and its pid may be given to another one; forgetting
            // it keeps Stop from signalling a stranger.
            m_pid = -1;
            *pstrError = strName + " ended at start";
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            *pstrError = strName + ": " + strWhat + " within 10 s";
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return false;
    };
    // Ready once its sockets are there.
    const bool bSway = m_kind == ECompositor::sway || m_kind == ECompositor::westonInSway;
    while (m_strDisplay.empty() || (bSway && m_strIpc.empty())) {
        if (expired("no sockets")) {
            return false;
        }
        for (const auto& entry : std::filesystem::directory_iterator(m_strRuntimeDir)) {
            const std::string strFile = entry.path().filename().string();
            // The Wayland library puts a lock file beside its socket, with the same "wayland-"
            // start; only the socket itself may be taken for the display.
            if (!entry.is_socket()) {
                continue;
            }
            if (strFile.rfind("wayland-", 0) == 0) {
                // The bare file name is enough, as clients look it up in XDG_RUNTIME_DIR. swaymsg
                // -s needs the whole path, so m_strIpc keeps that.
                m_strDisplay = strFile;
            } else if (strFile.rfind("sway-ipc.", 0) == 0) {
                m_strIpc = entry.path().string();
            }
        }
    }
    switch (m_kind) {
    case ECompositor::sway:
    case ECompositor::westonInSway: {
        // The held keyboard: it types its one key after an hour.
        m_pidKeyboard = Run({"wtype", "-s", "3600000", "x"}, false);
        std::string strSeats;
        // The empty text makes the loop ask at least once. Unlike a keyboard that is not there
        // yet, a failing swaymsg ends the wait at once.
        while (strSeats.find("\"type\": \"keyboard\"") == std::string::npos) {
            if (expired("the virtual keyboard did not appear on the seat") || !Command("-t get_seats", &strSeats)) {
                *pstrError = "the virtual keyboard did not appear on the seat";
                return false;
            }
        }
        return true;
    }
    case ECompositor::phoc:
        // The outputs come after the socket: the last one can be shot.
        while (Run({"grim", "-o", GetOutputName(int(nOutputs) - 1), m_strRuntimeDir + "/ready.png"}, true) != 0) {
            // Output names count from 1 on phoc but indexes from 0: with two outputs the index is
            // 1 and the name HEADLESS-2.
            if (expired("output " + GetOutputName(int(nOutputs) - 1) + " did not appear")) {
                return false;
            }
        }
        return true;
    case ECompositor::weston:
        while (Run({"weston-info"}, true, m_strRuntimeDir + "/info.txt") != 0) {
            if (expired("no answer to weston-info")) {
                return false;
            }
        }
        return true;
    }
    return false;
}

// Ends the processes from the outside in: the nested weston while its sway still runs, then the
// keyboard, then the compositor, and only then the folder they use. Pids and names are reset, so a
// second call, such as the destructor's, finds nothing to do and answers false.
bool CCompositor::Stop()
{
    if (m_pidNested > 0) {
        ::kill(m_pidNested, SIGTERM);
        if (ReapWithin(m_pidNested, std::chrono::milliseconds(5000)) < 0) {
            ::kill(m_pidNested, SIGKILL);
            ReapWithin(m_pidNested, std::chrono::milliseconds(2000));
        }
        m_pidNested = -1;
    }
    if (m_pidKeyboard > 0) {
        ::kill(m_pidKeyboard, SIGKILL);
        ReapWithin(m_pidKeyboard, std::chrono::milliseconds(2000));
        m_pidKeyboard = -1;
    }
    bool bWasRunning = false;
    if (m_pid > 0) {
        // Asked before any signal is sent, so a compositor that ended by itself gives false.
        // SIGCONT then precedes SIGTERM because a process stopped by Freeze would not handle
        // SIGTERM until continued, and the 5 s would run out.
        bWasRunning = ReapWithin(m_pid, std::chrono::milliseconds(0)) < 0;
        ::kill(m_pid, SIGCONT);
        ::kill(m_pid, SIGTERM);
        if (ReapWithin(m_pid, std::chrono::milliseconds(5000)) < 0) {
            ::kill(m_pid, SIGKILL);
            ReapWithin(m_pid, std::chrono::milliseconds(2000));
        }
        m_pid = -1;
    }
    if (!m_strRuntimeDir.empty()) {
        std::error_code ec;
        // With the error code, a removal that fails does not throw; this also runs in the
        // destructor, where an exception would end the program.
        std::filesystem::remove_all(m_strRuntimeDir, ec);
        m_strRuntimeDir.clear();
    }
    // WaitUntilReady waits only while these are empty; names left over from this session would
    // make a later Start take dead sockets for live ones.
    m_strDisplay.clear();
    m_strIpc.clear();
    return bWasRunning;
}

void CCompositor::Freeze(bool bFrozen)
{
    // For westonInSway this is sway, not the nested weston.
    if (m_pid > 0) {
        ::kill(m_pid, bFrozen ? SIGSTOP : SIGCONT);
    }
}

std::map<std::string, std::string> CCompositor::GetClientEnvironment() const
{
    return {{"XDG_RUNTIME_DIR", m_strRuntimeDir}, {"WAYLAND_DISPLAY", m_strDisplay}};
}

std::string CCompositor::GetOutputName(int nOutput) const
{
    // nOutput counts from 0 throughout. Output 0 is HEADLESS-1 on sway and phoc, but wayland0 for
    // westonInSway, matching the window title CloseOutput looks for. weston alone has one output
    // and ignores the number.
    switch (m_kind) {
    case ECompositor::weston: return "headless";
    case ECompositor::westonInSway: return "wayland" + std::to_string(nOutput);
    default: return "HEADLESS-" + std::to_string(nOutput + 1);
    }
}

bool CCompositor::Command(const std::string& strCommand, std::string* pstrOutput)
{
    if (m_kind != ECompositor::sway && m_kind != ECompositor::westonInSway) {
        return false;
    }
    const std::string strOut = m_strRuntimeDir + "/swaymsg.out";
    std::vector<std::string> argv = {"swaymsg", "-s", m_strIpc};
    std::stringstream words(strCommand);
    std::string strWord;
    // Split at white space without regard to quotes, so "-t get_seats" reaches swaymsg as an
    // option and its value.
    while (words >> strWord) {
        argv.push_back(strWord);
    }
    const int nStatus = Run(argv, true, strOut);
    // Filled even when swaymsg failed, with whatever it wrote, so the returned value has to be
    // checked as well.
    if (pstrOutput != nullptr) {
        *pstrOutput = ReadAll(strOut);
    }
    return nStatus == 0;
}

namespace {

bool ReadPpm(const std::string& strPath, CShot* pShot, std::string* pstrError)
{
    const std::string strData = ReadAll(strPath);
    std::istringstream in(strData);
    std::string strMagic;
    int nMax = 0;
    in >> strMagic >> pShot->nWidth >> pShot->nHeight >> nMax;
    // Exactly one byte of white space parts the header from the pixels, and reading nMax stops
    // before it. For 800x600, with "P6", "800 600" and "255" each ending in a newline, the
    // position is then 15, and 800 * 600 * 3 = 1440000 bytes must follow.
    in.get();
    const std::size_t nBytes = std::size_t(pShot->nWidth) * std::size_t(pShot->nHeight) * 3;
    // The mark is compared first, so an empty file is refused before the stream position is used.
    if (strMagic != "P6" || nMax != 255 || strData.size() < std::size_t(in.tellg()) + nBytes) {
        *pstrError = "grim wrote no 8-bit PPM picture";
        return false;
    }
    pShot->rgb.assign(strData.begin() + in.tellg(), strData.begin() + in.tellg() + std::ptrdiff_t(nBytes));
    return true;
}

bool ReadPng(const std::string& strPath, CShot* pShot, std::string* pstrError)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, strPath.c_str())) {
        *pstrError = strPath + ": " + image.message;
        return false;
    }
    // Must be set between the two read calls: PNG_IMAGE_SIZE and the decoding go by it. With a row
    // stride of 0 the rows lie close together, three bytes a pixel, as CShot::At expects.
    image.format = PNG_FORMAT_RGB;
    pShot->nWidth = int(image.width);
    pShot->nHeight = int(image.height);
    pShot->rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, pShot->rgb.data(), 0, nullptr)) {
        *pstrError = strPath + ": " + image.message;
        return false;
    }
    return true;
}

} // namespace

bool CCompositor::Screenshot(int nOutput, CShot* pShot, std::string* pstrError)
{
    if (m_kind == ECompositor::weston || m_kind == ECompositor::westonInSway) {
        // It shoots every output into a new file of the working folder.
        for (const auto& entry : std::filesystem::directory_iterator(m_strRuntimeDir)) {
            // Older pictures go first, so that the search after the shot cannot return a stale
            // one.
            if (entry.path().filename().string().rfind("wayland-screenshot", 0) == 0) {
                std::filesystem::remove(entry.path());
            }
        }
        const int nStatus = Run({"weston-screenshooter"}, true);
        for (const auto& entry : std::filesystem::directory_iterator(m_strRuntimeDir)) {
            // A picture counts only when the program succeeded. A zero status without any file
            // ends in the error below too.
            if (nStatus == 0 && entry.path().filename().string().rfind("wayland-screenshot", 0) == 0) {
                return ReadPng(entry.path().string(), pShot, pstrError);
            }
        }
        *pstrError = "weston-screenshooter failed with status " + std::to_string(nStatus);
        return false;
    }
    const std::string strPath = m_strRuntimeDir + "/shot.ppm";
    const int nStatus = Run({"grim", "-t", "ppm", "-o", GetOutputName(nOutput), strPath}, true);
    if (nStatus != 0) {
        *pstrError = "grim -o " + GetOutputName(nOutput) + " failed with status " + std::to_string(nStatus);
        return false;
    }
    return ReadPpm(strPath, pShot, pstrError);
}

bool CCompositor::SendKey(std::string* pstrError)
{
    if (!HasKeyboard()) {
        *pstrError = std::string(GetName(m_kind)) + " has no seat to type on";
        return false;
    }
    // This is a second wtype beside the one held since the start, which goes on running; waiting
    // for its exit is what tells that the key was sent.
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
    // The same header that ReadPpm takes, followed by the rows without padding. A failed write is
    // not reported.
    out << "P6\n" << shot.nWidth << " " << shot.nHeight << "\n255\n";
    out.write(reinterpret_cast<const char*>(shot.rgb.data()), std::streamsize(shot.rgb.size()));
}
