// "Circle Swirl": a disc at 254 whose rim breaks into brushed streaks of
// varying reach, twisted into a swirl, fading to the ground value 2.
#include <algorithm>
#include <cmath>

#include "tools/gen-common/noise.h"
#include "tools/gen-common/trig.h"
#include "tools/gen-edges/edges.h"

namespace {

constexpr std::uint32_t kSeed = 133;
constexpr double kGround = 2.0;
constexpr double kInside = 254.0;
constexpr double kTwist = 1.1; // radians the streaks turn across the rim
constexpr int kLevels = 48;    // rim values are quantised to keep runs long

} // namespace

CMask MakeCircleSwirlMask(int nWidth, int nHeight)
{
    CMask mask{nWidth, nHeight, std::vector<std::uint8_t>(static_cast<std::size_t>(nWidth) * nHeight)};
    double cx = nWidth / 2.0, cy = nHeight / 2.0;
    double radius = std::min(nWidth, nHeight) / 2.0;
    double inner = radius * 0.58, outer = radius * 0.97;
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            double r = std::sqrt(dx * dx + dy * dy);
            double turn = gen::Atan2(dy, dx) / (2.0 * gen::kPi) + 0.5; // 0..1 around
            // The plateau's edge wobbles gently around the circle.
            double wobble = gen::FractalNoise1(turn * 7.0, kSeed, 2, 7);
            double start = inner * (0.93 + 0.12 * wobble);
            double u = (r - start) / (outer - start);
            double alpha = 1.0;
            if (u > 0.0) {
                double swirl = turn + kTwist * u / (2.0 * gen::kPi);
                // Long streaks: how far each brush mark reaches out.
                double reach = gen::FractalNoise1(swirl * 40.0, kSeed + 1, 3, 40);
                reach = 0.45 + 0.65 * gen::Smoothstep(0.25, 0.75, reach);
                // Bristle texture across the marks.
                double bristle = gen::FractalNoise1(swirl * 150.0, kSeed + 2, 2, 150);
                double body = 1.0 - gen::Smoothstep(reach - 0.55, reach, u);
                double texture = 1.0 - (0.30 - 0.30 * bristle) * gen::Smoothstep(0.0, 0.3, u);
                alpha = body * texture * (1.0 - 0.2 * gen::Smoothstep(0.0, 0.5, u));
                alpha = std::floor(gen::Clamp(alpha, 0.0, 1.0) * kLevels + 0.5) / kLevels;
            }
            if (r > radius)
                alpha = 0.0;
            mask.values[static_cast<std::size_t>(y) * nWidth + x] = static_cast<std::uint8_t>(
                std::floor(kGround + (kInside - kGround) * alpha + 0.5));
        }
    return mask;
}
