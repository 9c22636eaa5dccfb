// Row-level pixel helpers shared by the drawing primitives. They write
// already-clipped spans of a 24-bit row and never look at the clip.
#pragma once

#include "platform/types/wintypes.h"

#include <cstddef>
#include <cstring>

namespace draw {

// A colour as a 24-bit row stores it: blue, green, red.
struct CPixel {
    BYTE b;
    BYTE g;
    BYTE r;
};

inline CPixel ToPixel(COLORREF cr)
{
    return {GetBValue(cr), GetGValue(cr), GetRValue(cr)};
}

// Fills n pixels of a 24-bit row with one colour.
inline void FillPixels(BYTE* p, int n, CPixel px)
{
    if (n <= 0)
        return;
    if (n < 8) {
        // Short spans (dots, outlines) are most of what shapes fill.
        for (int i = 0; i < n; ++i) {
            p[0] = px.b;
            p[1] = px.g;
            p[2] = px.r;
            p += 3;
        }
        return;
    }
    // Seed a few pixels, then double the filled part: memcpy does the work.
    p[0] = px.b;
    p[1] = px.g;
    p[2] = px.r;
    std::size_t done = 3;
    const std::size_t total = static_cast<std::size_t>(n) * 3;
    while (done < total) {
        const std::size_t chunk = done < total - done ? done : total - done;
        std::memcpy(p + done, p, chunk);
        done += chunk;
    }
}

inline void FillPixels(BYTE* p, int n, COLORREF cr)
{
    FillPixels(p, n, ToPixel(cr));
}

// Fills [x0, x1) of a row cut to [lo, hi).
inline void FillSpanWithin(BYTE* pRow, int x0, int x1, int lo, int hi, CPixel px)
{
    const int a = x0 > lo ? x0 : lo;
    const int b = x1 < hi ? x1 : hi;
    if (a < b)
        FillPixels(pRow + static_cast<std::ptrdiff_t>(a) * 3, b - a, px);
}

} // namespace draw
