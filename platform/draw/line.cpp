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
    const draw::CPixel px = draw::ToPixel(cr);
    CRect box;
    bool bAny = false;
    auto mark = [&](int ix, int iy) {
        const CRect rc(ix - nHalf, iy - nHalf, ix - nHalf + nWidth, iy - nHalf + nWidth);
        if (!bAny) {
            box = rc;
            bAny = true;
            return;
        }
        box.left = std::min(box.left, rc.left);
        box.top = std::min(box.top, rc.top);
        box.right = std::max(box.right, rc.right);
        box.bottom = std::max(box.bottom, rc.bottom);
    };
    // A span of one row, through the clip (only cut to the visible box when
    // the clip is at most one rectangle).
    auto fill = [&](int fy, int fx0, int fx1) {
        if (!m_bSimpleClip) {
            FillSpanClipped(fy, fx0, fx1, cr);
            return;
        }
        if (fy >= visible.top && fy < visible.bottom)
            draw::FillSpanWithin(m_surface.Row(fy), fx0, fx1, visible.left, visible.right, px);
    };

    // Wide pens: the discs stamped at consecutive points overlap row by row
    // (every disc row holds the disc's middle column, and consecutive points
    // are at most one pixel apart), so each visible row gets one span, the
    // union of what the stamps put there, filled once.
    const draw::CSpan* disc = nullptr;
    std::vector<draw::CSpan>* pRows = nullptr;
    int nRowTop = 0;
    int nRowCount = 0;
    if (nWidth >= 2) {
        draw::CShapeCache& cache = GetShapeCache();
        disc = cache.GetPenDisc(nWidth);
        pRows = &cache.m_lineRows;
        nRowTop = visible.top;
        nRowCount = visible.Height();
        pRows->assign(static_cast<std::size_t>(nRowCount), draw::CSpan{INT_MAX, INT_MIN});
    }
    int nRowLo = INT_MAX;
    int nRowHi = INT_MIN;

    // One-pixel pens: consecutive points of a row merge into one span.
    int runY = 0;
    int runX0 = 0;
    int runX1 = 0;
    bool bRun = false;
    for (long long i = iBegin; i < iEnd; ++i) {
        const long long minor = minor0 + sMinor * nQuot;
        const long long major = major0 + sMajor * i;
        nRem += nTwoD;
        if (nRem >= nTwoN) {
            nRem -= nTwoN;
            ++nQuot;
        }
        const long long px64 = bXMajor ? major : minor;
        const long long py64 = bXMajor ? minor : major;
        if (px64 < visible.left - nWidth || px64 >= visible.right + nWidth || py64 < visible.top - nWidth ||
            py64 >= visible.bottom + nWidth)
            continue;
        const int ix = static_cast<int>(px64);
        const int iy = static_cast<int>(py64);
        mark(ix, iy);
        if (nWidth >= 2) {
            const int k0 = std::max(0, nRowTop - (iy - nHalf));
            const int k1 = std::min(nWidth, nRowTop + nRowCount - (iy - nHalf));
            for (int k = k0; k < k1; ++k) {
                draw::CSpan& span = (*pRows)[static_cast<std::size_t>(iy - nHalf + k - nRowTop)];
                span.x0 = std::min(span.x0, ix + disc[k].x0);
                span.x1 = std::max(span.x1, ix + disc[k].x1);
            }
            if (k0 < k1) {
                nRowLo = std::min(nRowLo, iy - nHalf + k0 - nRowTop);
                nRowHi = std::max(nRowHi, iy - nHalf + k1 - nRowTop);
            }
            continue;
        }
        if (bRun && iy == runY && (ix == runX1 || ix == runX0 - 1)) {
            runX0 = std::min(runX0, ix);
            runX1 = std::max(runX1, ix + 1);
            continue;
        }
        if (bRun)
            fill(runY, runX0, runX1);
        bRun = true;
        runY = iy;
        runX0 = ix;
        runX1 = ix + 1;
    }
    if (bRun)
        fill(runY, runX0, runX1);
    for (int k = nRowLo; k < nRowHi; ++k) {
        const draw::CSpan& span = (*pRows)[static_cast<std::size_t>(k)];
        fill(nRowTop + k, span.x0, span.x1);
    }
    if (bAny) {
        const CRect changed = GetChangedBox(box);
        if (!changed.IsRectEmpty())
            OnSurfaceChanged(changed);
    }
    return TRUE;
}
