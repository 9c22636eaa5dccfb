// "Paint Stroke": one broad vertical stroke, full (255 with faint 254 streaks)
// inside, slightly uneven top and sides, ending below in ragged bristle marks
// on a ground of 0.
#include <cmath>

#include "tools/gen-common/noise.h"
#include "tools/gen-edges/edges.h"

namespace {

constexpr std::uint32_t kSeed = 134;

// Coverage 0..1 of a soft edge at signed distance d (positive inside).
double Cover(double d)
{
    return gen::Clamp(d / 1.6 + 0.5, 0.0, 1.0);
}

} // namespace

CMask MakePaintStrokeMask(int nWidth, int nHeight)
{
    CMask mask{nWidth, nHeight, std::vector<std::uint8_t>(static_cast<std::size_t>(nWidth) * nHeight)};
    const double left = nWidth * 0.065, right = nWidth * 0.935;
    const double top = nHeight * 0.06;
    const double bodyEnd = nHeight * 0.73;     // where bristles start to run out
    const double longest = nHeight * 0.975;    // the longest bristle's tip
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            double px = x + 0.5, py = y + 0.5;
            // The bristle zone starts higher under some clumps than others.
            double clump = gen::FractalNoise1(px / 26.0, kSeed + 3, 2);
            double start = bodyEnd + (gen::FractalNoise1(px / 60.0, kSeed + 7, 2) - 0.5) * 36.0;
            double depth = (py - start) / (longest - start); // 0..1 in the bristle zone
            // Sides waver and draw in a little where the brush lifts.
            double pinch = py > bodyEnd ? (py - bodyEnd) * (py - bodyEnd) / 1500.0 : 0.0;
            double l = left + (gen::FractalNoise1(py / 45.0, kSeed, 3) - 0.5) * 10.0 + pinch;
            double r = right + (gen::FractalNoise1(py / 45.0, kSeed + 1, 3) - 0.5) * 10.0 - pinch;
            // Uneven top with rounded corners where the brush came down.
            double across = (px - left) / (right - left); // 0..1
            double edgeDist = std::min(across, 1.0 - across) * (right - left);
            double corner = edgeDist < 30.0 ? 30.0 - std::sqrt(std::max(0.0, 900.0 - (30.0 - edgeDist) * (30.0 - edgeDist))) : 0.0;
            double t = top + (gen::FractalNoise1(px / 38.0, kSeed + 2, 3) - 0.5) * 14.0 + corner;
            double cover = Cover(px - l) * Cover(r - px) * Cover(py - t);

            // Bristle marks: the brush runs dry from the thinnest hairs out,
            // so gaps open as lines and the last hairs end in tapered tips.
            if (depth > 0.0) {
                double reach = 0.45 + 0.55 * gen::Smoothstep(0.2, 0.8, clump);
                double hair = gen::Clamp((gen::FractalNoise1(px / 3.2, kSeed + 4, 2) - 0.2) / 0.6, 0.0, 1.0);
                hair += (gen::FractalNoise(px / 2.5, py / 18.0, kSeed + 5, 2) - 0.5) * 0.25;
                double run = gen::Clamp(depth / reach, 0.0, 1.0);
                double need = -0.15 + 1.1 * std::sqrt(run) * std::sqrt(std::sqrt(run)); // run^0.75
                cover *= gen::Clamp((hair - need) * 9.0 + 0.5, 0.0, 1.0);
            }
            std::uint8_t v;
            if (cover >= 1.0) {
                // Faint bristle streaks along the stroke inside the paint.
                double streak = gen::FractalNoise(px / 3.0, py / 90.0, kSeed + 6, 2);
                v = streak > 0.58 ? 254 : 255;
            } else {
                // Soft edges in steps of 16 keep the runs long.
                v = static_cast<std::uint8_t>(std::floor(cover * 16.0) * 16.0);
            }
            mask.values[static_cast<std::size_t>(y) * nWidth + x] = v;
        }
    return mask;
}
