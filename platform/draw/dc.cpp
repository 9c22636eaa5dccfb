// Context state, object selection, the clip region and the rectangle
// operations (PatBlt, BitBlt, Rectangle). Every public operation clips here,
// once; the span fillers below it never see the clip.
#include "platform/draw/dc.h"

#include "platform/draw/raster.h"
#include "platform/draw/shape_cache.h"
#include "platform/draw/stretch_scratch.h"

#include <algorithm>
#include <cstring>

namespace {

// Holds the state of a drawing context and writes solid fills and copies into the attached
// surface, 3 bytes to a pixel. The clip is a list of disjoint rectangles plus m_bClip, and
// UpdateVisibleBox must run after each change of surface or clip, because the operations test
// their rectangle against the box it derives. PatBlt, BitBlt and Rectangle share one path: work
// out the changed box, return TRUE early if it is empty, write the pixels piece by piece through
// the clip, then call OnSurfaceChanged once.
CRect SurfaceBounds(const CSurface& surface)
{
    return CRect(0, 0, surface.nWidth, surface.nHeight);
}

// a minus b as at most four disjoint rectangles (bands above, beside, below).
void SubtractRect(const CRect& a, const CRect& b, std::vector<CRect>& out)
{
    CRect overlap;
    if (!overlap.IntersectRect(a, b)) {
        out.push_back(a);
        return;
    }
    // Taking (3,3,6,6) from (0,0,10,10) gives (0,0,10,3), (0,3,3,6), (6,3,10,6) and (0,6,10,10).
    // The side pieces span just the overlap's rows, which keeps the four disjoint. If b covers a,
    // nothing is added.
    if (a.top < overlap.top)
        out.emplace_back(a.left, a.top, a.right, overlap.top);
    if (a.left < overlap.left)
        out.emplace_back(a.left, overlap.top, overlap.left, overlap.bottom);
    if (overlap.right < a.right)
        out.emplace_back(overlap.right, overlap.top, a.right, overlap.bottom);
    if (overlap.bottom < a.bottom)
        out.emplace_back(a.left, overlap.bottom, a.right, a.bottom);
}

// Region complexity of a rectangle list.
int Complexity(const std::vector<CRect>& rects)
{
    if (rects.empty())
        return NULLREGION;
    return rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace

// Starting with stock objects means the drawing code can use m_pPen and m_pBrush without a null
// test; the SelectObject overloads keep this true by ignoring null.
CDC::CDC()
    : m_pPen(static_cast<CPen*>(GetStockObject(BLACK_PEN))),
      m_pBrush(static_cast<CBrush*>(GetStockObject(WHITE_BRUSH))), m_crText(RGB(0, 0, 0)), m_crBk(RGB(255, 255, 255)),
      m_nBkMode(OPAQUE), m_nTextPixels(0), m_bClip(false), m_bSimpleClip(true)
{
}

// Defined where CShapeCache is a complete type, as destroying m_pShapes requires.
CDC::~CDC() = default;

void CDC::AttachSurface(const CSurface& surface)
{
    // Only the description is copied; pBits still points at the caller's pixels, which must
    // outlive the attachment. The clip is kept, so the visible box has to be worked out again for
    // the new size.
    m_surface = surface;
    UpdateVisibleBox();
}

void CDC::DetachSurface()
{
    m_surface = CSurface();
    UpdateVisibleBox();
}

draw::CShapeCache& CDC::GetShapeCache()
{
    // Built on first use, so a context that asks for no shapes does not pay for a cache.
    if (!m_pShapes)
        m_pShapes = std::make_unique<draw::CShapeCache>();
    return *m_pShapes;
}

CPen* CDC::SelectObject(CPen* pPen)
{
    // The context keeps a bare pointer, so the pen must stay alive while selected. Passing null
    // changes nothing and just returns the current pen.
    CPen* pOld = m_pPen;
    if (pPen != nullptr)
        m_pPen = pPen;
    return pOld;
}

CBrush* CDC::SelectObject(CBrush* pBrush)
{
    CBrush* pOld = m_pBrush;
    if (pBrush != nullptr)
        m_pBrush = pBrush;
    return pOld;
}

CGdiObject* CDC::SelectObject(CGdiObject* pObject)
{
    if (pObject == nullptr)
        return nullptr;
    switch (pObject->GetKind()) {
    case CGdiObject::kindPen: return SelectObject(static_cast<CPen*>(pObject));
    case CGdiObject::kindBrush: return SelectObject(static_cast<CBrush*>(pObject));
    // A region is applied as the clip and there is no previous object to hand back, so callers
    // cannot restore the old clip from this result.
    case CGdiObject::kindRegion: SelectClipRgn(static_cast<CRgn*>(pObject)); return nullptr;
    default: return nullptr;
    }
}

CGdiObject* CDC::SelectStockObject(int nIndex)
{
    return SelectObject(GetStockObject(nIndex));
}

COLORREF CDC::SetTextColor(COLORREF cr)
{
    const COLORREF crOld = m_crText;
    m_crText = cr;
    return crOld;
}

COLORREF CDC::SetBkColor(COLORREF cr)
{
    const COLORREF crOld = m_crBk;
    m_crBk = cr;
    return crOld;
}

int CDC::SetBkMode(int nMode)
{
    const int nOld = m_nBkMode;
    // An unknown mode is ignored, but the caller still gets the current one.
    if (nMode == TRANSPARENT || nMode == OPAQUE)
        m_nBkMode = nMode;
    return nOld;
}

int CDC::SelectClipRgn(CRgn* pRgn)
{
    return SelectClipRgn(pRgn, RGN_COPY);
}

int CDC::SelectClipRgn(CRgn* pRgn, int nMode)
{
    if (pRgn == nullptr) {
        // Null means "no clip", which makes sense only as a replacement; the other modes need a
        // region to combine with.
        if (nMode != RGN_COPY)
            return RGN_ERROR;
        m_bClip = false;
        m_clipRects.clear();
        UpdateVisibleBox();
        return SIMPLEREGION;
    }
    if (!pRgn->m_bValid)
        return RGN_ERROR;
    // The rectangle is copied, so the region may be changed or destroyed afterwards without
    // affecting the clip.
    const CRect rcRgn = pRgn->m_rect;
    switch (nMode) {
    case RGN_COPY:
        m_clipRects.clear();
        // An empty region leaves the list empty while m_bClip becomes true below, so nothing can
        // be drawn. That differs from m_bClip being false, where the whole surface is open.
        if (!rcRgn.IsRectEmpty())
            m_clipRects.push_back(rcRgn);
        break;
    case RGN_DIFF: {
        std::vector<CRect> current;
        if (m_bClip)
            current.swap(m_clipRects);
        else if (HasSurface())
            current.push_back(SurfaceBounds(m_surface));
        else
            return RGN_ERROR; // no surface: there is no "whole surface" to take from
        // Each old rectangle is cut separately. The old ones were disjoint and SubtractRect yields
        // disjoint pieces, so the new list is disjoint as well.
        m_clipRects.clear();
        for (const CRect& rc : current)
            SubtractRect(rc, rcRgn, m_clipRects);
        break;
    }
    default: return RGN_ERROR;
    }
    m_bClip = true;
    UpdateVisibleBox();
    return Complexity(m_clipRects);
}

void CDC::UpdateVisibleBox()
{
    // Cleared first, so that with no surface, or a clip wholly outside it, the box stays empty and
    // drawing stops early.
    m_rcVisible = CRect();
    m_bSimpleClip = !m_bClip || m_clipRects.size() <= 1;
    const CRect rcSurface = SurfaceBounds(m_surface);
    if (!HasSurface())
        return;
    if (!m_bClip) {
        m_rcVisible = rcSurface;
        return;
    }
    // This is the bounding box of the clip and can span gaps between its rectangles. It serves for
    // early exits and change reports; the pixel loops still go through the list.
    CRect box;
    for (const CRect& rc : m_clipRects)
        box.UnionRect(box, rc);
    CRect visible;
    if (visible.IntersectRect(box, rcSurface))
        m_rcVisible = visible;
}

CRect CDC::GetChangedBox(const CRect& rc) const
{
    // With a clip of several rectangles the result may include pixels that the operation leaves
    // untouched.
    CRect changed;
    if (!changed.IntersectRect(rc, GetVisibleBox()))
        return CRect();
    return changed;
}

void CDC::FillRectClipped(const CRect& rc, COLORREF cr)
{
    if (!HasSurface())
        return;
    const CRect rcSurface = SurfaceBounds(m_surface);
    // Cut to the surface as well, since clip rectangles may reach beyond it and Row must not be
    // asked for rows outside.
    auto fill = [&](const CRect& area) {
        CRect part;
        if (!part.IntersectRect(area, rc) || !part.IntersectRect(part, rcSurface))
            return;
        for (int y = part.top; y < part.bottom; ++y)
            draw::FillPixels(m_surface.Row(y) + part.left * 3, part.Width(), cr);
    };
    if (!m_bClip) {
        fill(rcSurface);
        return;
    }
    for (const CRect& rcClip : m_clipRects)
        fill(rcClip);
}

BOOL CDC::PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop)
{
    COLORREF cr;
    switch (dwRop) {
    case BLACKNESS: cr = RGB(0, 0, 0); break;
    case WHITENESS: cr = RGB(255, 255, 255); break;
    case PATCOPY:
        // A null brush paints nothing, yet the call counts as a success.
        if (m_pBrush->m_bNull)
            return TRUE;
        cr = m_pBrush->m_cr;
        break;
    default: return FALSE;
    }
    // Negative sizes extend to the left / upwards, as the rectangle's corner.
    CRect rc(x, y, x + nWidth, y + nHeight);
    // PatBlt(10, 10, -4, 2) starts as left 10, right 6 and after the swap fills columns 6 to 9.
    if (rc.left > rc.right)
        std::swap(rc.left, rc.right);
    if (rc.top > rc.bottom)
        std::swap(rc.top, rc.bottom);
    const CRect changed = GetChangedBox(rc);
    if (changed.IsRectEmpty())
        return TRUE;
    FillRectClipped(rc, cr);
    OnSurfaceChanged(changed);
    return TRUE;
}

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop)
{
    if (dwRop == BLACKNESS || dwRop == WHITENESS || dwRop == PATCOPY)
        return PatBlt(x, y, nWidth, nHeight, dwRop);
    if (dwRop != SRCCOPY || pSrcDC == nullptr)
        return FALSE;
    // Unlike in PatBlt, a negative size is not mirrored here: it copies nothing and still
    // succeeds.
    if (!HasSurface() || !pSrcDC->HasSurface() || nWidth <= 0 || nHeight <= 0)
        return TRUE;
    // Clip the destination rectangle by the source surface, mapped into
    // destination coordinates, then by the destination surface and clip.
    const CSurface& src = pSrcDC->m_surface;
    CRect rcDest(x, y, x + nWidth, y + nHeight);
    // With x = 10, xSrc = 4 and a source 20 wide, the source covers destination columns 6 to 25. A
    // copy 30 wide is thus cut to columns 10 to 25, which read source columns 4 to 19.
    const CRect rcSrcInDest(x - xSrc, y - ySrc, x - xSrc + src.nWidth, y - ySrc + src.nHeight);
    if (!rcDest.IntersectRect(rcDest, rcSrcInDest) || !rcDest.IntersectRect(rcDest, SurfaceBounds(m_surface)))
        return TRUE;
    const CRect changed = GetChangedBox(rcDest);
    if (changed.IsRectEmpty())
        return TRUE;

    // Added to a destination coordinate, these give the source coordinate, and they stay right
    // however the rectangle is cut.
    const int dxSrc = xSrc - x;
    const int dySrc = ySrc - y;
    const BYTE* pSrcBegin = src.pBits;
    const BYTE* pSrcEnd = src.pBits + static_cast<std::ptrdiff_t>(src.nRowBytes) * src.nHeight;
    const BYTE* pDestBegin = m_surface.pBits;
    const BYTE* pDestEnd = m_surface.pBits + static_cast<std::ptrdiff_t>(m_surface.nRowBytes) * m_surface.nHeight;
    // Compares the whole memory blocks, not the rectangles, so any copy within one surface counts
    // as overlapping.
    const bool bOverlap = pSrcBegin < pDestEnd && pDestBegin < pSrcEnd;
    const bool bSameLayout = src.pBits == m_surface.pBits && src.nRowBytes == m_surface.nRowBytes &&
                             src.nHeight == m_surface.nHeight && src.bBottomUp == m_surface.bBottomUp;
    // The bytes copied per row, not the distance between rows that the surfaces' own nRowBytes
    // gives.
    const std::size_t nRowBytes = static_cast<std::size_t>(rcDest.Width()) * 3;

    if (bOverlap && (!bSameLayout || (m_bClip && m_clipRects.size() > 1))) {
        // Pieces could read what another piece already wrote: copy through
        // a snapshot of the source area.
        std::vector<BYTE> snapshot(nRowBytes * rcDest.Height());
        for (int yy = rcDest.top; yy < rcDest.bottom; ++yy)
            std::memcpy(&snapshot[(yy - rcDest.top) * nRowBytes], src.Row(yy + dySrc) + (rcDest.left + dxSrc) * 3,
                        nRowBytes);
        auto copy = [&](const CRect& area) {
            CRect part;
            if (!part.IntersectRect(area, rcDest))
                return;
            // Snapshot offsets count from rcDest's corner. If rcDest is (10,5,20,8), a row takes
            // 30 bytes, and a piece starting at (12,6) begins at 1 * 30 + 2 * 3 = 36.
            for (int yy = part.top; yy < part.bottom; ++yy)
                std::memcpy(m_surface.Row(yy) + part.left * 3,
                            &snapshot[(yy - rcDest.top) * nRowBytes + (part.left - rcDest.left) * 3],
                            static_cast<std::size_t>(part.Width()) * 3);
        };
        if (m_bClip) {
            for (const CRect& rcClip : m_clipRects)
                copy(rcClip);
        } else {
            copy(rcDest);
        }
    } else {
        // Within one surface, rows go in the order that reads every source
        // row before it is overwritten; memmove handles overlap in a row.
        const bool bUpward = bSameLayout && dySrc < 0;
        auto copy = [&](const CRect& area) {
            CRect part;
            if (!part.IntersectRect(area, rcDest))
                return;
            const std::size_t nBytes = static_cast<std::size_t>(part.Width()) * 3;
            for (int i = 0; i < part.Height(); ++i) {
                // Copying row 0 to row 10 gives dySrc = -10, so row 20 reads row 10. Going from
                // the top would overwrite row 10 first; starting at the bottom reads it in time.
                const int yd = bUpward ? part.bottom - 1 - i : part.top + i;
                std::memmove(m_surface.Row(yd) + part.left * 3, src.Row(yd + dySrc) + (part.left + dxSrc) * 3, nBytes);
            }
        };
        if (m_bClip) {
            for (const CRect& rcClip : m_clipRects)
                copy(rcClip);
        } else {
            copy(rcDest);
        }
    }
    OnSurfaceChanged(changed);
    return TRUE;
}

void CDC::FrameRectClipped(const CRect& rc, int nWidth, COLORREF cr)
{
    // Half the size, rounded up, is the most a side can need. For a box 10 by 5 and a width of 4,
    // w is 3: the top and bottom strips meet in the middle row and the side strips come out empty.
    const int w = std::min({nWidth, (rc.Width() + 1) / 2, (rc.Height() + 1) / 2});
    FillRectClipped(CRect(rc.left, rc.top, rc.right, rc.top + w), cr);
    FillRectClipped(CRect(rc.left, rc.bottom - w, rc.right, rc.bottom), cr);
    FillRectClipped(CRect(rc.left, rc.top + w, rc.left + w, rc.bottom - w), cr);
    FillRectClipped(CRect(rc.right - w, rc.top + w, rc.right, rc.bottom - w), cr);
}

BOOL CDC::Rectangle(int l, int t, int r, int b)
{
    const CRect rc(std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b));
    if (rc.IsRectEmpty())
        return TRUE;
    const CRect changed = GetChangedBox(rc);
    if (changed.IsRectEmpty())
        return TRUE;
    // The outline lies inside the box; the brush fills what it leaves.
    const bool bPen = m_pPen->m_nStyle != PS_NULL;
    // A pen of width 0 still draws one pixel. Without a pen the inset is 0 and the brush fills the
    // whole box.
    const int nPen = bPen ? std::max(m_pPen->m_nWidth, 1) : 0;
    if (!m_pBrush->m_bNull) {
        CRect inner = rc;
        // For (0,0,10,6) and a pen of 2 this leaves (2,2,8,4). A pen too thick for the box turns
        // the rectangle inside out, which the empty test catches.
        inner.InflateRect(-nPen, -nPen);
        if (!inner.IsRectEmpty())
            FillRectClipped(inner, m_pBrush->m_cr);
    }
    if (bPen)
        FrameRectClipped(rc, nPen, m_pPen->m_cr);
    OnSurfaceChanged(changed);
    return TRUE;
}

// Called after the pixels are written, with a box already cut to the visible area; the base
// context has nothing to do with it.
void CDC::OnSurfaceChanged(const CRect&) {}

void CDC::OnPictureDrawn() {}

// A plain context has no run that could end, so the answer is fixed.
BOOL CDC::IsRunOver()
{
    return FALSE;
}
