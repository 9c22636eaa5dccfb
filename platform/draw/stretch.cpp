// Stretched drawing of a bitmap into the context: an exact copy at 1:1,
// area averaging where an axis shrinks, bilinear where it grows. Only the
// visible destination pixels are computed; weights are fixed point and sum
// exactly to one, so flat colours stay exact.
#include "platform/draw/dc.h"

#include "platform/draw/dibrow.h"
#include "platform/draw/stretch_scratch.h"

#include <algorithm>
#include <cstring>

namespace draw {

namespace {

constexpr int kWeightBits = 16;
constexpr DWORD kWeightOne = 1u << kWeightBits;

} // namespace

namespace {

// Taps for destination indices [d0, d1) of a destination of nDest samples
// reading a source of nSrc samples.
void BuildTaps(int nSrc, int nDest, int d0, int d1, std::vector<CTap>& taps, std::vector<DWORD>& weights)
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
            weights.push_back(kWeightOne);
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
                const DWORD next = static_cast<DWORD>((cum * kWeightOne + nSrc / 2) / nSrc);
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
                weights.push_back(kWeightOne);
            } else {
                const int k = static_cast<int>(num / den);
                const long long frac = num % den;
                const DWORD w1 = static_cast<DWORD>((frac * kWeightOne + den / 2) / den);
                if (k >= nSrc - 1 || w1 == 0) {
                    tap.nFirst = std::min(k, nSrc - 1);
                    tap.nCount = 1;
                    weights.push_back(kWeightOne);
                } else if (w1 == kWeightOne) {
                    tap.nFirst = k + 1;
                    tap.nCount = 1;
                    weights.push_back(kWeightOne);
                } else {
                    tap.nFirst = k;
                    tap.nCount = 2;
                    weights.push_back(kWeightOne - w1);
                    weights.push_back(w1);
                }
            }
        }
        taps.push_back(tap);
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

    if (!m_pStretch)
        m_pStretch = std::make_unique<draw::CStretchScratch>();
    draw::CStretchScratch& s = *m_pStretch;
    const int sw = rcSrc.Width();
    const int sh = rcSrc.Height();
    const int dw = rcDest.Width();
    const int dh = rcDest.Height();
    draw::BuildTaps(sw, dw, vis.left - rcDest.left, vis.right - rcDest.left, s.colTaps, s.colWeights);
    draw::BuildTaps(sh, dh, vis.top - rcDest.top, vis.bottom - rcDest.top, s.rowTaps, s.rowWeights);

    // Source columns (relative to rcSrc) any visible pixel reads.
    const int c0 = s.colTaps.front().nFirst;
    const int c1 = s.colTaps.back().nFirst + s.colTaps.back().nCount;
    const std::size_t nRowBytes = static_cast<std::size_t>(c1 - c0) * 3;
    int nMaxRowTaps = 1;
    for (const draw::CTap& tap : s.rowTaps)
        nMaxRowTaps = std::max(nMaxRowTaps, tap.nCount);
    s.rows.resize(nMaxRowTaps);
    if (!reader.IsDirect()) {
        s.rowCache.resize(nMaxRowTaps + 1);
        for (std::vector<BYTE>& row : s.rowCache)
            row.resize(nRowBytes);
        s.rowCacheIndex.assign(nMaxRowTaps + 1, -1);
    }
    // Pointer to source row r (relative to rcSrc), column c0, as 24 bits.
    auto sourceRow = [&](int r) -> const BYTE* {
        const int y = rcSrc.top + r;
        if (reader.IsDirect())
            return reader.Row(y) + static_cast<std::ptrdiff_t>(rcSrc.left + c0) * 3;
        std::size_t oldest = 0;
        for (std::size_t i = 0; i < s.rowCacheIndex.size(); ++i) {
            if (s.rowCacheIndex[i] == y)
                return s.rowCache[i].data();
            if (s.rowCacheIndex[i] < s.rowCacheIndex[oldest])
                oldest = i;
        }
        reader.ConvertRow(y, rcSrc.left + c0, rcSrc.left + c1, s.rowCache[oldest].data());
        s.rowCacheIndex[oldest] = y;
        return s.rowCache[oldest].data();
    };

    s.inter.resize(nRowBytes);
    const bool bColsExact = sw == dw;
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
            // Vertical pass into 8.8 fixed point.
            if (nTaps == 1) {
                for (int i = i0; i < i1; ++i)
                    s.inter[i] = static_cast<WORD>(rows[0][i] << 8);
            } else {
                for (int i = i0; i < i1; ++i) {
                    DWORD acc = 0;
                    for (int k = 0; k < nTaps; ++k)
                        acc += rows[k][i] * wy[k];
                    s.inter[i] = static_cast<WORD>((acc + 128) >> 8);
                }
            }
            // Horizontal pass.
            BYTE* pOut = pDestRow + a * 3;
            for (int x = a; x < b; ++x) {
                const draw::CTap& tx = s.colTaps[x - vis.left];
                const DWORD* wx = &s.colWeights[tx.nWeights];
                const WORD* pIn = &s.inter[(tx.nFirst - c0) * 3];
                DWORD accB = 0;
                DWORD accG = 0;
                DWORD accR = 0;
                for (int k = 0; k < tx.nCount; ++k) {
                    accB += pIn[3 * k] * wx[k];
                    accG += pIn[3 * k + 1] * wx[k];
                    accR += pIn[3 * k + 2] * wx[k];
                }
                pOut[0] = static_cast<BYTE>((accB + (1u << 23)) >> 24);
                pOut[1] = static_cast<BYTE>((accG + (1u << 23)) >> 24);
                pOut[2] = static_cast<BYTE>((accR + (1u << 23)) >> 24);
                pOut += 3;
            }
        }
    }
    OnSurfaceChanged(vis);
    return TRUE;
}
