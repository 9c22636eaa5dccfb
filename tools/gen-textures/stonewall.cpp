// Stone-wall texture: irregular stones of varied size (a weighted Voronoi
// layout with softened corners) between mortar of 60, each stone with a
// rounded bevel lit from the top left and a little surface grain.
#include <cmath>
#include <vector>

#include "tools/gen-common/noise.h"
#include "tools/gen-textures/textures.h"

namespace {

constexpr std::uint32_t kSeed = 136;
constexpr double kMortar = 60.0;
constexpr double kMortarHalf = 0.85; // half the mortar line width, pixels
constexpr double kCornerRound = 2.4; // how far corners are rounded off
constexpr double kBevel = 3.2;       // width of a stone's rounded rim
constexpr double kSquash = 1.35;     // stones wider than tall, as laid in courses

struct CSite {
    double x, y, weight;
};

double WrapDelta(double d, double period)
{
    return d - period * std::floor(d / period + 0.5);
}

// Polynomial smooth minimum: rounds the corner where two borders meet.
double SmoothMin(double a, double b, double k)
{
    double h = gen::Clamp(0.5 + 0.5 * (b - a) / k, 0.0, 1.0);
    return gen::Lerp(b, a, h) - k * h * (1.0 - h);
}

struct CSample {
    int site;
    double border; // distance to the nearest stone border, pixels
};

CSample Locate(const std::vector<CSite>& sites, double px, double py, int w, int h)
{
    std::vector<double> dx(sites.size()), dy(sites.size()), e(sites.size());
    std::size_t owner = 0;
    for (std::size_t i = 0; i < sites.size(); ++i) {
        dx[i] = WrapDelta(px - sites[i].x, w);
        dy[i] = WrapDelta(py - sites[i].y, h) * kSquash;
        e[i] = dx[i] * dx[i] + dy[i] * dy[i] - sites[i].weight;
        if (e[i] < e[owner])
            owner = i;
    }
    double border = 1e9;
    for (std::size_t k = 0; k < sites.size(); ++k) {
        if (k == owner)
            continue;
        double cx = dx[owner] - dx[k], cy = dy[owner] - dy[k];
        double dist = (e[k] - e[owner]) / (2.0 * std::sqrt(cx * cx + cy * cy));
        border = border > 1e8 ? dist : SmoothMin(border, dist, kCornerRound);
    }
    // Rough, chipped outlines rather than straight cuts.
    double chip = gen::FractalNoise(px * 10.0 / w, py * 8.0 / h, kSeed + 30, 3, 10, 8);
    return {static_cast<int>(owner), border + (chip - 0.5) * 2.2};
}

} // namespace

gen::CPicture MakeStoneWallTexture(int nWidth, int nHeight)
{
    // Three courses of stones with staggered joints, jittered and weighted
    // so sizes vary.
    std::vector<CSite> sites;
    const int kCourses = 3;
    const int kPerCourse[kCourses] = {4, 3, 4};
    int n = 0;
    for (int c = 0; c < kCourses; ++c)
        for (int s = 0; s < kPerCourse[c]; ++s, ++n) {
            double cellW = static_cast<double>(nWidth) / kPerCourse[c];
            double x = (s + 0.5 + (c % 2) * 0.35) * cellW + (gen::HashUnit(kSeed, n, 1) - 0.5) * cellW * 0.45;
            double y = c * nHeight / static_cast<double>(kCourses) + (gen::HashUnit(kSeed, n, 2) - 0.5) * 6.0;
            double weight = (gen::HashUnit(kSeed, n, 3) - 0.5) * 110.0;
            sites.push_back({x, y, weight});
        }

    // Stone cover (antialiased), site and height at each pixel.
    std::vector<double> cover(static_cast<std::size_t>(nWidth) * nHeight), height(cover.size());
    std::vector<int> owner(cover.size());
    const int kSub = 3;
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            double c = 0.0, hsum = 0.0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    double px = x + (sx + 0.5) / kSub, py = y + (sy + 0.5) / kSub;
                    CSample s = Locate(sites, px, py, nWidth, nHeight);
                    double inside = s.border - kMortarHalf;
                    if (inside > 0.0) {
                        c += 1.0;
                        double t = gen::Clamp(inside / kBevel, 0.0, 1.0);
                        hsum += std::sqrt(1.0 - (1.0 - t) * (1.0 - t));
                    }
                }
            std::size_t i = static_cast<std::size_t>(y) * nWidth + x;
            cover[i] = c / (kSub * kSub);
            owner[i] = Locate(sites, x + 0.5, y + 0.5, nWidth, nHeight).site;
            // Lumpy faces: low-frequency noise on top of the bevel.
            double lump = gen::FractalNoise(x * 6.0 / nWidth, y * 4.0 / nHeight, kSeed + 10, 3, 6, 4);
            height[i] = hsum / (kSub * kSub) * (0.75 + 0.5 * lump);
        }

    gen::CPicture pic(nWidth, nHeight);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * nWidth + x;
            auto at = [&](int ax, int ay) {
                return height[static_cast<std::size_t>(gen::WrapIndex(ay, nHeight)) * nWidth +
                              gen::WrapIndex(ax, nWidth)];
            };
            // Light from the top left: brighter where height falls to the lower right.
            double gx = (at(x + 1, y) - at(x - 1, y)) * 0.5, gy = (at(x, y + 1) - at(x, y - 1)) * 0.5;
            double shade = -(gx + gy) * 70.0;
            double tone = 129.0 + (gen::HashUnit(kSeed, owner[i], 7) - 0.5) * 30.0;
            double grain = (gen::FractalNoise(x * 17.0 / nWidth, y * 12.0 / nHeight, kSeed + 20, 3, 17, 12) - 0.5) *
                           40.0;
            double stone = tone + shade + grain + (height[i] - 0.8) * 18.0;
            double v = gen::Lerp(kMortar, stone, cover[i]);
            std::uint8_t g = gen::ToByte(v);
            pic.At(x, y) = {g, g, g};
        }
    return pic;
}
