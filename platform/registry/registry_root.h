// One registry root and its file: reads served from the file as it is now,
// changes made under the store's lock on a fresh read and saved atomically,
// one by one or several together in a batch. Used from one thread only;
// other processes are kept out by the store's lock file.
#pragma once

#include "platform/registry/reg_tree.h"
#include "platform/registry/registry_io.h"
#include "platform/registry/registry_store.h"

#include <functional>
#include <memory>

class CRegistryRoot {
public:
    // bPerUser: the root's file and folder are private to the user.
    CRegistryRoot(CString strName, BOOL bPerUser);
    CRegistryRoot(const CRegistryRoot&) = delete;
    CRegistryRoot& operator=(const CRegistryRoot&) = delete;

    const CString& GetName() const { return m_strName; }
    // The file in use now; while locked, the one the lock was taken on.
    CString GetFilePath();

    // Holds the store's lock file. Nests within the process: only the
    // outermost Lock takes it and the matching Unlock releases it.
    LONG Lock();
    void Unlock();

    // fn sees the keys as the file holds them now.
    LONG Read(const std::function<LONG(const CRegKeyNode&)>& fn);
    // Under the lock, fn changes a fresh read of the file and sets bChanged
    // when there is something to save. Within a batch the change is kept
    // in memory until the batch ends.
    LONG Modify(const std::function<LONG(CRegKeyNode&, bool& bChanged)>& fn);

    // A batch holds the lock and collects changes; the outermost EndBatch
    // saves them all in one atomic replacement and returns its result.
    LONG BeginBatch();
    LONG EndBatch();

    const CRegistryFileStatus& GetReadStatus() const { return m_readStatus; }
    const CRegistryFileStatus& GetWriteStatus() const { return m_writeStatus; }

    // Forgets the last tree read (outside a batch); the next Read parses
    // the file again.
    void DropCache();

private:
    LONG LoadForWrite(const CString& strPath, std::unique_ptr<CRegKeyNode>& pTree, bool& bDamaged);
    LONG Store(const CString& strPath, std::unique_ptr<CRegKeyNode> pTree, bool bDamaged);
    void ReportTooLarge(const CString& strPath, const CFileIdentity& identity);
    void ReportUnreadable(const CString& strPath, int nErrno);
    std::unique_ptr<CRegKeyNode> Parse(const CString& strPath, const CString& data, bool& bDamaged);
    void Report(const CString& strPath, size_t nHash, const CString& lines);
    LONG ModifyFile(const std::function<LONG(CRegKeyNode&, bool& bChanged)>& fn);
    // Keeps how a write went: the reason a step gave, else the errno the
    // file layer kept, else the error code in words.
    LONG NoteWrite(LONG lResult);

    CString m_strName;
    BOOL m_bPerUser;

    int m_nLockDepth = 0;
    CString m_strLockedPath;
    CLockFile m_lockFile;

    // The open batch: the file as read when it began, with its changes.
    int m_nBatchDepth = 0;
    std::unique_ptr<CRegKeyNode> m_pWorking;
    bool m_bWorkingChanged = false;
    bool m_bWorkingDamaged = false;

    // The last tree read or written, and the file it came from.
    std::unique_ptr<CRegKeyNode> m_pCached;
    CString m_strCachedPath;
    CFileIdentity m_cachedIdentity;

    CRegistryFileStatus m_readStatus;
    CRegistryFileStatus m_writeStatus;
    int m_nStepErrno = 0;    // the errno of the write step that failed
    CString m_strStepReason; // its reason when it is not a system one

    // Damage is reported once per file content.
    CString m_strReportedPath;
    size_t m_nReportedHash = 0;
};
