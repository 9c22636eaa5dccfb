// Demo picture: a row of brightly painted beach huts in hard afternoon sun,
// striped plank walls, white trim, shadows cast across the sand.
#include <cmath>

#include "tools/gen-demo/scene.h"

namespace {

// Paints the scene one pixel at a time, with sizes in pixels and y growing downward. The huts'
// geometry is worked out once from the picture size. Each pixel then gets a background chosen by
// height (sky, sea or shadowed sand), and the huts are laid over it, wall first and then roof or
// gable, so a later layer replaces the colour of an earlier one. The noise layers use different
// offsets from one seed, so their patterns do not repeat each other.
constexpr std::uint32_t kSeed = 2002;
constexpr int kHuts = 5;

struct CHut {
    double left, right; // wall edges
    double eaves, base; // wall top and bottom
    double apex;        // roof ridge height
    CColor3 wall, stripe, roof, door;
    bool striped;
};

const CColor3 kPaints[] = {
    {214, 38, 44}, {246, 196, 30}, {32, 92, 196}, {34, 158, 84}, {244, 118, 28}, {28, 170, 184},
};

bool InRoof(const CHut& h, double x, double y)
{
    // The roof reaches 9 pixels past each wall. Its top edge falls from the apex in the middle (t
    // = 0) to the eaves at the tips (t = 1), and the band is 15 pixels deep all along.
    double mid = (h.left + h.right) / 2.0, half = (h.right - h.left) / 2.0 + 9.0;
    double t = std::fabs(x - mid) / half;
    return t <= 1.0 && y >= h.apex + (h.eaves - h.apex) * t && y <= h.apex + (h.eaves - h.apex) * t + 15.0;
}

} // namespace

gen::CPicture MakeBeachHuts(int nWidth, int nHeight)
{
    CHut huts[kHuts];
    // The extra 0.35 of a hut leaves open sand on the right: at 640 pixels a hut takes about
    // 119.6, walls are 99.6 wide with gaps of 20, and the last one ends near 592.
    double width = nWidth / (kHuts + 0.35);
    for (int i = 0; i < kHuts; ++i) {
        CHut& h = huts[i];
        h.left = 14.0 + i * width;
        h.right = h.left + width - 20.0;
        h.eaves = nHeight * 0.38;
        h.base = nHeight * 0.80;
        h.apex = h.eaves - (h.right - h.left) * 0.42;
        h.wall = kPaints[i % 6];
        h.stripe = CColor3{246, 244, 236};
        // Steps of 3 and 2 through the six paints keep one hut's wall, roof and door different:
        // hut 4 takes paints 4, 1 and 0. The 6 must match the size of kPaints.
        h.roof = kPaints[(i + 3) % 6];
        h.door = kPaints[(i + 2) % 6];
        h.striped = i % 2 == 0;
    }
    const double horizon = nHeight * 0.30;
    gen::CPicture pic(nWidth, nHeight);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            double px = x + 0.5, py = y + 0.5;
            CColor3 c;
            if (py < horizon) {
                double t = py / horizon;
                c = Mix(CColor3{22, 96, 196}, CColor3{132, 190, 240}, t);
                // Dividing x by far more than y stretches the noise into long flat streaks. Below
                // 0.55 the sky stays clear; from 0.8 up it is 60% cloud colour.
                double wisp = gen::FractalNoise(px / 220.0, py / 30.0, kSeed, 4);
                c = Mix(c, CColor3{240, 244, 250}, gen::Smoothstep(0.55, 0.8, wisp) * 0.6);
            } else if (py < horizon + 34.0) {
                double t = (py - horizon) / 34.0;
                double wave = gen::FractalNoise(px / 14.0, py / 2.0, kSeed + 1, 3);
                c = Mix(CColor3{16, 84, 140}, CColor3{40, 150, 170}, t);
                c = Mix(c, CColor3{230, 240, 245}, gen::Smoothstep(0.68, 0.8, wave) * 0.8);
            } else {
                // Sand: fine grain and wind ripples.
                double grain = gen::FractalNoise(px / 2.0, py / 1.5, kSeed + 2, 2);
                double ripple = gen::FractalNoise(px / 60.0, py / 5.0, kSeed + 3, 3);
                // Two equal halves of noise in [0, 1) keep the blend factor in that range.
                c = Mix(CColor3{214, 188, 140}, CColor3{238, 218, 176}, grain * 0.5 + ripple * 0.5);
                // Hard shadows: the sun stands high to the left, so each hut
                // darkens the sand in the gap to its right and a wedge in front.
                for (const CHut& h : huts) {
                    // The shadow's upper edge starts 75 pixels above the base at the wall and
                    // drops 2.2 per pixel to the right, so it would meet the base after about 34.
                    // Where it runs behind the next hut, that hut's wall is painted over it later.
                    bool gap = py <= h.base && px >= h.right && py > h.base - 75.0 + (px - h.right) * 2.2;
                    // The wedge is 38 pixels wide at the base and narrows by 2.6 per row, down to
                    // about 2 at its 14-pixel depth.
                    bool wedge = py > h.base && py < h.base + 14.0 && px >= h.right &&
                                 px < h.right + 38.0 - (py - h.base) * 2.6;
                    bool foot = py > h.base && py < h.base + 4.0 && px >= h.left - 1.0 && px < h.right + 1.0;
                    if (gap || wedge)
                        c = Scale(Mix(c, CColor3{120, 130, 170}, 0.25), 0.62);
                    if (foot)
                        c = Scale(c, 0.55);
                }
            }
            for (const CHut& h : huts) {
                if (px >= h.left && px < h.right && py >= h.eaves && py < h.base) {
                    // Measured from the hut's own left edge, so planks start alike on every hut.
                    double plank = std::fmod(px - h.left, 9.0);
                    double wood = gen::FractalNoise(px / 3.0, py / 40.0, kSeed + 4, 3);
                    // 36 pixels are four planks of 9: two in the wall colour, then two in the
                    // stripe colour, so a stripe changes only at a plank edge.
                    bool stripe = h.striped && std::fmod(px - h.left, 36.0) >= 18.0;
                    CColor3 paint = stripe ? h.stripe : h.wall;
                    paint = Scale(paint, 0.92 + 0.12 * wood);
                    if (plank < 1.2)
                        paint = Scale(paint, 0.72); // the gap between planks
                    double mid = (h.left + h.right) / 2.0, dw = (h.right - h.left) * 0.19;
                    double doorTop = h.eaves + (h.base - h.eaves) * 0.22;
                    bool trim = (px < h.left + 5.0 || px >= h.right - 5.0);
                    // The outer test takes in the door and a 5-pixel frame, the inner one only the
                    // door; what lies between becomes trim. dw is half the door's width, so a
                    // 100-pixel wall has a 38-pixel door.
                    if (std::fabs(px - mid) < dw + 5.0 && py > doorTop - 5.0) {
                        if (std::fabs(px - mid) < dw && py > doorTop) {
                            paint = Scale(h.door, 0.90 + 0.12 * wood);
                            if (std::fabs(px - mid) < 1.2)
                                paint = Scale(h.door, 0.6);
                            // Squared distance from the knob's centre, so the limit of 9 below
                            // means a radius of 3 pixels.
                            double knob = (px - mid - dw * 0.6) * (px - mid - dw * 0.6) +
                                          (py - (doorTop + h.base) / 2.0) * (py - (doorTop + h.base) / 2.0);
                            if (knob < 9.0)
                                paint = CColor3{200, 180, 90};
                        } else {
                            trim = true;
                        }
                    }
                    // Comes after planks and stripes so that the trim covers them, but before the
                    // shade so that the trim is darkened too.
                    if (trim)
                        paint = Scale(CColor3{244, 242, 234}, 0.94 + 0.06 * wood);
                    // The roof's overhang shades the top of the wall.
                    if (py < h.eaves + 14.0)
                        paint = Scale(paint, 0.58);
                    c = paint;
                }
                // Tested outside the wall's block because the roof reaches above and beside the
                // wall; near the corners it also covers the wall's top.
                if (InRoof(h, px, py)) {
                    double mid = (h.left + h.right) / 2.0;
                    // Rows are counted down from the apex, the first of every 7 pixels being the
                    // dark joint.
                    double shingle = std::fmod(py - h.apex, 7.0) < 1.0 ? 0.75 : 1.0;
                    double side = px < mid ? 1.08 : 0.80; // the left slope faces the sun
                    c = Scale(h.roof,
                              side * shingle * (0.93 + 0.1 * gen::FractalNoise(px / 4.0, py / 2.0, kSeed + 5, 2)));
                } else {
                    // Gable triangle under the roof.
                    double mid = (h.left + h.right) / 2.0, half = (h.right - h.left) / 2.0 + 9.0;
                    double t = std::fabs(px - mid) / half;
                    // Same slope as InRoof, so the gable fills the space from the roof band down
                    // to the eaves, where the wall begins, without a gap.
                    if (px >= h.left && px < h.right && py >= h.apex + (h.eaves - h.apex) * t && py < h.eaves)
                        c = Scale(std::fmod(px - h.left, 9.0) < 1.2 ? Scale(h.wall, 0.7) : h.wall, 0.6);
                }
            }
            PutGrained(pic, x, y, c, kSeed + 9, 6.0);
        }
    return pic;
}
