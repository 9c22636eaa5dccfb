// Where each registry root is stored, and the store lock that makes a whole
// load-change-save sequence exclusive among processes.
#pragma once

#include "platform/registry/registry.h"

// The root's file: $XDG_CONFIG_HOME/pixsav/registry.reg for
// HKEY_CURRENT_USER, the first pixsav/registry.reg along $XDG_CONFIG_DIRS for
// HKEY_LOCAL_MACHINE. Empty for any other handle.
CString GetRegistryFilePath(HKEY hRoot);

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
