// "Paint Stroke": one broad vertical stroke, full (255 with faint 254 streaks)
// inside, slightly uneven top and sides, ending below in ragged bristle marks
// on a ground of 0. Every edge is antialiased in full 8-bit steps: bristles
// have soft sides, fade out at their tips and across their dry breaks, and
// the gaps between them open gradually, so the mask stays smooth when it is
// enlarged to a large picture.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/gen-common/noise.h"
#include "tools/gen-edges/edges.h"

namespace {

constexpr std::uint32_t kSeed = 134;

// Coverage 0..1 of a soft edge at signed distance d (positive inside).
double Cover(double d)
{
    return gen::Clamp(d / 1.6 + 0.5, 0.0, 1.0);
}

// Ramp widths in mask pixels: across a bristle's side, and along it where
// the bristle's paint runs out or breaks.
constexpr double kSideRamp = 1.6;
constexpr double kTipFade = 0.2;   // the last share of a bristle's length
constexpr double kBreakFade = 0.3; // of the break noise's range
constexpr double kGapsOpen = 10.0; // rows over which the gaps between bristles open

struct CBristle {
    double x, halfWidth, length, slant;
    std::uint32_t seed;
};

} // namespace

CMask MakePaintStrokeMask(int nWidth, int nHeight)
{
    CMask mask{nWidth, nHeight, std::vector<std::uint8_t>(static_cast<std::size_t>(nWidth) * nHeight)};
    const double left = nWidth * 0.065, right = nWidth * 0.935;
    const double top = nHeight * 0.06;
    const double bodyEnd = nHeight * 0.73;  // where bristles start to run out
    const double longest = nHeight * 0.995; // the longest bristle's tip
    // Bristles side by side across the brush, lengths varying in clumps.
    std::vector<CBristle> bristles;
    for (int i = 0; i < 170; ++i) {
        double x = left - 4.0 + (right - left + 8.0) * (i + gen::HashUnit(kSeed, i, 1)) / 170.0;
        double clump = gen::FractalNoise1(x / 30.0, kSeed + 3, 2);
        double u = 0.55 * gen::Smoothstep(0.2, 0.8, clump) + 0.45 * gen::HashUnit(kSeed, i, 2);
        double length = (longest - bodyEnd) * (0.22 + 0.78 * u);
        double halfWidth = 1.0 + 1.6 * gen::HashUnit(kSeed, i, 3);
        double slant = (gen::HashUnit(kSeed, i, 4) - 0.5) * 0.06;
        bristles.push_back({x, halfWidth, length, slant, kSeed + 100 + static_cast<std::uint32_t>(i)});
    }
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            double px = x + 0.5, py = y + 0.5;
            // The bristle zone starts higher under some clumps than others.
            double start = bodyEnd + (gen::FractalNoise1(px / 60.0, kSeed + 7, 2) - 0.5) * 36.0;
            double depth = py - start; // below the body when positive
            // Sides waver and draw in a little where the brush lifts.
            double pinch = py > bodyEnd ? (py - bodyEnd) * (py - bodyEnd) / 1500.0 : 0.0;
            double l = left + (gen::FractalNoise1(py / 45.0, kSeed, 3) - 0.5) * 10.0 + pinch;
            double r = right + (gen::FractalNoise1(py / 45.0, kSeed + 1, 3) - 0.5) * 10.0 - pinch;
            // Uneven top with rounded corners where the brush came down;
            // the distance to it is measured across its slope, so the steep
            // corners are as soft as the flat top.
            auto topAt = [&](double cx) {
                double across = (cx - left) / (right - left); // 0..1
                double edgeDist = std::min(across, 1.0 - across) * (right - left);
                double corner = edgeDist < 30.0
                                    ? 30.0 - std::sqrt(std::max(0.0, 900.0 - (30.0 - edgeDist) * (30.0 - edgeDist)))
                                    : 0.0;
                return top + (gen::FractalNoise1(cx / 38.0, kSeed + 2, 3) - 0.5) * 14.0 + corner;
            };
            double t = topAt(px);
            double slope = topAt(px + 0.5) - topAt(px - 0.5);
            double cover = Cover(px - l) * Cover(r - px) * Cover((py - t) / std::sqrt(1.0 + slope * slope));

            // Bristle marks: below the body only the bristles' own streaks
            // carry paint, each ending at its own length in a tapered tip.
            if (depth > 0.0) {
                double zone = 0.0;
                for (const CBristle& br : bristles) {
                    double run = (py - start) / br.length;
                    if (run >= 1.0)
                        continue;
                    double half = br.halfWidth * std::sqrt(1.0 - run * run);
                    double centre = br.x + br.slant * (py - start);
                    double c = gen::Clamp((half - std::fabs(px - centre)) / kSideRamp + 0.5, 0.0, 1.0);
                    if (c <= 0.0)
                        continue;
                    // The paint thins out towards the tip instead of stopping.
                    c *= gen::Smoothstep(1.0, 1.0 - kTipFade, run);
                    // Dry breaks along the streak, more of them towards the
                    // tip, fading in and out rather than cut.
                    if (run > 0.4) {
                        const double dry = (run - 0.4) * 0.7 - gen::FractalNoise1(py / 7.0, br.seed, 2);
                        c *= gen::Smoothstep(kBreakFade, -kBreakFade, dry);
                    }
                    zone = std::max(zone, c);
                    if (zone >= 1.0)
                        break;
                }
                // The gaps between the bristles open over a few rows.
                const double open = gen::Smoothstep(0.0, kGapsOpen, depth);
                cover *= 1.0 - open + open * zone;
            }
            std::uint8_t v;
            if (cover >= 1.0) {
                // Faint bristle streaks along the stroke inside the paint.
                double streak = gen::FractalNoise(px / 3.0, py / 90.0, kSeed + 6, 2);
                v = streak > 0.58 ? 254 : 255;
            } else {
                // Soft edges in every step below the paint's own values.
                v = static_cast<std::uint8_t>(std::lround(cover * 253.0));
            }
            mask.values[static_cast<std::size_t>(y) * nWidth + x] = v;
        }
    return mask;
}
