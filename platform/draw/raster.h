// Row-level pixel helpers shared by the drawing primitives. They write
// already-clipped spans of a 24-bit row and never look at the clip.
#pragma once

#include "platform/types/wintypes.h"

#include <cstring>

namespace draw {

// Fills n pixels of a 24-bit row with one colour.
inline void FillPixels(BYTE* p, int n, COLORREF cr)
{
    if (n <= 0)
        return;
    const BYTE b = GetBValue(cr);
    const BYTE g = GetGValue(cr);
    const BYTE r = GetRValue(cr);
    if (n < 8) {
        for (int i = 0; i < n; ++i) {
            p[0] = b;
            p[1] = g;
            p[2] = r;
            p += 3;
        }
        return;
    }
    // Seed a few pixels, then double the filled part: memcpy does the work.
    p[0] = b;
    p[1] = g;
    p[2] = r;
    std::size_t done = 3;
    const std::size_t total = static_cast<std::size_t>(n) * 3;
    while (done < total) {
        const std::size_t chunk = done < total - done ? done : total - done;
        std::memcpy(p + done, p, chunk);
        done += chunk;
    }
}

} // namespace draw
