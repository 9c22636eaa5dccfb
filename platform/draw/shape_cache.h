// Shapes a drawing context keeps between calls: painterly effects draw tens
// of thousands of ellipses of one size and lines with one pen, so the rows
// of the last ellipse box and the last pen disc are worked out once.
#pragma once

#include "platform/draw/ellipse_spans.h"

#include <vector>

namespace draw {

// One row of an ellipse: pen [x0, f0), brush [f0, f1), pen [f1, x1), with
// x0 <= f0 <= f1 <= x1; a row outside the shape has x0 == x1.
struct CEllipseRow {
    int x0 = 0;
    int f0 = 0;
    int f1 = 0;
    int x1 = 0;
};

// Rows [y0, y0 + n) of the box (l, t, r, b) whose outline is what is not
// interior to the box shrunk by nInset on every side; spans in box
// coordinates. outer and inner hold n + 2 spans of scratch each.
void GetEllipseRows(int l, int t, int r, int b, int nInset, int y0, int n, CEllipseRow* out, std::vector<CSpan>& outer,
                    std::vector<CSpan>& inner);

class CShapeCache {
public:
    // Largest box side kept; bigger ellipses are worked out row by row for
    // the visible rows only.
    static constexpr int kMaxSide = 4096;

    // The h rows of a w x h box at the origin (w, h in 1..kMaxSide).
    const CEllipseRow* GetEllipse(int w, int h, int nInset);
    // The w rows of the disc a pen nWidth >= 2 wide stamps, x relative to
    // the point; row k is nWidth / 2 rows above the point plus k.
    const CSpan* GetPenDisc(int nWidth);

    // Scratch for callers: row spans of a wide line, ellipse rows of a large box.
    std::vector<CSpan> m_lineRows;
    std::vector<CEllipseRow> m_bigRows;

private:
    int m_nEllipseWidth = 0;
    int m_nEllipseHeight = 0;
    int m_nEllipseInset = -1;
    std::vector<CEllipseRow> m_ellipse;
    std::vector<CSpan> m_outer;
    std::vector<CSpan> m_inner;
    int m_nDiscWidth = 0;
    std::vector<CSpan> m_disc;
};

} // namespace draw
