// The painterly effects' dab grids cut into row bands: every grid row's
// sampled colours taken from the untouched picture first, then each band
// paints, clipped to its rows and in the original order, every dab that
// reaches it.
#pragma once

#include "effects/bands.h"
#include "effects/dab.h"

#include <cstddef>
#include <vector>

// The colour under every dab of a grid, three bytes each, in draw order.
class CDabSamples {
public:
    void Resize(std::size_t nDabs) { m_bytes.resize(3 * nDabs); }
    void Set(std::size_t nDab, COLORREF cr)
    {
        BYTE* p = &m_bytes[3 * nDab];
        p[0] = GetRValue(cr);
        p[1] = GetGValue(cr);
        p[2] = GetBValue(cr);
    }
    COLORREF Get(std::size_t nDab) const
    {
        const BYTE* p = &m_bytes[3 * nDab];
        return RGB(p[0], p[1], p[2]);
    }

private:
    std::vector<BYTE> m_bytes;
};

// Grid rows nFirst .. nEnd - 1 of a grid whose rows lie nStep apart from
// nStart: the first and the end of those that paint within rows
// [nTop, nBottom) when a dab reaches nReach rows either side of its row.
inline void FindReachingGridRows(int nStart, int nStep, int nGridRows, int nTop, int nBottom, int nReach, int* pnFirst,
                                 int* pnEnd)
{
    // y = nStart + k nStep with y + nReach >= nTop and y - nReach < nBottom.
    const int nLow = nTop - nReach - nStart;
    int nFirst = nLow <= 0 ? 0 : (nLow + nStep - 1) / nStep;
    const int nHigh = nBottom + nReach - nStart; // y < this
    int nEnd = nHigh <= 0 ? 0 : (nHigh + nStep - 1) / nStep;
    if (nEnd > nGridRows)
        nEnd = nGridRows;
    if (nFirst > nEnd)
        nFirst = nEnd;
    *pnFirst = nFirst;
    *pnEnd = nEnd;
}

// How many of a grid's rows lie in rows [nTop, nBottom).
inline int CountGridRowsIn(int nStart, int nStep, int nGridRows, int nTop, int nBottom)
{
    int nFirst = 0;
    int nEnd = 0;
    FindReachingGridRows(nStart, nStep, nGridRows, nTop, nBottom, 0, &nFirst, &nEnd);
    return nEnd - nFirst;
}
