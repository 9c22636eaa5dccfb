// Shared helpers for the painterly effect tests: pictures, progress
// receivers, an independent model of the random source and the ellipse rule.
#pragma once

#include "effects/effect.h"
#include "image/image.h"
#include "tests/effects/fixtures.h" // progress receivers, pixel comparisons

#include <cstdint>
#include <vector>

// The random source as documented, kept apart from the one under test.
class CRandomModel {
public:
    explicit CRandomModel(unsigned int seed) : m_state(seed) {}
    int Next()
    {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7FFF);
    }

private:
    std::uint32_t m_state;
};

// A picture with a different colour in (nearly) every pixel.
inline void FillGradient(CImage& image)
{
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            image.SetPixel(x, y,
                           RGB((x * 7 + y * 3) & 0xFF, (x * 2 + y * 11 + 40) & 0xFF, (x * 13 + y * 5 + 90) & 0xFF));
}

// The ellipse rule of the drawing layer: a pixel is covered when
// ((2x + 1 - l - r) h)^2 + ((2y + 1 - t - b) w)^2 <= (w h)^2.
inline bool EllipseCovers(const CRect& rc, int x, int y)
{
    const long long w = rc.right - rc.left;
    const long long h = rc.bottom - rc.top;
    if (x < rc.left || x >= rc.right || y < rc.top || y >= rc.bottom)
        return false;
    const long long a = (2LL * x + 1 - rc.left - rc.right) * h;
    const long long b = (2LL * y + 1 - rc.top - rc.bottom) * w;
    return a * a + b * b <= (w * h) * (w * h);
}

// Paints one filled ellipse the documented way: covered pixels with an
// uncovered 4-neighbour take the outline colour, the others the fill.
inline void PaintModelEllipse(CImage& image, const CRect& rc, COLORREF crOutline, COLORREF crFill)
{
    for (int y = rc.top; y < rc.bottom; ++y) {
        for (int x = rc.left; x < rc.right; ++x) {
            if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight() || !EllipseCovers(rc, x, y))
                continue;
            const bool bEdge = !EllipseCovers(rc, x - 1, y) || !EllipseCovers(rc, x + 1, y) ||
                               !EllipseCovers(rc, x, y - 1) || !EllipseCovers(rc, x, y + 1);
            image.SetPixel(x, y, bEdge ? crOutline : crFill);
        }
    }
}

// One dab worked out from six draws, as documented.
struct CModelDab {
    CRect rcBox;
    COLORREF crSampled;
    COLORREF crVaried;
};

inline int ClampModel(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

inline CModelDab ModelDab(CRandomModel& random, int x, int y, int r, const CImage& source, double dAmount)
{
    const double dInv = 1.0 / 32767.0;
    const double fx = random.Next() * dInv;
    const double fy = random.Next() * dInv;
    const int ox = static_cast<int>(fx * r);
    const int oy = static_cast<int>(fy * r);
    const int px = ClampModel(x + (fx > 0.5 ? ox : -ox), 0, source.GetWidth() - 1);
    const int py = ClampModel(y + (fy > 0.5 ? oy : -oy), 0, source.GetHeight() - 1);
    CModelDab dab;
    dab.rcBox = CRect(px - r, py - r, px + r, py + r);
    dab.crSampled = source.GetPixel(px, py);
    const double k = (random.Next() <= 16383 ? 1.0 : -1.0) * (dAmount / 32767.0);
    int channel[3] = {GetRValue(dab.crSampled), GetGValue(dab.crSampled), GetBValue(dab.crSampled)};
    for (int& c : channel)
        c = ClampModel(c + static_cast<int>(random.Next() * k), 0, 255);
    dab.crVaried = RGB(channel[0], channel[1], channel[2]);
    return dab;
}
