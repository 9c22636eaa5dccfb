// The source rows a stretch reads, as 24-bit samples from the plan's first
// column on: read where they lie in a 24-bit picture, or converted once
// into a slot kept per row number.
#pragma once

#include "platform/draw/dibrow.h"
#include "platform/draw/stretch_plan.h"

#include <cstddef>
#include <vector>

namespace draw {

class CSourceRows {
public:
    // Readies the rows of reader's rectangle rcSrc that plan reads; rows
    // converted before are forgotten (the picture may have changed).
    void Reset(const CDibReader& reader, const CRect& rcSrc, const CStretchPlan& plan);

    // Row r (relative to the source rectangle) from column nC0 on. Rows
    // are asked for in order, at most nMaxRowTaps consecutive ones at a
    // time: a slot per row number modulo the slot count keeps all of them,
    // found without a search however many taps a row has.
    const BYTE* Get(int r)
    {
        const int y = m_nTop + r;
        if (!m_bConvert)
            return m_pReader->Row(y) + m_nLeftBytes;
        const std::size_t slot = static_cast<std::size_t>(y) % m_slotRows.size();
        if (m_slotRows[slot] != y)
            Convert(y, slot);
        return m_slots[slot].data();
    }

private:
    void Convert(int y, std::size_t slot);

    const CDibReader* m_pReader = nullptr;
    int m_nTop = 0;  // the source rectangle's top row in the picture
    int m_nLeft = 0; // the picture's columns [m_nLeft, m_nRight) are read
    int m_nRight = 0;
    std::ptrdiff_t m_nLeftBytes = 0;
    bool m_bConvert = false;
    std::vector<std::vector<BYTE>> m_slots;
    std::vector<int> m_slotRows; // the picture row each slot holds, or -1
};

} // namespace draw
