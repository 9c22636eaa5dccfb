// Straight lines from the current position: one point per step along the
// major axis, the minor axis rounded half up, the end point left out. Wide
// pens stamp a disc (the ellipse rule on a w x w box) at every point.
#include "platform/draw/dc.h"

#include "platform/draw/ellipse_spans.h"

#include <algorithm>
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
    std::vector<draw::CSpan> disc;
    if (nWidth >= 2) {
        disc.reserve(nWidth);
        for (int row = 0; row < nWidth; ++row) {
            draw::CSpan span = draw::EllipseRowSpan(0, 0, nWidth, nWidth, row);
            span.x0 -= nHalf;
            span.x1 -= nHalf;
            disc.push_back(span);
        }
    }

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

    const COLORREF cr = m_pPen->m_cr;
    CRect box;
    bool bAny = false;
    auto mark = [&](long long px, long long py) {
        const CRect rc(static_cast<int>(px) - nHalf, static_cast<int>(py) - nHalf,
                       static_cast<int>(px) - nHalf + nWidth, static_cast<int>(py) - nHalf + nWidth);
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

    // One-pixel pens: consecutive points of a row merge into one span.
    int runY = 0;
    int runX0 = 0;
    int runX1 = 0;
    bool bRun = false;
    for (long long i = iBegin; i < iEnd; ++i) {
        const long long minor = minor0 + sMinor * ((2 * i * dMinorAbs + n) / (2 * n));
        const long long major = major0 + sMajor * i;
        const long long px = bXMajor ? major : minor;
        const long long py = bXMajor ? minor : major;
        if (px < visible.left - nWidth || px >= visible.right + nWidth || py < visible.top - nWidth ||
            py >= visible.bottom + nWidth)
            continue;
        mark(px, py);
        const int ix = static_cast<int>(px);
        const int iy = static_cast<int>(py);
        if (nWidth >= 2) {
            for (int row = 0; row < nWidth; ++row)
                FillSpanClipped(iy - nHalf + row, ix + disc[row].x0, ix + disc[row].x1, cr);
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
    if (bAny) {
        const CRect changed = GetChangedBox(box);
        if (!changed.IsRectEmpty())
            OnSurfaceChanged(changed);
    }
    return TRUE;
}
