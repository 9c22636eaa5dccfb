// The row kernel of nearest-sample drawing: destination pixels gathered
// from the source bytes their columns read. The columns are the same for
// every row of a call, so the plan is made once; with SSSE3 it holds byte
// shuffles for chunks of five destination pixels, the plain gather being
// the fallback and the reference.
#pragma once

#include "platform/types/wintypes.h"

#include <vector>

namespace draw {

// Pixels [0, n) through their growing source byte offsets, 3 bytes each.
void GatherPixels(const BYTE* pSrc, const int* pOffsets, int n, BYTE* pOut);

class CNearestGather {
public:
    // Destination pixels per shuffled chunk (15 of its 16 bytes).
    static constexpr int kChunk = 5;

    // True where the processor can run the shuffled chunks.
    static bool HasShuffle();

    // Plans n columns reading pOffsets (kept, not copied) from source rows
    // of nSourceBytes; bShuffle false keeps to the plain gather.
    void Plan(const int* pOffsets, int n, int nSourceBytes, bool bShuffle = HasShuffle());

    // Columns [i0, i1) of the plan from the source row pSrc into pOut, the
    // bytes of column i0.
    void Draw(const BYTE* pSrc, int i0, int i1, BYTE* pOut) const;

private:
    // Source bytes from nBase: lo picks from the first 16, hi from the next
    // 16 (0x80 leaves a byte to the other).
    struct CChunk {
        alignas(16) BYTE lo[16];
        alignas(16) BYTE hi[16];
        int nBase;
    };

    void ShuffleChunks(const BYTE* pSrc, int k0, int k1, BYTE* pOut) const;

    const int* m_pOffsets = nullptr;
    std::vector<CChunk> m_chunks;
};

} // namespace draw
