// Ellipse rows from the coverage and outline rules, and the cache of the
// last ellipse box and pen disc. The rule depends only on positions within
// the box, so rows worked out at the origin hold for the same box anywhere.
#include "platform/draw/shape_cache.h"

#include <algorithm>

namespace draw {

void GetEllipseRows(int l, int t, int r, int b, int nInset, int y0, int n, CEllipseRow* out, std::vector<CSpan>& outer,
                    std::vector<CSpan>& inner)
{
    // The outline rule looks at the row above and below: one more each side.
    outer.resize(static_cast<std::size_t>(n) + 2);
    EllipseRowSpans(l, t, r, b, y0 - 1, n + 2, outer.data());
    const CSpan* pInner = outer.data();
    if (nInset > 0) {
        inner.resize(static_cast<std::size_t>(n) + 2);
        EllipseRowSpans(l + nInset, t + nInset, r - nInset, b - nInset, y0 - 1, n + 2, inner.data());
        pInner = inner.data();
    }
    for (int i = 0; i < n; ++i) {
        const CSpan& span = outer[i + 1];
        CEllipseRow& row = out[i];
        if (span.IsEmpty()) {
            row = CEllipseRow();
            continue;
        }
        CSpan fill = InteriorSpan(pInner[i], pInner[i + 1], pInner[i + 2]);
        fill.x0 = std::max(fill.x0, span.x0);
        fill.x1 = std::min(fill.x1, span.x1);
        if (fill.IsEmpty())
            row = {span.x0, span.x1, span.x1, span.x1}; // all outline
        else
            row = {span.x0, fill.x0, fill.x1, span.x1};
    }
}

const CEllipseRow* CShapeCache::GetEllipse(int w, int h, int nInset)
{
    if (w != m_nEllipseWidth || h != m_nEllipseHeight || nInset != m_nEllipseInset) {
        m_ellipse.resize(static_cast<std::size_t>(h));
        GetEllipseRows(0, 0, w, h, nInset, 0, h, m_ellipse.data(), m_outer, m_inner);
        m_nEllipseWidth = w;
        m_nEllipseHeight = h;
        m_nEllipseInset = nInset;
    }
    return m_ellipse.data();
}

const CSpan* CShapeCache::GetPenDisc(int nWidth)
{
    if (nWidth != m_nDiscWidth) {
        const int nHalf = nWidth / 2;
        m_disc.resize(static_cast<std::size_t>(nWidth));
        EllipseRowSpans(0, 0, nWidth, nWidth, 0, nWidth, m_disc.data());
        for (CSpan& span : m_disc) {
            span.x0 -= nHalf;
            span.x1 -= nHalf;
        }
        m_nDiscWidth = nWidth;
    }
    return m_disc.data();
}

} // namespace draw
