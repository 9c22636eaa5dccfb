// Colour arithmetic for the painted demo scenes: colours as doubles in
// 0..255, mixing, and the film grain every scene gets last.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/gen-common/noise.h"
#include "tools/gen-common/picture.h"

struct CColor3 {
    double r = 0.0, g = 0.0, b = 0.0;
};

inline CColor3 Mix(const CColor3& a, const CColor3& b, double t)
{
    return {gen::Lerp(a.r, b.r, t), gen::Lerp(a.g, b.g, t), gen::Lerp(a.b, b.b, t)};
}

inline CColor3 Scale(const CColor3& a, double k)
{
    return {a.r * k, a.g * k, a.b * k};
}

inline CColor3 Add(const CColor3& a, const CColor3& b)
{
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}

// x^n for a whole n by repeated squaring, for highlights.
inline double PowInt(double x, int n)
{
    double r = 1.0;
    while (n > 0) {
        if (n & 1)
            r *= x;
        x *= x;
        n >>= 1;
    }
    return r;
}

// Stores a colour with a little luminance grain, as a photograph has.
inline void PutGrained(gen::CPicture& pic, int x, int y, const CColor3& c, std::uint32_t seed, double amount)
{
    double n = (gen::HashUnit(seed, x, y) + gen::HashUnit(seed + 1, x, y) - 1.0) * amount;
    pic.At(x, y) = {gen::ToByte(c.r + n), gen::ToByte(c.g + n), gen::ToByte(c.b + n)};
}

gen::CPicture MakeLandscape(int nWidth, int nHeight);
gen::CPicture MakeBeachHuts(int nWidth, int nHeight);
gen::CPicture MakeOrange(int nWidth, int nHeight);
gen::CPicture MakeBlocks(int nWidth, int nHeight);

// Median-cut palette of up to 256 colours and Floyd-Steinberg dithered indices.
void QuantizeTo8Bit(const gen::CPicture& pic, std::vector<gen::CRgb>& palette, std::vector<std::uint8_t>& indices);
