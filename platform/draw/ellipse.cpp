// Ellipses: per row the covered span from one integer square root, the
// outline as the covered pixels with an uncovered neighbour, then spans
// handed to the operation's span filler.
#include "platform/draw/dc.h"

#include "platform/draw/ellipse_spans.h"
#include "platform/draw/raster.h"
#include "platform/draw/shape_cache.h"
#include "platform/draw/span_fill.h"

#include <algorithm>
#include <cmath>
#include <vector>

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
    CSpan span;
    EllipseRowSpans(l, t, r, b, y, 1, &span);
    return span;
}

void EllipseRowSpans(int l, int t, int r, int b, int y0, int n, CSpan* out)
{
    const long long w = static_cast<long long>(r) - l;
    const long long h = static_cast<long long>(b) - t;
    const long long sum = static_cast<long long>(l) + r - 1;
    // Boxes up to 2^15 on a side keep (w * h)^2 within 64 bits.
    const bool bNarrow = w <= (1 << 15) && h <= (1 << 15);
    for (int i = 0; i < n; ++i) {
        const int y = y0 + i;
        out[i] = CSpan();
        if (w <= 0 || h <= 0 || y < t || y >= b)
            continue;
        // |2x + 1 - l - r| * h <= sqrt(rest)  <=>  |2x + 1 - l - r| <= m.
        long long m;
        if (bNarrow) {
            const long long wh = w * h;
            const long long v = (2LL * y + 1 - t - b) * w;
            const long long rest = wh * wh - v * v;
            if (rest < 0)
                continue;
            long long s = static_cast<long long>(std::sqrt(static_cast<double>(rest)));
            while (s > 0 && s * s > rest)
                --s;
            while ((s + 1) * (s + 1) <= rest)
                ++s;
            m = s / h;
        } else {
            const Wide wh = static_cast<Wide>(w) * h;
            const Wide v = static_cast<Wide>(2LL * y + 1 - t - b) * w;
            const Wide rest = wh * wh - v * v;
            if (rest < 0)
                continue;
            m = static_cast<long long>(ISqrt(rest) / h);
        }
        long long x0 = -FloorHalf(-(sum - m)); // ceil((sum - m) / 2)
        long long x1 = FloorHalf(sum + m) + 1;
        x0 = std::max<long long>(x0, l);
        x1 = std::min<long long>(x1, r);
        if (x0 < x1)
            out[i] = {static_cast<int>(x0), static_cast<int>(x1)};
    }
}

CSpan InteriorSpan(const CSpan& above, const CSpan& here, const CSpan& below)
{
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
    if (r <= l || b <= t)
        return TRUE;
    const CRect changed = GetChangedBox(CRect(l, t, r, b));
    if (changed.IsRectEmpty())
        return TRUE;
    const bool bPen = m_pPen->m_nStyle != PS_NULL;
    const bool bBrush = !m_pBrush->m_bNull;
    const int nInset = bPen ? std::max(m_pPen->m_nWidth, 1) - 1 : 0;
    const draw::CPixel pen = draw::ToPixel(m_pPen->m_cr);
    const draw::CPixel brush = draw::ToPixel(m_pBrush->m_cr);

    // Rows of the visible part, relative to xOrigin: boxes up to the cache's
    // size come from the cache (one size repeats), larger ones are worked
    // out for the visible rows alone, in surface coordinates.
    const long long w = static_cast<long long>(r) - l;
    const long long h = static_cast<long long>(b) - t;
    draw::CShapeCache& cache = GetShapeCache();
    const draw::CEllipseRow* rows;
    int xOrigin;
    if (w <= draw::CShapeCache::kMaxSide && h <= draw::CShapeCache::kMaxSide) {
        rows = cache.GetEllipse(static_cast<int>(w), static_cast<int>(h), nInset) + (changed.top - t);
        xOrigin = l;
    } else {
        cache.m_bigRows.resize(static_cast<std::size_t>(changed.Height()));
        std::vector<draw::CSpan> outer;
        std::vector<draw::CSpan> inner;
        draw::GetEllipseRows(l, t, r, b, nInset, changed.top, changed.Height(), cache.m_bigRows.data(), outer, inner);
        rows = cache.m_bigRows.data();
        xOrigin = 0;
    }

    const int n = changed.Height();
    const draw::CPixelPattern penPattern(pen);
    const draw::CPixelPattern brushPattern(brush);
    FillSpans(CRect(l, changed.top, r, changed.bottom), [&](const auto& fill) {
        for (int i = 0; i < n; ++i) {
            const draw::CEllipseRow& row = rows[i];
            const int y = changed.top + i;
            if (bPen) {
                fill(y, xOrigin + row.x0, xOrigin + row.f0, penPattern);
                fill(y, xOrigin + row.f1, xOrigin + row.x1, penPattern);
            }
            if (bBrush)
                fill(y, xOrigin + row.f0, xOrigin + row.f1, brushPattern);
        }
    });
    OnSurfaceChanged(changed);
    return TRUE;
}
