// Page curl: the picture's corner looks lifted and rolled into a cone. The
// strip the page no longer covers shows the back colour, the roll is shaded
// like a glossy cylinder, its open mouth is darkened, and a thin antialiased
// line in the back colour marks the fold edge. No pixel moves.
#include "effects/pagecurl.h"

#include "image/color.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Glossy cylinder profile: index 0 at the outer side of the roll, 59 at the
// fold edge.
const double kCurlShade[60] = {
    0.55, 0.5,  0.45, 0.4,  0.35, 0.3,  0.22, 0.15, 0.08, 0.0,  //
    0.04, 0.07, 0.1,  0.15, 0.2,  0.25, 0.3,  0.4,  0.45, 0.5,  //
    0.55, 0.6,  0.7,  0.8,  0.85, 0.9,  0.97, 0.95, 1.0,  1.0,  //
    1.0,  1.0,  1.0,  1.0,  1.0,  1.0,  0.97, 0.95, 0.93, 0.9,  //
    0.87, 0.85, 0.83, 0.8,  0.75, 0.7,  0.65, 0.6,  0.55, 0.5,  //
    0.45, 0.4,  0.3,  0.3,  0.4,  0.5,  0.6,  0.65, 0.6,  0.5,  //
};

// The geometry's own constants: a short pi, and an epsilon that keeps
// divisors away from zero.
const double kPi = 3.14159;
const double kDegree = 0.005555555555555556;
const double kEpsilon = 0.00001;

bool MirrorsX(int nKind)
{
    return nKind == 1 || nKind == 3 || nKind == 4 || nKind == 6;
}

bool MirrorsY(int nKind)
{
    return nKind == 1 || nKind == 2 || nKind == 4 || nKind == 7;
}

double Clamp01(double v)
{
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

void SetBackPixel(BYTE* p, COLORREF cr)
{
    p[0] = GetBValue(cr);
    p[1] = GetGValue(cr);
    p[2] = GetRValue(cr);
}

// Darkens toward the fold edge: D = 255 is lightest.
void ShadePixel(BYTE* p, int nDarkness)
{
    for (int i = 0; i < 3; ++i)
        p[i] = static_cast<BYTE>((p[i] * nDarkness) >> 8);
}

// Moves every channel toward the grey level S by k / 256.
void ShadePaper(BYTE* p, int nLevel, int k)
{
    for (int i = 0; i < 3; ++i)
        p[i] = static_cast<BYTE>(p[i] + (((nLevel - p[i]) * k) >> 8));
}

// The cone's set-up in the frame whose origin is the fold corner.
struct CCurlGeometry {
    int nFx, nFy, nMx, nMy, nPx, nPy;
    double kF, kP, kD, dFarAngle;

    void FinishSlopes()
    {
        kF = nFy / (kEpsilon + nFx);
        kP = nPy / (kEpsilon + nPx);
        kD = (nPy - nFy) / ((nPx - nFx) + kEpsilon);
        dFarAngle = std::acos(nPx / (std::sqrt(std::pow(nPy, 2.0) + std::pow(nPx, 2.0)) + kEpsilon));
    }

    double Distance(int x, int y) const
    {
        return std::sqrt(std::pow(static_cast<double>(x - nMx), 2.0) + std::pow(static_cast<double>(y - nMy), 2.0));
    }
};

// The first x in [lo, hi) where a predicate that turns from false to true
// (and stays true) holds; hi when it never does.
template <class Pred>
int FirstTrue(int lo, int hi, Pred&& pred)
{
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (pred(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// The angular position s of a wedge pixel, from the angle a = atan2(y, x)
// (horizontal rolls) or atan2(y, x + epsilon) (vertical ones).
struct CAngleMap {
    double dStart; // beta, or the far angle
    double dSpan;

    double GetPosition(double a) const { return Clamp01((a - dStart) / dSpan); }
};

// Shadow darkness from s: trunc(s * 255) or, mirrored, trunc((1 - s) * 255).
int GetDarkness(double s, bool bFromFar)
{
    return static_cast<int>((bFromFar ? s : 1 - s) * 255.0);
}

// Shade index from s: 59 (1 - s) for horizontal rolls, 59 s for vertical.
double GetShadeIndex(double s, bool bHorizontal)
{
    return bHorizontal ? 59.0 * (1 - s) : 59.0 * s;
}

// Shadow darkness and paper shade of a wedge pixel from its angle.
struct CCurlShader {
    CAngleMap map;
    bool bHorizontal;
    int k; // paper shading weight

    void Shade(BYTE* p, bool bShadow, double a) const
    {
        const double s = map.GetPosition(a);
        if (bShadow)
            ShadePixel(p, GetDarkness(s, bHorizontal));
        else
            ShadePaper(p, CPageCurlEffect::GetShadeLevel(GetShadeIndex(s, bHorizontal)), k);
    }
};

// Maps frame x to the pixel of a row: col = x, or W - x when mirrored.
struct CRowMap {
    BYTE* pRow;
    int nWidth;
    bool bMirrorX;

    BYTE* Pixel(int x) const { return pRow + 3 * static_cast<std::ptrdiff_t>(bMirrorX ? nWidth - x : x); }

    // Frame x in [x0, x1) to the back colour.
    void FillBack(int x0, int x1, COLORREF cr) const
    {
        if (x0 >= x1)
            return;
        BYTE* p = bMirrorX ? Pixel(x1 - 1) : Pixel(x0);
        for (int i = x0; i < x1; ++i, p += 3)
            SetBackPixel(p, cr);
    }
};

} // namespace

CPageCurlEffect::CPageCurlEffect(int nKind, double dFoldAngle, double dShadeOpacity)
    : CEffect("Page Curl"), m_nKind(nKind), m_dFoldAngle(dFoldAngle), m_dShadeOpacity(dShadeOpacity),
      m_backColor(0xFFFFFF)
{
}

void CPageCurlEffect::SetBackColor(COLORREF color)
{
    m_backColor = color;
}

int CPageCurlEffect::GetShadeLevel(double u)
{
    if (!(u >= 0.0))
        u = 0.0; // also a NaN from a degenerate geometry: stay inside the table
    if (u > 59.0)
        u = 59.0;
    // floor and ceil: u is not negative here.
    const int i0 = static_cast<int>(u);
    const int i1 = i0 + (u > i0 ? 1 : 0);
    const double f = u - i0;
    // The entry at i0 always gets the smaller weight.
    const double lo = std::min(1.0 - f, f);
    const double hi = std::max(1.0 - f, f);
    return static_cast<int>((kCurlShade[i0] * lo + kCurlShade[i1] * hi) * 255.0) & 0xFF;
}

BOOL CPageCurlEffect::Apply(CImage* pImage, CImage* /*pExtra*/)
{
    switch (m_nKind) {
    case 0:
    case 3:
    case 4:
    case 7: return CurlHorizontal(pImage);
    case 1:
    case 2:
    case 5:
    case 6: return CurlVertical(pImage);
    default: return TRUE;
    }
}

BOOL CPageCurlEffect::CurlHorizontal(CImage* pImage)
{
    const int nWidth = pImage->GetWidth();
    const int nHeight = pImage->GetHeight();
    const double W = nWidth;
    const bool bMirrorX = MirrorsX(m_nKind);
    const bool bMirrorY = MirrorsY(m_nKind);

    CCurlGeometry geo;
    const double beta = m_dFoldAngle * kPi * kDegree;
    const double R = W * std::tan(beta) / kPi;
    geo.nFx = static_cast<int>(R * std::sin(beta) + (W - R));
    geo.nFy = static_cast<int>(geo.nFx * std::tan(beta));
    geo.nMx = static_cast<int>(W - R);
    geo.nMy = static_cast<int>(geo.nFy + R * std::cos(beta));
    geo.nPx = static_cast<int>(geo.nMx - R * std::sin(beta));
    geo.nPy = static_cast<int>(geo.nMy + R * std::cos(beta));
    geo.FinishSlopes();
    const int k = static_cast<int>(m_dShadeOpacity * 255.0);
    const CCurlShader shader = {{beta, (geo.dFarAngle - beta) + kEpsilon}, true, k};
    // With slopes of at least 0 the two ray tests change once along a row.
    const bool bMonotone = geo.kF >= 0.0 && geo.kP >= 0.0;
    const int xFirst = bMirrorX ? 1 : 0;
    const int xEnd = xFirst + nWidth;

    for (int row = 0; row < nHeight; ++row) {
        const CRowMap map = {pImage->GetPixelAddress(0, row), nWidth, bMirrorX};
        const int y = bMirrorY ? nHeight - row : row;
        const auto isBack = [&](int x) { return geo.kF * x > y; };
        const auto isFlat = [&](int x) { return geo.kP * x < y; };
        int xWedge = xFirst, xBack = xEnd;
        if (bMonotone) {
            xBack = FirstTrue(xFirst, xEnd, isBack);
            xWedge = FirstTrue(xFirst, xBack, [&](int x) { return !isFlat(x); });
            map.FillBack(xBack, xEnd, m_backColor);
        }
        // 0 flat, 1 back colour, 2 shadow, 3 rolled paper.
        const auto classify = [&](int x) {
            if (isBack(x))
                return 1;
            if (isFlat(x))
                return 0;
            const double Ly = geo.kD * (x - geo.nPx) + geo.nPy;
            const double d = geo.Distance(x, y);
            if (d <= R || (y > Ly && y > geo.nMy))
                return 2;
            return x > geo.nFx ? 1 : 3;
        };
        for (int x = xWedge; x < xBack; ++x) {
            const int nClass = classify(x);
            if (nClass == 1)
                SetBackPixel(map.Pixel(x), m_backColor);
            else if (nClass >= 2)
                shader.Shade(map.Pixel(x), nClass == 2, std::atan2(static_cast<double>(y), static_cast<double>(x)));
        }
        if (ReportStepCancelled())
            return FALSE;
    }

    const int x1 = bMirrorX ? nWidth - 3 : 3;
    const int y1 = bMirrorY ? nHeight - 1 : 1;
    const int x2 = bMirrorX ? nWidth - geo.nFx : geo.nFx;
    const int y2 = bMirrorY ? nHeight - geo.nFy : geo.nFy;
    DrawSmoothLine(pImage, x1, y1, x2, y2, CColor(m_backColor));
    return TRUE;
}

BOOL CPageCurlEffect::CurlVertical(CImage* pImage)
{
    const int nWidth = pImage->GetWidth();
    const int nHeight = pImage->GetHeight();
    const double H = nHeight;
    const bool bMirrorX = MirrorsX(m_nKind);
    const bool bMirrorY = MirrorsY(m_nKind);

    CCurlGeometry geo;
    const double theta = kPi * 0.5 - m_dFoldAngle * kPi * kDegree;
    const double R = H / (std::tan(theta) + kEpsilon) / kPi;
    geo.nFy = static_cast<int>(R * std::cos(theta) + (H - R));
    geo.nFx = static_cast<int>(geo.nFy / (std::tan(theta) + kEpsilon));
    geo.nMy = static_cast<int>(H - R);
    geo.nMx = static_cast<int>(geo.nFx + R * std::sin(theta));
    geo.nPx = static_cast<int>(geo.nMx + R * std::sin(theta));
    geo.nPy = static_cast<int>(geo.nMy - R * std::cos(theta));
    geo.FinishSlopes();
    const int k = static_cast<int>(m_dShadeOpacity * 255.0);
    const CCurlShader shader = {{geo.dFarAngle, (theta - geo.dFarAngle) + kEpsilon}, false, k};
    const bool bMonotone = geo.kF >= 0.0 && geo.kP >= 0.0;
    const int xFirst = bMirrorX ? 1 : 0;
    const int xEnd = xFirst + nWidth;

    for (int row = 0; row < nHeight; ++row) {
        const CRowMap map = {pImage->GetPixelAddress(0, row), nWidth, bMirrorX};
        const int y = bMirrorY ? nHeight - row : row;
        const auto isBack = [&](int x) { return y > geo.kF * x; };
        const auto isFlat = [&](int x) { return geo.kP * x > y; };
        int xWedge = xFirst, xFlat = xEnd;
        if (bMonotone) {
            xWedge = FirstTrue(xFirst, xEnd, [&](int x) { return !isBack(x); });
            xFlat = FirstTrue(xWedge, xEnd, isFlat);
            map.FillBack(xFirst, xWedge, m_backColor);
        }
        // 0 flat, 1 back colour, 2 shadow, 3 rolled paper.
        const auto classify = [&](int x) {
            if (isBack(x))
                return 1;
            if (isFlat(x))
                return 0;
            const double Ly = geo.kD * (x - geo.nPx) + geo.nPy;
            const double d = geo.Distance(x, y);
            if (d <= R || (y > Ly && x > geo.nMx))
                return 2;
            return y > geo.nFy ? 1 : 3;
        };
        for (int x = xWedge; x < xFlat; ++x) {
            const int nClass = classify(x);
            if (nClass == 1)
                SetBackPixel(map.Pixel(x), m_backColor);
            else if (nClass >= 2)
                shader.Shade(map.Pixel(x), nClass == 2, std::atan2(static_cast<double>(y), x + kEpsilon));
        }
        if (ReportStepCancelled())
            return FALSE;
    }

    const int x1 = bMirrorX ? nWidth - 1 : 1;
    const int y1 = bMirrorY ? nHeight - 2 : 2;
    const int x2 = bMirrorX ? nWidth - geo.nFx : geo.nFx;
    const int y2 = bMirrorY ? nHeight - (geo.nFy + 1) : geo.nFy + 1;
    DrawSmoothLine(pImage, x1, y1, x2, y2, CColor(m_backColor));
    return TRUE;
}
