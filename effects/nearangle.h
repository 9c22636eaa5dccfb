// A fast arc tangent for the page curl's shading: atan2(y, x) for points of
// the first quadrant, within kNearAngleError of the library's value. The
// curl shades tens of thousands of pixels per picture by their angle, and the
// library call is most of its time; the caller falls back to the library
// wherever this much doubt could change a shade.
#pragma once

// Why the bound holds: the series below is cut after z^13 with
// |z| <= tan(pi / 32) < 0.0985, which leaves at most 0.0985^15 / 15 < 6e-17;
// the table constants and the roundings of the division, the series and the
// sums each add at most an ulp of pi / 2 (2.2e-16), most far less. With the
// library's own ulp that is a few 1e-16, and the tests find it under 1e-15
// on every point a picture of up to 8000 pixels can ask for: 1e-12 keeps a
// thousandfold margin.
constexpr double kNearAngleError = 1e-12;

// y >= 0 and x >= 0. The point is turned back by the nearest k pi / 16 of
// its angle, to within pi / 32 of the axis, where the series of atan z
// needs only terms up to z^13 (|z| <= tan(pi / 32)). One division.
inline double GetNearAngle(double y, double x)
{
    static constexpr double kTangent[5] = {0.0, 0.198912367379658, 0.41421356237309503, 0.6681786379192989, 1.0};
    static constexpr double kAngle[5] = {0.0, 0.19634954084936207, 0.39269908169872414, 0.5890486225480862,
                                         0.7853981633974483};
    constexpr double kHalfPi = 1.5707963267948966;
    if (!(y > 0.0))
        return 0.0; // atan2(0, x) with x >= 0
    const bool bSteep = y > x;
    const double nNear = bSteep ? x : y; // the ratio nNear / nFar is 0..1
    const double nFar = bSteep ? y : x;
    // Thresholds tan((2k + 1) pi / 32) between the five tangents.
    const int k = (nNear > 0.09849140335716425 * nFar) + (nNear > 0.3033466836073424 * nFar) +
                  (nNear > 0.5345111359507916 * nFar) + (nNear > 0.8206787908286602 * nFar);
    const double c = kTangent[k];
    const double z = (nNear - c * nFar) / (nFar + c * nNear);
    const double z2 = z * z;
    const double z4 = z2 * z2;
    // 1 - z2/3 + z4/5 - ... - z12/13, evaluated in pairs to shorten the chain.
    const double p01 = 1.0 - z2 * (1.0 / 3);
    const double p23 = 1.0 / 5 - z2 * (1.0 / 7);
    const double p45 = 1.0 / 9 - z2 * (1.0 / 11);
    const double p6 = 1.0 / 13;
    const double series = z * (p01 + z4 * (p23 + z4 * (p45 + z4 * p6)));
    const double a = kAngle[k] + series;
    return bSteep ? kHalfPi - a : a;
}
