// The keys and values of one registry root held in memory, as read from and
// written to its file. Children keep the order they were created in.
#pragma once

#include "platform/types/wintypes.h"

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

// ASCII-only case folding, as key and value names compare.
bool RegNamesEqual(std::string_view a, std::string_view b);

// Keys nest at most this deep below their root; deeper ones are refused.
constexpr size_t kMaxRegKeyDepth = 512;

struct CRegValue {
    CString m_strName; // empty: the key's default value
    DWORD m_dwType = 0;
    std::vector<BYTE> m_data;
};

class CRegKeyNode {
public:
    explicit CRegKeyNode(CString strName) : m_strName(std::move(strName)) {}

    const CString& GetName() const { return m_strName; }
    CRegKeyNode* FindSubkey(std::string_view name) const;
    // The existing subkey of that name, or a new last one.
    CRegKeyNode* AddSubkey(std::string_view name);
    BOOL RemoveSubkey(std::string_view name);
    // Follows a path of names; null when a key along it is missing.
    CRegKeyNode* FindPath(const CStringArray& path);
    const CRegKeyNode* FindPath(const CStringArray& path) const;

    const CRegValue* FindValue(std::string_view name) const;
    // Replaces the data and type of an existing value, keeping its name's case.
    void SetValue(std::string_view name, DWORD dwType, std::vector<BYTE> data);
    BOOL RemoveValue(std::string_view name);

    const std::vector<CRegValue>& GetValues() const;
    const std::vector<std::unique_ptr<CRegKeyNode>>& GetSubkeys() const;

    CRegKeyNode(const CRegKeyNode&) = delete;
    CRegKeyNode& operator=(const CRegKeyNode&) = delete;
    // Frees the subkeys level by level, so a deep tree needs no deep stack.
    ~CRegKeyNode();

private:
    // Removal leaves a hole (a null subkey, a value marked gone) that the
    // next listing closes, so a run of removals costs no more than a listing.
    void CloseHoles() const;

    CString m_strName;
    mutable std::vector<CRegValue> m_values;
    mutable std::vector<bool> m_valueGone;
    mutable std::vector<std::unique_ptr<CRegKeyNode>> m_subkeys;
    mutable bool m_bHoles = false;
    // Index in the lists by case-folded name.
    mutable std::unordered_map<CString, size_t> m_valueIndex;
    mutable std::unordered_map<CString, size_t> m_subkeyIndex;
};
