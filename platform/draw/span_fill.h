// Where the spans of a shape meet the clip: one filler per drawing
// operation writes row spans [x0, x1) of one colour, either as they stand
// (every span lies within what may be drawn), cut to the visible box (no
// clip or a single rectangle), or through each rectangle of the clip.
#pragma once

#include "platform/draw/dc.h"
#include "platform/draw/raster.h"

#include <algorithm>
#include <vector>

namespace draw {

// Spans known to lie within the visible box: no cutting at all.
class CWholeRowFiller {
public:
    explicit CWholeRowFiller(const CSurface& surface)
        : m_pTop(surface.Row(0)), m_nDown(surface.bBottomUp ? -surface.nRowBytes : surface.nRowBytes)
    {
    }
    void operator()(int y, int x0, int x1, const CPixelPattern& pattern) const
    {
        FillPixels(Row(y) + static_cast<std::ptrdiff_t>(x0) * 3, x1 - x0, pattern);
    }
    BYTE* Row(int y) const { return m_pTop + y * m_nDown; }

private:
    BYTE* m_pTop;           // row 0 counted from the top
    std::ptrdiff_t m_nDown; // from a row to the one below it
};

// The visible box is exactly what may be drawn: spans are cut to it.
class CVisibleBoxFiller {
public:
    CVisibleBoxFiller(const CSurface& surface, const CRect& rcVisible) : m_rows(surface), m_rcVisible(rcVisible) {}
    void operator()(int y, int x0, int x1, const CPixelPattern& pattern) const
    {
        if (y >= m_rcVisible.top && y < m_rcVisible.bottom)
            FillSpanWithin(m_rows.Row(y), x0, x1, m_rcVisible.left, m_rcVisible.right, pattern);
    }

private:
    CWholeRowFiller m_rows;
    const CRect m_rcVisible;
};

// Two or more clip rectangles: each span is cut to every one of them.
class CClipRegionFiller {
public:
    CClipRegionFiller(const CSurface& surface, const std::vector<CRect>& clipRects)
        : m_surface(surface), m_clipRects(clipRects)
    {
    }
    void operator()(int y, int x0, int x1, const CPixelPattern& pattern) const
    {
        if (x0 >= x1 || y < 0 || y >= m_surface.nHeight)
            return;
        BYTE* pRow = m_surface.Row(y);
        for (const CRect& rc : m_clipRects) {
            if (y < rc.top || y >= rc.bottom)
                continue;
            FillSpanWithin(pRow, x0, x1, std::max(static_cast<int>(rc.left), 0),
                           std::min(static_cast<int>(rc.right), m_surface.nWidth), pattern);
        }
    }

private:
    const CSurface& m_surface;
    const std::vector<CRect>& m_clipRects;
};

} // namespace draw

// The filler for spans that all lie within rcSpans; fn(filler) draws them.
template <class Fn>
void CDC::FillSpans(const CRect& rcSpans, Fn&& fn)
{
    if (!m_bSimpleClip) {
        fn(draw::CClipRegionFiller(m_surface, m_clipRects));
        return;
    }
    const CRect& rcVisible = GetVisibleBox();
    if (rcSpans.left >= rcVisible.left && rcSpans.right <= rcVisible.right && rcSpans.top >= rcVisible.top &&
        rcSpans.bottom <= rcVisible.bottom)
        fn(draw::CWholeRowFiller(m_surface));
    else
        fn(draw::CVisibleBoxFiller(m_surface, rcVisible));
}
