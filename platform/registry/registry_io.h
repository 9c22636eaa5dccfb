// File-system steps of the registry's storage: capped reads, folders made
// along a path, atomic replacement, keeping a damaged file aside, and the
// advisory lock file. Failures come back as registry error codes.
#pragma once

#include "platform/types/wintypes.h"

#include <sys/types.h>

// Registry files larger than this are refused rather than read.
constexpr size_t kMaxRegistryFileSize = 16u << 20;

// Also keeps nErrno as this thread's last file-system reason, which
// TakeRegistryErrno hands over once (0 when none was kept since).
LONG RegistryErrorFromErrno(int nErrno);
int TakeRegistryErrno();
// ReadRegistryFile gives CFile::kErrorNotRegular in *pErrno for a path that
// is neither a regular file nor a folder (a FIFO, a device, a socket);
// CFile::DescribeError words any of its errnos.

struct CFileIdentity {
    dev_t m_dev = 0;
    ino_t m_ino = 0;
    off_t m_size = 0;
    long long m_mtimeNs = 0;
    long long m_ctimeNs = 0;
    bool operator==(const CFileIdentity&) const = default;
};

enum class ERegFileRead { Ok, Missing, TooLarge, Failed };

// The whole file, with the identity of what was read. Failed sets *pErrno.
ERegFileRead ReadRegistryFile(const CString& strPath, CString& data, CFileIdentity& identity, int* pErrno);
// Identity of the file now at the path; FALSE when there is none.
BOOL GetFileIdentity(const CString& strPath, CFileIdentity& identity);

// Creates each missing folder of strFolder with the given mode.
LONG MakeFolders(const CString& strFolder, mode_t mode);

// Writes strPath.tmp, flushes it, renames it over strPath and flushes the
// folder: a crash leaves either the old file or the new one. Only one writer
// may run at a time (the caller holds the lock file). A failure sets
// *pErrno (when given) to the system's reason.
LONG ReplaceFileAtomically(const CString& strPath, const CString& data, mode_t mode, int* pErrno = nullptr);

// Keeps the file at strPath under strPath.bad (or .bad.1, .bad.2 ... when
// that exists) before it gets replaced. strBadPath receives the name used.
LONG KeepDamagedFile(const CString& strPath, CString& strBadPath);

// An exclusive flock on a lock file, held while the object lives.
class CLockFile {
public:
    CLockFile() = default;
    ~CLockFile() { Unlock(); }
    CLockFile(const CLockFile&) = delete;
    CLockFile& operator=(const CLockFile&) = delete;

    // Blocks until the lock is held; creates the file with mode 0600.
    LONG Lock(const CString& strPath);
    void Unlock();
    bool IsLocked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
