// The effects' row kernels: the inner loops that make an effect fast, each
// doing its effect's plain per-pixel rule (at the top of the effect's file)
// over a whole row, with vector instructions where the processor has them.
// Each is tested against that rule over every input that matters.
#pragma once

#include "platform/types/wintypes.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "pixel words are assembled little-endian");

#if defined(__x86_64__) || defined(__i386__)
#define PIXSAV_KERNELS_SSSE3 1
#endif

// ---- Pixels replaced by brightness sum (Monotone, Tritone) ----

// A table entry: blue | green << 8 | red << 16, for R + G + B of 0..765.
using CSumTable = std::uint32_t[766];

inline std::uint32_t PackPixel(int nBlue, int nGreen, int nRed)
{
    return static_cast<std::uint32_t>(nBlue) | (static_cast<std::uint32_t>(nGreen) << 8) |
           (static_cast<std::uint32_t>(nRed) << 16);
}

// A pixel whose R + G + B is nSum, its channels as equal as they can be:
// the pixel a rule of the sum alone is tabled from.
constexpr COLORREF PixelOfSum(int nSum)
{
    return RGB(nSum / 3, (nSum + 1) / 3, (nSum + 2) / 3);
}

// The table of a rule whose colour depends only on R + G + B: each entry
// is rule(pixel of that sum), exactly as the rule gives it pixel by pixel.
template <class Rule>
void BuildSumTable(CSumTable& table, Rule&& rule)
{
    for (int nSum = 0; nSum <= 765; ++nSum) {
        const COLORREF cr = rule(PixelOfSum(nSum));
        table[nSum] = PackPixel(GetBValue(cr), GetGValue(cr), GetRValue(cr));
    }
}

// Each pixel of the row replaced by table[R + G + B]: four pixels at a
// time, written as one 8-byte and one 4-byte store, so a row costs two
// stores per four pixels, not twelve.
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

#ifdef PIXSAV_KERNELS_SSSE3
// Whether the processor has SSSE3's byte shuffles (checked once).
bool HasSsse3();

// Monotone over a row, sixteen pixels a step, where HasSsse3(): with
// L = (R + G + B) / 3 each channel becomes tone + (((255 - tone) * L) >> 8),
// tone[] in blue, green, red order.
void MonotoneRowSsse3(BYTE* p, int nWidth, const int (&tone)[3]);
#endif

// ---- Texture ----

// p[i] = clamp(p[i] + pRaise[i] - pLower[i], 0, 255), where every byte has
// one of pRaise[i] and pLower[i] at 0: byte-wise saturating arithmetic.
void AddClampedRow(BYTE* p, const BYTE* pRaise, const BYTE* pLower, std::size_t nBytes);

// ---- Edge mask ----

// The mask values of one mask row at each picture column, each written
// three times (one per byte of the pixel): value x is
// m[n0] + (((m[n0 + 1] - m[n0]) * w) >> 8), arithmetic shift, with
// n0 = pFirst[x] and w = pWeights[x] (0..255, 0 where the column takes only
// m[n0]). Reads m[n0 + 1] always: the mask row needs one readable byte
// after its last; writes 3 x nPixels + 1 lanes to pOut.
void SpreadMaskRow(const BYTE* pMaskRow, const int* pFirst, const std::int16_t* pWeights, std::size_t nPixels,
                   std::int16_t* pOut);

// pOut[i] = pTop[i] + (((pBottom[i] - pTop[i]) * nWeight) >> 8): the mask
// value between two spread mask rows, nWeight 0..255 toward the bottom one.
void InterpolateRow(const std::int16_t* pTop, const std::int16_t* pBottom, int nWeight, std::int16_t* pOut,
                    std::size_t nCount);

// Per byte: the mask value a interpolated as InterpolateRow does, then
// p[i] = e + (((p[i] - e) * w) >> 8) with e = pEdge[i] and w = a, or 256
// for a = 255 (which keeps the pixel exactly). The interpolated values are
// never stored.
void BlendRow(BYTE* p, const std::int16_t* pEdge, const std::int16_t* pTop, const std::int16_t* pBottom, int nWeight,
              std::size_t nBytes);

// ---- Add Noise ----

// Noise over a row of nWidth pixels from 4 x nWidth draws (0..32767), per
// pixel a sign draw (plus for 0..16383) then the red, green and blue
// draws: each channel moves by floor(draw x nMultiplier / 2^32) that way,
// clamped to 0..255.
void AddNoiseRowByMultiplier(BYTE* p, int nWidth, const std::uint16_t* pDraws, std::uint32_t nMultiplier);
