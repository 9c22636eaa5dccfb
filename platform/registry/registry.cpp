// The registry calls over the two roots. An open key is a handle naming a
// root and a path; every call looks the path up in the root's file as it is
// at that moment, as another process may have changed it.
#include "platform/registry/registry.h"

#include "platform/registry/reg_text.h"
#include "platform/registry/registry_root.h"
#include "platform/registry/registry_store.h"

#include <cstring>
#include <functional>
#include <set>

// Turns handle-based calls into callbacks that run on a root's key tree. Resolve checks the handle
// and yields a root and a path, AppendSubKey extends that path, and the root's Read or Modify
// hands the tree to a callback that looks the key up by name. Node pointers stay inside the
// callback, so a handle holds none that a reload could leave dangling. The file path, status,
// lock, batch and cache functions take a predefined root only, through GetRoot, and the lock and
// batch objects remember whether they began, so that their destructors end only what was started.
struct HKEY__ {
    CRegistryRoot* m_pRoot;
    CStringArray m_path;
};

namespace {

// The process-wide registry: the two roots and the open handles.
class CRegistry {
public:
    CRegistry() : m_user("HKEY_CURRENT_USER", TRUE), m_machine("HKEY_LOCAL_MACHINE", FALSE) {}

    // Compares handle values without dereferencing them: the predefined handles are constants cast
    // to pointers and have no HKEY__ behind them. Null means the handle is not a predefined root,
    // not that it is invalid.
    CRegistryRoot* GetRoot(HKEY hKey)
    {
        if (hKey == HKEY_CURRENT_USER)
            return &m_user;
        if (hKey == HKEY_LOCAL_MACHINE)
            return &m_machine;
        return nullptr;
    }

    // The root and full path of a predefined or open key.
    LONG Resolve(HKEY hKey, CRegistryRoot*& pRoot, CStringArray& path)
    {
        path.clear();
        pRoot = GetRoot(hKey);
        if (pRoot != nullptr)
            return ERROR_SUCCESS;
        // Membership comes before any use of the pointer, so a null, closed or made-up handle is
        // refused without reading through it.
        if (m_handles.count(hKey) == 0)
            return ERROR_INVALID_HANDLE;
        pRoot = hKey->m_pRoot;
        // A copy, so callers can append names or move the path away while the handle keeps its
        // own.
        path = hKey->m_path;
        return ERROR_SUCCESS;
    }

    // The registry owns the new handle until CloseHandle; being in m_handles is what makes Resolve
    // accept it.
    HKEY AddHandle(CRegistryRoot* pRoot, CStringArray path)
    {
        HKEY hKey = new HKEY__{pRoot, std::move(path)};
        m_handles.insert(hKey);
        return hKey;
    }

    LONG CloseHandle(HKEY hKey)
    {
        // Predefined roots were not allocated by AddHandle, so closing one succeeds and frees
        // nothing.
        if (GetRoot(hKey) != nullptr)
            return ERROR_SUCCESS;
        // Erasing first makes a second close of the same handle end here instead of deleting it
        // twice.
        if (m_handles.erase(hKey) == 0)
            return ERROR_INVALID_HANDLE;
        delete hKey;
        return ERROR_SUCCESS;
    }

private:
    CRegistryRoot m_user;
    CRegistryRoot m_machine;
    std::set<HKEY> m_handles;
};

CRegistry& GetRegistry()
{
    // Never destroyed: registry calls stay valid during process exit.
    static CRegistry* pRegistry = new CRegistry;
    return *pRegistry;
}

// Splits "a\b\c" onto path. Null or empty adds nothing.
LONG AppendSubKey(LPCTSTR lpSubKey, CStringArray& path)
{
    if (lpSubKey == nullptr || *lpSubKey == '\0')
        return ERROR_SUCCESS;
    std::string_view s(lpSubKey);
    while (true) {
        size_t end = s.find('\\');
        // For "a\b", end is 1 and the name is "a"; removing two characters leaves "b", where end
        // is npos and the name is the whole rest.
        std::string_view name = s.substr(0, end);
        // Empty names are refused, so a leading, doubled or trailing backslash fails. Names before
        // the bad one are already on path, so a caller must drop the path on failure.
        if (!IsStorableKeyName(name))
            return ERROR_BAD_PATHNAME;
        path.emplace_back(name);
        if (end == std::string_view::npos)
            return ERROR_SUCCESS;
        s.remove_prefix(end + 1);
    }
}

} // namespace

LONG RegOpenKeyEx(HKEY hKey, LPCTSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult)
{
    if (phkResult == nullptr)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    CRegistryRoot* pRoot;
    CStringArray path;
    LONG result = GetRegistry().Resolve(hKey, pRoot, path);
    if (result == ERROR_SUCCESS)
        result = AppendSubKey(lpSubKey, path);
    if (result != ERROR_SUCCESS)
        return result;
    result = pRoot->Read(
        [&](const CRegKeyNode& root) { return root.FindPath(path) != nullptr ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND; });
    if (result == ERROR_SUCCESS)
        *phkResult = GetRegistry().AddHandle(pRoot, std::move(path));
    return result;
}

LONG RegCreateKeyEx(HKEY hKey, LPCTSTR lpSubKey, DWORD, LPTSTR, DWORD, REGSAM, void*, PHKEY phkResult,
                    LPDWORD lpdwDisposition)
{
    if (phkResult == nullptr)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    CRegistryRoot* pRoot;
    CStringArray base;
    LONG result = GetRegistry().Resolve(hKey, pRoot, base);
    // base names the key behind hKey, which must still exist; only the names appended after it may
    // be created.
    CStringArray path = base;
    if (result == ERROR_SUCCESS)
        result = AppendSubKey(lpSubKey, path);
    // The limit counts the handle's own path too: 510 names in base plus 3 in lpSubKey make 513,
    // which is over 512.
    if (result == ERROR_SUCCESS && path.size() > kMaxRegKeyDepth)
        result = ERROR_INVALID_PARAMETER; // its file could not be read back
    if (result != ERROR_SUCCESS)
        return result;

    // An existing key needs no lock and no write, so a read-only root opens.
    bool bExists = false;
    result = pRoot->Read([&](const CRegKeyNode& root) {
        // A missing key is no error yet, so the callback reports success and leaves the answer in
        // bExists.
        bExists = root.FindPath(path) != nullptr;
        return ERROR_SUCCESS;
    });
    bool bCreated = false;
    if (result == ERROR_SUCCESS && !bExists) {
        result = pRoot->Modify([&](CRegKeyNode& root, bool& bChanged) {
            // Looked up again because the tree may have changed since the Read above. If the base
            // key is gone, its parents are not silently created again.
            CRegKeyNode* pKey = root.FindPath(base);
            if (pKey == nullptr)
                return ERROR_KEY_DELETED;
            // With base "Software" and lpSubKey "A\B", i starts at 1 and the loop visits "A", then
            // "B".
            for (size_t i = base.size(); i < path.size(); ++i) {
                // Another process may have added the key after the Read; it is then found here,
                // nothing is marked changed, and the disposition says it was opened.
                CRegKeyNode* pNext = pKey->FindSubkey(path[i]);
                if (pNext == nullptr) {
                    pNext = pKey->AddSubkey(path[i]);
                    // A key just added has no subkeys, so once one name is created all names after
                    // it are too. bCreated therefore tells whether the last key is new.
                    bChanged = bCreated = true;
                }
                pKey = pNext;
            }
            return ERROR_SUCCESS;
        });
    }
    if (result != ERROR_SUCCESS)
        return result;
    if (lpdwDisposition != nullptr)
        *lpdwDisposition = bCreated ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *phkResult = GetRegistry().AddHandle(pRoot, std::move(path));
    return ERROR_SUCCESS;
}

namespace {

// Type and data of a value into the caller's buffer, as the query returns them.
LONG CopyValueOut(const CRegValue* pValue, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    // Stored before the size check, so the caller learns the type even when the data does not fit.
    if (lpType != nullptr)
        *lpType = pValue->m_dwType;
    if (lpcbData == nullptr)
        return ERROR_SUCCESS;
    // Values are capped by the file size, far below 4 GiB.
    DWORD cbValue = static_cast<DWORD>(pValue->m_data.size());
    LONG r = ERROR_SUCCESS;
    if (lpData != nullptr) {
        // An exact fit is accepted: 4 bytes of data need room for 4. An empty value skips the
        // copy, since its data pointer may be null.
        if (*lpcbData < cbValue)
            r = ERROR_MORE_DATA;
        else if (cbValue > 0)
            std::memcpy(lpData, pValue->m_data.data(), cbValue);
    }
    *lpcbData = cbValue;
    return r;
}

// Runs fn on the key hKey names, as the root's file holds it now; a key
// removed since it was opened is ERROR_KEY_DELETED.
LONG ReadKey(HKEY hKey, const std::function<LONG(const CRegKeyNode&)>& fn)
{
    CRegistryRoot* pRoot;
    CStringArray path;
    LONG result = GetRegistry().Resolve(hKey, pRoot, path);
    if (result != ERROR_SUCCESS)
        return result;
    return pRoot->Read([&](const CRegKeyNode& root) {
        const CRegKeyNode* pKey = root.FindPath(path);
        return pKey != nullptr ? fn(*pKey) : ERROR_KEY_DELETED;
    });
}

// The same for a change; fn says through bChanged whether the file must be saved.
LONG ModifyKey(HKEY hKey, const std::function<LONG(CRegKeyNode&, bool& bChanged)>& fn)
{
    CRegistryRoot* pRoot;
    CStringArray path;
    LONG result = GetRegistry().Resolve(hKey, pRoot, path);
    if (result != ERROR_SUCCESS)
        return result;
    return pRoot->Modify([&](CRegKeyNode& root, bool& bChanged) {
        CRegKeyNode* pKey = root.FindPath(path);
        return pKey != nullptr ? fn(*pKey, bChanged) : ERROR_KEY_DELETED;
    });
}

} // namespace

LONG RegQueryValueEx(HKEY hKey, LPCTSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    if (lpData != nullptr && lpcbData == nullptr)
        return ERROR_INVALID_PARAMETER;
    std::string_view name = lpValueName != nullptr ? lpValueName : "";
    return ReadKey(hKey, [&](const CRegKeyNode& key) {
        const CRegValue* pValue = key.FindValue(name);
        if (pValue == nullptr)
            return ERROR_FILE_NOT_FOUND;
        return CopyValueOut(pValue, lpType, lpData, lpcbData);
    });
}

LONG RegEnumValue(HKEY hKey, DWORD dwIndex, LPTSTR lpValueName, LPDWORD lpcchValueName, LPDWORD, LPDWORD lpType,
                  LPBYTE lpData, LPDWORD lpcbData)
{
    if (lpValueName == nullptr || lpcchValueName == nullptr || (lpData != nullptr && lpcbData == nullptr))
        return ERROR_INVALID_PARAMETER;
    return ReadKey(hKey, [&](const CRegKeyNode& key) {
        // Each call reads the key anew, so dwIndex counts in the list as it is now. A value
        // removed between two calls moves the later ones down by one.
        if (dwIndex >= key.GetValues().size())
            return ERROR_NO_MORE_ITEMS;
        const CRegValue& value = key.GetValues()[dwIndex];
        // Equality fails as well because the NUL needs a place: "Size" has 4 characters and needs
        // room for 5.
        if (*lpcchValueName <= value.m_strName.size())
            return ERROR_MORE_DATA;
        std::memcpy(lpValueName, value.m_strName.c_str(), value.m_strName.size() + 1);
        *lpcchValueName = static_cast<DWORD>(value.m_strName.size());
        // The name and its length are already stored here, so a data buffer that is too small
        // still leaves the caller the name.
        return CopyValueOut(&value, lpType, lpData, lpcbData);
    });
}

LONG RegSetValueEx(HKEY hKey, LPCTSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData)
{
    std::string_view name = lpValueName != nullptr ? lpValueName : "";
    // Null data with a size of 0 is allowed and stores an empty value.
    if ((lpData == nullptr && cbData > 0) || !IsStorableValueName(name))
        return ERROR_INVALID_PARAMETER;
    if (cbData > kMaxRegistryFileSize)
        return ERROR_NOT_ENOUGH_MEMORY;
    std::vector<BYTE> data(lpData, lpData + cbData);
    // The callback moves data into the tree, so it must not run a second time for the same call.
    return ModifyKey(hKey, [&](CRegKeyNode& key, bool& bChanged) {
        const CRegValue* pOld = key.FindValue(name);
        // Rewriting a value unchanged costs no save.
        bChanged = pOld == nullptr || pOld->m_dwType != dwType || pOld->m_data != data;
        if (bChanged)
            key.SetValue(name, dwType, std::move(data));
        return ERROR_SUCCESS;
    });
}

LONG RegCloseKey(HKEY hKey)
{
    return GetRegistry().CloseHandle(hKey);
}

CString GetRegistryFilePath(HKEY hRoot)
{
    CRegistryRoot* pRoot = GetRegistry().GetRoot(hRoot);
    return pRoot != nullptr ? pRoot->GetFilePath() : CString();
}

CRegistryFileStatus GetRegistryReadStatus(HKEY hRoot)
{
    CRegistryRoot* pRoot = GetRegistry().GetRoot(hRoot);
    return pRoot != nullptr ? pRoot->GetReadStatus() : CRegistryFileStatus{};
}

CRegistryFileStatus GetRegistryWriteStatus(HKEY hRoot)
{
    CRegistryRoot* pRoot = GetRegistry().GetRoot(hRoot);
    return pRoot != nullptr ? pRoot->GetWriteStatus() : CRegistryFileStatus{};
}

CRegistryLock::CRegistryLock(HKEY hRoot) : m_hRoot(hRoot), m_lResult(ERROR_INVALID_HANDLE)
{
    // m_lResult keeps its initial ERROR_INVALID_HANDLE when hRoot is not a predefined root, open
    // keys included.
    if (CRegistryRoot* pRoot = GetRegistry().GetRoot(hRoot))
        m_lResult = pRoot->Lock();
}

CRegistryLock::~CRegistryLock()
{
    // Success implies that GetRoot found a root in the constructor, so the result needs no null
    // check.
    if (m_lResult == ERROR_SUCCESS)
        GetRegistry().GetRoot(m_hRoot)->Unlock();
}

CRegistryBatch::CRegistryBatch(HKEY hRoot) : m_hRoot(hRoot), m_bActive(FALSE)
{
    CRegistryRoot* pRoot = GetRegistry().GetRoot(hRoot);
    m_bActive = pRoot != nullptr && pRoot->BeginBatch() == ERROR_SUCCESS ? TRUE : FALSE;
}

CRegistryBatch::~CRegistryBatch()
{
    // The result is dropped here; a caller that must know whether the batch ended well calls
    // Commit itself.
    Commit();
}

LONG CRegistryBatch::Commit()
{
    if (!m_bActive)
        return ERROR_SUCCESS;
    // Cleared before EndBatch, so the destructor does not end the batch again after an explicit
    // Commit, even a failed one.
    m_bActive = FALSE;
    return GetRegistry().GetRoot(m_hRoot)->EndBatch();
}

// The texts are string literals: they stay valid for the whole run and must not be freed.
const char* DescribeRegistryError(LONG lError)
{
    switch (lError) {
    case ERROR_SUCCESS: return "no error";
    case ERROR_ACCESS_DENIED: return "permission denied";
    case ERROR_DISK_FULL: return "disk full";
    case ERROR_PATH_NOT_FOUND: return "no home folder or no such folder";
    case ERROR_BAD_PATHNAME: return "bad path";
    default: return "write error";
    }
}

// Passes all values of a key to fn within one Read, where RegEnumValue needs a Read per value. The
// name and pData belong to the tree, so fn must copy what it wants to keep.
LONG RegReadAllValues(
    HKEY hRoot, LPCTSTR lpSubKey,
    const std::function<void(const CString& strName, DWORD dwType, const BYTE* pData, size_t nSize)>& fn)
{
    CRegistryRoot* pRoot;
    CStringArray path;
    LONG result = GetRegistry().Resolve(hRoot, pRoot, path);
    if (result == ERROR_SUCCESS)
        result = AppendSubKey(lpSubKey, path);
    if (result != ERROR_SUCCESS)
        return result;
    return pRoot->Read([&](const CRegKeyNode& root) {
        const CRegKeyNode* pKey = root.FindPath(path);
        // Here the path is given by the caller rather than taken from a key opened earlier, so a
        // missing key counts as not found, not as deleted.
        if (pKey == nullptr)
            return ERROR_FILE_NOT_FOUND;
        for (const CRegValue& value : pKey->GetValues())
            fn(value.m_strName, value.m_dwType, value.m_data.data(), value.m_data.size());
        return ERROR_SUCCESS;
    });
}

void RegDropCachedTree(HKEY hRoot)
{
    if (CRegistryRoot* pRoot = GetRegistry().GetRoot(hRoot))
        pRoot->DropCache();
}
