// Loading the settings from one read of the registry file, and saving them
// in one replacement of it, below
// HKEY_CURRENT_USER\SOFTWARE\Corvale Software\PixSav\Config.
#include "settings/settings.h"

#include "platform/registry/registry_store.h"
#include "settings/registry_access.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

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

// The key's values as the settings read them, from one read of the file:
// a string as RegReadString gives it, a number as RegReadDword does.
struct CStoredValue {
    DWORD m_dwType = 0;
    std::vector<BYTE> m_data;
};

CString AsString(const CStoredValue* pValue)
{
    // Over 260 bytes reads as empty; the text ends at its first NUL.
    if (pValue == nullptr || pValue->m_data.size() > kMaxReadableString + 1)
        return CString();
    const char* p = reinterpret_cast<const char*>(pValue->m_data.data());
    return CString(p, strnlen(p, pValue->m_data.size()));
}

DWORD AsDword(const CStoredValue* pValue, DWORD dwMissing)
{
    if (pValue == nullptr || pValue->m_data.size() > 4)
        return dwMissing;
    DWORD dw = 0;
    for (size_t i = 0; i < pValue->m_data.size(); ++i)
        dw |= static_cast<DWORD>(pValue->m_data[i]) << (8 * i);
    return dw;
}

std::string FoldName(const CString& name)
{
    std::string folded = name;
    for (char& c : folded)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return folded;
}

CString AsString(const BYTE* pData, size_t nSize)
{
    if (nSize > kMaxReadableString + 1)
        return CString();
    const char* p = reinterpret_cast<const char*>(pData);
    return CString(p, strnlen(p, nSize));
}

class CStoredKey {
public:
    explicit CStoredKey(const CString& keyPath)
    {
        RegReadAllValues(HKEY_CURRENT_USER, keyPath.c_str(),
                         [&](const CString& strName, DWORD dwType, const BYTE* pData, size_t nSize) {
                             // Picture values are kept as their text alone: a long list is most of the file.
                             if (long long i = ParseImageValueName(strName.c_str()); i > 0) {
                                 m_images.emplace_back(static_cast<int>(i), AsString(pData, nSize));
                                 return;
                             }
                             m_others.emplace(FoldName(strName), CStoredValue{dwType, {pData, pData + nSize}});
                         });
        auto byNumber = [](const auto& a, const auto& b) { return a.first < b.first; };
        if (!std::is_sorted(m_images.begin(), m_images.end(), byNumber))
            std::sort(m_images.begin(), m_images.end(), byNumber);
    }
    const CStoredValue* Find(const char* pszName) const
    {
        auto it = m_others.find(FoldName(pszName));
        return it != m_others.end() ? &it->second : nullptr;
    }
    // The picture values by number, ascending, as text.
    std::vector<std::pair<int, CString>>& GetImages() { return m_images; }

private:
    std::map<std::string, CStoredValue> m_others;
    std::vector<std::pair<int, CString>> m_images;
};

std::vector<CImageEntry> ImageEntriesOf(CStoredKey& key)
{
    std::vector<CImageEntry> entries;
    // Taken as signed: a count with its top bit set means no pictures.
    const LONG nCount = static_cast<LONG>(AsDword(key.Find("NumImages"), 0));
    if (nCount < 1)
        return entries;
    entries.reserve(key.GetImages().size());
    for (auto& [i, path] : key.GetImages()) {
        if (i > nCount)
            break;
        CImageEntry entry;
        entry.m_nNumber = i;
        entry.m_strPath = std::move(path);
        entries.push_back(std::move(entry));
    }
    CheckImageEntries(entries);
    return entries;
}

} // namespace

CSaverSettings::CSaverSettings()
    : m_pImages(std::make_shared<CStringArray>()), m_anValues{}, m_strKeyPath(kKeyPath), m_lSaveError(ERROR_SUCCESS)
{
    Load();
}

CSaverSettings::~CSaverSettings() = default;

void CSaverSettings::Load()
{
    {
        CStoredKey key(m_strKeyPath);
        for (const CSettingInfo& info : kSettingTable) {
            if (info.m_kind == ESettingKind::Path) {
                m_strMidiFileName = AsString(key.Find(info.m_pszValueName));
                continue;
            }
            // Taken as it is stored, out of range or not: the users of each
            // value bring it into range.
            SetValue(info.m_setting,
                     static_cast<int>(AsDword(key.Find(info.m_pszValueName), static_cast<DWORD>(info.m_nDefault))));
        }
        auto pImages = std::make_shared<CStringArray>();
        for (CImageEntry& entry : ImageEntriesOf(key)) {
            if (entry.m_check == EImageCheck::Kept)
                pImages->push_back(std::move(entry.m_strPath));
        }
        pImages->shrink_to_fit();
        m_pImages = std::move(pImages);
    }
    m_loadStatus = GetRegistryReadStatus(HKEY_CURRENT_USER);
    // A long list would otherwise be held twice: parsed, and here.
    RegDropCachedTree(HKEY_CURRENT_USER);
}

std::vector<CImageEntry> CSaverSettings::ReadImageEntries() const
{
    CStoredKey key(m_strKeyPath);
    return ImageEntriesOf(key);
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
    const CStringArray& images = *m_pImages;
    dword("NumImages", static_cast<DWORD>(images.size()));
    for (size_t i = 0; i < images.size(); ++i)
        string(ImageValueName(static_cast<int>(i + 1)), images[i]);
    note(batch.Commit());
    return m_lSaveError == ERROR_SUCCESS ? TRUE : FALSE;
}

CStringArray& CSaverSettings::EditImages()
{
    // Copied first while a show still holds the list as it was.
    if (m_pImages.use_count() > 1)
        m_pImages = std::make_shared<CStringArray>(*m_pImages);
    return *m_pImages;
}

CSaverSettings* GetSaverSettings()
{
    static CSaverSettings settings;
    return &settings;
}
