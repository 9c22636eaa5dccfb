// Stretched drawing of a bitmap into the context: an exact copy at 1:1,
// area averaging where an axis shrinks, bilinear where it grows. Only the
// visible destination pixels are computed; weights are fixed point and sum
// exactly to one, so flat colours stay exact.
#include "platform/draw/dc.h"

#include "platform/draw/dibrow.h"
#include "platform/draw/stretch_scratch.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace draw {

namespace {

// Column weights sum to 2^16; row weights to 2^14, so that a row weight
// fits 16 bits and the combination of rows runs in 16-bit lanes.
constexpr DWORD kColumnOne = 1u << 16;
constexpr DWORD kRowOne = 1u << 14;

// Taps for destination indices [d0, d1) of a destination of nDest samples
// reading a source of nSrc samples.
void BuildTaps(int nSrc, int nDest, int d0, int d1, DWORD dwOne, std::vector<CTap>& taps,
               std::vector<DWORD>& weights)
{
    taps.clear();
    weights.clear();
    taps.reserve(d1 - d0);
    for (int d = d0; d < d1; ++d) {
        CTap tap;
        tap.nWeights = static_cast<int>(weights.size());
        if (nSrc == nDest) {
            tap.nFirst = d;
            tap.nCount = 1;
            weights.push_back(dwOne);
        } else if (nSrc > nDest) {
            // Destination sample d covers source [d * nSrc, (d + 1) * nSrc)
            // in units where one source sample is nDest wide.
            const long long a = static_cast<long long>(d) * nSrc;
            const long long b = a + nSrc;
            const int k0 = static_cast<int>(a / nDest);
            const int k1 = static_cast<int>((b + nDest - 1) / nDest);
            tap.nFirst = k0;
            long long cum = 0;
            DWORD prev = 0;
            for (int k = k0; k < k1; ++k) {
                const long long lo = std::max(a, static_cast<long long>(k) * nDest);
                const long long hi = std::min(b, static_cast<long long>(k + 1) * nDest);
                cum += hi - lo;
                const DWORD next = static_cast<DWORD>((cum * dwOne + nSrc / 2) / nSrc);
                weights.push_back(next - prev);
                prev = next;
            }
            tap.nCount = k1 - k0;
        } else {
            // Centre of destination sample d in source samples:
            // ((2d + 1) * nSrc - nDest) / (2 * nDest).
            const long long num = static_cast<long long>(2 * d + 1) * nSrc - nDest;
            const long long den = 2LL * nDest;
            if (num <= 0) {
                tap.nFirst = 0;
                tap.nCount = 1;
                weights.push_back(dwOne);
            } else {
                const int k = static_cast<int>(num / den);
                const long long frac = num % den;
                const DWORD w1 = static_cast<DWORD>((frac * dwOne + den / 2) / den);
                if (k >= nSrc - 1 || w1 == 0) {
                    tap.nFirst = std::min(k, nSrc - 1);
                    tap.nCount = 1;
                    weights.push_back(dwOne);
                } else if (w1 == dwOne) {
                    tap.nFirst = k + 1;
                    tap.nCount = 1;
                    weights.push_back(dwOne);
                } else {
                    tap.nFirst = k;
                    tap.nCount = 2;
                    weights.push_back(dwOne - w1);
                    weights.push_back(w1);
                }
            }
        }
        taps.push_back(tap);
    }
}

// Destination samples per tile along an axis: at most 4096, and fewer when
// each reads many source samples, so that a tile's weights stay near 2^20.
int TileSize(int nSrc, int nDest)
{
    const long long nPerSample = nSrc / std::max(nDest, 1) + 2;
    return static_cast<int>(std::clamp<long long>((1LL << 20) / nPerSample, 1, 4096));
}

// Pads every tap to nTaps consecutive samples (weight 0 past the real
// ones) and gives each destination index the offset of its first sample,
// in WORDs of a row of 3-channel samples that starts at sample nBase.
void PadTaps(const std::vector<CTap>& taps, const std::vector<DWORD>& weights, int nTaps, int nBase,
             std::vector<int>& offsets, std::vector<DWORD>& padded)
{
    offsets.assign(taps.size(), 0);
    padded.assign(taps.size() * nTaps, 0);
    for (std::size_t d = 0; d < taps.size(); ++d) {
        const CTap& tap = taps[d];
        offsets[d] = (tap.nFirst - nBase) * 3;
        for (int k = 0; k < tap.nCount; ++k)
            padded[d * nTaps + k] = weights[tap.nWeights + k];
    }
}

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

void CombineRowsAny(const BYTE* const* rows, const DWORD* w, int nRows, int i0, int i1, WORD* out, DWORD* acc)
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
void FilterColumns(const In* __restrict in, const int* __restrict offsets, const DWORD* __restrict w, int nTaps,
                   int n, Out* __restrict out)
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

// Combines K rows already filtered across (8.7) into bytes, samples
// [0, n); row weights sum to 2^14.
template <int K>
void CombineFilteredRows(const WORD* const* rows, const DWORD* w, int nRows, int n, BYTE* __restrict out)
{
    if constexpr (K == 2) {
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
    } else {
        for (int i = 0; i < n; ++i) {
            DWORD acc = 1u << 20;
            for (int k = 0; k < nRows; ++k)
                acc += rows[k][i] * w[k];
            out[i] = static_cast<BYTE>(acc >> 21);
        }
    }
}

} // namespace

} // namespace draw

void CDC::GetRowSpans(int y, int x0, int x1, std::vector<std::pair<int, int>>& spans) const
{
    spans.clear();
    if (!m_bClip) {
        if (x0 < x1)
            spans.emplace_back(x0, x1);
        return;
    }
    for (const CRect& rc : m_clipRects) {
        if (y < rc.top || y >= rc.bottom)
            continue;
        const int a = std::max(x0, static_cast<int>(rc.left));
        const int b = std::min(x1, static_cast<int>(rc.right));
        if (a < b)
            spans.emplace_back(a, b);
    }
    std::sort(spans.begin(), spans.end());
}

BOOL CDC::StretchDIB(const CRect& rcDest, const BITMAPINFO* pInfo, const BYTE* pBits, const CRect& rcSrcIn)
{
    struct CDrawnNotice {
        CDC* pDC;
        ~CDrawnNotice() { pDC->OnPictureDrawn(); }
    } notice{this};

    draw::CDibReader reader;
    if (!reader.Init(pInfo, pBits))
        return FALSE;
    // Mirroring is not supported: a destination without positive width and
    // height draws nothing.
    if (rcDest.Width() <= 0 || rcDest.Height() <= 0 || !HasSurface())
        return TRUE;
    CRect rcSrc;
    if (!rcSrc.IntersectRect(rcSrcIn, CRect(0, 0, reader.GetWidth(), reader.GetHeight())))
        return TRUE;
    const CRect vis = GetChangedBox(rcDest);
    if (vis.IsRectEmpty())
        return TRUE;

    // The tap tables hold an entry per destination sample and a weight per
    // source sample it reads: tiles keep both small whatever the sizes (a
    // picture of 2^28 x 1 converted 1:1, or shrunk onto a screen). Every
    // pixel's taps depend only on its own position, so tiles draw the same
    // pixels as one pass.
    const int nTileWidth = draw::TileSize(rcSrc.Width(), rcDest.Width());
    const int nTileHeight = draw::TileSize(rcSrc.Height(), rcDest.Height());
    for (int y = vis.top; y < vis.bottom; y += nTileHeight)
        for (int x = vis.left; x < vis.right; x += nTileWidth)
            StretchTile(rcDest, reader, rcSrc,
                        CRect(x, y, std::min(x + nTileWidth, static_cast<int>(vis.right)),
                              std::min(y + nTileHeight, static_cast<int>(vis.bottom))));
    OnSurfaceChanged(vis);
    return TRUE;
}

void CDC::StretchTile(const CRect& rcDest, draw::CDibReader& reader, const CRect& rcSrc, const CRect& vis)
{
    if (!m_pStretch)
        m_pStretch = std::make_unique<draw::CStretchScratch>();
    draw::CStretchScratch& s = *m_pStretch;
    const int sw = rcSrc.Width();
    const int sh = rcSrc.Height();
    const int dw = rcDest.Width();
    const int dh = rcDest.Height();
    draw::BuildTaps(sw, dw, vis.left - rcDest.left, vis.right - rcDest.left, draw::kColumnOne, s.colTaps,
                    s.colWeights);
    draw::BuildTaps(sh, dh, vis.top - rcDest.top, vis.bottom - rcDest.top, draw::kRowOne, s.rowTaps, s.rowWeights);

    // Source columns (relative to rcSrc) any visible pixel reads.
    const int c0 = s.colTaps.front().nFirst;
    const int c1 = s.colTaps.back().nFirst + s.colTaps.back().nCount;
    const std::size_t nRowBytes = static_cast<std::size_t>(c1 - c0) * 3;
    int nMaxRowTaps = 1;
    for (const draw::CTap& tap : s.rowTaps)
        nMaxRowTaps = std::max(nMaxRowTaps, tap.nCount);
    int nColTaps = 1;
    for (const draw::CTap& tap : s.colTaps)
        nColTaps = std::max(nColTaps, tap.nCount);
    // Where rows grow, each source row is filtered across once and reused
    // by the destination rows between it and the next; otherwise rows are
    // combined first and each destination row filtered across once.
    const bool bAcrossFirst = sh < dh;
    // Padded taps read past a row's end: room for them in every buffer.
    const std::size_t nPad = 3 * static_cast<std::size_t>(nColTaps) + 1;
    s.rows.resize(nMaxRowTaps);
    const bool bConvert = !reader.IsDirect() || bAcrossFirst;
    if (bConvert) {
        s.rowCache.resize(nMaxRowTaps + 1);
        for (std::vector<BYTE>& row : s.rowCache)
            row.assign(nRowBytes + nPad, 0);
        s.rowCacheIndex.assign(nMaxRowTaps + 1, -1);
    }
    // Pointer to source row r (relative to rcSrc), column c0, as 24 bits.
    auto sourceRow = [&](int r) -> const BYTE* {
        const int y = rcSrc.top + r;
        if (!bConvert)
            return reader.Row(y) + static_cast<std::ptrdiff_t>(rcSrc.left + c0) * 3;
        // Rows are asked for in order, at most nMaxRowTaps consecutive ones
        // at a time: a slot per row number modulo the slot count keeps all of
        // them, found without a search however many taps a row has.
        const std::size_t slot = static_cast<std::size_t>(y) % s.rowCacheIndex.size();
        if (s.rowCacheIndex[slot] != y) {
            reader.ConvertRow(y, rcSrc.left + c0, rcSrc.left + c1, s.rowCache[slot].data());
            s.rowCacheIndex[slot] = y;
        }
        return s.rowCache[slot].data();
    };

    draw::PadTaps(s.colTaps, s.colWeights, nColTaps, c0, s.colOffsets, s.colPadded);
    const bool bColsExact = sw == dw;
    if (bAcrossFirst) {
        const std::size_t nSlots = static_cast<std::size_t>(nMaxRowTaps) + 1;
        s.across.resize(nSlots);
        for (std::vector<WORD>& row : s.across)
            row.resize(static_cast<std::size_t>(vis.Width()) * 3);
        s.acrossIndex.assign(nSlots, -1);
        s.acrossValid.resize(nSlots);
        s.acrossRows.resize(nMaxRowTaps);
        // Source row r filtered across over destination columns [a, b).
        auto acrossRow = [&](int r, int a, int b) -> const WORD* {
            std::size_t slot = 0;
            bool bFound = false;
            for (std::size_t i = 0; i < nSlots; ++i) {
                if (s.acrossIndex[i] == r) {
                    slot = i;
                    bFound = true;
                    break;
                }
                if (s.acrossIndex[i] < s.acrossIndex[slot])
                    slot = i;
            }
            if (!bFound) {
                s.acrossIndex[slot] = r;
                s.acrossValid[slot].clear();
            }
            for (const auto& [va, vb] : s.acrossValid[slot])
                if (va <= a && b <= vb)
                    return s.across[slot].data();
            const BYTE* pSrc = sourceRow(r);
            const int* offsets = &s.colOffsets[a - vis.left];
            const DWORD* wx = &s.colPadded[static_cast<std::size_t>(a - vis.left) * nColTaps];
            WORD* pOut = s.across[slot].data() + static_cast<std::ptrdiff_t>(a - vis.left) * 3;
            switch (nColTaps) {
            case 1: draw::FilterSourceColumns<1>(pSrc, offsets, wx, 1, b - a, pOut); break;
            case 2: draw::FilterSourceColumns<2>(pSrc, offsets, wx, 2, b - a, pOut); break;
            default: draw::FilterSourceColumns<0>(pSrc, offsets, wx, nColTaps, b - a, pOut); break;
            }
            s.acrossValid[slot].emplace_back(a, b);
            return s.across[slot].data();
        };
        for (int y = vis.top; y < vis.bottom; ++y) {
            GetRowSpans(y, vis.left, vis.right, s.spans);
            const draw::CTap& ty = s.rowTaps[y - vis.top];
            const DWORD* wy = &s.rowWeights[ty.nWeights];
            BYTE* pDestRow = m_surface.Row(y);
            for (const auto& [a, b] : s.spans) {
                for (int k = 0; k < ty.nCount; ++k)
                    s.acrossRows[k] = acrossRow(ty.nFirst + k, a, b);
                // Every row is read from column a on.
                const WORD* rows[2];
                const WORD* const* pRows = s.acrossRows.data();
                const int nFrom = (a - vis.left) * 3;
                if (ty.nCount <= 2) {
                    for (int k = 0; k < ty.nCount; ++k)
                        rows[k] = s.acrossRows[k] + nFrom;
                    pRows = rows;
                } else {
                    for (int k = 0; k < ty.nCount; ++k)
                        s.acrossRows[k] += nFrom;
                }
                BYTE* pOut = pDestRow + a * 3;
                const int n = (b - a) * 3;
                if (ty.nCount == 1) {
                    for (int i = 0; i < n; ++i)
                        pOut[i] = static_cast<BYTE>((pRows[0][i] + 64) >> 7);
                } else if (ty.nCount == 2) {
                    draw::CombineFilteredRows<2>(pRows, wy, 2, n, pOut);
                } else {
                    draw::CombineFilteredRows<0>(pRows, wy, ty.nCount, n, pOut);
                }
            }
        }
        return;
    }
    s.inter.assign(nRowBytes + nPad, 0);
    s.acc.resize(nRowBytes);
    for (int y = vis.top; y < vis.bottom; ++y) {
        GetRowSpans(y, vis.left, vis.right, s.spans);
        if (s.spans.empty())
            continue;
        const draw::CTap& ty = s.rowTaps[y - vis.top];
        BYTE* pDestRow = m_surface.Row(y);
        if (ty.nCount == 1 && bColsExact) {
            // Both axes 1:1 here: a plain copy.
            const BYTE* pSrc = sourceRow(ty.nFirst);
            for (const auto& [a, b] : s.spans) {
                const int srcCol = s.colTaps[a - vis.left].nFirst - c0;
                std::memcpy(pDestRow + a * 3, pSrc + srcCol * 3, static_cast<std::size_t>(b - a) * 3);
            }
            continue;
        }
        const int nTaps = ty.nCount;
        const BYTE** rows = s.rows.data();
        for (int k = 0; k < nTaps; ++k)
            rows[k] = sourceRow(ty.nFirst + k);
        const DWORD* wy = &s.rowWeights[ty.nWeights];
        for (const auto& [a, b] : s.spans) {
            const draw::CTap& first = s.colTaps[a - vis.left];
            const draw::CTap& last = s.colTaps[b - 1 - vis.left];
            const int i0 = (first.nFirst - c0) * 3;
            const int i1 = (last.nFirst + last.nCount - c0) * 3;
            WORD* inter = s.inter.data();
            switch (nTaps) {
            case 1:
                for (int i = i0; i < i1; ++i)
                    inter[i] = static_cast<WORD>(rows[0][i] << 8);
                break;
            case 2: draw::CombineRows<2>(rows, wy, i0, i1, inter); break;
            case 3: draw::CombineRows<3>(rows, wy, i0, i1, inter); break;
            case 4: draw::CombineRows<4>(rows, wy, i0, i1, inter); break;
            default: draw::CombineRowsAny(rows, wy, nTaps, i0, i1, inter, s.acc.data()); break;
            }
            const int* offsets = &s.colOffsets[a - vis.left];
            const DWORD* wx = &s.colPadded[static_cast<std::size_t>(a - vis.left) * nColTaps];
            BYTE* pOut = pDestRow + a * 3;
            switch (nColTaps) {
            case 1: draw::FilterCombinedColumns<1>(inter, offsets, wx, nColTaps, b - a, pOut); break;
            case 2: draw::FilterCombinedColumns<2>(inter, offsets, wx, nColTaps, b - a, pOut); break;
            case 3: draw::FilterCombinedColumns<3>(inter, offsets, wx, nColTaps, b - a, pOut); break;
            case 4: draw::FilterCombinedColumns<4>(inter, offsets, wx, nColTaps, b - a, pOut); break;
            default: draw::FilterCombinedColumns<0>(inter, offsets, wx, nColTaps, b - a, pOut); break;
            }
        }
    }
}
