// The nearest-sample row kernel: a plain gather of pixels, and chunks of
// destination pixels moved by two 16-byte loads and byte shuffles where
// the processor has SSSE3 (the build's baseline may not).
#include "platform/draw/nearest_gather.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define PIXSAV_NEAREST_SHUFFLE 1
#endif

namespace draw {

// A pixel whose source is not the last one read moves as 4 bytes (the byte
// after it is the next source pixel's, and the next destination pixel
// overwrites the extra byte).
void GatherPixels(const BYTE* pSrc, const int* pOffsets, int n, BYTE* pOut)
{
    if (n <= 0)
        return;
    // The offsets grow: the pixels that may move as 4 bytes come first.
    const int nLast = pOffsets[n - 1];
    int nWide = n - 1;
    while (nWide > 0 && pOffsets[nWide - 1] + 3 > nLast)
        --nWide;
    int i = 0;
    for (; i + 4 <= nWide; i += 4, pOut += 12) {
        std::memcpy(pOut, pSrc + pOffsets[i], 4);
        std::memcpy(pOut + 3, pSrc + pOffsets[i + 1], 4);
        std::memcpy(pOut + 6, pSrc + pOffsets[i + 2], 4);
        std::memcpy(pOut + 9, pSrc + pOffsets[i + 3], 4);
    }
    for (; i < nWide; ++i, pOut += 3)
        std::memcpy(pOut, pSrc + pOffsets[i], 4);
    for (; i < n; ++i, pOut += 3) {
        const BYTE* p = pSrc + pOffsets[i];
        pOut[0] = p[0];
        pOut[1] = p[1];
        pOut[2] = p[2];
    }
}

bool CNearestGather::HasShuffle()
{
#ifdef PIXSAV_NEAREST_SHUFFLE
    static const bool bHas = __builtin_cpu_supports("ssse3");
    return bHas;
#else
    return false;
#endif
}

void CNearestGather::Plan(const int* pOffsets, int n, int nSourceBytes, bool bShuffle)
{
    m_pOffsets = pOffsets;
    m_chunks.clear();
    if (!bShuffle || !HasShuffle())
        return;
    // The leading chunks whose source bytes lie within 32 of their first
    // and whose loads stay inside the source row: for a picture shrunk by
    // less than half all but the row's last few, shrunk further perhaps none.
    m_chunks.reserve(static_cast<std::size_t>(n / kChunk));
    for (int k = 0; (k + 1) * kChunk <= n; ++k) {
        const int* p = pOffsets + k * kChunk;
        if (p[0] + 32 > nSourceBytes || p[kChunk - 1] + 2 - p[0] >= 32)
            break;
        CChunk& chunk = m_chunks.emplace_back();
        chunk.nBase = p[0];
        for (int j = 0; j < 16; ++j) {
            const int nFrom = j < 3 * kChunk ? p[j / 3] - p[0] + j % 3 : -1;
            chunk.lo[j] = nFrom >= 0 && nFrom < 16 ? static_cast<BYTE>(nFrom) : 0x80;
            chunk.hi[j] = nFrom >= 16 ? static_cast<BYTE>(nFrom - 16) : 0x80;
        }
    }
}

#ifdef PIXSAV_NEAREST_SHUFFLE
// Chunks [k0, k1) into pOut, each 16 bytes out of which the first 15 are
// its pixels; the loop stays in one function built for SSSE3.
__attribute__((target("ssse3"))) void CNearestGather::ShuffleChunks(const BYTE* pSrc, int k0, int k1, BYTE* pOut) const
{
    const CChunk* pChunk = m_chunks.data(); // not reloaded after each store
    for (int k = k0; k < k1; ++k, pOut += 3 * kChunk) {
        const CChunk& chunk = pChunk[k];
        const BYTE* p = pSrc + chunk.nBase;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i lo = _mm_shuffle_epi8(a, _mm_load_si128(reinterpret_cast<const __m128i*>(chunk.lo)));
        const __m128i hi = _mm_shuffle_epi8(b, _mm_load_si128(reinterpret_cast<const __m128i*>(chunk.hi)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut), _mm_or_si128(lo, hi));
    }
}
#endif

void CNearestGather::Draw(const BYTE* pSrc, int i0, int i1, BYTE* pOut) const
{
    int i = i0;
#ifdef PIXSAV_NEAREST_SHUFFLE
    // Plain up to the first whole chunk; a chunk's 16th byte is the next
    // column's, so a chunk is shuffled only when that column follows.
    const int nFirst = (i0 + kChunk - 1) / kChunk;
    if (!m_chunks.empty() && nFirst < static_cast<int>(m_chunks.size())) {
        const int nStart = std::min(nFirst * kChunk, i1);
        GatherPixels(pSrc, m_pOffsets + i, nStart - i, pOut);
        pOut += (nStart - i) * 3;
        i = nStart;
        // The last chunk shuffled ends before i1.
        const int nEnd = std::min(static_cast<int>(m_chunks.size()), (i1 - 1) / kChunk);
        if (nEnd > nFirst) {
            ShuffleChunks(pSrc, nFirst, nEnd, pOut);
            pOut += (nEnd - nFirst) * 3 * kChunk;
            i = nEnd * kChunk;
        }
    }
#endif
    GatherPixels(pSrc, m_pOffsets + i, i1 - i, pOut);
}

} // namespace draw
