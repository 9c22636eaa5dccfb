// The settings' registry calls. Reads open the key with all access, as the
// saver always has; writes create the key path first.
#include "settings/registry_access.h"

#include <cstring>

namespace {

// The size as a DWORD, the type the registry calls count in: 259 characters and their NUL fill 260
// bytes.
constexpr DWORD kStringBufferSize = kMaxReadableString + 1;

} // namespace

// A failed open, a failed query and a stored empty string all give the same empty result, so
// callers cannot tell them apart.
CString RegReadString(HKEY root, const CString& keyPath, const CString& valueName)
{
    HKEY hKey;
    if (RegOpenKeyEx(root, keyPath.c_str(), 0, KEY_ALL_ACCESS, &hKey) != ERROR_SUCCESS)
        return CString();
    BYTE buffer[kStringBufferSize] = {};
    // In: the room in the buffer. Out: the bytes the value filled, which bounds the strnlen below.
    DWORD cbData = kStringBufferSize;
    DWORD dwType = 0;
    CString text;
    LONG result = RegQueryValueEx(hKey, valueName.c_str(), nullptr, &dwType, buffer, &cbData);
    if (result == ERROR_SUCCESS) {
        // A value stored without its NUL ends at its last byte.
        const char* p = reinterpret_cast<const char*>(buffer);
        text.assign(p, strnlen(p, cbData));
    }
    RegCloseKey(hKey);
    return text;
}

DWORD RegReadDword(HKEY root, const CString& keyPath, const CString& valueName, DWORD dwMissing)
{
    HKEY hKey;
    if (RegOpenKeyEx(root, keyPath.c_str(), 0, KEY_ALL_ACCESS, &hKey) != ERROR_SUCCESS)
        return dwMissing;
    // Zeroed because a shorter value fills only its own bytes: a single byte 05 leaves 05 00 00
    // 00, which reads as 5.
    BYTE buffer[4] = {0, 0, 0, 0};
    DWORD cbData = sizeof buffer;
    DWORD dwType = 0;
    LONG result = RegQueryValueEx(hKey, valueName.c_str(), nullptr, &dwType, buffer, &cbData);
    RegCloseKey(hKey);
    if (result != ERROR_SUCCESS)
        return dwMissing;
    // Built from the low byte up, whatever the host's byte order: 2C 01 00 00 gives 44 + 256 =
    // 300. The casts come before the shifts so that the top byte never lands in a signed int's
    // sign bit.
    return static_cast<DWORD>(buffer[0]) | (static_cast<DWORD>(buffer[1]) << 8) |
           (static_cast<DWORD>(buffer[2]) << 16) | (static_cast<DWORD>(buffer[3]) << 24);
}

LONG RegWriteString(HKEY root, const CString& keyPath, const CString& valueName, const CString& data)
{
    HKEY hKey;
    LONG result = RegCreateKeyEx(root, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                 &hKey, nullptr);
    // Without an open key there is nothing to set or close.
    if (result != ERROR_SUCCESS)
        return result;
    // The size counts the NUL that c_str() supplies: "a.bmp" is stored as 6 bytes.
    result = RegSetValueEx(hKey, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>(data.size() + 1));
    LONG closeResult = RegCloseKey(hKey);
    // A failed set must not be reported as success.
    return result != ERROR_SUCCESS ? result : closeResult;
}

LONG RegWriteDword(HKEY root, const CString& keyPath, const CString& valueName, DWORD data)
{
    HKEY hKey;
    LONG result = RegCreateKeyEx(root, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                 &hKey, nullptr);
    if (result != ERROR_SUCCESS)
        return result;
    // The reverse of RegReadDword's assembly: 300 becomes 2C 01 00 00.
    const BYTE bytes[4] = {static_cast<BYTE>(data), static_cast<BYTE>(data >> 8), static_cast<BYTE>(data >> 16),
                           static_cast<BYTE>(data >> 24)};
    result = RegSetValueEx(hKey, valueName.c_str(), 0, REG_DWORD, bytes, sizeof bytes);
    RegCloseKey(hKey);
    return result;
}
