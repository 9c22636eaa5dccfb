// The jittered dab shared by the painterly effects: a point near a grid
// point, the colour sampled there and a randomly lightened or darkened
// version of it.
#pragma once

#include "image/image.h"
#include "platform/types/wintypes.h"

struct CDab {
    CRect rcBox;          // the point inflated by the radius on every side
    COLORREF crSampled;   // the source's colour at the point
    COLORREF crVaried;    // every channel moved the same way, by 0..amount
};

// Six draws from the shared random source, always in this order: x jitter,
// y jitter, sign of the variation, red, green, blue. The point is clamped
// into the W x H picture, which must have at least one pixel.
CDab PlaceDab(int x, int y, int nRadius, const CImage& source, int nWidth, int nHeight, double dAmount);
