// A registry root over its file. Reads reuse the last parse while the file's
// identity (inode, size, times) is unchanged; writes always re-read under the
// lock, so values other processes saved meanwhile are kept.
#include "platform/registry/registry_root.h"

#include "platform/files/file.h"
#include "platform/registry/reg_text.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_paths.h"

#include <cerrno>
#include <errno.h> // program_invocation_short_name
#include <cstdio>
#include <sys/stat.h>

namespace {

// Keeps one registry root as a tree of keys and moves it between memory and its text file. Read
// hands a callback the cached tree, or the pending one while a batch is open. Modify and the batch
// calls lock, load a tree, let callbacks change it, and pass it to Store, which replaces the file
// and makes that tree the new cache. Lock and batch depths let these calls nest, so each
// successful Lock or BeginBatch needs its matching end call. Outcomes collect in a read status and
// a write status, and NoteWrite fills the latter.
constexpr int kMaxReportedLines = 10;

// Messages about the file carry the name of the program that reads it
// (pixsav, pixsav-settings, ...).
CString Prefix()
{
    return CString(program_invocation_short_name) + ": ";
}

// A file directly under the root, such as "/registry.reg", gives "/" where a plain cut would give
// an empty string.
CString FolderOf(const CString& strPath)
{
    size_t slash = strPath.find_last_of('/');
    return slash == CString::npos || slash == 0 ? CString("/") : strPath.substr(0, slash);
}

// The status of a file that read or saved whole.
CRegistryFileStatus StatusOfWholeFile(const CString& strPath)
{
    CRegistryFileStatus status;
    status.m_strPath = strPath;
    return status;
}

} // namespace

CRegistryRoot::CRegistryRoot(CString strName, BOOL bPerUser) : m_strName(std::move(strName)), m_bPerUser(bPerUser) {}

CString CRegistryRoot::GetFilePath()
{
    // The path stays fixed while locked, so a changed environment variable or a newly created
    // machine file cannot make the load and the save use different files.
    if (m_nLockDepth > 0)
        return m_strLockedPath;
    return m_bPerUser ? GetUserRegistryPath() : GetMachineRegistryPath();
}

// On failure the depth stays as it was, so the caller must not call Unlock.
LONG CRegistryRoot::Lock()
{
    if (m_nLockDepth == 0) {
        CString strPath = GetFilePath();
        LONG result = strPath.empty() ? ERROR_PATH_NOT_FOUND : ERROR_SUCCESS;
        // The folder has to exist before the lock file can be created beside the registry file.
        if (result == ERROR_SUCCESS)
            result = MakeFolders(FolderOf(strPath), m_bPerUser ? 0700 : 0755);
        if (result == ERROR_SUCCESS)
            result = m_lockFile.Lock(strPath + ".lock");
        if (result != ERROR_SUCCESS)
            return result;
        m_strLockedPath = strPath;
    }
    ++m_nLockDepth;
    return ERROR_SUCCESS;
}

// Call once for each successful Lock. An extra call would take the depth to -1, and the next Lock
// would then report success without taking the file.
void CRegistryRoot::Unlock()
{
    if (--m_nLockDepth == 0)
        m_lockFile.Unlock();
}

// Remembers just the last path and hash: a repeat of the same problem is silent, but contents A,
// B, then A again are reported three times.
void CRegistryRoot::Report(const CString& strPath, size_t nHash, const CString& lines)
{
    if (strPath == m_strReportedPath && nHash == m_nReportedHash)
        return;
    m_strReportedPath = strPath;
    m_nReportedHash = nHash;
    std::fputs(lines.c_str(), stderr);
}

// Damaged lines do not fail the parse; they are counted and the tree is still returned.
// LoadForWrite comes through here too, so a write also refreshes the read status.
std::unique_ptr<CRegKeyNode> CRegistryRoot::Parse(const CString& strPath, const CString& data, bool& bDamaged)
{
    std::vector<CRegTextProblem> problems;
    std::unique_ptr<CRegKeyNode> pTree = ParseRegistryText(data, m_strName, problems);
    bDamaged = !problems.empty();
    m_readStatus = StatusOfWholeFile(strPath);
    if (bDamaged) {
        m_readStatus.m_nSkippedLines = static_cast<int>(problems.size());
        m_readStatus.m_strReason = "line " + std::to_string(problems.front().m_nLine) + " is damaged (" +
                                   problems.front().m_strReason + ")";
        if (problems.size() > 1)
            m_readStatus.m_strReason += " and " + std::to_string(problems.size() - 1) + " more";
        CString lines;
        int nShown = 0;
        for (const CRegTextProblem& problem : problems) {
            // With 12 problems, ten are printed, then "2 more lines skipped"; the status text
            // names the first and adds "and 11 more".
            if (nShown++ == kMaxReportedLines)
                break;
            lines += Prefix() + strPath + ":" + std::to_string(problem.m_nLine) +
                     ": line skipped: " + problem.m_strReason + "\n";
        }
        if (problems.size() > kMaxReportedLines)
            lines += Prefix() + strPath + ": " + std::to_string(problems.size() - kMaxReportedLines) +
                     " more lines skipped\n";
        // Hashing the content rather than the file's identity keeps a rewrite with the same bytes
        // from being reported again.
        Report(strPath, std::hash<CString>()(data), lines);
    }
    return pTree;
}

LONG CRegistryRoot::Read(const std::function<LONG(const CRegKeyNode&)>& fn)
{
    if (m_nBatchDepth > 0)
        return fn(*m_pWorking); // this process's pending changes
    CString strPath = GetFilePath();
    CFileIdentity identity;
    // Without a path or an identity, fn gets an empty root instead of an error.
    if (strPath.empty() || !GetFileIdentity(strPath, identity)) {
        m_readStatus = StatusOfWholeFile(strPath);
        return fn(CRegKeyNode(m_strName));
    }
    if (m_pCached == nullptr || strPath != m_strCachedPath || !(identity == m_cachedIdentity)) {
        CString data;
        int nErrno = 0;
        switch (ReadRegistryFile(strPath, data, identity, &nErrno)) {
        // The file can vanish between the identity check and this read. The empty root is not
        // cached.
        case ERegFileRead::Missing: m_readStatus = StatusOfWholeFile(strPath); return fn(CRegKeyNode(m_strName));
        // fn is not called and the cache is left alone, so the next Read tries the file again.
        case ERegFileRead::Failed: {
            ReportUnreadable(strPath, nErrno);
            const LONG lError = nErrno == EACCES ? ERROR_ACCESS_DENIED : ERROR_READ_FAULT;
            m_readStatus = CRegistryFileStatus{strPath, lError, nErrno, 0, CFile::DescribeError(nErrno)};
            return lError;
        }
        case ERegFileRead::TooLarge:
            ReportTooLarge(strPath, identity);
            m_readStatus = CRegistryFileStatus{strPath, ERROR_READ_FAULT, 0, 0,
                                               "larger than " + std::to_string(kMaxRegistryFileSize >> 20) +
                                                   " MiB, so nothing in it was read"};
            // Caching an empty tree under this identity spares later reads the file until it
            // changes. fn still runs and its result is returned; the failure shows only in the
            // read status.
            m_pCached = std::make_unique<CRegKeyNode>(m_strName);
            break;
        case ERegFileRead::Ok: {
            bool bDamaged;
            m_pCached = Parse(strPath, data, bDamaged);
            break;
        }
        }
        m_strCachedPath = strPath;
        m_cachedIdentity = identity;
    }
    // fn must not save to this root or drop its cache while using the tree, since Store and
    // DropCache free it.
    return fn(*m_pCached);
}

void CRegistryRoot::ReportUnreadable(const CString& strPath, int nErrno)
{
    // There is no content to hash, so the errno stands in: the same failure is printed once, a
    // different one again.
    Report(strPath, static_cast<size_t>(nErrno) ^ 0x5bd1e995u,
           Prefix() + strPath + ": cannot read the settings (" + CFile::DescribeError(nErrno) + ")\n");
}

void CRegistryRoot::ReportTooLarge(const CString& strPath, const CFileIdentity& identity)
{
    // The size serves as the hash, so the message returns when the size changes.
    Report(strPath, static_cast<size_t>(identity.m_size), Prefix() + strPath + ": file too large, ignored\n");
}

LONG CRegistryRoot::LoadForWrite(const CString& strPath, std::unique_ptr<CRegKeyNode>& pTree, bool& bDamaged)
{
    CString data;
    CFileIdentity identity;
    int nErrno = 0;
    bDamaged = false;
    switch (ReadRegistryFile(strPath, data, identity, &nErrno)) {
    case ERegFileRead::Missing: pTree = std::make_unique<CRegKeyNode>(m_strName); return ERROR_SUCCESS;
    case ERegFileRead::Failed:
        // Never replace a file that could not be read.
        ReportUnreadable(strPath, nErrno);
        // Kept for NoteWrite, which turns it into the reason in the write status.
        m_nStepErrno = nErrno;
        return nErrno == EACCES ? ERROR_ACCESS_DENIED : ERROR_READ_FAULT;
    case ERegFileRead::TooLarge:
        ReportTooLarge(strPath, identity);
        pTree = std::make_unique<CRegKeyNode>(m_strName);
        // Marked damaged so that Store keeps the oversized file under another name before the new
        // tree takes its place.
        bDamaged = true;
        return ERROR_SUCCESS;
    case ERegFileRead::Ok: pTree = Parse(strPath, data, bDamaged); return ERROR_SUCCESS;
    }
    return ERROR_READ_FAULT;
}

LONG CRegistryRoot::Store(const CString& strPath, std::unique_ptr<CRegKeyNode> pTree, bool bDamaged)
{
    CString text = FormatRegistryText(*pTree);
    // The limit is checked before anything on disk is touched, so a refused save leaves the old
    // file in place.
    if (text.size() > kMaxRegistryFileSize) {
        std::fputs((Prefix() + strPath + ": cannot save the settings (they would take more than " +
                    std::to_string(kMaxRegistryFileSize >> 20) + " MiB)\n")
                       .c_str(),
                   stderr);
        m_strStepReason = "the settings would take more than " + std::to_string(kMaxRegistryFileSize >> 20) + " MiB";
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (bDamaged) {
        CString strBadPath;
        // This must come before the replacement, which would destroy the skipped lines. If it
        // fails, nothing is saved.
        LONG result = KeepDamagedFile(strPath, strBadPath);
        if (result != ERROR_SUCCESS)
            return result;
        CString note = Prefix() + strPath + ": kept the damaged file as " + strBadPath + "\n";
        std::fputs(note.c_str(), stderr);
    }
    // A file someone made readable to others keeps its mode.
    mode_t mode = m_bPerUser ? 0600 : 0644;
    struct stat st;
    // The mask keeps just the permission bits: 0100640 becomes 0640.
    if (::stat(strPath.c_str(), &st) == 0)
        mode = st.st_mode & 0777;
    int nErrno = 0;
    LONG result = ReplaceFileAtomically(strPath, text, mode, &nErrno);
    if (result != ERROR_SUCCESS) {
        m_nStepErrno = nErrno;
        if (nErrno != 0)
            std::fputs(
                (Prefix() + strPath + ": cannot save the settings (" + CFile::DescribeError(nErrno) + ")\n").c_str(),
                stderr);
        return result;
    }
    CFileIdentity identity;
    // Both callers still hold the lock here, so another registry writer cannot slip in between the
    // replacement and this identity. If it cannot be had, the old cache stays, under its old
    // identity.
    if (GetFileIdentity(strPath, identity)) {
        m_pCached = std::move(pTree);
        m_strCachedPath = strPath;
        m_cachedIdentity = identity;
        m_readStatus = StatusOfWholeFile(strPath); // what it holds now is whole
    }
    return ERROR_SUCCESS;
}

LONG CRegistryRoot::NoteWrite(LONG lResult)
{
    const int nKept = TakeRegistryErrno();
    m_writeStatus = StatusOfWholeFile(GetFilePath());
    if (lResult != ERROR_SUCCESS) {
        m_writeStatus.m_lError = lResult;
        m_writeStatus.m_nErrno = m_nStepErrno != 0 ? m_nStepErrno : nKept;
        if (!m_strStepReason.empty())
            m_writeStatus.m_strReason = m_strStepReason;
        else if (m_writeStatus.m_nErrno != 0)
            m_writeStatus.m_strReason = CFile::DescribeError(m_writeStatus.m_nErrno);
        else
            m_writeStatus.m_strReason = DescribeRegistryError(lResult);
    }
    // Cleared after each write so that a later failure does not inherit this one's reason.
    m_nStepErrno = 0;
    m_strStepReason.clear();
    return lResult;
}

LONG CRegistryRoot::Modify(const std::function<LONG(CRegKeyNode&, bool& bChanged)>& fn)
{
    TakeRegistryErrno(); // a reason left from before this write is not its reason
    // The wrapper sends every return of ModifyFile through NoteWrite. Inside a batch, success here
    // means the change is in memory, not yet saved.
    return NoteWrite(ModifyFile(fn));
}

LONG CRegistryRoot::ModifyFile(const std::function<LONG(CRegKeyNode&, bool& bChanged)>& fn)
{
    LONG result = Lock();
    if (result != ERROR_SUCCESS)
        return result;
    // Declared after the Lock check, so a failed Lock is not undone, and before the tree, so the
    // lock outlives Store on every return.
    struct CUnlock {
        CRegistryRoot* m_pRoot;
        ~CUnlock() { m_pRoot->Unlock(); }
    } unlock{this};

    bool bChanged = false;
    if (m_nBatchDepth > 0) {
        result = fn(*m_pWorking, bChanged);
        // A later call that changes nothing must not erase an earlier change. Changes fn made
        // before returning an error also stay in the tree.
        m_bWorkingChanged = m_bWorkingChanged || bChanged;
        return result;
    }
    std::unique_ptr<CRegKeyNode> pTree;
    bool bDamaged;
    result = LoadForWrite(m_strLockedPath, pTree, bDamaged);
    if (result != ERROR_SUCCESS)
        return result;
    result = fn(*pTree, bChanged);
    // With nothing changed the file is not rewritten, even when it is damaged.
    if (result != ERROR_SUCCESS || !bChanged)
        return result;
    return Store(m_strLockedPath, std::move(pTree), bDamaged);
}

LONG CRegistryRoot::BeginBatch()
{
    TakeRegistryErrno();
    LONG result = Lock();
    if (result != ERROR_SUCCESS)
        return NoteWrite(result);
    // An inner batch shares the outer one's tree; loading again would lose the pending changes.
    if (m_nBatchDepth == 0) {
        result = LoadForWrite(m_strLockedPath, m_pWorking, m_bWorkingDamaged);
        if (result != ERROR_SUCCESS) {
            // Gives back this call's lock, because a failed BeginBatch must not be followed by
            // EndBatch.
            Unlock();
            return NoteWrite(result);
        }
        m_bWorkingChanged = false;
    }
    ++m_nBatchDepth;
    return ERROR_SUCCESS;
}

LONG CRegistryRoot::EndBatch()
{
    LONG result = ERROR_SUCCESS;
    const bool bOutermost = --m_nBatchDepth == 0;
    if (bOutermost) {
        TakeRegistryErrno();
        // Taking the tree out ends the batch for good: if the save fails, its changes are lost and
        // reads return to the file.
        std::unique_ptr<CRegKeyNode> pTree = std::move(m_pWorking);
        if (m_bWorkingChanged)
            result = Store(m_strLockedPath, std::move(pTree), m_bWorkingDamaged);
    }
    // Comes after Store so the save happens under the lock, and releases one level for inner
    // batches too.
    Unlock();
    // An inner batch returns success and leaves the write status alone, since its changes are not
    // saved yet.
    return bOutermost ? NoteWrite(result) : result;
}

void CRegistryRoot::DropCache()
{
    // An empty pointer alone makes Read parse again, so the old identity can stay. An open batch's
    // tree is not affected.
    m_pCached.reset();
    m_strCachedPath.clear();
}
