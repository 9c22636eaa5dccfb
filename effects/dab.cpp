// The jittered dab shared by Pointillize and Brush strokes: where a dot or
// stroke lands near its grid point and which two colours it gets.
#include "effects/dab.h"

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

CDab PlaceDab(int x, int y, int nRadius, const CImage& source, int nWidth, int nHeight, double dAmount, CRandom& random)
{
    int draws[kDabDraws];
    random.NextBlock(draws, kDabDraws);
    return PlaceDab(x, y, nRadius, CDabSource(source), nWidth, nHeight, dAmount, draws);
}

CDab PlaceDab(int x, int y, int nRadius, const CDabSource& source, int nWidth, int nHeight, double dAmount,
              const int* pDraws)
{
    const CPoint pt = PlaceDabPoint(x, y, nRadius, nWidth, nHeight, pDraws);
    return MakeDab(pt, nRadius, source.GetPixel(pt.x, pt.y), dAmount, pDraws);
}

CPoint PlaceDabPoint(int x, int y, int nRadius, int nWidth, int nHeight, const int* pDraws)
{
    const double fx = pDraws[0] * kInvRandMax;
    const double fy = pDraws[1] * kInvRandMax;
    return CPoint(ClampInt(x + JitterOffset(fx, nRadius), 0, nWidth - 1),
                  ClampInt(y + JitterOffset(fy, nRadius), 0, nHeight - 1));
}

CDab MakeDab(CPoint pt, int nRadius, COLORREF crSampled, double dAmount, const int* pDraws)
{
    CDab dab;
    dab.rcBox = CRect(pt.x - nRadius, pt.y - nRadius, pt.x + nRadius, pt.y + nRadius);
    dab.crSampled = crSampled;

    // One sign for all three channels: the dab is lighter or darker as a whole.
    const double dSign = pDraws[2] <= 0x3FFF ? 1.0 : -1.0;
    const double k = dSign * (dAmount / 32767.0);
    const int nRed = VaryChannel(GetRValue(dab.crSampled), k, pDraws[3]);
    const int nGreen = VaryChannel(GetGValue(dab.crSampled), k, pDraws[4]);
    const int nBlue = VaryChannel(GetBValue(dab.crSampled), k, pDraws[5]);
    dab.crVaried = RGB(nRed, nGreen, nBlue);
    return dab;
}
