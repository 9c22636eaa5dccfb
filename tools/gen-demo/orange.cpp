// Demo picture: an orange close up on a wooden table, its dimpled peel lit
// from the upper left, in front of a blurred garden with soft bokeh.
#include <algorithm>
#include <cmath>

#include "tools/gen-common/trig.h"
#include "tools/gen-demo/scene.h"

namespace {

constexpr std::uint32_t kSeed = 3003;
constexpr int kBokeh = 24;

struct CDisc {
    double x, y, r;
    CColor3 color;
};

// Out-of-focus garden: broad soft colour fields with bright discs of light.
CColor3 Background(double x, double y, const CDisc* discs)
{
    double leaf = gen::FractalNoise(x / 150.0, y / 150.0, kSeed, 3);
    double warm = gen::FractalNoise(x / 260.0 + 3.1, y / 260.0, kSeed + 1, 2);
    CColor3 c = Mix(CColor3{22, 44, 20}, CColor3{96, 132, 54}, gen::Smoothstep(0.3, 0.75, leaf));
    c = Mix(c, CColor3{168, 150, 92}, gen::Smoothstep(0.55, 0.8, warm) * 0.6);
    for (int i = 0; i < kBokeh; ++i) {
        const CDisc& d = discs[i];
        double dx = x - d.x, dy = y - d.y, dist = std::sqrt(dx * dx + dy * dy);
        double in = gen::Smoothstep(d.r, d.r - 4.0, dist);
        // Bokeh discs are a touch brighter at their rims.
        double rim = 0.85 + 0.15 * gen::Smoothstep(d.r * 0.5, d.r, dist);
        c = Add(c, Scale(d.color, in * rim * 0.26));
    }
    return c;
}

} // namespace

gen::CPicture MakeOrange(int nWidth, int nHeight)
{
    CDisc discs[kBokeh];
    for (int i = 0; i < kBokeh; ++i) {
        double t = gen::HashUnit(kSeed, i, 4);
        discs[i] = {gen::HashUnit(kSeed, i, 1) * nWidth, gen::HashUnit(kSeed, i, 2) * nHeight * 0.7,
                    14.0 + 30.0 * gen::HashUnit(kSeed, i, 3), Mix(CColor3{120, 170, 70}, CColor3{250, 236, 170}, t)};
    }
    const double cx = nWidth * 0.52, cy = nHeight * 0.47, radius = nHeight * 0.34;
    const double table = nHeight * 0.70; // where the table top meets the garden, blurred
    // Light from the upper left, towards the viewer.
    const double lx = -0.52, ly = -0.62, lz = 0.59;
    gen::CPicture pic(nWidth, nHeight);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            double px = x + 0.5, py = y + 0.5;
            CColor3 c = Background(px, py, discs);
            // Table: warm wood grain running across, sharper towards the viewer.
            double onTable = gen::Smoothstep(table - 14.0, table + 14.0, py);
            if (onTable > 0.0) {
                double near = gen::Clamp((py - table) / (nHeight - table), 0.0, 1.0);
                double grain = gen::FractalNoise(px / 90.0, py / (3.0 + 3.0 * near), kSeed + 2, 4);
                double ring = std::fabs(std::fmod(grain * 14.0, 2.0) - 1.0);
                CColor3 wood = Mix(CColor3{96, 56, 30}, CColor3{150, 94, 52}, 0.55 * grain + 0.45 * ring);
                wood = Scale(wood, 0.75 + 0.35 * near);
                // Soft shadow of the orange falling to the lower right.
                double sx = (px - (cx + radius * 0.35)) / (radius * 1.15),
                       sy = (py - (cy + radius * 0.92)) / (radius * 0.30);
                double shade = 1.0 - 0.62 * gen::Smoothstep(1.0, 0.35, std::sqrt(sx * sx + sy * sy));
                // Contact shadow right under the fruit.
                double kx = (px - cx) / (radius * 0.75), ky = (py - (cy + radius)) / (radius * 0.10);
                shade *= 1.0 - 0.7 * gen::Smoothstep(1.0, 0.2, std::sqrt(kx * kx + ky * ky));
                c = Mix(c, Scale(wood, shade), onTable);
            }
            double dx = (px - cx) / radius, dy = (py - cy) / radius, d2 = dx * dx + dy * dy;
            double edge = gen::Clamp((1.0 - std::sqrt(d2)) * radius + 0.5, 0.0, 1.0);
            if (edge > 0.0) {
                double nz = std::sqrt(std::max(0.0, 1.0 - d2));
                // Peel dimples: small bumps, stretched towards the rim as on a sphere.
                double u = gen::Atan2(dx, nz) * 60.0, v = gen::Atan2(dy, nz) * 60.0;
                double bump = gen::FractalNoise(u / 1.3, v / 1.3, kSeed + 3, 2);
                double bx = gen::FractalNoise((u + 0.6) / 1.3, v / 1.3, kSeed + 3, 2) - bump;
                double by = gen::FractalNoise(u / 1.3, (v + 0.6) / 1.3, kSeed + 3, 2) - bump;
                double nx = dx - bx * 0.35, ny = dy - by * 0.35, nzz = nz;
                double len = std::sqrt(nx * nx + ny * ny + nzz * nzz);
                nx /= len;
                ny /= len;
                nzz /= len;
                double diffuse = std::max(0.0, nx * lx + ny * ly + nzz * lz);
                // Blinn highlight, broken up by the pores.
                double hx = lx, hy = ly, hz = lz + 1.0, hl = std::sqrt(hx * hx + hy * hy + hz * hz);
                double spec = PowInt(std::max(0.0, (nx * hx + ny * hy + nzz * hz) / hl), 48) * (0.55 + 0.45 * bump);
                CColor3 peel = Mix(CColor3{150, 46, 6}, CColor3{250, 140, 22}, diffuse);
                peel = Add(peel, Scale(CColor3{255, 240, 210}, spec * 0.8));
                // Light bouncing up from the table warms the lower rim.
                peel = Add(peel, Scale(CColor3{90, 40, 10}, gen::Smoothstep(0.3, 0.9, dy) * (1.0 - nz) * 0.8));
                peel = Scale(peel, 0.92 + 0.12 * bump);
                // The stalk scar near the top.
                double sxp = dx + 0.18, syp = dy + 0.80;
                double scar = std::sqrt(sxp * sxp * 1.0 + syp * syp * 3.0);
                if (scar < 0.09) {
                    double star = 0.5 + 0.5 * gen::Cos(gen::Atan2(syp, sxp) * 5.0);
                    CColor3 stalk = Mix(CColor3{92, 70, 28}, CColor3{150, 120, 50}, star);
                    peel = Mix(peel, Scale(stalk, 0.6 + 0.6 * diffuse),
                               gen::Smoothstep(0.09, 0.06 - 0.03 * star, scar));
                }
                c = Mix(c, peel, edge);
            }
            PutGrained(pic, x, y, c, kSeed + 9, 5.0);
        }
    return pic;
}
