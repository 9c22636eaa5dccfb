// Sine, cosine and arc tangent from plain double arithmetic, so the artwork
// does not depend on the C library's rounding of the last bit.
#pragma once

#include <cmath>

namespace gen {

constexpr double kPi = 3.14159265358979323846;

// Taylor series after reduction to [-pi/2, pi/2]; error below 1e-9.
inline double Sin(double x)
{
    double k = std::floor(x / (2.0 * kPi) + 0.5);
    x -= k * 2.0 * kPi; // now in [-pi, pi]
    if (x > kPi / 2.0)
        x = kPi - x;
    else if (x < -kPi / 2.0)
        x = -kPi - x;
    double x2 = x * x, term = x, sum = x;
    for (int n = 1; n <= 9; ++n) {
        term *= -x2 / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}

inline double Cos(double x)
{
    return Sin(x + kPi / 2.0);
}

// atan on [-1, 1] by argument halving and a short series.
inline double AtanUnit(double t)
{
    // atan(t) = 2 atan(t / (1 + sqrt(1 + t^2))), twice, brings |t| below 0.2.
    double u = t / (1.0 + std::sqrt(1.0 + t * t));
    u = u / (1.0 + std::sqrt(1.0 + u * u));
    double u2 = u * u, term = u, sum = u;
    for (int n = 1; n <= 10; ++n) {
        term *= -u2;
        sum += term / (2.0 * n + 1.0);
    }
    return 4.0 * sum;
}

inline double Atan2(double y, double x)
{
    if (x == 0.0 && y == 0.0)
        return 0.0;
    double ax = std::fabs(x), ay = std::fabs(y);
    double a = ay <= ax ? AtanUnit(ay / ax) : kPi / 2.0 - AtanUnit(ax / ay);
    if (x < 0.0)
        a = kPi - a;
    return y < 0.0 ? -a : a;
}

} // namespace gen
