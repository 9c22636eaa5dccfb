// The in-memory registry tree. Names are found through hash maps of their
// case-folded form, so a file of many keys or values loads in linear time.
#include "platform/registry/reg_tree.h"

#include <algorithm>

namespace {

// Changes only 'A' to 'Z', so bytes above 127 stay as they are and the result does not depend on
// the locale.
char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Both indexes hold names in this form, so every insert, lookup and erase must pass the name
// through here: "Run" and "RUN" both become "run" and meet in one entry.
CString Fold(std::string_view name)
{
    CString folded(name);
    for (char& c : folded)
        c = FoldAscii(c);
    return folded;
}

} // namespace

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

CRegKeyNode::~CRegKeyNode()
{
    // Subkeys are moved out and freed from a list, never by recursion.
    std::vector<std::unique_ptr<CRegKeyNode>> pending = std::move(m_subkeys);
    while (!pending.empty()) {
        std::unique_ptr<CRegKeyNode> pKey = std::move(pending.back());
        pending.pop_back();
        if (pKey == nullptr)
            continue;
        for (auto& pChild : pKey->m_subkeys)
            pending.push_back(std::move(pChild));
        // With its list empty, the node freed at the end of this pass has no children left, so its
        // own destructor ends at once and never nests deeper.
        pKey->m_subkeys.clear();
    }
}

void CRegKeyNode::CloseHoles() const
{
    if (!m_bHoles)
        return;
    m_bHoles = false;
    m_subkeys.erase(std::remove(m_subkeys.begin(), m_subkeys.end(), nullptr), m_subkeys.end());
    // Closing the gaps shifts positions, so the index is built anew from the keys that are left.
    m_subkeyIndex.clear();
    for (size_t i = 0; i < m_subkeys.size(); ++i)
        m_subkeyIndex.emplace(Fold(m_subkeys[i]->m_strName), i);
    size_t nKept = 0;
    // For values A, B (gone) and C, C moves from slot 2 to slot 1, nKept ends at 2 and the resize
    // below drops the leftover tail.
    for (size_t i = 0; i < m_values.size(); ++i) {
        if (m_valueGone[i])
            continue;
        if (i != nKept) // a value moved onto itself would lose its name
            m_values[nKept] = std::move(m_values[i]);
        ++nKept;
    }
    m_values.resize(nKept);
    m_valueGone.assign(nKept, false);
    m_valueIndex.clear();
    for (size_t i = 0; i < m_values.size(); ++i)
        m_valueIndex.emplace(Fold(m_values[i].m_strName), i);
}

const std::vector<CRegValue>& CRegKeyNode::GetValues() const
{
    CloseHoles();
    return m_values;
}

const std::vector<std::unique_ptr<CRegKeyNode>>& CRegKeyNode::GetSubkeys() const
{
    CloseHoles();
    return m_subkeys;
}

CRegKeyNode* CRegKeyNode::FindSubkey(std::string_view name) const
{
    auto it = m_subkeyIndex.find(Fold(name));
    return it == m_subkeyIndex.end() ? nullptr : m_subkeys[it->second].get();
}

CRegKeyNode* CRegKeyNode::AddSubkey(std::string_view name)
{
    // The position stored is the one the push_back below fills. Holes still count in size(), so
    // positions already in the index stay right.
    auto [it, bAdded] = m_subkeyIndex.emplace(Fold(name), m_subkeys.size());
    if (!bAdded)
        return m_subkeys[it->second].get();
    m_subkeys.push_back(std::make_unique<CRegKeyNode>(CString(name)));
    return m_subkeys.back().get();
}

BOOL CRegKeyNode::RemoveSubkey(std::string_view name)
{
    auto it = m_subkeyIndex.find(Fold(name));
    if (it == m_subkeyIndex.end())
        return FALSE;
    // Frees the whole branch now but keeps the slot, so the positions of later siblings hold until
    // CloseHoles. Pointers into the branch are dead from here.
    m_subkeys[it->second].reset();
    m_subkeyIndex.erase(it);
    m_bHoles = true;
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
    auto it = m_valueIndex.find(Fold(name));
    return it == m_valueIndex.end() ? nullptr : &m_values[it->second];
}

void CRegKeyNode::SetValue(std::string_view name, DWORD dwType, std::vector<BYTE> data)
{
    auto [it, bAdded] = m_valueIndex.emplace(Fold(name), m_values.size());
    if (!bAdded) {
        CRegValue& value = m_values[it->second];
        value.m_dwType = dwType;
        value.m_data = std::move(data);
        return;
    }
    // Growing the list can move the values, so a pointer from an earlier FindValue must not be
    // used after this.
    m_values.push_back(CRegValue{CString(name), dwType, std::move(data)});
    m_valueGone.push_back(false);
}

BOOL CRegKeyNode::RemoveValue(std::string_view name)
{
    auto it = m_valueIndex.find(Fold(name));
    if (it == m_valueIndex.end())
        return FALSE;
    // The slot stays until CloseHoles runs. Setting the same name again takes a new slot at the
    // end, so the value loses its old place in the order.
    m_valueGone[it->second] = true;
    m_values[it->second].m_data.clear();
    m_valueIndex.erase(it);
    m_bHoles = true;
    return TRUE;
}
