// The pointer rule of a full-screen run: where the pointer was first seen
// over a window, and whether it has since moved more than kPointerSlack
// from there, which is input that ends the run. Every screen back end asks it.
#pragma once

#include "platform/types/wintypes.h"

class CPointerWatch {
public:
    // false for the first position seen, which is recorded.
    bool IsMovedAway(CPoint pt);

private:
    bool m_bSeen = false;
    CPoint m_ptFirst;
};
