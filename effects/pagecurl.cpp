// Page curl: the picture's corner looks lifted and rolled into a cone. The
// strip the page no longer covers shows the back colour, the roll is shaded
// like a glossy cylinder, its open mouth is darkened, and a thin antialiased
// line in the back colour marks the fold edge. No pixel moves.
#include "effects/pagecurl.h"

#include "image/color.h"

#include <cmath>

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
    const int i0 = static_cast<int>(std::floor(u));
    const int i1 = static_cast<int>(std::ceil(u));
    const double f = u - i0;
    // The entry at i0 always gets the smaller weight.
    const double lo = f < 1.0 - f ? f : 1.0 - f;
    const double hi = f > 1.0 - f ? f : 1.0 - f;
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
    const double dSpan = (geo.dFarAngle - beta) + kEpsilon;
    const int k = static_cast<int>(m_dShadeOpacity * 255.0);

    for (int row = 0; row < nHeight; ++row) {
        BYTE* p = pImage->GetPixelAddress(0, row);
        const int y = bMirrorY ? nHeight - row : row;
        for (int col = 0; col < nWidth; ++col, p += 3) {
            const int x = bMirrorX ? nWidth - col : col;
            if (geo.kF * x > y) {
                SetBackPixel(p, m_backColor);
                continue;
            }
            if (geo.kP * x < y)
                continue; // the flat page
            const double Ly = geo.kD * (x - geo.nPx) + geo.nPy;
            const double d = geo.Distance(x, y);
            if (d <= R || (y > Ly && y > geo.nMy)) {
                const double s = Clamp01((std::atan2(static_cast<double>(y), static_cast<double>(x)) - beta) / dSpan);
                ShadePixel(p, static_cast<int>(s * 255.0));
            } else if (x > geo.nFx) {
                SetBackPixel(p, m_backColor);
            } else {
                const double s = Clamp01((std::atan2(static_cast<double>(y), static_cast<double>(x)) - beta) / dSpan);
                ShadePaper(p, GetShadeLevel(59.0 * (1 - s)), k);
            }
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
    const double dSpan = (theta - geo.dFarAngle) + kEpsilon;
    const int k = static_cast<int>(m_dShadeOpacity * 255.0);

    for (int row = 0; row < nHeight; ++row) {
        BYTE* p = pImage->GetPixelAddress(0, row);
        const int y = bMirrorY ? nHeight - row : row;
        for (int col = 0; col < nWidth; ++col, p += 3) {
            const int x = bMirrorX ? nWidth - col : col;
            if (y > geo.kF * x) {
                SetBackPixel(p, m_backColor);
                continue;
            }
            if (geo.kP * x > y)
                continue; // the flat page
            const double Ly = geo.kD * (x - geo.nPx) + geo.nPy;
            const double d = geo.Distance(x, y);
            if (d <= R || (y > Ly && x > geo.nMx)) {
                const double s = Clamp01((std::atan2(static_cast<double>(y), x + kEpsilon) - geo.dFarAngle) / dSpan);
                ShadePixel(p, static_cast<int>((1 - s) * 255.0));
            } else if (y > geo.nFy) {
                SetBackPixel(p, m_backColor);
            } else {
                const double s = Clamp01((std::atan2(static_cast<double>(y), x + kEpsilon) - geo.dFarAngle) / dSpan);
                ShadePaper(p, GetShadeLevel(59.0 * s), k);
            }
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
