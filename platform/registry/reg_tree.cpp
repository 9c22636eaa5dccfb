// The in-memory registry tree. Lists are searched linearly: a key holds a
// handful of subkeys and at most a few hundred values.
#include "platform/registry/reg_tree.h"

#include <algorithm>

static char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool RegNamesEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

CRegKeyNode* CRegKeyNode::FindSubkey(std::string_view name) const
{
    for (const auto& pKey : m_subkeys) {
        if (RegNamesEqual(pKey->m_strName, name))
            return pKey.get();
    }
    return nullptr;
}

CRegKeyNode* CRegKeyNode::AddSubkey(std::string_view name)
{
    if (CRegKeyNode* pKey = FindSubkey(name))
        return pKey;
    m_subkeys.push_back(std::make_unique<CRegKeyNode>(CString(name)));
    return m_subkeys.back().get();
}

BOOL CRegKeyNode::RemoveSubkey(std::string_view name)
{
    auto it = std::find_if(m_subkeys.begin(), m_subkeys.end(),
                           [&](const auto& pKey) { return RegNamesEqual(pKey->m_strName, name); });
    if (it == m_subkeys.end())
        return FALSE;
    m_subkeys.erase(it);
    return TRUE;
}

const CRegKeyNode* CRegKeyNode::FindPath(const CStringArray& path) const
{
    const CRegKeyNode* pKey = this;
    for (const CString& name : path) {
        pKey = pKey->FindSubkey(name);
        if (pKey == nullptr)
            return nullptr;
    }
    return pKey;
}

CRegKeyNode* CRegKeyNode::FindPath(const CStringArray& path)
{
    return const_cast<CRegKeyNode*>(static_cast<const CRegKeyNode*>(this)->FindPath(path));
}

const CRegValue* CRegKeyNode::FindValue(std::string_view name) const
{
    for (const CRegValue& value : m_values) {
        if (RegNamesEqual(value.m_strName, name))
            return &value;
    }
    return nullptr;
}

void CRegKeyNode::SetValue(std::string_view name, DWORD dwType, std::vector<BYTE> data)
{
    for (CRegValue& value : m_values) {
        if (RegNamesEqual(value.m_strName, name)) {
            value.m_dwType = dwType;
            value.m_data = std::move(data);
            return;
        }
    }
    m_values.push_back(CRegValue{CString(name), dwType, std::move(data)});
}

BOOL CRegKeyNode::RemoveValue(std::string_view name)
{
    auto it = std::find_if(m_values.begin(), m_values.end(),
                           [&](const CRegValue& v) { return RegNamesEqual(v.m_strName, name); });
    if (it == m_values.end())
        return FALSE;
    m_values.erase(it);
    return TRUE;
}
