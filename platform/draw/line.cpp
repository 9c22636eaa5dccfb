// Straight lines from the current position: one point per step along the
// major axis, the minor axis rounded half up, the end point left out. Wide
// pens stamp a disc (the ellipse rule on a w x w box) at every point; the
// stamps are gathered into one span per row before anything is filled.
#include "platform/draw/dc.h"

#include "platform/draw/ellipse_spans.h"
#include "platform/draw/raster.h"
#include "platform/draw/shape_cache.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

CPoint CDC::MoveTo(int x, int y)
{
    const CPoint ptOld = m_ptCurrent;
    m_ptCurrent = CPoint(x, y);
    return ptOld;
}

BOOL CDC::LineTo(int x, int y)
{
    const CPoint from = m_ptCurrent;
    m_ptCurrent = CPoint(x, y);
    if (m_pPen->m_nStyle == PS_NULL || !HasSurface())
        return TRUE;
    const long long dx = static_cast<long long>(x) - from.x;
    const long long dy = static_cast<long long>(y) - from.y;
    const long long adx = std::llabs(dx);
    const long long ady = std::llabs(dy);
    const long long n = std::max(adx, ady);
    if (n == 0)
        return TRUE;
    const CRect visible = GetVisibleBox();
    if (visible.IsRectEmpty())
        return TRUE;

    // The pen's footprint relative to a point: rows [-half, w - half).
    const int nWidth = std::max(m_pPen->m_nWidth, 1);
    const int nHalf = nWidth / 2;

    const bool bXMajor = adx >= ady;
    const long long major0 = bXMajor ? from.x : from.y;
    const long long minor0 = bXMajor ? from.y : from.x;
    const int sMajor = (bXMajor ? dx : dy) > 0 ? 1 : -1;
    const long long dMinorAbs = bXMajor ? ady : adx;
    const int sMinor = (bXMajor ? dy : dx) >= 0 ? 1 : -1;

    if (nWidth == 1 && m_bSimpleClip && visible.PtInRect(from.x, from.y) && visible.PtInRect(x, y)) {
        // A one-pixel line within the visible box (short strokes): every
        // point is a pixel to set, reached by stepping a pointer.
        const draw::CPixel px = draw::ToPixel(m_pPen->m_cr);
        const std::ptrdiff_t nDown = m_surface.bBottomUp ? -m_surface.nRowBytes : m_surface.nRowBytes;
        const std::ptrdiff_t nMajorStep = bXMajor ? 3 * sMajor : nDown * sMajor;
        const std::ptrdiff_t nMinorStep = bXMajor ? nDown * sMinor : 3 * sMinor;
        BYTE* p = m_surface.Row(from.y) + static_cast<std::ptrdiff_t>(from.x) * 3;
        long long nQuot = 0;
        long long nRem = n;
        for (long long i = 1; i < n; ++i) {
            p[0] = px.b;
            p[1] = px.g;
            p[2] = px.r;
            p += nMajorStep;
            nRem += 2 * dMinorAbs;
            if (nRem >= 2 * n) {
                nRem -= 2 * n;
                p += nMinorStep;
                ++nQuot;
            }
        }
        p[0] = px.b;
        p[1] = px.g;
        p[2] = px.r;
        const long long major = major0 + sMajor * (n - 1);
        const long long minor = minor0 + sMinor * nQuot;
        const int xLast = static_cast<int>(bXMajor ? major : minor);
        const int yLast = static_cast<int>(bXMajor ? minor : major);
        const CRect changed(std::min<int>(from.x, xLast), std::min<int>(from.y, yLast),
                            std::max<int>(from.x, xLast) + 1, std::max<int>(from.y, yLast) + 1);
        OnSurfaceChanged(changed);
        return TRUE;
    }

    // Only the steps whose footprint can reach the visible box are walked.
    const long long lo = (bXMajor ? visible.left : visible.top) - nWidth;
    const long long hi = (bXMajor ? visible.right : visible.bottom) + nWidth;
    long long iBegin = sMajor > 0 ? lo - major0 : major0 - hi + 1;
    long long iEnd = sMajor > 0 ? hi - major0 : major0 - lo + 1;
    iBegin = std::max(iBegin, 0LL);
    iEnd = std::min(iEnd, n);
    if (iBegin >= iEnd)
        return TRUE;

    // The minor offset of step i is floor((2 i d + n) / 2n), d the minor
    // distance: one division for the first step, then the remainder moves
    // by 2d per step and carries at most once (d <= n).
    const long long nTwoN = 2 * n;
    const long long nTwoD = 2 * dMinorAbs;
    long long nQuot = 0;
    long long nRem = n; // step 0: n / 2n
    if (iBegin > 0) {
        const __int128 num = static_cast<__int128>(2) * iBegin * dMinorAbs + n;
        nQuot = static_cast<long long>(num / nTwoN);
        nRem = static_cast<long long>(num % nTwoN);
    }

    const COLORREF cr = m_pPen->m_cr;
    // The steps walked are those whose point lies within a pen width of
    // the visible box. Both coordinates move monotonically, so these steps
    // are consecutive and the changed box is that of the first and the
    // last of them.
    const long long xLo = static_cast<long long>(visible.left) - nWidth;
    const long long xHi = static_cast<long long>(visible.right) + nWidth;
    const long long yLo = static_cast<long long>(visible.top) - nWidth;
    const long long yHi = static_cast<long long>(visible.bottom) + nWidth;
    bool bAny = false;
    CPoint first;
    CPoint last;
    auto step = [&](long long i, int& ix, int& iy) {
        const long long minor = minor0 + sMinor * nQuot;
        const long long major = major0 + sMajor * i;
        nRem += nTwoD;
        if (nRem >= nTwoN) {
            nRem -= nTwoN;
            ++nQuot;
        }
        const long long px64 = bXMajor ? major : minor;
        const long long py64 = bXMajor ? minor : major;
        if (px64 < xLo || px64 >= xHi || py64 < yLo || py64 >= yHi)
            return false;
        ix = static_cast<int>(px64);
        iy = static_cast<int>(py64);
        last = CPoint(ix, iy);
        if (!bAny) {
            first = last;
            bAny = true;
        }
        return true;
    };

    int ix = 0;
    int iy = 0;
    if (nWidth >= 2) {
        // Wide pens: the discs stamped at consecutive points overlap row by
        // row (every disc row holds the disc's middle column, and
        // consecutive points are at most one pixel apart), so each visible
        // row gets one span, the union of what the stamps put there.
        draw::CShapeCache& cache = GetShapeCache();
        const draw::CSpan* disc = cache.GetPenDisc(nWidth);
        std::vector<draw::CSpan>& rows = cache.m_lineRows;
        const int nRowTop = visible.top;
        const int nRowCount = visible.Height();
        rows.assign(static_cast<std::size_t>(nRowCount), draw::CSpan{INT_MAX, INT_MIN});
        int nRowLo = nRowCount;
        int nRowHi = 0;
        for (long long i = iBegin; i < iEnd; ++i) {
            if (!step(i, ix, iy)) {
                if (bAny)
                    break; // past the visible part: no later step comes back
                continue;
            }
            const int nDiscTop = iy - nHalf - nRowTop; // row of disc row 0
            const int k0 = std::max(0, -nDiscTop);
            const int k1 = std::min(nWidth, nRowCount - nDiscTop);
            for (int k = k0; k < k1; ++k) {
                draw::CSpan& span = rows[static_cast<std::size_t>(nDiscTop + k)];
                span.x0 = std::min(span.x0, ix + disc[k].x0);
                span.x1 = std::max(span.x1, ix + disc[k].x1);
            }
            if (k0 < k1) {
                nRowLo = std::min(nRowLo, nDiscTop + k0);
                nRowHi = std::max(nRowHi, nDiscTop + k1);
            }
        }
        const draw::CPixel px = draw::ToPixel(cr);
        for (int k = nRowLo; k < nRowHi; ++k) {
            const draw::CSpan& span = rows[static_cast<std::size_t>(k)];
            if (m_bSimpleClip)
                draw::FillSpanWithin(m_surface.Row(nRowTop + k), span.x0, span.x1, visible.left, visible.right, px);
            else
                FillSpanClipped(nRowTop + k, span.x0, span.x1, cr);
        }
    } else if (m_bSimpleClip) {
        // One-pixel pen, clip at most one rectangle: the points inside the
        // visible box are the pixels.
        const draw::CPixel px = draw::ToPixel(cr);
        const unsigned nVisibleWidth = static_cast<unsigned>(visible.Width());
        const unsigned nVisibleHeight = static_cast<unsigned>(visible.Height());
        for (long long i = iBegin; i < iEnd; ++i) {
            if (!step(i, ix, iy)) {
                if (bAny)
                    break; // past the visible part: no later step comes back
                continue;
            }
            if (static_cast<unsigned>(ix - visible.left) < nVisibleWidth &&
                static_cast<unsigned>(iy - visible.top) < nVisibleHeight) {
                BYTE* p = m_surface.Row(iy) + static_cast<std::ptrdiff_t>(ix) * 3;
                p[0] = px.b;
                p[1] = px.g;
                p[2] = px.r;
            }
        }
    } else {
        // One-pixel pen through the clip: consecutive points of a row merge
        // into one span.
        int runY = 0;
        int runX0 = 0;
        int runX1 = 0;
        bool bRun = false;
        for (long long i = iBegin; i < iEnd; ++i) {
            if (!step(i, ix, iy)) {
                if (bAny)
                    break; // past the visible part: no later step comes back
                continue;
            }
            if (bRun && iy == runY && (ix == runX1 || ix == runX0 - 1)) {
                runX0 = std::min(runX0, ix);
                runX1 = std::max(runX1, ix + 1);
                continue;
            }
            if (bRun)
                FillSpanClipped(runY, runX0, runX1, cr);
            bRun = true;
            runY = iy;
            runX0 = ix;
            runX1 = ix + 1;
        }
        if (bRun)
            FillSpanClipped(runY, runX0, runX1, cr);
    }
    if (bAny) {
        const int l = std::min(first.x, last.x) - nHalf;
        const int t = std::min(first.y, last.y) - nHalf;
        const CRect box(l, t, std::max(first.x, last.x) - nHalf + nWidth, std::max(first.y, last.y) - nHalf + nWidth);
        const CRect changed = GetChangedBox(box);
        if (!changed.IsRectEmpty())
            OnSurfaceChanged(changed);
    }
    return TRUE;
}
