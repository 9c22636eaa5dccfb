// The jittered dab shared by Pointillize and Brush strokes, placed and
// sampled in one call (dab.h has the two halves).
#include "effects/dab.h"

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
