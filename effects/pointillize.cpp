// Impressionism: the picture becomes a field of round dots on a square grid,
// each jittered a little, outlined in the colour under it and filled with a
// lighter or darker shade of that colour. Later dots overlap earlier ones.
#include "effects/pointillize.h"

#include "effects/dab.h"
#include "effects/random.h"
#include "platform/clock/clock.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
const int kMinRadius = 3;
const double kPointillizeVariation = 51.0;
} // namespace

CPointillizeEffect::CPointillizeEffect(int nRadius) : CEffect("Pointillize"), m_nRadius(nRadius) {}

int CPointillizeEffect::GetStepCount(CImage* pImage)
{
    // A radius below 0 would give a divisor of 0 or less; such radii are
    // painted with the minimum radius, so count with that.
    const int nRadius = m_nRadius >= 0 ? m_nRadius : kMinRadius;
    return static_cast<int>(std::ceil(pImage->GetHeight() / (static_cast<double>(nRadius) + 1.0)));
}

BOOL CPointillizeEffect::Apply(CImage* pImage, CImage* /*pExtra*/)
{
    const int nKeptRadius = m_nRadius;
    if (m_nRadius < kMinRadius)
        m_nRadius = kMinRadius;
    const int r = m_nRadius;
    const int nWidth = pImage->GetWidth();
    const int nHeight = pImage->GetHeight();

    BOOL bResult = TRUE;
    {
        // Colours come from untouched rows so painted dots never feed later
        // ones. A grid row samples rows y - r .. y + r and paints up to row
        // y + 2r - 1, while the rows before it painted up to y + r - 2: each
        // row is kept in a rolling band just before it can first be painted,
        // and stays while it can still be sampled (3r rows at most).
        const int nBandRows = 3 * r + 1;
        const int nPixelBytes = pImage->GetBytesPerPixel();
        const std::size_t nRowBytes = static_cast<std::size_t>(nWidth) * nPixelBytes;
        std::vector<BYTE> band(static_cast<std::size_t>(nBandRows) * nRowBytes);
        int nKept = 0; // rows [0, nKept) have been put in the band
        auto keepRowsBefore = [&](int nEnd) {
            if (nRowBytes == 0)
                return; // a picture without columns has nothing to sample
            for (nEnd = std::min(nEnd, nHeight); nKept < nEnd; ++nKept)
                std::memcpy(band.data() + static_cast<std::size_t>(nKept % nBandRows) * nRowBytes,
                            pImage->GetPixelAddress(0, nKept), nRowBytes);
        };
        const CDabSource sampler(band.data(), nBandRows, nRowBytes, nPixelBytes);
        CImageDC dc(pImage);
        SeedRandom(static_cast<unsigned int>(GetCalendarSeconds()));

        // One pen and one brush stay selected; each dot only recolours them.
        CPen pen(PS_SOLID, 0, RGB(0, 0, 0));
        CBrush brush(RGB(0, 0, 0));
        CPen* pOldPen = dc.SelectObject(&pen);
        CBrush* pOldBrush = dc.SelectObject(&brush);

        const int nStep = r + 1;
        const int nDots = (nWidth + nStep - 1) / nStep;
        // A row's draws at once, in the order the dots make them.
        std::vector<int> draws(static_cast<std::size_t>(nDots) * kDabDraws);
        for (int y = 0; y < nHeight && bResult; y += nStep) {
            keepRowsBefore(y + 2 * r);
            NextRandomBlock(draws.data(), draws.size());
            const int* pDraws = draws.data();
            for (int x = 0; x < nWidth; x += nStep, pDraws += kDabDraws) {
                const CDab dab = PlaceDab(x, y, r, sampler, nWidth, nHeight, kPointillizeVariation, pDraws);
                pen.m_cr = dab.crSampled;
                brush.m_cr = dab.crVaried;
                dc.Ellipse(&dab.rcBox);
            }
            if (ReportStepCancelled())
                bResult = FALSE;
        }
        dc.SelectObject(pOldBrush);
        dc.SelectObject(pOldPen);
    }
    m_nRadius = nKeptRadius;
    return bResult;
}
