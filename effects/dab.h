// The jittered dab shared by the painterly effects: a point near a grid
// point, the colour sampled there and a randomly lightened or darkened
// version of it.
#pragma once

#include "effects/random.h"
#include "image/image.h"
#include "platform/types/wintypes.h"

#include <cstddef>

struct CDab {
    CRect rcBox;        // the point inflated by the radius on every side
    COLORREF crSampled; // the source's colour at the point
    COLORREF crVaried;  // every channel moved the same way, by 0..amount
};

// A picture's pixels read through its rows, for sampling many dabs; the
// picture (or band) must outlive it and keep its pixels.
class CDabSource {
public:
    explicit CDabSource(const CImage& image)
        : m_pTopRow(image.GetPixelAddress(0, 0)), m_nRowStep(-static_cast<std::ptrdiff_t>(image.GetRowBytes())),
          m_nPixelBytes(image.GetBytesPerPixel()), m_nBandRows(0)
    {
    }
    // Rows kept in a band of nBandRows rows of nRowBytes, row y in slot
    // y mod nBandRows: only the rows the caller keeps there may be read.
    CDabSource(const BYTE* pBand, int nBandRows, std::size_t nRowBytes, int nPixelBytes)
        : m_pTopRow(pBand), m_nRowStep(static_cast<std::ptrdiff_t>(nRowBytes)), m_nPixelBytes(nPixelBytes),
          m_nBandRows(nBandRows)
    {
    }

    // As CImage::GetPixel: 0x00BBGGRR from the blue, green, red bytes.
    COLORREF GetPixel(int x, int y) const
    {
        const int nRow = m_nBandRows > 0 ? y % m_nBandRows : y;
        const BYTE* p = m_pTopRow + m_nRowStep * nRow + static_cast<std::ptrdiff_t>(m_nPixelBytes) * x;
        return (static_cast<COLORREF>(p[0]) << 16) | (static_cast<COLORREF>(p[1]) << 8) | p[2];
    }

private:
    const BYTE* m_pTopRow;
    std::ptrdiff_t m_nRowStep; // a picture's rows are stored bottom first
    int m_nPixelBytes;
    int m_nBandRows; // 0: a whole picture
};

// Draws per dab.
constexpr int kDabDraws = 6;

// Six draws from the random source, always in this order: x jitter, y
// jitter, sign of the variation, red, green, blue. The point is clamped
// into the W x H picture, which must have at least one pixel.
CDab PlaceDab(int x, int y, int nRadius, const CImage& source, int nWidth, int nHeight, double dAmount,
              CRandom& random);

// The same from six draws made beforehand (pDraws, in the order above), for
// callers that draw a whole row of dabs at once.
CDab PlaceDab(int x, int y, int nRadius, const CDabSource& source, int nWidth, int nHeight, double dAmount,
              const int* pDraws);

namespace dab {

// Jitter toward the far side when the draw is above one half, otherwise
// back by at most one pixel less than the radius.
inline int JitterOffset(double f, int nRadius)
{
    const int nOffset = static_cast<int>(f * nRadius);
    return f > 0.5 ? nOffset : -nOffset;
}

inline int ClampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

inline int VaryChannel(int nChannel, double k, int nDraw)
{
    return ClampInt(nChannel + static_cast<int>(nDraw * k), 0, 255);
}

} // namespace dab

// Its two halves (inline: they run once per dot or stroke): where the dab
// lands (the first two draws), and the dab there once its colour has been
// sampled (the other four).
inline CPoint PlaceDabPoint(int x, int y, int nRadius, int nWidth, int nHeight, const int* pDraws)
{
    const double fx = pDraws[0] * (1.0 / 32767.0);
    const double fy = pDraws[1] * (1.0 / 32767.0);
    return CPoint(dab::ClampInt(x + dab::JitterOffset(fx, nRadius), 0, nWidth - 1),
                  dab::ClampInt(y + dab::JitterOffset(fy, nRadius), 0, nHeight - 1));
}

inline CDab MakeDab(CPoint pt, int nRadius, COLORREF crSampled, double dAmount, const int* pDraws)
{
    CDab made;
    made.rcBox = CRect(pt.x - nRadius, pt.y - nRadius, pt.x + nRadius, pt.y + nRadius);
    made.crSampled = crSampled;
    // One sign for all three channels: the dab is lighter or darker as a whole.
    const double dSign = pDraws[2] <= 0x3FFF ? 1.0 : -1.0;
    const double k = dSign * (dAmount / 32767.0);
    const int nRed = dab::VaryChannel(GetRValue(crSampled), k, pDraws[3]);
    const int nGreen = dab::VaryChannel(GetGValue(crSampled), k, pDraws[4]);
    const int nBlue = dab::VaryChannel(GetBValue(crSampled), k, pDraws[5]);
    made.crVaried = RGB(nRed, nGreen, nBlue);
    return made;
}
