// The jittered dab shared by Pointillize and Brush strokes: where a dot or
// stroke lands near its grid point and which two colours it gets.
#include "effects/dab.h"

#include "effects/random.h"

namespace {

const double kInvRandMax = 1.0 / 32767.0;

// Jitter toward the far side when the draw is above one half, otherwise
// back by at most one pixel less than the radius.
int JitterOffset(double f, int nRadius)
{
    const int nOffset = static_cast<int>(f * nRadius);
    return f > 0.5 ? nOffset : -nOffset;
}

int ClampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

int VaryChannel(int nChannel, double k, int nDraw)
{
    return ClampInt(nChannel + static_cast<int>(nDraw * k), 0, 255);
}

} // namespace

CDab PlaceDab(int x, int y, int nRadius, const CImage& source, int nWidth, int nHeight, double dAmount)
{
    int draws[kDabDraws];
    NextRandomBlock(draws, kDabDraws);
    return PlaceDab(x, y, nRadius, CDabSource(source), nWidth, nHeight, dAmount, draws);
}

CDab PlaceDab(int x, int y, int nRadius, const CDabSource& source, int nWidth, int nHeight, double dAmount,
              const int* pDraws)
{
    const double fx = pDraws[0] * kInvRandMax;
    const double fy = pDraws[1] * kInvRandMax;
    const int px = ClampInt(x + JitterOffset(fx, nRadius), 0, nWidth - 1);
    const int py = ClampInt(y + JitterOffset(fy, nRadius), 0, nHeight - 1);

    CDab dab;
    dab.rcBox = CRect(px - nRadius, py - nRadius, px + nRadius, py + nRadius);
    dab.crSampled = source.GetPixel(px, py);

    // One sign for all three channels: the dab is lighter or darker as a whole.
    const double dSign = pDraws[2] <= 0x3FFF ? 1.0 : -1.0;
    const double k = dSign * (dAmount / 32767.0);
    const int nRed = VaryChannel(GetRValue(dab.crSampled), k, pDraws[3]);
    const int nGreen = VaryChannel(GetGValue(dab.crSampled), k, pDraws[4]);
    const int nBlue = VaryChannel(GetBValue(dab.crSampled), k, pDraws[5]);
    dab.crVaried = RGB(nRed, nGreen, nBlue);
    return dab;
}
