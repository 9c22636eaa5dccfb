// Loading and saving the settings, one registry value per call, below
// HKEY_CURRENT_USER\SOFTWARE\Corvale Software\PixSav\Config.
#include "settings/settings.h"

#include "platform/registry/registry_store.h"
#include "settings/registry_access.h"

#include <algorithm>
#include <cstdio>

namespace {

const char kKeyPath[] = "SOFTWARE\\Corvale Software\\PixSav\\Config";

CString ImageValueName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "Image%d", i);
    return name;
}

// i when name is "Image<i>" in any case, i in decimal without leading
// zeros; 0 otherwise.
long long ParseImageValueName(const char* name)
{
    const char prefix[] = "image";
    for (int k = 0; k < 5; ++k) {
        char c = name[k];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        if (c != prefix[k])
            return 0;
    }
    const char* digits = name + 5;
    if (*digits < '1' || *digits > '9')
        return 0;
    long long i = 0;
    for (const char* p = digits; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || i > 0x7FFFFFFF)
            return 0;
        i = i * 10 + (*p - '0');
    }
    return i;
}

// The numbers 1..nCount that have a picture value stored, ascending. The
// others read as empty and are dropped anyway; listing the stored ones
// keeps a huge hand-edited count from costing one read per number.
std::vector<int> StoredImageNumbers(const CString& keyPath, LONG nCount)
{
    std::vector<int> numbers;
    HKEY hKey;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return numbers;
    std::vector<char> name(16384);
    for (DWORD dwIndex = 0;; ++dwIndex) {
        DWORD cchName = static_cast<DWORD>(name.size());
        LONG result = RegEnumValue(hKey, dwIndex, name.data(), &cchName, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_MORE_DATA)
            continue; // too long to be a picture value
        if (result != ERROR_SUCCESS)
            break;
        long long i = ParseImageValueName(name.data());
        if (i >= 1 && i <= nCount)
            numbers.push_back(static_cast<int>(i));
    }
    RegCloseKey(hKey);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

} // namespace

CSaverSettings::CSaverSettings() : m_anValues{}, m_strKeyPath(kKeyPath), m_lSaveError(ERROR_SUCCESS)
{
    Load();
}

CSaverSettings::~CSaverSettings() = default;

void CSaverSettings::Load()
{
    const HKEY root = HKEY_CURRENT_USER;
    for (const CSettingInfo& info : kSettingTable) {
        if (info.m_kind == ESettingKind::Path) {
            m_strMidiFileName = RegReadString(root, m_strKeyPath, info.m_pszValueName);
            continue;
        }
        // Taken as it is stored, out of range or not: the users of each
        // value bring it into range.
        SetValue(info.m_setting, static_cast<int>(RegReadDword(root, m_strKeyPath, info.m_pszValueName,
                                                               static_cast<DWORD>(info.m_nDefault))));
    }
    RemoveAllImages();
    for (const CImageEntry& entry : ReadImageEntries()) {
        if (entry.m_check == EImageCheck::Kept)
            AddImage(entry.m_strPath);
    }
    m_loadStatus = GetRegistryReadStatus(HKEY_CURRENT_USER);
}

std::vector<CImageEntry> CSaverSettings::ReadImageEntries() const
{
    std::vector<CImageEntry> entries;
    // Taken as signed: a count with its top bit set means no pictures.
    LONG nCount = static_cast<LONG>(RegReadDword(HKEY_CURRENT_USER, m_strKeyPath, "NumImages"));
    if (nCount < 1)
        return entries;
    for (int i : StoredImageNumbers(m_strKeyPath, nCount)) {
        CImageEntry entry;
        entry.m_nNumber = i;
        entry.m_strPath = RegReadString(HKEY_CURRENT_USER, m_strKeyPath, ImageValueName(i));
        entry.m_check = CheckImagePath(entry.m_strPath);
        entries.push_back(std::move(entry));
    }
    return entries;
}

BOOL CSaverSettings::Save()
{
    // All values reach the file in one replacement: a crash leaves the old
    // settings or the new ones, and another process's Save cannot
    // interleave its values with these.
    CRegistryBatch batch(HKEY_CURRENT_USER);
    const HKEY root = HKEY_CURRENT_USER;
    m_lSaveError = ERROR_SUCCESS;
    m_saveStatus = CRegistryFileStatus{};
    m_saveStatus.m_strPath = GetRegistryFilePath(root);
    auto note = [&](LONG lResult) {
        if (m_lSaveError == ERROR_SUCCESS && lResult != ERROR_SUCCESS) {
            m_lSaveError = lResult;
            m_saveStatus = GetRegistryWriteStatus(root); // the failed call's own reason
        }
    };
    auto dword = [&](const char* name, DWORD value) { note(RegWriteDword(root, m_strKeyPath, name, value)); };
    auto string = [&](const CString& name, const CString& value) {
        note(RegWriteString(root, m_strKeyPath, name, value));
    };
    for (const CSettingInfo& info : kSettingTable) {
        if (info.m_kind == ESettingKind::Path)
            string(info.m_pszValueName, m_strMidiFileName);
        else
            dword(info.m_pszValueName, static_cast<DWORD>(GetValue(info.m_setting)));
    }
    dword("NumImages", static_cast<DWORD>(m_images.size()));
    for (size_t i = 0; i < m_images.size(); ++i)
        string(ImageValueName(static_cast<int>(i + 1)), m_images[i]);
    note(batch.Commit());
    return m_lSaveError == ERROR_SUCCESS ? TRUE : FALSE;
}

CSaverSettings* GetSaverSettings()
{
    static CSaverSettings settings;
    return &settings;
}
