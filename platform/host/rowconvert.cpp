// The screens' one pixel conversion: 24-bit blue-green-red rows into 32-bit
// x8r8g8b8 words, sixteen pixels a step where the processor has byte shuffles.
#include "platform/host/rowconvert.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PIXSAV_ROW_SSSE3 1
#endif

namespace {

// One row of blue-green-red pixels into x8r8g8b8 words, the top byte 0.
void ConvertRowPlain(const BYTE* pSrc, std::uint32_t* pDst, int n)
{
    for (int x = 0; x < n; ++x, pSrc += 3) {
        *pDst++ = std::uint32_t(pSrc[0]) | std::uint32_t(pSrc[1]) << 8 | std::uint32_t(pSrc[2]) << 16;
    }
}

#ifdef PIXSAV_ROW_SSSE3
// Sixteen pixels a step: 48 bytes in, each group of three bytes shuffled
// into a word with a zero top byte; the same words as the plain row.
__attribute__((target("ssse3"))) void ConvertRowSsse3(const BYTE* pSrc, std::uint32_t* pDst, int n)
{
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    int x = 0;
    for (; x + 16 <= n; x += 16, pSrc += 48, pDst += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc + 32));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst), _mm_shuffle_epi8(a, spread));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + 4), _mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), spread));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + 8), _mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), spread));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + 12), _mm_shuffle_epi8(_mm_srli_si128(c, 4), spread));
    }
    ConvertRowPlain(pSrc, pDst, n - x);
}
#endif

} // namespace

void ConvertBgrRowToX8r8g8b8(const BYTE* pSrc, std::uint32_t* pDst, int n)
{
#ifdef PIXSAV_ROW_SSSE3
    static const bool bSsse3 = __builtin_cpu_supports("ssse3");
    if (bSsse3) {
        ConvertRowSsse3(pSrc, pDst, n);
        return;
    }
#endif
    ConvertRowPlain(pSrc, pDst, n);
}
