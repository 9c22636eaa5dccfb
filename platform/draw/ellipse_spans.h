// Which pixels an ellipse's bounding box covers, row by row: the exact
// integer rule shared by Ellipse and by wide pens.
#pragma once

namespace draw {

struct CSpan {
    int x0 = 0;
    int x1 = 0; // exclusive; x0 >= x1 means empty
    bool IsEmpty() const { return x0 >= x1; }
};

// Pixel (x, y) of box (l, t, r, b) is covered when
// ((2x + 1 - l - r) * h)^2 + ((2y + 1 - t - b) * w)^2 <= (w * h)^2;
// covered pixels of a row form one span.
CSpan EllipseRowSpan(int l, int t, int r, int b, int y);

// The covered spans of rows [y0, y0 + n) into out.
void EllipseRowSpans(int l, int t, int r, int b, int y0, int n, CSpan* out);

// The covered pixels of a row whose four neighbours are all covered, from
// the covered spans of the row above, the row and the row below.
CSpan InteriorSpan(const CSpan& above, const CSpan& here, const CSpan& below);

} // namespace draw
