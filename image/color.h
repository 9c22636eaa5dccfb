// A colour value with the weighted blend used wherever one colour moves
// toward another, and the antialiased line drawn straight into a picture.
#pragma once

#include "platform/types/wintypes.h"

class CImage;

class CColor {
public:
    CColor(COLORREF cr = 0) : m_cr(cr) {}
    operator COLORREF() const { return m_cr; }
    // Per channel v + (((t - v) * weight) >> 8), arithmetic shift, weight 0..255.
    void Blend(const CColor& toward, int weight);

    COLORREF m_cr;
};

// Both end points included; pixels outside the picture are skipped.
void DrawSmoothLine(CImage* pImage, int x0, int y0, int x1, int y1, CColor color);
