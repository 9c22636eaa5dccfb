// Impressionism: the picture becomes a field of round dots on a square grid,
// each jittered a little, outlined in the colour under it and filled with a
// lighter or darker shade of that colour. Later dots overlap earlier ones.
#include "effects/pointillize.h"

#include "effects/dabgrid.h"
#include "platform/clock/clock.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
const int kMinRadius = 3;
const double kPointillizeVariation = 51.0;

// Bands tall enough that a dot's reach (2r rows either side) stays a small
// part of each.
int GetMinBandRows(int r)
{
    return 8 * r;
}
} // namespace

CPointillizeEffect::CPointillizeEffect(int nRadius) : CEffect("Pointillize"), m_nRadius(nRadius) {}

int CPointillizeEffect::GetStepCount(CImage* pImage)
{
    // A radius below 0 would give a divisor of 0 or less; such radii are
    // painted with the minimum radius, so count with that.
    const int nRadius = m_nRadius >= 0 ? m_nRadius : kMinRadius;
    return static_cast<int>(std::ceil(pImage->GetHeight() / (static_cast<double>(nRadius) + 1.0)));
}

BOOL CPointillizeEffect::ApplyRun(CImage* pImage, CImage* /*pExtra*/, const CEffectRun& run) const
{
    const int r = m_nRadius < kMinRadius ? kMinRadius : m_nRadius;
    const CRandom random(static_cast<unsigned int>(GetCalendarSeconds()));
    if (CBands(run, pImage->GetHeight(), GetMinBandRows(r)).IsSingle())
        return PaintRows(pImage, r, random, run);
    return PaintBands(pImage, r, random, run);
}

BOOL CPointillizeEffect::PaintRows(CImage* pImage, int r, CRandom random, const CEffectRun& run) const
{
    const int nWidth = pImage->GetWidth();
    const int nHeight = pImage->GetHeight();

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

    // One pen and one brush stay selected; each dot only recolours them.
    CPen pen(PS_SOLID, 0, RGB(0, 0, 0));
    CBrush brush(RGB(0, 0, 0));
    CPen* pOldPen = dc.SelectObject(&pen);
    CBrush* pOldBrush = dc.SelectObject(&brush);

    const int nStep = r + 1;
    const int nDots = (nWidth + nStep - 1) / nStep;
    // A row's draws at once, in the order the dots make them.
    std::vector<int> draws(static_cast<std::size_t>(nDots) * kDabDraws);
    BOOL bResult = TRUE;
    for (int y = 0; y < nHeight && bResult; y += nStep) {
        keepRowsBefore(y + 2 * r);
        random.NextBlock(draws.data(), draws.size());
        const int* pDraws = draws.data();
        for (int x = 0; x < nWidth; x += nStep, pDraws += kDabDraws) {
            const CDab dab = PlaceDab(x, y, r, sampler, nWidth, nHeight, kPointillizeVariation, pDraws);
            pen.m_cr = dab.crSampled;
            brush.m_cr = dab.crVaried;
            dc.Ellipse(&dab.rcBox);
        }
        if (ReportEffectStep(run))
            bResult = FALSE;
    }
    dc.SelectObject(pOldBrush);
    dc.SelectObject(pOldPen);
    return bResult;
}

BOOL CPointillizeEffect::PaintBands(CImage* pImage, int r, const CRandom& random, const CEffectRun& run) const
{
    const int nWidth = pImage->GetWidth();
    const int nHeight = pImage->GetHeight();
    const int nStep = r + 1;
    const int nDots = (nWidth + nStep - 1) / nStep;
    const int nGridRows = (nHeight + nStep - 1) / nStep;
    const std::size_t nRowDraws = static_cast<std::size_t>(nDots) * kDabDraws;

    // Every dot's colour from the untouched picture, grid rows in bands.
    CDabSamples samples;
    samples.Resize(static_cast<std::size_t>(nDots) * nGridRows);
    const CEffectRun quiet{nullptr, run.pCancel, run.nThreads};
    const CBands gridBands(quiet, nGridRows, 2);
    const CDabSource untouched(*pImage);
    if (!gridBands.Run([&](int nBand) {
            CRandom band = random;
            const int nFirst = gridBands.GetFirstRow(nBand);
            band.Skip(nRowDraws * static_cast<std::uint64_t>(nFirst));
            // Only where each dot lands: its first two draws.
            std::vector<int> leads(2 * static_cast<std::size_t>(nDots));
            for (int g = nFirst; g < gridBands.GetEndRow(nBand); ++g) {
                band.NextLeads(static_cast<std::size_t>(nDots), kDabDraws, leads.data());
                for (int i = 0; i < nDots; ++i) {
                    const CPoint pt = PlaceDabPoint(i * nStep, g * nStep, r, nWidth, nHeight, &leads[2 * i]);
                    samples.Set(static_cast<std::size_t>(g) * nDots + i, untouched.GetPixel(pt.x, pt.y));
                }
            }
            return 0;
        }))
        return FALSE;

    // A dot paints rows y - 2r .. y + 2r - 1 of its grid row y.
    const int nReach = 2 * r + 1;
    const CBands bands(run, nHeight, GetMinBandRows(r));
    return bands.Run([&](int nBand) {
        const int nTop = bands.GetFirstRow(nBand);
        const int nBottom = bands.GetEndRow(nBand);
        CImageDC dc(pImage);
        CRgn clip;
        clip.CreateRectRgn(0, nTop, nWidth, nBottom);
        dc.SelectClipRgn(&clip);
        CPen pen(PS_SOLID, 0, RGB(0, 0, 0));
        CBrush brush(RGB(0, 0, 0));
        CPen* pOldPen = dc.SelectObject(&pen);
        CBrush* pOldBrush = dc.SelectObject(&brush);

        int nFirst = 0;
        int nEnd = 0;
        FindReachingGridRows(0, nStep, nGridRows, nTop, nBottom, nReach, &nFirst, &nEnd);
        CRandom band = random;
        band.Skip(nRowDraws * static_cast<std::uint64_t>(nFirst));
        std::vector<int> draws(nRowDraws);
        for (int g = nFirst; g < nEnd; ++g) {
            band.NextBlock(draws.data(), draws.size());
            for (int i = 0; i < nDots; ++i) {
                const int* pDraws = &draws[i * kDabDraws];
                const CPoint pt = PlaceDabPoint(i * nStep, g * nStep, r, nWidth, nHeight, pDraws);
                if (pt.y + r <= nTop || pt.y - r >= nBottom)
                    continue; // paints nothing here
                const CDab dab = MakeDab(pt, r, samples.Get(static_cast<std::size_t>(g) * nDots + i),
                                         kPointillizeVariation, pDraws);
                pen.m_cr = dab.crSampled;
                brush.m_cr = dab.crVaried;
                dc.Ellipse(&dab.rcBox);
            }
        }
        dc.SelectObject(pOldBrush);
        dc.SelectObject(pOldPen);
        dc.SelectClipRgn(nullptr);
        return CountGridRowsIn(0, nStep, nGridRows, nTop, nBottom);
    });
}
