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

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#define PIXSAV_SUMMAP_SSSE3 1

// Sixteen pixels at a time with byte shuffles: the brightness (R + G + B) / 3
// of each in 16-bit lanes, and three byte planes written back as pixels.
namespace summap_detail {

// Output byte g of 48 is channel g % 3 of pixel g / 3.
constexpr std::uint64_t StoreMaskHalf(int nReg, int nChannel, int nFirst)
{
    std::uint64_t n = 0;
    for (int j = 0; j < 8; ++j) {
        const int g = 16 * nReg + nFirst + j;
        const std::uint64_t b = g % 3 == nChannel ? static_cast<std::uint64_t>(g / 3) : 0x80;
        n |= b << (8 * j);
    }
    return n;
}

} // namespace summap_detail

// Brightness of the eight pixels whose 24 bytes are a (0..15) then b (0..7).
__attribute__((target("ssse3"))) inline __m128i Brightness8(__m128i a, __m128i b)
{
    const __m128i bgA = _mm_setr_epi8(0, 1, 3, 4, 6, 7, 9, 10, 12, 13, 15, -1, -1, -1, -1, -1);
    const __m128i bgB = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 2, 3, 5, 6);
    const __m128i rA = _mm_setr_epi8(2, -1, 5, -1, 8, -1, 11, -1, 14, -1, -1, -1, -1, -1, -1, -1);
    const __m128i rB = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, -1, 4, -1, 7, -1);
    const __m128i bg = _mm_or_si128(_mm_shuffle_epi8(a, bgA), _mm_shuffle_epi8(b, bgB));
    const __m128i r = _mm_or_si128(_mm_shuffle_epi8(a, rA), _mm_shuffle_epi8(b, rB));
    const __m128i sum = _mm_add_epi16(_mm_maddubs_epi16(bg, _mm_set1_epi8(1)), r);
    // sum / 3 exactly for sums below 2^17: sum * 43691 >> 17.
    return _mm_srli_epi16(_mm_mulhi_epu16(sum, _mm_set1_epi16(static_cast<short>(43691))), 1);
}

// Brightness of the 16 pixels at p: lanes of pixels 0..7 and 8..15.
__attribute__((target("ssse3"))) inline void Brightness16(const BYTE* p, __m128i& lo, __m128i& hi)
{
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    lo = Brightness8(v0, v1);
    hi = Brightness8(_mm_alignr_epi8(v2, v1, 8), _mm_srli_si128(v2, 8));
}

// Writes 16 pixels from planes of blue, green and red bytes.
__attribute__((target("ssse3"))) inline void StorePlanes16(BYTE* p, __m128i blue, __m128i green, __m128i red)
{
    using namespace summap_detail;
    __m128i out[3];
#define PIXSAV_MASK(r, c)                                                                                              \
    _mm_set_epi64x(static_cast<long long>(StoreMaskHalf(r, c, 8)), static_cast<long long>(StoreMaskHalf(r, c, 0)))
    out[0] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(blue, PIXSAV_MASK(0, 0)), _mm_shuffle_epi8(green, PIXSAV_MASK(0, 1))),
                          _mm_shuffle_epi8(red, PIXSAV_MASK(0, 2)));
    out[1] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(blue, PIXSAV_MASK(1, 0)), _mm_shuffle_epi8(green, PIXSAV_MASK(1, 1))),
                          _mm_shuffle_epi8(red, PIXSAV_MASK(1, 2)));
    out[2] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(blue, PIXSAV_MASK(2, 0)), _mm_shuffle_epi8(green, PIXSAV_MASK(2, 1))),
                          _mm_shuffle_epi8(red, PIXSAV_MASK(2, 2)));
#undef PIXSAV_MASK
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out[0]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), out[1]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), out[2]);
}

inline bool HasSsse3()
{
    static const bool s_bSsse3 = __builtin_cpu_supports("ssse3");
    return s_bSsse3;
}

#endif
