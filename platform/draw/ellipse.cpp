// Ellipses: per row the covered span from one integer square root, the
// outline as the covered pixels with an uncovered neighbour, then spans
// filled through the clip.
#include "platform/draw/dc.h"

#include "platform/draw/ellipse_spans.h"

#include <algorithm>
#include <cmath>

namespace draw {

namespace {

using Wide = __int128;

// floor(sqrt(v)) for v >= 0, exact.
Wide ISqrt(Wide v)
{
    Wide s = static_cast<Wide>(std::sqrt(static_cast<long double>(v)));
    while (s > 0 && s * s > v)
        --s;
    while ((s + 1) * (s + 1) <= v)
        ++s;
    return s;
}

// floor(a / 2) for any sign.
long long FloorHalf(long long a)
{
    return a >= 0 ? a / 2 : -((-a + 1) / 2);
}

} // namespace

CSpan EllipseRowSpan(int l, int t, int r, int b, int y)
{
    const long long w = static_cast<long long>(r) - l;
    const long long h = static_cast<long long>(b) - t;
    if (w <= 0 || h <= 0 || y < t || y >= b)
        return {};
    const Wide wh = static_cast<Wide>(w) * h;
    const Wide v = static_cast<Wide>(2LL * y + 1 - t - b) * w;
    const Wide rest = wh * wh - v * v;
    if (rest < 0)
        return {};
    // |2x + 1 - l - r| * h <= sqrt(rest)  <=>  |2x + 1 - l - r| <= m.
    const long long m = static_cast<long long>(ISqrt(rest) / h);
    const long long sum = static_cast<long long>(l) + r - 1;
    long long x0 = -FloorHalf(-(sum - m)); // ceil((sum - m) / 2)
    long long x1 = FloorHalf(sum + m) + 1;
    x0 = std::max<long long>(x0, l);
    x1 = std::min<long long>(x1, r);
    if (x0 >= x1)
        return {};
    return {static_cast<int>(x0), static_cast<int>(x1)};
}

CSpan EllipseInteriorSpan(int l, int t, int r, int b, int y)
{
    const CSpan here = EllipseRowSpan(l, t, r, b, y);
    const CSpan above = EllipseRowSpan(l, t, r, b, y - 1);
    const CSpan below = EllipseRowSpan(l, t, r, b, y + 1);
    if (here.IsEmpty() || above.IsEmpty() || below.IsEmpty())
        return {};
    return {std::max({here.x0 + 1, above.x0, below.x0}), std::min({here.x1 - 1, above.x1, below.x1})};
}

} // namespace draw

// A pen of width w >= 2 draws its outline inside the box: the covered pixels
// that are not interior pixels of the box shrunk by w - 1 on every side
// (with w = 1 that is exactly the one-pixel outline rule).
BOOL CDC::Ellipse(int l, int t, int r, int b)
{
    if (r - l <= 0 || b - t <= 0)
        return TRUE;
    const CRect changed = GetChangedBox(CRect(l, t, r, b));
    if (changed.IsRectEmpty())
        return TRUE;
    const bool bPen = m_pPen->m_nStyle != PS_NULL;
    const bool bBrush = !m_pBrush->m_bNull;
    const int nInset = bPen ? std::max(m_pPen->m_nWidth, 1) - 1 : 0;
    const COLORREF crPen = m_pPen->m_cr;
    const COLORREF crBrush = m_pBrush->m_cr;
    for (int y = changed.top; y < changed.bottom; ++y) {
        const draw::CSpan span = draw::EllipseRowSpan(l, t, r, b, y);
        if (span.IsEmpty())
            continue;
        draw::CSpan inner = draw::EllipseInteriorSpan(l + nInset, t + nInset, r - nInset, b - nInset, y);
        inner.x0 = std::max(inner.x0, span.x0);
        inner.x1 = std::min(inner.x1, span.x1);
        if (inner.IsEmpty()) {
            if (bPen)
                FillSpanClipped(y, span.x0, span.x1, crPen);
            continue;
        }
        if (bBrush)
            FillSpanClipped(y, inner.x0, inner.x1, crBrush);
        if (bPen) {
            FillSpanClipped(y, span.x0, inner.x0, crPen);
            FillSpanClipped(y, inner.x1, span.x1, crPen);
        }
    }
    OnSurfaceChanged(changed);
    return TRUE;
}
