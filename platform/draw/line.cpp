// Straight lines from the current position: one point per step along the
// major axis, the minor axis rounded half up, the end point left out. The
// steps come as runs, the points of one row; a one-pixel pen's runs are its
// spans, a wide pen stamps a disc (the ellipse rule on a w x w box) at every
// point, gathered into one span per row. The spans go to the operation's
// filler; short strokes within the visible box step a pointer instead.
#include "platform/draw/dc.h"

#include "platform/draw/ellipse_spans.h"
#include "platform/draw/raster.h"
#include "platform/draw/shape_cache.h"
#include "platform/draw/span_fill.h"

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

namespace {

// The points of a line from one step to the next along the major axis: the
// minor offset of step i is floor((2 i d + n) / 2n), d the minor distance,
// n the major one. One division for the first step, then the remainder
// moves by 2d per step and carries at most once (d <= n).
class CLineSteps {
public:
    CLineSteps(CPoint from, int x, int y)
    {
        const long long dx = static_cast<long long>(x) - from.x;
        const long long dy = static_cast<long long>(y) - from.y;
        const long long adx = std::llabs(dx);
        const long long ady = std::llabs(dy);
        m_n = std::max(adx, ady);
        m_bXMajor = adx >= ady;
        m_nMajor0 = m_bXMajor ? from.x : from.y;
        m_nMinor0 = m_bXMajor ? from.y : from.x;
        m_nMajorSign = (m_bXMajor ? dx : dy) > 0 ? 1 : -1;
        m_nMinorSign = (m_bXMajor ? dy : dx) >= 0 ? 1 : -1;
        m_nTwoD = 2 * (m_bXMajor ? ady : adx);
        m_nMajorX = m_bXMajor ? m_nMajorSign : 0;
        m_nMajorY = m_bXMajor ? 0 : m_nMajorSign;
        m_nMinorX = m_bXMajor ? 0 : m_nMinorSign;
        m_nMinorY = m_bXMajor ? m_nMinorSign : 0;
        Seek(0);
    }

    long long Count() const { return m_n; }

    // Steps [begin, end) whose point lies within nMargin of [lo, hi) on the
    // major axis; begin >= end when none does.
    void GetStepsNear(const CRect& rc, int nMargin, long long& iBegin, long long& iEnd) const
    {
        const long long lo = static_cast<long long>(m_bXMajor ? rc.left : rc.top) - nMargin;
        const long long hi = static_cast<long long>(m_bXMajor ? rc.right : rc.bottom) + nMargin;
        iBegin = std::max(m_nMajorSign > 0 ? lo - m_nMajor0 : m_nMajor0 - hi + 1, 0LL);
        iEnd = std::min(m_nMajorSign > 0 ? hi - m_nMajor0 : m_nMajor0 - lo + 1, m_n);
    }

    // Makes step i the next one.
    void Seek(long long i)
    {
        long long nQuot = 0;
        m_nRem = m_n;
        if (i > 0) {
            const __int128 num = static_cast<__int128>(i) * m_nTwoD + m_n;
            nQuot = static_cast<long long>(num / (2 * m_n));
            m_nRem = static_cast<long long>(num % (2 * m_n));
        }
        const long long major = m_nMajor0 + m_nMajorSign * i;
        const long long minor = m_nMinor0 + m_nMinorSign * nQuot;
        m_x = m_bXMajor ? major : minor;
        m_y = m_bXMajor ? minor : major;
    }

    // The point of the next step.
    void Next(long long& x, long long& y)
    {
        x = m_x;
        y = m_y;
        m_x += m_nMajorX;
        m_y += m_nMajorY;
        m_nRem += m_nTwoD;
        if (m_nRem >= 2 * m_n) {
            m_nRem -= 2 * m_n;
            m_x += m_nMinorX;
            m_y += m_nMinorY;
        }
    }

    // The steps up to the next change of row, at most nMax of them, as the
    // run [x0, x1) of row y (a steep line's runs are single points); nTaken
    // is how many steps that was.
    void NextRun(long long nMax, long long& y, long long& x0, long long& x1, long long& nTaken)
    {
        y = m_y;
        if (!m_bXMajor) {
            Next(x0, y);
            x1 = x0 + 1;
            nTaken = 1;
            return;
        }
        const long long x = m_x;
        long long k = 0;
        while (k < nMax) {
            ++k;
            m_x += m_nMajorX;
            m_nRem += m_nTwoD;
            if (m_nRem >= 2 * m_n) {
                m_nRem -= 2 * m_n;
                m_y += m_nMinorY;
                break;
            }
        }
        x0 = m_nMajorX > 0 ? x : x - k + 1;
        x1 = x0 + k;
        nTaken = k;
    }

private:
    long long m_n = 0;
    bool m_bXMajor = true;
    long long m_nMajor0 = 0;
    long long m_nMinor0 = 0;
    int m_nMajorSign = 1;
    int m_nMinorSign = 1;
    // One step along the major axis and one carry along the minor, in x, y.
    int m_nMajorX = 0;
    int m_nMajorY = 0;
    int m_nMinorX = 0;
    int m_nMinorY = 0;
    long long m_nTwoD = 0;
    long long m_nRem = 0;
    long long m_x = 0;
    long long m_y = 0;
};

// The points of a line within a margin of a box.
struct CNearBox {
    long long xLo, xHi, yLo, yHi;
    bool Holds(long long x, long long y) const { return x >= xLo && x < xHi && y >= yLo && y < yHi; }
};

// fnRun(y, x0, x1) for the runs of the next nSteps points of steps, cut to
// near. The points in near are consecutive (both coordinates move
// monotonically), so the walk stops at the first run past them. False when
// none lies there; else rcPoints is the box of those points.
template <class RunFn>
bool WalkNearRuns(CLineSteps steps, long long nSteps, const CNearBox& near, RunFn&& fnRun, CRect& rcPoints)
{
    // The points' box is that of the first run and the last (the lines
    // move monotonically), so nothing more is carried from run to run.
    bool bAny = false;
    long long yFirst = 0;
    long long aFirst = 0;
    long long bFirst = 0;
    long long yLast = 0;
    long long aLast = 0;
    long long bLast = 0;
    long long k = 0;
    while (k < nSteps) {
        long long y = 0;
        long long x0 = 0;
        long long x1 = 0;
        long long nTaken = 0;
        steps.NextRun(nSteps - k, y, x0, x1, nTaken);
        k += nTaken;
        const long long a = std::max(x0, near.xLo);
        const long long b = std::min(x1, near.xHi);
        if (y < near.yLo || y >= near.yHi || a >= b) {
            if (bAny)
                break;
            continue;
        }
        fnRun(static_cast<int>(y), static_cast<int>(a), static_cast<int>(b));
        if (!bAny) {
            yFirst = y;
            aFirst = a;
            bFirst = b;
            bAny = true;
        }
        yLast = y;
        aLast = a;
        bLast = b;
    }
    if (bAny)
        rcPoints = CRect(static_cast<int>(std::min(aFirst, aLast)), static_cast<int>(std::min(yFirst, yLast)),
                         static_cast<int>(std::max(bFirst, bLast)), static_cast<int>(std::max(yFirst, yLast) + 1));
    return bAny;
}

// A one-pixel line whose points all lie in the visible box, the clip at
// most one rectangle (short strokes): the same points as the runs above,
// each a pixel reached by stepping a pointer. Returns the last point.
CPoint StepThinLineWithin(const CSurface& surface, CPoint from, int x, int y, draw::CPixel px)
{
    const long long dx = static_cast<long long>(x) - from.x;
    const long long dy = static_cast<long long>(y) - from.y;
    const long long adx = std::llabs(dx);
    const long long ady = std::llabs(dy);
    const long long n = std::max(adx, ady);
    const bool bXMajor = adx >= ady;
    const int sMajor = (bXMajor ? dx : dy) > 0 ? 1 : -1;
    const int sMinor = (bXMajor ? dy : dx) >= 0 ? 1 : -1;
    const long long dMinorAbs = bXMajor ? ady : adx;
    const std::ptrdiff_t nDown = surface.bBottomUp ? -surface.nRowBytes : surface.nRowBytes;
    const std::ptrdiff_t nMajorStep = bXMajor ? 3 * sMajor : nDown * sMajor;
    const std::ptrdiff_t nMinorStep = bXMajor ? nDown * sMinor : 3 * sMinor;
    BYTE* p = surface.Row(from.y) + static_cast<std::ptrdiff_t>(from.x) * 3;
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
    const long long major = (bXMajor ? from.x : from.y) + sMajor * (n - 1);
    const long long minor = (bXMajor ? from.y : from.x) + sMinor * nQuot;
    return bXMajor ? CPoint(static_cast<int>(major), static_cast<int>(minor))
                   : CPoint(static_cast<int>(minor), static_cast<int>(major));
}

} // namespace

BOOL CDC::LineTo(int x, int y)
{
    const CPoint from = m_ptCurrent;
    m_ptCurrent = CPoint(x, y);
    if (m_pPen->m_nStyle == PS_NULL || !HasSurface())
        return TRUE;
    CLineSteps steps(from, x, y);
    const long long n = steps.Count();
    if (n == 0)
        return TRUE;
    const CRect visible = GetVisibleBox();
    if (visible.IsRectEmpty())
        return TRUE;

    // The pen's footprint relative to a point: rows and columns
    // [-half, w - half).
    const int nWidth = std::max(m_pPen->m_nWidth, 1);
    const int nHalf = nWidth / 2;

    if (nWidth == 1 && m_bSimpleClip && visible.PtInRect(from.x, from.y) && visible.PtInRect(x, y)) {
        const CPoint ptLast = StepThinLineWithin(m_surface, from, x, y, draw::ToPixel(m_pPen->m_cr));
        OnSurfaceChanged(CRect(std::min(from.x, ptLast.x), std::min(from.y, ptLast.y), std::max(from.x, ptLast.x) + 1,
                               std::max(from.y, ptLast.y) + 1));
        return TRUE;
    }

    // Only the steps whose footprint can reach the visible box are walked.
    long long iBegin = 0;
    long long iEnd = 0;
    steps.GetStepsNear(visible, nWidth, iBegin, iEnd);
    if (iBegin >= iEnd)
        return TRUE;
    steps.Seek(iBegin);

    // The steps walked are those whose point lies within a pen width of
    // the visible box.
    const CNearBox near{static_cast<long long>(visible.left) - nWidth, static_cast<long long>(visible.right) + nWidth,
                        static_cast<long long>(visible.top) - nWidth, static_cast<long long>(visible.bottom) + nWidth};
    const long long nSteps = iEnd - iBegin;
    bool bAny = false;
    CRect rcPoints;

    // Every span lies within the footprints of the two end points.
    auto toInt = [](long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); };
    const CRect rcSpans(toInt(static_cast<long long>(std::min(from.x, x)) - nHalf),
                        toInt(static_cast<long long>(std::min(from.y, y)) - nHalf),
                        toInt(static_cast<long long>(std::max(from.x, x)) - nHalf + nWidth),
                        toInt(static_cast<long long>(std::max(from.y, y)) - nHalf + nWidth));
    const draw::CPixelPattern pattern(draw::ToPixel(m_pPen->m_cr));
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
        auto stamp = [&](int iy, int x0, int x1) {
            // The discs of the run's points: each disc row spans from the
            // first disc's left to the last one's right.
            const int nDiscTop = iy - nHalf - nRowTop; // row of disc row 0
            const int k0 = std::max(0, -nDiscTop);
            const int k1 = std::min(nWidth, nRowCount - nDiscTop);
            for (int k = k0; k < k1; ++k) {
                draw::CSpan& span = rows[static_cast<std::size_t>(nDiscTop + k)];
                span.x0 = std::min(span.x0, x0 + disc[k].x0);
                span.x1 = std::max(span.x1, x1 - 1 + disc[k].x1);
            }
            if (k0 < k1) {
                nRowLo = std::min(nRowLo, nDiscTop + k0);
                nRowHi = std::max(nRowHi, nDiscTop + k1);
            }
        };
        bAny = WalkNearRuns(steps, nSteps, near, stamp, rcPoints);
        FillSpans(rcSpans, [&](const auto& fill) {
            for (int k = nRowLo; k < nRowHi; ++k) {
                const draw::CSpan& span = rows[static_cast<std::size_t>(k)];
                fill(nRowTop + k, span.x0, span.x1, pattern);
            }
        });
    } else {
        // One-pixel pen: the runs are the spans.
        FillSpans(rcSpans, [&](const auto& fill) {
            bAny = WalkNearRuns(
                steps, nSteps, near, [&](int iy, int x0, int x1) { fill(iy, x0, x1, pattern); }, rcPoints);
        });
    }
    if (bAny) {
        // The footprints of the points drawn.
        const CRect box(rcPoints.left - nHalf, rcPoints.top - nHalf, rcPoints.right - 1 - nHalf + nWidth,
                        rcPoints.bottom - 1 - nHalf + nWidth);
        const CRect changed = GetChangedBox(box);
        if (!changed.IsRectEmpty())
            OnSurfaceChanged(changed);
    }
    return TRUE;
}
