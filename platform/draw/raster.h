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

// A colour repeated eight times: the bytes of any span of up to eight
// pixels, so that a short span takes two or three wide stores.
struct CPixelPattern {
    BYTE bytes[24];
    explicit CPixelPattern(CPixel px)
    {
        for (int i = 0; i < 8; ++i) {
            bytes[3 * i] = px.b;
            bytes[3 * i + 1] = px.g;
            bytes[3 * i + 2] = px.r;
        }
    }
};

// Fills n pixels of a row; spans of up to eight pixels as two overlapping
// stores of the pattern (the pattern repeats every pixel, so both stores
// agree where they overlap).
inline void FillPixels(BYTE* p, int n, const CPixelPattern& pattern)
{
    if (n <= 0)
        return;
    if (n > 8) {
        FillPixels(p, n, CPixel{pattern.bytes[0], pattern.bytes[1], pattern.bytes[2]});
        return;
    }
    const std::size_t nBytes = static_cast<std::size_t>(n) * 3;
    const BYTE* q = pattern.bytes;
    if (nBytes >= 16) {
        std::memcpy(p, q, 16);
        std::memcpy(p + nBytes - 8, q + nBytes - 8, 8);
    } else if (nBytes >= 8) {
        std::memcpy(p, q, 8);
        std::memcpy(p + nBytes - 8, q + nBytes - 8, 8);
    } else if (nBytes >= 4) {
        std::memcpy(p, q, 4);
        std::memcpy(p + nBytes - 4, q + nBytes - 4, 4);
    } else {
        p[0] = q[0];
        p[1] = q[1];
        p[2] = q[2];
    }
}

// Fills [x0, x1) of a row cut to [lo, hi).
template <class Colour>
inline void FillSpanWithin(BYTE* pRow, int x0, int x1, int lo, int hi, const Colour& px)
{
    const int a = x0 > lo ? x0 : lo;
    const int b = x1 < hi ? x1 : hi;
    if (a < b)
        FillPixels(pRow + static_cast<std::ptrdiff_t>(a) * 3, b - a, px);
}

} // namespace draw
