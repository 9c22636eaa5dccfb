// What the stretched drawing keeps in its context between calls, so that
// the repeated draws of a transition allocate nothing: the plan, the row
// caches and the buffers of one destination row.
#pragma once

#include "platform/draw/across_rows.h"
#include "platform/draw/source_rows.h"
#include "platform/draw/stretch_plan.h"

#include <utility>
#include <vector>

namespace draw {

struct CStretchScratch {
    CStretchPlan plan;
    CSourceRows source;
    CAcrossRows across;
    std::vector<std::pair<int, int>> spans; // the visible spans of a destination row
    std::vector<const BYTE*> sourceRows;    // the source rows of one destination row
    std::vector<WORD> combined;             // those rows combined (8.8), with room past the end
    std::vector<DWORD> sums;                // the sums of more than four rows combined
};

} // namespace draw
