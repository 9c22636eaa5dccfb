// flock(2) on a file of its own: never on the compositor's socket or its
// own lock file. The quit socket is made and removed only by the lock's
// holder, so a stale one from a killed run is simply replaced.
#include "platform/wayland/instance.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// Keeps one saver per compositor socket and lets a second process ask the running one to end. The
// saver calls Claim, which takes the lock and then binds the quit socket; the lock lives as long
// as m_fd stays open, up to the destructor. Its loop watches m_fdQuit and calls TakeQuitRequest
// when a connection waits. Quit runs in the asking process: it finds the lock held, sends the word
// over the socket, then probes the lock until it is free.
constexpr char kLockSuffix[] = ".pixsav.lock";
constexpr char kQuitSuffix[] = ".pixsav.quit";
constexpr char kQuitWord[] = "quit";

// The path must fit with its terminating zero: on Linux sun_path has 108 bytes, so 107 characters
// pass and 108 are refused.
bool MakeAddress(const std::string& strPath, sockaddr_un* pAddr)
{
    *pAddr = sockaddr_un{};
    pAddr->sun_family = AF_UNIX;
    if (strPath.size() >= sizeof pAddr->sun_path) {
        return false;
    }
    std::memcpy(pAddr->sun_path, strPath.c_str(), strPath.size() + 1);
    return true;
}

// Whether another process holds the lock on the file.
bool IsLockHeld(int fd)
{
    // A shared lock is refused only while someone holds the exclusive one, so two askers probing
    // at once do not take each other for a running saver.
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

} // namespace

CWaylandInstance::~CWaylandInstance()
{
    // The socket goes before m_fd is closed: once the lock is free another saver may bind the same
    // path, and a late unlink would remove its socket.
    if (m_fdQuit >= 0) {
        // Still the lock's holder: the socket is ours to remove.
        ::unlink(m_strQuitPath.c_str());
        ::close(m_fdQuit);
    }
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

CWaylandInstance::Result CWaylandInstance::Claim(const std::string& strSocketPath, std::string* pstrError)
{
    const std::string strLock = strSocketPath + kLockSuffix;
    const int fd = ::open(strLock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *pstrError = strLock + ": " + std::strerror(errno);
        return resultFailed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close may overwrite errno.
        const int nError = errno;
        ::close(fd);
        if (nError == EWOULDBLOCK) {
            return resultOtherRunning;
        }
        *pstrError = strLock + ": " + std::strerror(nError);
        return resultFailed;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = fd;

    const std::string strQuit = strSocketPath + kQuitSuffix;
    sockaddr_un addr;
    if (!MakeAddress(strQuit, &addr)) {
        *pstrError = strQuit + ": the path is too long for a socket";
        return resultOwner;
    }
    // Non-blocking, so that the accept loop in TakeQuitRequest ends when no connection is left
    // instead of stalling the saver.
    const int fdQuit = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fdQuit < 0) {
        *pstrError = strQuit + ": " + std::strerror(errno);
        return resultOwner;
    }
    ::unlink(strQuit.c_str());
    // Made for this user only, whatever the umask.
    const mode_t nOldMask = ::umask(0177);
    // bind creates the file with mode 0777 less the umask: 0177 leaves 0600.
    const bool bBound = ::bind(fdQuit, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::umask(nOldMask);
    if (!bBound || ::listen(fdQuit, 4) != 0) {
        *pstrError = strQuit + ": " + std::strerror(errno);
        ::close(fdQuit);
        if (bBound) {
            ::unlink(strQuit.c_str());
        }
        return resultOwner;
    }
    m_fdQuit = fdQuit;
    m_strQuitPath = strQuit;
    return resultOwner;
}

bool CWaylandInstance::TakeQuitRequest()
{
    bool bQuit = false;
    // Empties the whole queue even after a match, as a connection left waiting would keep the
    // descriptor readable.
    for (;;) {
        const int fd = ::accept4(m_fdQuit, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            return bQuit;
        }
        ucred cred{};
        socklen_t nLength = sizeof cred;
        const bool bAllowed = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &nLength) == 0 &&
                              (cred.uid == ::getuid() || cred.uid == 0);
        // The asker writes its word at once; a connection that says nothing
        // within a moment asks nothing.
        pollfd pfd{fd, POLLIN, 0};
        // One byte more than recv may fill, so the text stays terminated: "quit" fills four of
        // five bytes.
        char buf[sizeof kQuitWord] = {};
        if (bAllowed && ::poll(&pfd, 1, 100) > 0 && ::recv(fd, buf, sizeof buf - 1, MSG_DONTWAIT) > 0 &&
            std::strcmp(buf, kQuitWord) == 0) {
            bQuit = true;
        }
        ::close(fd);
    }
}

CWaylandInstance::QuitResult CWaylandInstance::Quit(const std::string& strSocketPath, int nWaitMs,
                                                    std::string* pstrError)
{
    // Opened without O_CREAT: asking leaves no lock file behind where no saver ever ran.
    const int fdLock = ::open((strSocketPath + kLockSuffix).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fdLock < 0) {
        return quitNoneRunning;
    }
    if (!IsLockHeld(fdLock)) {
        ::close(fdLock);
        return quitNoneRunning;
    }
    const std::string strQuit = strSocketPath + kQuitSuffix;
    sockaddr_un addr;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool bSent = fd >= 0 && MakeAddress(strQuit, &addr) &&
                       ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
                       ::send(fd, kQuitWord, std::strlen(kQuitWord), MSG_NOSIGNAL) == ssize_t(std::strlen(kQuitWord));
    const int nError = errno;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!bSent) {
        ::close(fdLock);
        *pstrError = strQuit + ": " + std::strerror(nError);
        return quitFailed;
    }
    // A successful send only means the word is queued in the socket; the lock coming free is what
    // shows that the saver has ended.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(nWaitMs);
    while (IsLockHeld(fdLock)) {
        if (std::chrono::steady_clock::now() >= end) {
            ::close(fdLock);
            return quitStillRunning;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(fdLock);
    return quitEnded;
}
