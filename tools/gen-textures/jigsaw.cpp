// Jigsaw texture: a 3 × 3 grid of interlocking pieces per tile, each cut drawn
// as an antialiased ridge lit from the top left (light on its upper-left
// flank, dark on its lower-right) over flat grey 119.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/gen-common/noise.h"
#include "tools/gen-textures/textures.h"

namespace {

constexpr int kPiecesX = 3;
constexpr int kPiecesY = 3;
constexpr std::uint32_t kSeed = 135;
constexpr double kFlat = 119.0;
constexpr double kRidgeHalfWidth = 2.6; // pixels from the cut to the flat
constexpr double kRidgeAmount = 92.0;   // peak brightening/darkening of a flank
constexpr double kCreaseAmount = 26.0;  // the cut itself, visible at every angle

struct CPoint {
    double x, y;
};

struct CSegment {
    CPoint a, b;
};

// One side of a classic piece in edge coordinates: x runs 0..1 along the
// edge, y is the bulge towards the knob, in units of the edge length.
const CPoint kKnob[] = {
    {0.00, 0.000},  {0.16, 0.010},  {0.30, -0.012},  {0.390, 0.000}, {0.435, 0.040}, {0.420, 0.100}, {0.375, 0.160},
    {0.380, 0.245}, {0.430, 0.310}, {0.500, 0.330},  {0.570, 0.310}, {0.620, 0.245}, {0.625, 0.160}, {0.580, 0.100},
    {0.565, 0.040}, {0.610, 0.000}, {0.700, -0.012}, {0.840, 0.010}, {1.00, 0.000},
};

CPoint CatmullRom(const CPoint& p0, const CPoint& p1, const CPoint& p2, const CPoint& p3, double t)
{
    double t2 = t * t, t3 = t2 * t;
    auto axis = [&](double a, double b, double c, double d) {
        return 0.5 *
               (2.0 * b + (-a + c) * t + (2.0 * a - 5.0 * b + 4.0 * c - d) * t2 + (-a + 3.0 * b - 3.0 * c + d) * t3);
    };
    return {axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y)};
}

// Grid corner (i, j), jittered a little so pieces are not perfectly square.
CPoint Corner(int i, int j, int w, int h)
{
    int wi = gen::WrapIndex(i, kPiecesX), wj = gen::WrapIndex(j, kPiecesY);
    double jx = (gen::HashUnit(kSeed, wi, wj, 1) - 0.5) * 5.0;
    double jy = (gen::HashUnit(kSeed, wi, wj, 2) - 0.5) * 5.0;
    // Half a piece off the tile's origin, so the tile edges run through flat grey.
    return {(i + 0.5) * static_cast<double>(w) / kPiecesX + jx, (j + 0.5) * static_cast<double>(h) / kPiecesY + jy};
}

// Appends the polyline of one edge from a to b; edgeId picks its knob's side,
// position and size.
void AddEdge(std::vector<CSegment>& out, CPoint a, CPoint b, int edgeId)
{
    double side = gen::HashUnit(kSeed, edgeId, 0, 3) < 0.5 ? -1.0 : 1.0;
    double shift = (gen::HashUnit(kSeed, edgeId, 0, 4) - 0.5) * 0.10;
    double scale = 0.88 + gen::HashUnit(kSeed, edgeId, 0, 5) * 0.16;
    double wave = (gen::HashUnit(kSeed, edgeId, 0, 6) - 0.5) * 0.03;

    std::vector<CPoint> ctrl;
    for (const CPoint& k : kKnob) {
        CPoint p = k;
        bool inKnob = p.x > 0.33 && p.x < 0.67;
        if (inKnob) {
            p.x = 0.5 + (p.x - 0.5) * scale + shift;
            p.y *= scale;
        } else if (p.x > 0.0 && p.x < 1.0) {
            p.y += wave * (p.x < 0.5 ? 1.0 : -1.0);
            p.x += shift * 0.5;
        }
        ctrl.push_back(p);
    }
    double ux = b.x - a.x, uy = b.y - a.y;
    double len = std::sqrt(ux * ux + uy * uy);
    double nx = -uy / len * side, ny = ux / len * side;
    auto place = [&](const CPoint& p) {
        return CPoint{a.x + p.x * ux + p.y * len * nx, a.y + p.x * uy + p.y * len * ny};
    };

    const int kSteps = 12;
    CPoint prev = place(ctrl[0]);
    int n = static_cast<int>(ctrl.size());
    for (int s = 0; s + 1 < n; ++s) {
        const CPoint& p0 = ctrl[static_cast<std::size_t>(s > 0 ? s - 1 : 0)];
        const CPoint& p3 = ctrl[static_cast<std::size_t>(s + 2 < n ? s + 2 : n - 1)];
        for (int k = 1; k <= kSteps; ++k) {
            CPoint q = place(CatmullRom(p0, ctrl[static_cast<std::size_t>(s)], ctrl[static_cast<std::size_t>(s + 1)],
                                        p3, static_cast<double>(k) / kSteps));
            out.push_back({prev, q});
            prev = q;
        }
    }
}

double WrapDelta(double d, double period)
{
    return d - period * std::floor(d / period + 0.5);
}

double WrapCoord(double v, double period)
{
    return v - period * std::floor(v / period);
}

// Buckets of segments per 8 × 8 cell, so each sample tests only nearby cuts.
class CSegmentGrid {
public:
    static constexpr int kCell = 8;

    CSegmentGrid(const std::vector<CSegment>& segments, int w, int h, double reach)
        : m_nCellsX((w + kCell - 1) / kCell), m_nCellsY((h + kCell - 1) / kCell), m_nWidth(w), m_nHeight(h),
          m_cells(static_cast<std::size_t>(m_nCellsX) * m_nCellsY)
    {
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const CSegment& s = segments[i];
            double x0 = std::min(s.a.x, s.b.x) - reach, x1 = std::max(s.a.x, s.b.x) + reach;
            double y0 = std::min(s.a.y, s.b.y) - reach, y1 = std::max(s.a.y, s.b.y) + reach;
            for (double y = y0;; y = std::min(y + 2.0, y1)) {
                for (double x = x0;; x = std::min(x + 2.0, x1)) {
                    std::vector<int>& cell = m_cells[CellIndex(x, y)];
                    if (cell.empty() || cell.back() != static_cast<int>(i))
                        cell.push_back(static_cast<int>(i));
                    if (x >= x1)
                        break;
                }
                if (y >= y1)
                    break;
            }
        }
    }

    const std::vector<int>& Near(double x, double y) const { return m_cells[CellIndex(x, y)]; }

private:
    std::size_t CellIndex(double x, double y) const
    {
        int cx = static_cast<int>(WrapCoord(x, m_nWidth)) / kCell;
        int cy = static_cast<int>(WrapCoord(y, m_nHeight)) / kCell;
        return static_cast<std::size_t>(std::min(cy, m_nCellsY - 1)) * m_nCellsX + std::min(cx, m_nCellsX - 1);
    }

    int m_nCellsX, m_nCellsY, m_nWidth, m_nHeight;
    std::vector<std::vector<int>> m_cells;
};

} // namespace

gen::CPicture MakeJigsawTexture(int nWidth, int nHeight)
{
    std::vector<CSegment> cuts;
    for (int j = 0; j < kPiecesY; ++j)
        for (int i = 0; i < kPiecesX; ++i) {
            AddEdge(cuts, Corner(i, j, nWidth, nHeight), Corner(i + 1, j, nWidth, nHeight), j * kPiecesX + i);
            AddEdge(cuts, Corner(i, j, nWidth, nHeight), Corner(i, j + 1, nWidth, nHeight), 100 + j * kPiecesX + i);
        }

    CSegmentGrid grid(cuts, nWidth, nHeight, kRidgeHalfWidth + 1.0);
    gen::CPicture pic(nWidth, nHeight);
    const int kSub = 4; // 4 × 4 samples per pixel for antialiasing
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            double sum = 0.0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    double px = x + (sx + 0.5) / kSub, py = y + (sy + 0.5) / kSub;
                    double best = 1e9, bx = 0.0, by = 0.0;
                    for (int k : grid.Near(px, py)) {
                        const CSegment& s = cuts[static_cast<std::size_t>(k)];
                        // Work relative to the segment start, wrapped to the nearest copy.
                        double dx = WrapDelta(px - s.a.x, nWidth), dy = WrapDelta(py - s.a.y, nHeight);
                        double ex = s.b.x - s.a.x, ey = s.b.y - s.a.y;
                        double t = gen::Clamp((dx * ex + dy * ey) / (ex * ex + ey * ey), 0.0, 1.0);
                        double rx = dx - t * ex, ry = dy - t * ey;
                        double d2 = rx * rx + ry * ry;
                        if (d2 < best) {
                            best = d2;
                            bx = rx;
                            by = ry;
                        }
                    }
                    double d = std::sqrt(best), v = kFlat;
                    if (d < kRidgeHalfWidth) {
                        double q = d / kRidgeHalfWidth;
                        // Slope of a (1 - q^2)^2 ridge, scaled to peak at 1.
                        double slope = q * (1.0 - q * q) / 0.3849;
                        double facing = d > 1e-9 ? -(bx + by) / (d * std::sqrt(2.0)) : 0.0;
                        v += kRidgeAmount * slope * facing;
                        v -= kCreaseAmount * gen::Clamp(1.0 - d / 0.9, 0.0, 1.0);
                    }
                    sum += v;
                }
            std::uint8_t g = gen::ToByte(sum / (kSub * kSub));
            pic.At(x, y) = {g, g, g};
        }
    return pic;
}
