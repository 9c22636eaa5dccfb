// The changed rectangles a real display shows at its next frame: a new one
// merges with every one it overlaps (and their union with every one that
// then overlaps), so no two overlap and no pixel is sent twice; beyond a few
// they become their bounding rectangle, so a frame never sends many small
// pieces.
#pragma once

#include "platform/types/wintypes.h"

#include <cstddef>
#include <vector>

// Adds rc (already clipped to the frame buffer; empty ones are ignored).
void AddDirtyRect(std::vector<CRect>* pDirty, const CRect& rc, std::size_t nMaxRects);
