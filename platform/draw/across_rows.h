// Source rows filtered across, for stretches whose rows grow: each source
// row is filtered across once (8.7 fixed point, one sample per channel of
// each visible column) and reused by every destination row that reads it.
// A row remembers which destination spans it holds, since the clip may ask
// for different spans on different destination rows.
#pragma once

#include "platform/draw/source_rows.h"
#include "platform/draw/stretch_plan.h"

#include <utility>
#include <vector>

namespace draw {

class CAcrossRows {
public:
    // Readies a slot for each row a destination row reads and one more;
    // rows filtered before are forgotten.
    void Reset(const CStretchPlan& plan, CSourceRows& source);

    // Source row r (relative to the source rectangle) filtered across over
    // destination columns [a, b) at least; the row starts at the visible
    // box's left column.
    const WORD* Get(int r, int a, int b);

private:
    struct CSlot {
        int nRow = -1;                          // the source row held, or -1
        std::vector<std::pair<int, int>> valid; // destination spans held
        std::vector<WORD> samples;
    };

    const CStretchPlan* m_pPlan = nullptr;
    CSourceRows* m_pSource = nullptr;
    std::vector<CSlot> m_slots;
};

} // namespace draw
