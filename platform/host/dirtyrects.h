// The changed rectangles a real display shows at its next frame: a new one
// merges into one it overlaps or that contains it, and beyond a few they
// become their bounding rectangle, so a frame never sends many small pieces.
#pragma once

#include "platform/types/wintypes.h"

#include <cstddef>
#include <vector>

// Adds rc (already clipped to the frame buffer; empty ones are ignored).
void AddDirtyRect(std::vector<CRect>* pDirty, const CRect& rc, std::size_t nMaxRects);
