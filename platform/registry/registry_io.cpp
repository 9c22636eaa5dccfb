// File-system steps of the registry's storage. Every call loops over
// interrupted and partial transfers.
#include "platform/registry/registry_io.h"

#include "platform/files/file.h"

#include "platform/registry/registry.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Does the system calls for reading, replacing, setting aside and locking files. Most failures
// pass through RegistryErrorFromErrno, which maps errno to a registry code and keeps the original
// for TakeRegistryErrno; ReadRegistryFile reports its own outcome and errno instead. Replacing a
// file and keeping a damaged one both rely on a lock the caller already holds, and both end by
// flushing the folder so that the new name is on disk as well as the contents. Errno is read
// before any later call such as close can overwrite it.
CString ParentFolder(const CString& strPath)
{
    // "/x/y" gives "/x", "/x" gives "/", and a bare "x" gives ".".
    size_t slash = strPath.find_last_of('/');
    if (slash == CString::npos)
        return ".";
    if (slash == 0)
        return "/";
    return strPath.substr(0, slash);
}

// O_CLOEXEC keeps the descriptor out of programs started later; an inherited lock descriptor could
// hold the lock on. mode matters only together with O_CREAT.
int OpenRetry(const char* path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool WriteAll(int fd, const char* p, size_t n)
{
    while (n > 0) {
        ssize_t done = ::write(fd, p, n);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write may take only part: if 65536 of 100000 bytes were taken, the next round writes
        // the remaining 34464.
        p += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

bool FsyncRetry(int fd)
{
    int r;
    do {
        r = ::fsync(fd);
    } while (r != 0 && errno == EINTR);
    return r == 0;
}

// Several fields together reveal a change: a file renamed into place has another inode even when
// its size matches, and the change time moves even when the modification time is set back.
void IdentityFromStat(const struct stat& st, CFileIdentity& identity)
{
    identity.m_dev = st.st_dev;
    identity.m_ino = st.st_ino;
    identity.m_size = st.st_size;
    auto ns = [](const struct timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; };
    identity.m_mtimeNs = ns(st.st_mtim);
    identity.m_ctimeNs = ns(st.st_ctim);
}

LONG FsyncFolder(const CString& strFolder)
{
    int fd = OpenRetry(strFolder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return RegistryErrorFromErrno(errno);
    bool bOk = FsyncRetry(fd);
    int nErrno = errno;
    ::close(fd);
    // Some file systems cannot flush a folder; the rename is still atomic.
    if (!bOk && nErrno != EINVAL && nErrno != ENOTSUP)
        return RegistryErrorFromErrno(nErrno);
    return ERROR_SUCCESS;
}

// A plain copy for file systems without hard links.
LONG CopyFileAside(const CString& strFrom, const CString& strTo)
{
    int in = OpenRetry(strFrom.c_str(), O_RDONLY);
    if (in < 0)
        return RegistryErrorFromErrno(errno);
    // O_EXCL refuses an existing target. Returning on that failure, before the unlink below, also
    // keeps a file this call did not create from being removed.
    int out = OpenRetry(strTo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (out < 0) {
        int nErrno = errno;
        ::close(in);
        return RegistryErrorFromErrno(nErrno);
    }
    LONG result = ERROR_SUCCESS;
    char buf[65536];
    while (true) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result = ERROR_READ_FAULT;
            break;
        }
        if (n == 0)
            break;
        if (!WriteAll(out, buf, static_cast<size_t>(n))) {
            result = RegistryErrorFromErrno(errno);
            break;
        }
    }
    if (result == ERROR_SUCCESS && !FsyncRetry(out))
        result = RegistryErrorFromErrno(errno);
    ::close(in);
    ::close(out);
    // A partial copy must not remain under a name that suggests the damaged file was kept.
    if (result != ERROR_SUCCESS)
        ::unlink(strTo.c_str());
    return result;
}

} // namespace

namespace {
// One per thread, so a failure in one thread does not replace the reason another is about to take.
thread_local int t_nLastErrno = 0;
} // namespace

int TakeRegistryErrno()
{
    const int nErrno = t_nLastErrno;
    t_nLastErrno = 0;
    return nErrno;
}

LONG RegistryErrorFromErrno(int nErrno)
{
    // Kept before mapping because the codes are coarser: EACCES, EPERM and EROFS all become
    // ERROR_ACCESS_DENIED.
    t_nLastErrno = nErrno;
    switch (nErrno) {
    case ENOENT: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG:
    case ENOTDIR:
    case ELOOP: return ERROR_BAD_PATHNAME;
    default: return ERROR_WRITE_FAULT;
    }
}

// Use data only when the result is Ok, as a failed read can leave a part in it. pErrno must not be
// null; Missing and TooLarge do not set it.
ERegFileRead ReadRegistryFile(const CString& strPath, CString& data, CFileIdentity& identity, int* pErrno)
{
    data.clear();
    // Never waits on a FIFO or device put where the file should be.
    int fd = OpenRetry(strPath.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return ERegFileRead::Missing;
        *pErrno = errno;
        return ERegFileRead::Failed;
    }
    struct stat st;
    // Asks the open descriptor, not the path, so the checks apply to the very file that is read
    // below.
    int nStatErrno = ::fstat(fd, &st) != 0 ? errno : 0;
    if (nStatErrno == 0 && !S_ISREG(st.st_mode))
        nStatErrno = S_ISDIR(st.st_mode) ? EISDIR : CFile::kErrorNotRegular;
    if (nStatErrno != 0) {
        *pErrno = nStatErrno;
        ::close(fd);
        return ERegFileRead::Failed;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Taken before the contents are read, so a change made during the read shows up as a
    // difference when identities are compared later.
    IdentityFromStat(st, identity);
    if (static_cast<unsigned long long>(st.st_size) > kMaxRegistryFileSize) {
        ::close(fd);
        return ERegFileRead::TooLarge;
    }
    // Read to the end rather than trusting the size: the file may be growing.
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *pErrno = errno;
            ::close(fd);
            return ERegFileRead::Failed;
        }
        if (n == 0)
            break;
        // Exactly 16 MiB is still accepted; one byte more is refused before it is appended.
        if (data.size() + static_cast<size_t>(n) > kMaxRegistryFileSize) {
            ::close(fd);
            data.clear();
            return ERegFileRead::TooLarge;
        }
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return ERegFileRead::Ok;
}

BOOL GetFileIdentity(const CString& strPath, CFileIdentity& identity)
{
    struct stat st;
    // Follows links as the open in ReadRegistryFile does, so both identities describe the same
    // target.
    if (::stat(strPath.c_str(), &st) != 0)
        return FALSE;
    IdentityFromStat(st, identity);
    return TRUE;
}

LONG MakeFolders(const CString& strFolder, mode_t mode)
{
    struct stat st;
    if (::stat(strFolder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? ERROR_SUCCESS : RegistryErrorFromErrno(ENOTDIR);
    CString parent = ParentFolder(strFolder);
    // With only "/a" present, "/a/b/c" first recurses to make "/a/b", then makes "c". The
    // recursion stops at "/" and ".".
    if (parent != strFolder && parent != "/" && parent != ".") {
        LONG result = MakeFolders(parent, mode);
        if (result != ERROR_SUCCESS)
            return result;
    }
    // EEXIST is accepted because another process may have made the folder since the stat.
    if (::mkdir(strFolder.c_str(), mode) != 0 && errno != EEXIST)
        return RegistryErrorFromErrno(errno);
    return ERROR_SUCCESS;
}

LONG ReplaceFileAtomically(const CString& strPath, const CString& data, mode_t mode, int* pErrno)
{
    CString strTemp = strPath + ".tmp";
    // Always a new file: whatever is at the name (a temporary file left by a
    // writer that was killed, or a link planted there) is removed once, and
    // the name is then created exclusively, never followed.
    int fd = OpenRetry(strTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    if (fd < 0 && errno == EEXIST && ::unlink(strTemp.c_str()) == 0)
        fd = OpenRetry(strTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    if (fd < 0) {
        if (pErrno != nullptr)
            *pErrno = errno;
        return RegistryErrorFromErrno(errno);
    }
    LONG result = ERROR_SUCCESS;
    int nErrno = 0;
    // The umask can narrow the mode given to open, so fchmod sets it exactly, before any contents
    // are written. The flush must come before the rename, or a crash could leave the final name on
    // a file whose contents never reached the disk.
    if (::fchmod(fd, mode) != 0 || !WriteAll(fd, data.data(), data.size()) || !FsyncRetry(fd))
        nErrno = errno;
    // Some file systems report a failed write only at close, so its error also prevents the
    // rename.
    if (::close(fd) != 0 && nErrno == 0 && errno != EINTR)
        nErrno = errno;
    if (nErrno == 0 && ::rename(strTemp.c_str(), strPath.c_str()) != 0)
        nErrno = errno;
    if (nErrno != 0) {
        result = RegistryErrorFromErrno(nErrno);
        ::unlink(strTemp.c_str());
        if (pErrno != nullptr)
            *pErrno = nErrno;
        return result;
    }
    // The rename is already done, so an error from here means the new file is in place but its
    // name may not survive a crash.
    return FsyncFolder(ParentFolder(strPath));
}

LONG KeepDamagedFile(const CString& strPath, CString& strBadPath)
{
    // The caller holds the lock, so a free name stays free until used.
    struct stat st;
    strBadPath = strPath + ".bad";
    // lstat also counts a dangling link as a taken name. The names tried run from ".bad" through
    // ".bad.1" to ".bad.1000"; if all are taken, the call gives up.
    for (int i = 1; ::lstat(strBadPath.c_str(), &st) == 0; ++i) {
        if (i > 1000)
            return ERROR_WRITE_FAULT;
        strBadPath = strPath + ".bad." + std::to_string(i);
    }
    LONG result = ERROR_SUCCESS;
    // A hard link gives the same contents a second name without copying; a later rename over
    // strPath replaces only the first name.
    if (::link(strPath.c_str(), strBadPath.c_str()) != 0) {
        if (errno == ENOENT)
            return ERROR_SUCCESS; // nothing there any more to keep
        result = CopyFileAside(strPath, strBadPath);
    }
    if (result != ERROR_SUCCESS)
        return result;
    return FsyncFolder(ParentFolder(strPath));
}

LONG CLockFile::Lock(const CString& strPath)
{
    // Drops a lock held from before, so that after a failure the object holds none. Locking the
    // same file through a second descriptor would otherwise wait for itself.
    Unlock();
    int fd = OpenRetry(strPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    if (fd < 0)
        return RegistryErrorFromErrno(errno);
    int r;
    do {
        r = ::flock(fd, LOCK_EX);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        int nErrno = errno;
        ::close(fd);
        return RegistryErrorFromErrno(nErrno);
    }
    // Set only once flock has succeeded, so IsLocked means the lock is held and not just that the
    // file is open.
    m_fd = fd;
    return ERROR_SUCCESS;
}

// The lock file is left on disk: removing it could let one process lock the old file while another
// locks a new one. Calling this without a lock does nothing.
void CLockFile::Unlock()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}
