// Page curl: the picture's corner looks lifted and rolled into a cone. The
// strip the page no longer covers shows the back colour, the roll is shaded
// like a glossy cylinder, its open mouth is darkened, and a thin antialiased
// line in the back colour marks the fold edge. No pixel moves.
#include "effects/pagecurl.h"

#include "effects/bands.h"
#include "effects/nearangle.h"
#include "image/color.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace {

// Where the page is rolled, in a frame whose origin is the lifted corner:
// along the top edge (horizontal) or the left one (vertical), frame x
// running W - column where the corner is on the right (mirrored in x) and
// frame y running H - row where it is at the bottom (mirrored in y).
struct COrientation {
    bool bVertical;
    bool bMirrorX;
    bool bMirrorY;
};

// Kinds 0..7.
constexpr COrientation kOrientations[8] = {
    {false, false, false}, {true, true, true},   {true, false, true}, {false, true, false},
    {false, true, true},   {true, false, false}, {true, true, false}, {false, false, true},
};

// The geometry's own constants: a short pi, and an epsilon that keeps
// divisors away from zero.
const double kPi = 3.14159;
const double kDegree = 0.005555555555555556;
const double kEpsilon = 0.00001;

double Clamp01(double v)
{
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

// The place s of a wedge pixel across the wedge, from its angle.
struct CAngleMap {
    double dStart; // the fold angle, or the far ray's angle
    double dSpan;

    double GetPosition(double a) const { return Clamp01((a - dStart) / dSpan); }
};

// The cone, in frame coordinates (x along the picture's width, y down its
// height, from the lifted corner):
//   F = (nFx, nFy)  the fold point: the fold edge runs from the corner to it;
//                   one end of the diameter of the roll's open mouth
//   M = (nMx, nMy)  the centre of the mouth, a circle of radius dRadius
//   P = (nPx, nPy)  the other end of that diameter, on the roll's far side
//   kF, kP          slopes y / x of the rays from the corner through F and P:
//                   the uncovered strip lies beyond the fold ray, the flat
//                   page beyond the far ray, the roll between them
//   kD              slope of the diameter from F to P
//   angles          a wedge pixel's angle from the corner to its place s
//                   (0..1) across the wedge
//   nLineX, nLineY  where the fold line starts; it ends at F (a horizontal
//                   roll) or one below it (a vertical one)
struct CCurlGeometry {
    double dRadius;
    int nFx, nFy, nMx, nMy, nPx, nPy;
    double kF, kP, kD;
    CAngleMap angles;
    int nLineX, nLineY;

    // kF, kP, kD and the far ray's angle, from the points.
    double FinishSlopes()
    {
        kF = nFy / (kEpsilon + nFx);
        kP = nPy / (kEpsilon + nPx);
        kD = (nPy - nFy) / ((nPx - nFx) + kEpsilon);
        return std::acos(nPx / (std::sqrt(std::pow(nPy, 2.0) + std::pow(nPx, 2.0)) + kEpsilon));
    }

    double Distance(int x, int y) const
    {
        return std::sqrt(std::pow(static_cast<double>(x - nMx), 2.0) + std::pow(static_cast<double>(y - nMy), 2.0));
    }
};

// A roll along the top edge of a picture W wide.
CCurlGeometry HorizontalGeometry(double W, double dFoldAngle)
{
    const double beta = dFoldAngle * kPi * kDegree;
    CCurlGeometry geo;
    geo.dRadius = W * std::tan(beta) / kPi;
    const double R = geo.dRadius;
    geo.nFx = static_cast<int>(R * std::sin(beta) + (W - R));
    geo.nFy = static_cast<int>(geo.nFx * std::tan(beta));
    geo.nMx = static_cast<int>(W - R);
    geo.nMy = static_cast<int>(geo.nFy + R * std::cos(beta));
    geo.nPx = static_cast<int>(geo.nMx - R * std::sin(beta));
    geo.nPy = static_cast<int>(geo.nMy + R * std::cos(beta));
    const double dFarAngle = geo.FinishSlopes();
    geo.angles = {beta, (dFarAngle - beta) + kEpsilon};
    geo.nLineX = 3;
    geo.nLineY = 1;
    return geo;
}

// A roll along the left edge of a picture H high.
CCurlGeometry VerticalGeometry(double H, double dFoldAngle)
{
    const double theta = kPi * 0.5 - dFoldAngle * kPi * kDegree;
    CCurlGeometry geo;
    geo.dRadius = H / (std::tan(theta) + kEpsilon) / kPi;
    const double R = geo.dRadius;
    geo.nFy = static_cast<int>(R * std::cos(theta) + (H - R));
    geo.nFx = static_cast<int>(geo.nFy / (std::tan(theta) + kEpsilon));
    geo.nMy = static_cast<int>(H - R);
    geo.nMx = static_cast<int>(geo.nFx + R * std::sin(theta));
    geo.nPx = static_cast<int>(geo.nMx + R * std::sin(theta));
    geo.nPy = static_cast<int>(geo.nMy - R * std::cos(theta));
    const double dFarAngle = geo.FinishSlopes();
    geo.angles = {dFarAngle, (theta - dFarAngle) + kEpsilon};
    geo.nLineX = 1;
    geo.nLineY = 2;
    return geo;
}

enum class CPixelClass { Flat, Back, Shadow, Paper };

// The rule for the pixel at frame (x, y): the back colour beyond the fold
// ray, the flat page beyond the far ray; between them the shadow inside
// the mouth or beyond its diameter on the mouth's side, else the back
// colour past the fold point, else rolled paper.
template <bool bVertical>
bool IsBeyondFoldRay(const CCurlGeometry& geo, int x, int y)
{
    return bVertical ? y > geo.kF * x : geo.kF * x > y;
}

template <bool bVertical>
bool IsBeyondFarRay(const CCurlGeometry& geo, int x, int y)
{
    return bVertical ? geo.kP * x > y : geo.kP * x < y;
}

// Inlined into the row loop, where most of the wedge's time goes.
template <bool bVertical>
[[gnu::always_inline]] inline CPixelClass ClassifyPixel(const CCurlGeometry& geo, int x, int y)
{
    if (IsBeyondFoldRay<bVertical>(geo, x, y))
        return CPixelClass::Back;
    if (IsBeyondFarRay<bVertical>(geo, x, y))
        return CPixelClass::Flat;
    const double Ly = geo.kD * (x - geo.nPx) + geo.nPy;
    const double d = geo.Distance(x, y);
    // The mouth's side of the centre is across the roll: y for a horizontal
    // one, x for a vertical one; the fold point along it.
    if (d <= geo.dRadius || (y > Ly && (bVertical ? x > geo.nMx : y > geo.nMy)))
        return CPixelClass::Shadow;
    const bool bPastFold = bVertical ? y > geo.nFy : x > geo.nFx;
    return bPastFold ? CPixelClass::Back : CPixelClass::Paper;
}

// Then the shade of a wedge pixel from its place s across the wedge, found
// from its angle atan2(y, x) (x + epsilon for vertical rolls): the shadow
// darkens it by trunc(s x 255) (horizontal rolls) or trunc((1 - s) x 255);
// rolled paper moves toward the grey level of the glossy profile at shade
// index 59 (1 - s) (horizontal) or 59 s by the opacity k / 256.

// Glossy cylinder profile: index 0 at the outer side of the roll, 59 at the
// fold edge.
const double kCurlShade[60] = {
    0.55, 0.5,  0.45, 0.4,  0.35, 0.3,  0.22, 0.15, 0.08, 0.0, //
    0.04, 0.07, 0.1,  0.15, 0.2,  0.25, 0.3,  0.4,  0.45, 0.5, //
    0.55, 0.6,  0.7,  0.8,  0.85, 0.9,  0.97, 0.95, 1.0,  1.0, //
    1.0,  1.0,  1.0,  1.0,  1.0,  1.0,  0.97, 0.95, 0.93, 0.9, //
    0.87, 0.85, 0.83, 0.8,  0.75, 0.7,  0.65, 0.6,  0.55, 0.5, //
    0.45, 0.4,  0.3,  0.3,  0.4,  0.5,  0.6,  0.65, 0.6,  0.5, //
};

int GetDarkness(double s, bool bHorizontal)
{
    return static_cast<int>((bHorizontal ? s : 1 - s) * 255.0);
}

double GetShadeIndex(double s, bool bHorizontal)
{
    return bHorizontal ? 59.0 * (1 - s) : 59.0 * s;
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

void SetBackPixel(BYTE* p, COLORREF cr)
{
    p[0] = GetBValue(cr);
    p[1] = GetGValue(cr);
    p[2] = GetRValue(cr);
}

// What follows finds the same pixels faster: the rows' runs of back colour
// and flat page by bisection, the wedge angles in batches by a fast arc
// tangent.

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

// The wedge pixels' shades by the rule above (ShadeExactly, from the
// library's arc tangent), with the fast angle wherever it gives the same.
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
        // The fast angle is within dDoubt of the library's (nearangle.h),
        // and darkness and shade index follow the angle monotonically: the
        // places 2 x dDoubt either side (twice, so that multiplying by the
        // span's inverse instead of dividing by the span cannot cross the
        // library's quotient) bracket the library's place. Where both ends
        // give one shade the library's angle gives it too; only the rare
        // pixel on a shade boundary needs the library call.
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

// Rows [nFirst, nEnd) of one orientation, each split into its runs of flat
// page, wedge and back colour; fnRowDone() after each row answers TRUE to
// stop. Each row is read and written on its own.
// The set-up is taken by value: copies of its own the compiler knows no
// pixel store can change, so it keeps them in registers.
template <bool bVertical, class RowDoneFn>
BOOL CurlRows(CImage* pImage, int nFirst, int nEnd, const COrientation orientation, const CCurlGeometry geo,
              COLORREF crBack, const CCurlShader shader, RowDoneFn&& fnRowDone)
{
    const int nWidth = pImage->GetWidth();
    const int nHeight = pImage->GetHeight();
    CShadeBatch batch(nWidth);
    // With slopes of at least 0 the two ray tests change once along a row.
    const bool bMonotone = geo.kF >= 0.0 && geo.kP >= 0.0;
    const int xFirst = orientation.bMirrorX ? 1 : 0;
    const int xEnd = xFirst + nWidth;

    for (int row = nFirst; row < nEnd; ++row) {
        const CRowMap map = {pImage->GetPixelAddress(0, row), nWidth, orientation.bMirrorX};
        const int y = orientation.bMirrorY ? nHeight - row : row;
        const auto isBack = [&](int x) { return IsBeyondFoldRay<bVertical>(geo, x, y); };
        const auto isFlat = [&](int x) { return IsBeyondFarRay<bVertical>(geo, x, y); };
        // The wedge [xWedge, xWedgeEnd) between the runs: the back colour
        // wins where both ray tests hold, so its run is found first. Along a
        // frame row a horizontal roll has flat page, wedge, back colour; a
        // vertical one back colour, wedge, flat page.
        int xWedge = xFirst;
        int xWedgeEnd = xEnd;
        if (bMonotone) {
            if constexpr (bVertical) {
                xWedge = FirstTrue(xFirst, xEnd, [&](int x) { return !isBack(x); });
                xWedgeEnd = FirstTrue(xWedge, xEnd, isFlat);
                map.FillBack(xFirst, xWedge, crBack);
            } else {
                xWedgeEnd = FirstTrue(xFirst, xEnd, isBack);
                xWedge = FirstTrue(xFirst, xWedgeEnd, [&](int x) { return !isFlat(x); });
                map.FillBack(xWedgeEnd, xEnd, crBack);
            }
        }
        for (int x = xWedge; x < xWedgeEnd; ++x) {
            const CPixelClass pixelClass = ClassifyPixel<bVertical>(geo, x, y);
            if (pixelClass == CPixelClass::Back)
                SetBackPixel(map.Pixel(x), crBack);
            else if (pixelClass != CPixelClass::Flat) // the angle at x, at x + epsilon for vertical rolls
                batch.Add(map.Pixel(x), pixelClass == CPixelClass::Shadow, bVertical ? x + kEpsilon : x);
        }
        shader.ShadeRow(batch, y);
        if (fnRowDone())
            return FALSE;
    }
    return TRUE;
}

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

BOOL CPageCurlEffect::ApplyRun(CImage* pImage, CImage* /*pExtra*/, const CEffectRun& run) const
{
    if (m_nKind < 0 || m_nKind >= static_cast<int>(std::size(kOrientations)))
        return TRUE;
    const COrientation& orientation = kOrientations[m_nKind];
    const int nWidth = pImage->GetWidth();
    const int nHeight = pImage->GetHeight();
    const CCurlGeometry geo = orientation.bVertical ? VerticalGeometry(nHeight, m_dFoldAngle)
                                                    : HorizontalGeometry(nWidth, m_dFoldAngle);
    const int k = static_cast<int>(m_dShadeOpacity * 255.0);
    const CCurlShader shader = {geo.angles, !orientation.bVertical, k, m_dAngleDoubt};
    const BOOL bDone = CBands(run, nHeight).RunRows([&](int nFirst, int nEnd, auto&& fnRowDone) {
        return orientation.bVertical
                   ? CurlRows<true>(pImage, nFirst, nEnd, orientation, geo, m_backColor, shader, fnRowDone)
                   : CurlRows<false>(pImage, nFirst, nEnd, orientation, geo, m_backColor, shader, fnRowDone);
    });
    if (!bDone)
        return FALSE;

    // The fold line, from near the corner to the fold point (one below it
    // for a vertical roll), mirrored as the frame is.
    const int nLineEndY = orientation.bVertical ? geo.nFy + 1 : geo.nFy;
    auto col = [&](int x) { return orientation.bMirrorX ? nWidth - x : x; };
    auto row = [&](int y) { return orientation.bMirrorY ? nHeight - y : y; };
    DrawSmoothLine(pImage, col(geo.nLineX), row(geo.nLineY), col(geo.nFx), row(nLineEndY), CColor(m_backColor));
    return TRUE;
}
