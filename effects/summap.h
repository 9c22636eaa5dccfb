// Replacing each pixel of a row by a table entry chosen by R + G + B, as
// Monotone and Tritone do: four pixels (three 32-bit words) at a time, so a
// row costs a few loads and stores per four pixels instead of six per pixel.
#pragma once

#include "platform/types/wintypes.h"

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "pixel words are assembled little-endian");

// A table entry: blue | green << 8 | red << 16, for R + G + B of 0..765.
using CSumTable = std::uint32_t[766];

inline std::uint32_t PackPixel(int nBlue, int nGreen, int nRed)
{
    return static_cast<std::uint32_t>(nBlue) | (static_cast<std::uint32_t>(nGreen) << 8) |
           (static_cast<std::uint32_t>(nRed) << 16);
}

inline void MapRowBySum(BYTE* p, int nWidth, const CSumTable& table)
{
    int x = 0;
    for (; x + 4 <= nWidth; x += 4, p += 12) {
        std::uint32_t w[3];
        std::memcpy(w, p, 12);
        // Bytes: b0 g0 r0 b1 | g1 r1 b2 g2 | r2 b3 g3 r3.
        const std::uint32_t t0 = table[(w[0] & 0xFF) + ((w[0] >> 8) & 0xFF) + ((w[0] >> 16) & 0xFF)];
        const std::uint32_t t1 = table[(w[0] >> 24) + (w[1] & 0xFF) + ((w[1] >> 8) & 0xFF)];
        const std::uint32_t t2 = table[((w[1] >> 16) & 0xFF) + (w[1] >> 24) + (w[2] & 0xFF)];
        const std::uint32_t t3 = table[((w[2] >> 8) & 0xFF) + ((w[2] >> 16) & 0xFF) + (w[2] >> 24)];
        w[0] = t0 | (t1 << 24);
        w[1] = (t1 >> 8) | (t2 << 16);
        w[2] = (t2 >> 16) | (t3 << 8);
        std::memcpy(p, w, 12);
    }
    for (; x < nWidth; ++x, p += 3) {
        const std::uint32_t t = table[p[0] + p[1] + p[2]];
        p[0] = static_cast<BYTE>(t);
        p[1] = static_cast<BYTE>(t >> 8);
        p[2] = static_cast<BYTE>(t >> 16);
    }
}
