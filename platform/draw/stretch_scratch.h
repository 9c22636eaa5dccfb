// Buffers the stretched drawing keeps in its context between calls, so that
// the repeated draws of a transition allocate nothing.
#pragma once

#include "platform/types/wintypes.h"

#include <utility>
#include <vector>

namespace draw {

// The source samples (relative to the source rectangle) one destination
// index reads, with weights summing to one in fixed point.
struct CTap {
    int nFirst = 0;
    int nCount = 0;
    int nWeights = 0; // offset into the weight array
};

class CStretchScratch {
public:
    std::vector<CTap> colTaps;
    std::vector<DWORD> colWeights;
    std::vector<CTap> rowTaps;
    std::vector<DWORD> rowWeights;
    std::vector<int> colOffsets; // the column taps padded to one count
    std::vector<DWORD> colPadded;
    std::vector<WORD> inter; // one vertically combined row, 8.8 fixed point
    std::vector<DWORD> acc;
    std::vector<std::pair<int, int>> spans;
    std::vector<const BYTE*> rows; // the source rows of one destination row
    // Converted source rows, by source row; rows are asked for in order.
    std::vector<std::vector<BYTE>> rowCache;
    std::vector<int> rowCacheIndex;
    // Source rows filtered across (8.7), by source row, with the
    // destination spans each holds; used when the rows grow.
    std::vector<std::vector<WORD>> across;
    std::vector<int> acrossIndex;
    std::vector<std::vector<std::pair<int, int>>> acrossValid;
    std::vector<const WORD*> acrossRows;
};

} // namespace draw
