// The pointer's first position and the slack around it.
#include "platform/host/pointerwatch.h"

#include "platform/host/scrnsave.h"

#include <cstdlib>

bool CPointerWatch::IsMovedAway(CPoint pt)
{
    if (!m_bSeen) {
        m_bSeen = true;
        m_ptFirst = pt;
        return false;
    }
    return std::abs(pt.x - m_ptFirst.x) > kPointerSlack || std::abs(pt.y - m_ptFirst.y) > kPointerSlack;
}
