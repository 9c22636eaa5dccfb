// The colour value type and its weighted blend: each channel moves toward
// the target by weight / 256, rounding toward minus infinity.
#include "image/color.h"

namespace {

int BlendChannel(int v, int t, int weight)
{
    // >> on a negative int is arithmetic in C++20.
    return v + (((t - v) * weight) >> 8);
}

} // namespace

void CColor::Blend(const CColor& toward, int weight)
{
    int r = BlendChannel(GetRValue(m_cr), GetRValue(toward.m_cr), weight);
    int g = BlendChannel(GetGValue(m_cr), GetGValue(toward.m_cr), weight);
    int b = BlendChannel(GetBValue(m_cr), GetBValue(toward.m_cr), weight);
    m_cr = RGB(r, g, b);
}
