// The row kernels of the stretched drawing: rows combined down in 8.8 or
// filtered across in 8.7 fixed point, with the tap counts the saver's
// scales use most unrolled. Weights come from the stretch plan.
#pragma once

#include "platform/types/wintypes.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace draw {

// Combines K source rows into 8.8 fixed point, samples [i0, i1). Rows and
// weights are held in locals so the loop runs without reloading them.
template <int K>
void CombineRows(const BYTE* const* rows, const DWORD* w, int i0, int i1, WORD* __restrict out)
{
    // Products of a byte and a 14-bit weight, summed: at most 255 * 2^14.
    const BYTE* __restrict r0 = rows[0];
    const BYTE* __restrict r1 = rows[K > 1 ? 1 : 0];
    const BYTE* __restrict r2 = rows[K > 2 ? 2 : 0];
    const BYTE* __restrict r3 = rows[K > 3 ? 3 : 0];
    const DWORD w0 = w[0];
    const DWORD w1 = K > 1 ? w[1] : 0;
    const DWORD w2 = K > 2 ? w[2] : 0;
    const DWORD w3 = K > 3 ? w[3] : 0;
    int i = i0;
#ifdef __SSE2__
    // Eight samples at a time: pairs of rows interleaved as 16-bit lanes,
    // multiplied and summed pairwise into 32 bits.
    const __m128i zero = _mm_setzero_si128();
    const __m128i w01 = _mm_set1_epi32(static_cast<int>(w0 | (w1 << 16)));
    const __m128i w23 = _mm_set1_epi32(static_cast<int>(w2 | (w3 << 16)));
    const __m128i round = _mm_set1_epi32(32);
    const __m128i bias32 = _mm_set1_epi32(32768);
    const __m128i bias16 = _mm_set1_epi16(static_cast<short>(0x8000));
    auto load = [&](const BYTE* p) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    };
    for (; i + 8 <= i1; i += 8) {
        const __m128i a0 = load(r0 + i);
        const __m128i a1 = K > 1 ? load(r1 + i) : zero;
        __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(a0, a1), w01);
        __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(a0, a1), w01);
        if constexpr (K > 2) {
            const __m128i a2 = load(r2 + i);
            const __m128i a3 = K > 3 ? load(r3 + i) : zero;
            lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a2, a3), w23));
            hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a2, a3), w23));
        }
        lo = _mm_srli_epi32(_mm_add_epi32(lo, round), 6);
        hi = _mm_srli_epi32(_mm_add_epi32(hi, round), 6);
        // Unsigned 16-bit results through the signed pack: shift by 2^15.
        const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(lo, bias32), _mm_sub_epi32(hi, bias32));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi16(packed, bias16));
    }
#endif
    for (; i < i1; ++i) {
        DWORD acc = 32 + r0[i] * w0;
        if constexpr (K > 1)
            acc += r1[i] * w1;
        if constexpr (K > 2)
            acc += r2[i] * w2;
        if constexpr (K > 3)
            acc += r3[i] * w3;
        out[i] = static_cast<WORD>(acc >> 6);
    }
}

inline void CombineRowsAny(const BYTE* const* rows, const DWORD* w, int nRows, int i0, int i1, WORD* out, DWORD* acc)
{
    for (int i = i0; i < i1; ++i)
        acc[i] = 32;
    for (int k = 0; k < nRows; ++k) {
        const BYTE* row = rows[k];
        const DWORD wk = w[k];
        for (int i = i0; i < i1; ++i)
            acc[i] += row[i] * wk;
    }
    for (int i = i0; i < i1; ++i)
        out[i] = static_cast<WORD>(acc[i] >> 6);
}

// Filters n destination pixels across, K taps each (K = 0: nTaps taps
// each): every sum starts from dwRound and is shifted down by nShift.
template <int K, DWORD dwRound, int nShift, class In, class Out>
void FilterColumns(const In* __restrict in, const int* __restrict offsets, const DWORD* __restrict w, int nTaps, int n,
                   Out* __restrict out)
{
    const int nCount = K > 0 ? K : nTaps;
    for (int x = 0; x < n; ++x) {
        const In* p = in + offsets[x];
        DWORD accB = dwRound;
        DWORD accG = dwRound;
        DWORD accR = dwRound;
        for (int k = 0; k < nCount; ++k) {
            accB += p[3 * k] * w[k];
            accG += p[3 * k + 1] * w[k];
            accR += p[3 * k + 2] * w[k];
        }
        out[0] = static_cast<Out>(accB >> nShift);
        out[1] = static_cast<Out>(accG >> nShift);
        out[2] = static_cast<Out>(accR >> nShift);
        out += 3;
        w += nCount;
    }
}

// Filters across from the combined row (8.8 fixed point, column weights
// summing to 2^16) into bytes. The row has room past its end for the
// padded taps.
template <int K>
void FilterCombinedColumns(const WORD* in, const int* offsets, const DWORD* w, int nTaps, int n, BYTE* out)
{
    FilterColumns<K, 1u << 23, 24>(in, offsets, w, nTaps, n, out);
}

// Filters across straight from 24-bit source samples into 8.7 fixed
// point, which leaves the sign bit of 16-bit lanes free.
template <int K>
void FilterSourceColumns(const BYTE* in, const int* offsets, const DWORD* w, int nTaps, int n, WORD* out)
{
    FilterColumns<K, 256, 9>(in, offsets, w, nTaps, n, out);
}

// Combines two rows already filtered across (8.7) into bytes, samples
// [0, n); the two row weights sum to 2^14.
inline void CombineFilteredRows(const WORD* const* rows, const DWORD* w, int n, BYTE* __restrict out)
{
    const WORD* __restrict r0 = rows[0];
    const WORD* __restrict r1 = rows[1];
    const DWORD w0 = w[0];
    const DWORD w1 = w[1];
    int i = 0;
#ifdef __SSE2__
    // Eight samples at a time, the two rows interleaved in 16-bit lanes.
    const __m128i w01 = _mm_set1_epi32(static_cast<int>(w0 | (w1 << 16)));
    const __m128i round = _mm_set1_epi32(1 << 20);
    for (; i + 8 <= n; i += 8) {
        const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + i));
        const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + i));
        const __m128i lo = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a0, a1), w01), round), 21);
        const __m128i hi = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a0, a1), w01), round), 21);
        const __m128i words = _mm_packs_epi32(lo, hi);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words));
    }
#endif
    for (; i < n; ++i)
        out[i] = static_cast<BYTE>((r0[i] * w0 + r1[i] * w1 + (1u << 20)) >> 21);
}

// The kernels above chosen by tap count, for one span of a row.

// Combines nRows source rows into 8.8 fixed point, samples [i0, i1); acc
// holds the sums where there are more than four.
inline void CombineSourceRows(const BYTE* const* rows, const DWORD* w, int nRows, int i0, int i1, WORD* out, DWORD* acc)
{
    switch (nRows) {
    case 1:
        for (int i = i0; i < i1; ++i)
            out[i] = static_cast<WORD>(rows[0][i] << 8);
        break;
    case 2: CombineRows<2>(rows, w, i0, i1, out); break;
    case 3: CombineRows<3>(rows, w, i0, i1, out); break;
    case 4: CombineRows<4>(rows, w, i0, i1, out); break;
    default: CombineRowsAny(rows, w, nRows, i0, i1, out, acc); break;
    }
}

// n destination pixels filtered across from a combined row, nTaps each.
inline void FilterCombinedRow(const WORD* in, const int* offsets, const DWORD* w, int nTaps, int n, BYTE* out)
{
    switch (nTaps) {
    case 1: FilterCombinedColumns<1>(in, offsets, w, nTaps, n, out); break;
    case 2: FilterCombinedColumns<2>(in, offsets, w, nTaps, n, out); break;
    case 3: FilterCombinedColumns<3>(in, offsets, w, nTaps, n, out); break;
    case 4: FilterCombinedColumns<4>(in, offsets, w, nTaps, n, out); break;
    default: FilterCombinedColumns<0>(in, offsets, w, nTaps, n, out); break;
    }
}

// n destination pixels filtered across from a 24-bit source row, nTaps each.
inline void FilterSourceRow(const BYTE* in, const int* offsets, const DWORD* w, int nTaps, int n, WORD* out)
{
    switch (nTaps) {
    case 1: FilterSourceColumns<1>(in, offsets, w, 1, n, out); break;
    case 2: FilterSourceColumns<2>(in, offsets, w, 2, n, out); break;
    default: FilterSourceColumns<0>(in, offsets, w, nTaps, n, out); break;
    }
}

// Combines one or two rows filtered across (8.7) into bytes, samples
// [0, n): rows grow where they are filtered across first, so a destination
// row reads at most two.
inline void CombineAcrossRows(const WORD* const* rows, const DWORD* w, int nRows, int n, BYTE* out)
{
    if (nRows == 1) {
        for (int i = 0; i < n; ++i)
            out[i] = static_cast<BYTE>((rows[0][i] + 64) >> 7);
    } else {
        CombineFilteredRows(rows, w, n, out);
    }
}

} // namespace draw
