// Replacing each pixel of a row by a table entry chosen by R + G + B, as
// Monotone and Tritone do: four pixels at a time, written as one 8-byte and
// one 4-byte store, so a row costs two stores per four pixels, not twelve.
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
        // Sums from byte loads (cheap, and off the arithmetic units), the
        // four entries then merged into three words: b0 g0 r0 b1 | g1 r1 b2
        // g2 | r2 b3 g3 r3.
        const std::uint32_t t0 = table[p[0] + p[1] + p[2]];
        const std::uint32_t t1 = table[p[3] + p[4] + p[5]];
        const std::uint32_t t2 = table[p[6] + p[7] + p[8]];
        const std::uint32_t t3 = table[p[9] + p[10] + p[11]];
        // Built in registers: a word array would go through the stack and
        // its two halves could not be forwarded to one 8-byte read.
        const std::uint64_t nFirst = static_cast<std::uint64_t>(t0 | (t1 << 24)) |
                                     static_cast<std::uint64_t>((t1 >> 8) | (t2 << 16)) << 32;
        const std::uint32_t nLast = (t2 >> 16) | (t3 << 8);
        std::memcpy(p, &nFirst, 8);
        std::memcpy(p + 8, &nLast, 4);
    }
    for (; x < nWidth; ++x, p += 3) {
        const std::uint32_t t = table[p[0] + p[1] + p[2]];
        p[0] = static_cast<BYTE>(t);
        p[1] = static_cast<BYTE>(t >> 8);
        p[2] = static_cast<BYTE>(t >> 16);
    }
}
