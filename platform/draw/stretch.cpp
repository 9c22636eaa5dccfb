// Stretched drawing of a bitmap into the context: an exact copy at 1:1,
// area averaging where an axis shrinks, bilinear where it grows. Only the
// visible destination pixels are computed; weights are fixed point and sum
// exactly to one, so flat colours stay exact.
#include "platform/draw/dc.h"

#include "platform/draw/dibrow.h"
#include "platform/draw/stretch_kernels.h"
#include "platform/draw/stretch_scratch.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace draw {

namespace {

// Destination samples per tile along an axis: at most 4096, and fewer when
// each reads many source samples, so that a tile's weights stay near 2^20.
int TileSize(int nSrc, int nDest)
{
    const long long nPerSample = nSrc / std::max(nDest, 1) + 2;
    return static_cast<int>(std::clamp<long long>((1LL << 20) / nPerSample, 1, 4096));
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
    s.plan.Build({rcSrc.Width(), rcSrc.Height(), rcDest, vis, reader.IsDirect()});
    s.source.Reset(reader, rcSrc, s.plan);
    if (s.plan.bAcrossFirst)
        StretchRowsAcrossFirst(s);
    else
        StretchRowsCombineFirst(s);
}

void CDC::StretchRowsAcrossFirst(draw::CStretchScratch& s)
{
    const draw::CStretchPlan& plan = s.plan;
    const CRect& vis = plan.geometry.rcVisible;
    s.across.Reset(plan, s.source);
    for (int y = vis.top; y < vis.bottom; ++y) {
        GetRowSpans(y, vis.left, vis.right, s.spans);
        // Rows are filtered across first only where they grow, and a
        // growing axis reads one or two source samples.
        const draw::CTap& ty = plan.rowTaps[y - vis.top];
        assert(ty.nCount == 1 || ty.nCount == 2);
        const DWORD* wy = &plan.rowWeights[ty.nWeights];
        BYTE* pDestRow = m_surface.Row(y);
        for (const auto& [a, b] : s.spans) {
            // Every row is read from column a on.
            const int nFrom = (a - vis.left) * 3;
            const WORD* rows[2] = {};
            for (int k = 0; k < ty.nCount; ++k)
                rows[k] = s.across.Get(ty.nFirst + k, a, b) + nFrom;
            draw::CombineAcrossRows(rows, wy, ty.nCount, (b - a) * 3, pDestRow + a * 3);
        }
    }
}

void CDC::StretchRowsCombineFirst(draw::CStretchScratch& s)
{
    const draw::CStretchPlan& plan = s.plan;
    const CRect& vis = plan.geometry.rcVisible;
    s.combined.assign(plan.GetRowBytes() + plan.GetPadding(), 0);
    s.sums.resize(plan.GetRowBytes());
    s.sourceRows.resize(plan.nMaxRowTaps);
    for (int y = vis.top; y < vis.bottom; ++y) {
        GetRowSpans(y, vis.left, vis.right, s.spans);
        if (s.spans.empty())
            continue;
        const draw::CTap& ty = plan.rowTaps[y - vis.top];
        BYTE* pDestRow = m_surface.Row(y);
        if (ty.nCount == 1 && plan.bColsExact) {
            // Both axes 1:1 here: a plain copy.
            const BYTE* pSrc = s.source.Get(ty.nFirst);
            for (const auto& [a, b] : s.spans) {
                const int srcCol = plan.colTaps[a - vis.left].nFirst - plan.nC0;
                std::memcpy(pDestRow + a * 3, pSrc + srcCol * 3, static_cast<std::size_t>(b - a) * 3);
            }
            continue;
        }
        const BYTE** rows = s.sourceRows.data();
        for (int k = 0; k < ty.nCount; ++k)
            rows[k] = s.source.Get(ty.nFirst + k);
        const DWORD* wy = &plan.rowWeights[ty.nWeights];
        for (const auto& [a, b] : s.spans) {
            const draw::CTap& first = plan.colTaps[a - vis.left];
            const draw::CTap& last = plan.colTaps[b - 1 - vis.left];
            const int i0 = (first.nFirst - plan.nC0) * 3;
            const int i1 = (last.nFirst + last.nCount - plan.nC0) * 3;
            draw::CombineSourceRows(rows, wy, ty.nCount, i0, i1, s.combined.data(), s.sums.data());
            const int x = a - vis.left;
            draw::FilterCombinedRow(s.combined.data(), plan.GetColumnOffsets(x), plan.GetColumnWeights(x),
                                    plan.nColTaps, b - a, pDestRow + a * 3);
        }
    }
}
