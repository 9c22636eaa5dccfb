// Page curl: the picture's corner looks lifted and rolled into a cone. The
// strip the page no longer covers shows the back colour, the roll is shaded
// like a glossy cylinder, its open mouth is darkened, and a thin antialiased
// line in the back colour marks the fold edge. No pixel moves.
#include "effects/pagecurl.h"

#include "effects/nearangle.h"
#include "image/color.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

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

// The glossy profile at shade index u in 0..59, before scaling to a level:
// the two neighbouring entries, the one at floor(u) with the smaller weight.
double GetShadeBlend(double u)
{
    const int i0 = static_cast<int>(u);
    const int i1 = i0 + (u > i0 ? 1 : 0);
    const double f = u - i0;
    const double lo = std::min(1.0 - f, f);
    const double hi = std::max(1.0 - f, f);
    return kCurlShade[i0] * lo + kCurlShade[i1] * hi;
}

// Whether every shade index between u1 and u2 gives the level u1 gives. The
// blend is linear only between a table entry and the middle of its
// interval, so both ends must lie in one such half; there the computed
// values stray from that line by a few 1e-16, far inside the margin.
bool IsSteadyShade(double u1, double u2)
{
    if (u1 == u2)
        return true;
    if (u1 > u2)
        std::swap(u1, u2);
    const int i = static_cast<int>(u1);
    if (!(u1 > i) || static_cast<int>(u2) != i)
        return false;
    // On the flat top of the profile the blend is 1 * lo + 1 * hi =
    // f + (1 - f), which rounds to exactly 1 for every f: level 255, where
    // the margin below would always fail.
    if (kCurlShade[i] == 1.0 && kCurlShade[i + 1] == 1.0)
        return true;
    const double f1 = u1 - i;
    const double f2 = u2 - i;
    if (!((f1 < 0.5 && f2 < 0.5) || (f1 > 0.5 && f2 > 0.5)))
        return false;
    const double v1 = GetShadeBlend(u1) * 255.0;
    const double v2 = GetShadeBlend(u2) * 255.0;
    return std::floor(std::min(v1, v2) - 1e-9) == std::floor(std::max(v1, v2) + 1e-9);
}

// A row's shaded pixels in frame order: where each is, whether it is in the
// shadow, its frame x as the angle takes it, and room for its angle.
struct CShadeBatch {
    explicit CShadeBatch(int nWidth)
        : m_pPixels(static_cast<std::size_t>(std::max(nWidth, 0)) + 1), m_bShadow(m_pPixels.size()),
          m_x(m_pPixels.size()), m_angles(m_pPixels.size())
    {
    }
    void Add(BYTE* p, bool bShadow, double x)
    {
        m_pPixels[m_nCount] = p;
        m_bShadow[m_nCount] = bShadow;
        m_x[m_nCount] = x;
        ++m_nCount;
    }

    std::vector<BYTE*> m_pPixels;
    std::vector<char> m_bShadow;
    std::vector<double> m_x;
    std::vector<double> m_angles;
    int m_nCount = 0;
};

// Shadow darkness and paper shade of a wedge pixel from its angle
// atan2(y, x). The fast angle is good to dDoubt, and darkness and index
// follow the angle monotonically: positions at twice that distance
// either side (there the product by the span's inverse cannot cross the
// library's quotient) bracket the library's position, so when both give
// the same shade the library's angle gives it too, and only the rare pixel
// on a shade boundary needs the library call.
struct CCurlShader {
    CAngleMap map;
    bool bHorizontal;
    int k;         // paper shading weight
    double dDoubt; // bound on the fast angle's distance from the library's

    // The pixels of one row, their fast angles found first in one loop
    // without branches to mispredict.
    void ShadeRow(CShadeBatch& batch, double y) const
    {
        const int n = batch.m_nCount;
        batch.m_nCount = 0;
        if (!(std::fabs(map.dSpan) > 1e-6)) {
            for (int i = 0; i < n; ++i) // too narrow a span to bracket
                ShadeExactly(batch.m_pPixels[i], batch.m_bShadow[i], y, batch.m_x[i]);
            return;
        }
        for (int i = 0; i < n; ++i)
            batch.m_angles[i] = GetNearAngle(y, batch.m_x[i]);
        const double dInvSpan = 1.0 / map.dSpan;
        for (int i = 0; i < n; ++i)
            Shade(batch.m_pPixels[i], batch.m_bShadow[i], y, batch.m_x[i], batch.m_angles[i] - map.dStart, dInvSpan);
    }

    // a is the fast angle less the map's start.
    void Shade(BYTE* p, bool bShadow, double y, double x, double a, double dInvSpan) const
    {
        const double s1 = Clamp01((a - 2 * dDoubt) * dInvSpan);
        const double s2 = Clamp01((a + 2 * dDoubt) * dInvSpan);
        if (bShadow) {
            const int nDarkness = GetDarkness(s1, bHorizontal);
            if (nDarkness == GetDarkness(s2, bHorizontal)) {
                ShadePixel(p, nDarkness);
                return;
            }
        } else {
            const double u1 = GetShadeIndex(s1, bHorizontal);
            if (IsSteadyShade(u1, GetShadeIndex(s2, bHorizontal))) {
                ShadePaper(p, CPageCurlEffect::GetShadeLevel(u1), k);
                return;
            }
        }
        ShadeExactly(p, bShadow, y, x);
    }

    void ShadeExactly(BYTE* p, bool bShadow, double y, double x) const
    {
        const double s = map.GetPosition(std::atan2(y, x));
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
      m_backColor(0xFFFFFF), m_dAngleDoubt(kNearAngleError)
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
    return static_cast<int>(GetShadeBlend(u) * 255.0) & 0xFF;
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
    const CCurlShader shader = {{beta, (geo.dFarAngle - beta) + kEpsilon}, true, k, m_dAngleDoubt};
    CShadeBatch batch(nWidth);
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
                batch.Add(map.Pixel(x), nClass == 2, x);
        }
        shader.ShadeRow(batch, y);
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
    const CCurlShader shader = {{geo.dFarAngle, (theta - geo.dFarAngle) + kEpsilon}, false, k, m_dAngleDoubt};
    CShadeBatch batch(nWidth);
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
                batch.Add(map.Pixel(x), nClass == 2, x + kEpsilon);
        }
        shader.ShadeRow(batch, y);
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
