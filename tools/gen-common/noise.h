// Integer hashing and tileable value noise for the artwork generators.
// Everything is a pure function of its arguments, so a generator run twice
// writes the same bytes; periods make the noise wrap for seamless tiles.
#pragma once

#include <cmath>
#include <cstdint>

namespace gen {

// 32-bit integer mixer: small, fast and well distributed.
inline std::uint32_t Mix(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

inline std::uint32_t Hash(std::uint32_t seed, std::int32_t a, std::int32_t b = 0, std::int32_t c = 0)
{
    std::uint32_t h = Mix(seed ^ 0x9e3779b9U);
    h = Mix(h ^ static_cast<std::uint32_t>(a));
    h = Mix(h ^ static_cast<std::uint32_t>(b) * 0x85ebca6bU);
    h = Mix(h ^ static_cast<std::uint32_t>(c) * 0xc2b2ae35U);
    return h;
}

// Uniform in [0, 1), 24 bits of the hash.
inline double HashUnit(std::uint32_t seed, std::int32_t a, std::int32_t b = 0, std::int32_t c = 0)
{
    return static_cast<double>(Hash(seed, a, b, c) >> 8) * (1.0 / 16777216.0);
}

inline int WrapIndex(int i, int period)
{
    if (period <= 0)
        return i;
    int r = i % period;
    return r < 0 ? r + period : r;
}

inline double Clamp(double v, double lo, double hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

inline double Smoothstep(double e0, double e1, double x)
{
    double t = Clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

inline double Lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

// Value noise in [0, 1) on a unit lattice; a period of 0 means no wrap.
inline double ValueNoise(double x, double y, std::uint32_t seed, int periodX = 0, int periodY = 0)
{
    double fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    double tx = x - fx, ty = y - fy;
    // Quintic fade keeps the gradient continuous across cells.
    double sx = tx * tx * tx * (tx * (tx * 6.0 - 15.0) + 10.0);
    double sy = ty * ty * ty * (ty * (ty * 6.0 - 15.0) + 10.0);
    int x0 = WrapIndex(ix, periodX), x1 = WrapIndex(ix + 1, periodX);
    int y0 = WrapIndex(iy, periodY), y1 = WrapIndex(iy + 1, periodY);
    double v00 = HashUnit(seed, x0, y0), v10 = HashUnit(seed, x1, y0);
    double v01 = HashUnit(seed, x0, y1), v11 = HashUnit(seed, x1, y1);
    return Lerp(Lerp(v00, v10, sx), Lerp(v01, v11, sx), sy);
}

// Fractal sum of octaves, normalised to [0, 1). Periods double with each
// octave so a tileable base stays tileable.
inline double FractalNoise(double x, double y, std::uint32_t seed, int octaves, int periodX = 0, int periodY = 0,
                           double gain = 0.5)
{
    double sum = 0.0, norm = 0.0, amp = 1.0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * ValueNoise(x, y, seed + static_cast<std::uint32_t>(o) * 7919U, periodX, periodY);
        norm += amp;
        amp *= gain;
        x *= 2.0;
        y *= 2.0;
        periodX *= 2;
        periodY *= 2;
    }
    return sum / norm;
}

// One-dimensional fractal noise, for profiles along a line.
inline double FractalNoise1(double x, std::uint32_t seed, int octaves, int period = 0, double gain = 0.5)
{
    return FractalNoise(x, 0.5, seed, octaves, period, 0, gain);
}

} // namespace gen
