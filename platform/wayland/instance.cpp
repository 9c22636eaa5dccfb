// flock(2) on a file of its own: never on the compositor's socket or its
// own lock file.
#include "platform/wayland/instance.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Claim keeps a descriptor in m_fd only once flock has granted the lock, and closing that
// descriptor here gives the lock up.
CWaylandInstance::~CWaylandInstance()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

CWaylandInstance::Result CWaylandInstance::Claim(const std::string& strSocketPath, std::string* pstrError)
{
    const std::string strLock = strSocketPath + ".pixsav.lock";
    const int fd = ::open(strLock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *pstrError = strLock + ": " + std::strerror(errno);
        return resultFailed;
    }
    // LOCK_NB makes a lock that is already held fail at once instead of blocking the start.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int nError = errno;
        ::close(fd);
        if (nError == EWOULDBLOCK) {
            return resultOtherRunning;
        }
        *pstrError = strLock + ": " + std::strerror(nError);
        return resultFailed;
    }
    // An earlier lock is dropped only after the new one is held.
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = fd;
    return resultOwner;
}
