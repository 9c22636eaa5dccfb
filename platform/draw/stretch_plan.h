// The stretch plan: what one stretch of a source rectangle onto a
// destination rectangle decides once for the destination pixels of a
// visible box, before any row is drawn: which source samples each visible
// column and row reads and with what weights, and which order of filtering
// and which kind of source row the drawing uses.
#pragma once

#include "platform/types/wintypes.h"

#include <cstddef>
#include <vector>

namespace draw {

// Column weights sum to 2^16; row weights to 2^14, so that a row weight
// fits 16 bits and the combination of rows runs in 16-bit lanes.
constexpr DWORD kColumnOne = 1u << 16;
constexpr DWORD kRowOne = 1u << 14;

// The source samples (relative to the source rectangle) one destination
// index reads, with weights summing to one in fixed point.
struct CTap {
    int nFirst = 0;
    int nCount = 0;
    int nWeights = 0; // offset into the weight array
};

// One stretch as the plan sees it: the source rectangle's size, where it
// lands, the part of that being drawn, and whether the picture's rows are
// already 24 bits.
struct CStretchGeometry {
    int nSrcWidth = 0;
    int nSrcHeight = 0;
    CRect rcDest;
    CRect rcVisible;
    bool bDirect = false;

    bool operator==(const CStretchGeometry& o) const = default;
};

// The taps and choices of one stretch over one visible box, made once by
// Build and read by the row loops and the row caches.
struct CStretchPlan {
    // Builds the plan for geometry g, keeping the buffers; a plan already
    // built for g is kept as it is, so the repeated draws of a transition
    // work their taps out once.
    void Build(const CStretchGeometry& g);

    // The geometry the plan was built for (no plan yet: a zero width).
    CStretchGeometry geometry;
    // Per visible column (from rcVisible.left) and per visible row (from
    // rcVisible.top): the source columns and rows read, with their weights.
    std::vector<CTap> colTaps;
    std::vector<DWORD> colWeights;
    std::vector<CTap> rowTaps;
    std::vector<DWORD> rowWeights;
    // The column taps padded to nColTaps samples each (weight 0 past the
    // real ones), with each column's first sample as an offset in channel
    // samples from source column nC0, so one kernel runs every column.
    std::vector<int> colOffsets;
    std::vector<DWORD> colPadded;
    // Source columns [nC0, nC1) are all that any visible pixel reads.
    int nC0 = 0;
    int nC1 = 0;
    int nMaxRowTaps = 1;
    int nColTaps = 1; // the most taps of any visible column
    // Rows grow: each source row is filtered across once and reused by the
    // destination rows between it and the next. Otherwise the rows of each
    // destination row are combined first and the result filtered across.
    bool bAcrossFirst = false;
    // Source rows are converted to 24 bits (with room past their end)
    // rather than read where they lie in the picture.
    bool bConvert = false;
    // Columns map 1:1: a row whose rows map 1:1 too is a plain copy.
    bool bColsExact = false;

    // Bytes of a 24-bit source row from nC0 to nC1.
    std::size_t GetRowBytes() const { return static_cast<std::size_t>(nC1 - nC0) * 3; }
    // Room past a row's end that the padded taps may read.
    std::size_t GetPadding() const { return 3 * static_cast<std::size_t>(nColTaps) + 1; }
    // The padded taps of visible columns from x on (x counted from the box).
    const int* GetColumnOffsets(int x) const { return &colOffsets[x]; }
    const DWORD* GetColumnWeights(int x) const { return &colPadded[static_cast<std::size_t>(x) * nColTaps]; }
};

} // namespace draw
