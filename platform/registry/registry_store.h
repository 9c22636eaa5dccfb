// Where each registry root is stored, the store lock that makes a whole
// load-change-save sequence exclusive among processes, and batches that
// save several writes as one.
#pragma once

#include "platform/registry/registry.h"

#include <functional>

// The root's file: $XDG_CONFIG_HOME/pixsav/registry.reg for
// HKEY_CURRENT_USER, the first pixsav/registry.reg along $XDG_CONFIG_DIRS for
// HKEY_LOCAL_MACHINE. Empty for any other handle.
CString GetRegistryFilePath(HKEY hRoot);

// A registry error code as a person reads it: "permission denied", ...
const char* DescribeRegistryError(LONG lError);

// How this process's last read or write of a root's file went.
struct CRegistryFileStatus {
    CString m_strPath;             // the root's file
    LONG m_lError = ERROR_SUCCESS; // why it could not be read or written
    int m_nErrno = 0;              // the system's reason behind m_lError, 0 when none
    int m_nSkippedLines = 0;       // lines of a damaged file that were left out
    CString m_strReason;           // what went wrong, as a person reads it; empty when nothing did
};
// The last time the file was read (a missing file reads whole). A file
// read before and unchanged since keeps the status of that read.
CRegistryFileStatus GetRegistryReadStatus(HKEY hRoot);
// The last write: one value's, or a batch's when it ends.
CRegistryFileStatus GetRegistryWriteStatus(HKEY hRoot);

// Holds the root's lock file (registry.reg.lock, beside it) while it lives.
// Every registry write takes the same lock, and nests inside a held one, so
// a process can read, decide and write while other writers wait. Blocks
// until the lock is free.
class CRegistryLock {
public:
    explicit CRegistryLock(HKEY hRoot);
    ~CRegistryLock();
    CRegistryLock(const CRegistryLock&) = delete;
    CRegistryLock& operator=(const CRegistryLock&) = delete;

    BOOL IsLocked() const { return m_lResult == ERROR_SUCCESS; }
    // Why the lock could not be taken (a registry error code).
    LONG GetError() const { return m_lResult; }

private:
    HKEY m_hRoot;
    LONG m_lResult;
};

// Collects the writes made to the root while it lives (holding the store
// lock) and saves them together, in one atomic replacement of the file: a
// crash leaves all of them or none. Reads in this process see the pending
// writes. Batches nest; only the outermost one saves.
class CRegistryBatch {
public:
    explicit CRegistryBatch(HKEY hRoot);
    // Saves what Commit has not.
    ~CRegistryBatch();
    CRegistryBatch(const CRegistryBatch&) = delete;
    CRegistryBatch& operator=(const CRegistryBatch&) = delete;

    // FALSE when the lock or the file's first read failed; writes then go
    // to the file one by one.
    BOOL IsActive() const { return m_bActive; }
    // Saves now and ends the batch: the save's error code, 0 on success
    // (also for a nested batch, whose writes the outer one saves).
    LONG Commit();

private:
    HKEY m_hRoot;
    BOOL m_bActive;
};

// Every value of the key at lpSubKey below hRoot, from one read of the
// root's file: fn gets each value's name, type and data in stored order.
// ERROR_FILE_NOT_FOUND when the key is missing.
LONG RegReadAllValues(
    HKEY hRoot, LPCTSTR lpSubKey,
    const std::function<void(const CString& strName, DWORD dwType, const BYTE* pData, size_t nSize)>& fn);

// Frees the parsed copy of the root's file kept for later reads (a long
// picture list is large); the next read parses the file again.
void RegDropCachedTree(HKEY hRoot);
