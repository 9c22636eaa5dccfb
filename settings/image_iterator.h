// Walks the settings' picture list in place, without copying it. The list
// must not change while an iterator is in use.
#pragma once

#include "platform/types/wintypes.h"

// Final: iterators are deleted through this type, which has no virtual
// destructor.
class CImageIterator final {
public:
    explicit CImageIterator(const CStringArray* pList) : m_pList(pList), m_nIndex(0) {}

    virtual void First() { m_nIndex = 0; }
    virtual void Next() { ++m_nIndex; }
    virtual BOOL IsDone() const
    {
        return m_nIndex < 0 || static_cast<size_t>(m_nIndex) >= m_pList->size() ? TRUE : FALSE;
    }
    // Only while IsDone() is FALSE.
    virtual CString CurrentItem() const { return (*m_pList)[static_cast<size_t>(m_nIndex)]; }

private:
    const CStringArray* m_pList; // not owned
    int m_nIndex;
};
