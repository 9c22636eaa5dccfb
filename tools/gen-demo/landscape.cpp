// Demo picture: a lake under a blue sky with drifting clouds, hazy far hills
// and green near hills, mirrored in rippled water.
#include <cmath>

#include "tools/gen-demo/scene.h"

namespace {

constexpr std::uint32_t kSeed = 1001;

struct CLake {
    int nWidth, nHeight;
    double horizon; // the shore line, where the water starts

    double FarRidge(double x) const
    {
        return horizon - 80.0 + 55.0 * (gen::FractalNoise1(x / 210.0, kSeed, 4) - 0.5) * 2.0;
    }
    double NearRidge(double x) const
    {
        return horizon - 30.0 - 60.0 * gen::Smoothstep(0.3, 0.9, gen::FractalNoise1(x / 150.0 + 7.3, kSeed + 1, 4));
    }

    CColor3 Sky(double x, double y) const
    {
        double t = gen::Clamp(y / horizon, 0.0, 1.0);
        CColor3 c = Mix(CColor3{38, 92, 178}, CColor3{178, 205, 232}, t * t * (3.0 - 2.0 * t) * 0.7 + t * 0.3);
        // Clouds flatten towards the horizon: squash their noise vertically.
        double squash = 1.0 + 3.0 * t;
        double d = gen::FractalNoise(x / 170.0, y * squash / 120.0, kSeed + 2, 5);
        double cover = gen::Smoothstep(0.52, 0.72, d) * (1.0 - 0.6 * t);
        if (cover > 0.0) {
            // Shadowed undersides: thicker cloud just above means less light.
            double above = gen::FractalNoise(x / 170.0, (y - 10.0) * squash / 120.0, kSeed + 2, 5);
            double lit = gen::Clamp(0.65 + (d - above) * 6.0, 0.35, 1.0);
            CColor3 cloud = Mix(CColor3{150, 158, 178}, CColor3{250, 250, 252}, lit);
            c = Mix(c, cloud, cover);
        }
        return c;
    }

    // The scene above the water at (x, y).
    CColor3 Land(double x, double y) const
    {
        CColor3 c = Sky(x, y);
        double far = FarRidge(x);
        if (y > far - 1.0) {
            double tex = gen::FractalNoise(x / 14.0, y / 9.0, kSeed + 3, 4);
            double slope = FarRidge(x + 4.0) - FarRidge(x - 4.0);
            CColor3 hill = Mix(CColor3{70, 90, 132}, CColor3{112, 132, 168},
                               gen::Clamp(tex * 0.7 + slope * 0.04 + 0.2, 0.0, 1.0));
            // Haze thickens towards the valley floor.
            hill = Mix(hill, CColor3{168, 188, 214}, gen::Clamp((y - far) / 90.0, 0.0, 0.55));
            c = Mix(c, hill, gen::Clamp(y - far + 0.5, 0.0, 1.0));
        }
        double near = NearRidge(x);
        if (y > near - 1.0) {
            double depth = gen::Clamp((y - near) / (horizon - near + 1.0), 0.0, 1.0);
            double woods = gen::FractalNoise(x / 4.5, y / 3.5, kSeed + 4, 4);
            double fields = gen::FractalNoise(x / 70.0, y / 25.0, kSeed + 5, 3);
            CColor3 grass = Mix(CColor3{84, 118, 58}, CColor3{122, 142, 72}, gen::Smoothstep(0.4, 0.7, fields));
            CColor3 trees = Mix(CColor3{26, 48, 28}, CColor3{62, 88, 46}, woods);
            CColor3 hill = Mix(grass, trees, gen::Smoothstep(0.42, 0.58, woods * 0.45 + fields * 0.55 + depth * 0.2));
            // Lit from the left: the slope facing left is brighter.
            double slope = NearRidge(x + 3.0) - NearRidge(x - 3.0);
            hill = Scale(hill, gen::Clamp(1.0 + slope * 0.02, 0.8, 1.2) * (1.0 - 0.25 * depth));
            c = Mix(c, hill, gen::Clamp(y - near + 0.5, 0.0, 1.0));
        }
        return c;
    }

    CColor3 Water(double x, double y) const
    {
        double below = y - horizon; // 0 at the shore
        double k = below / (nHeight - horizon);
        // Ripples get larger and farther apart towards the viewer.
        double rx = x / (20.0 + 70.0 * k), ry = below / (1.0 + 7.0 * k);
        double ripple = gen::FractalNoise(rx, ry, kSeed + 6, 3);
        double ry2 = horizon - below - (ripple - 0.5) * (4.0 + 34.0 * k);
        double rx2 = x + (gen::FractalNoise(rx * 0.5, ry * 0.7, kSeed + 7, 2) - 0.5) * 12.0 * k;
        CColor3 mirror = Land(rx2, gen::Clamp(ry2, 0.0, horizon - 0.5));
        // Less reflection, more deep water, close to the viewer.
        CColor3 c = Mix(Scale(mirror, 0.86), CColor3{26, 52, 72}, 0.15 + 0.35 * k);
        double glint = gen::Smoothstep(0.70, 0.80, ripple) * (0.35 + 0.5 * k);
        c = Mix(c, CColor3{225, 232, 240}, glint * 0.35);
        double trough = gen::Smoothstep(0.40, 0.25, ripple);
        return Scale(c, 1.0 - 0.18 * trough);
    }
};

} // namespace

gen::CPicture MakeLandscape(int nWidth, int nHeight)
{
    CLake lake{nWidth, nHeight, nHeight * 0.62};
    gen::CPicture pic(nWidth, nHeight);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            double px = x + 0.5, py = y + 0.5;
            CColor3 c = py < lake.horizon ? lake.Land(px, py) : lake.Water(px, py);
            // A dark band of reeds and stones along the shore.
            double shore = std::fabs(py - lake.horizon);
            double band = 2.0 + 3.0 * gen::FractalNoise1(px / 12.0, kSeed + 8, 3);
            if (shore < band)
                c = Mix(c, CColor3{40, 46, 34}, 0.7 * (1.0 - shore / band));
            // Gentle lens vignette.
            double vx = (px / nWidth - 0.5) * 2.0, vy = (py / nHeight - 0.5) * 2.0;
            c = Scale(c, 1.0 - 0.12 * (vx * vx + vy * vy) * 0.5);
            PutGrained(pic, x, y, c, kSeed + 9, 5.0);
        }
    return pic;
}
