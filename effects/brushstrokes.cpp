// Colored chalk: short straight strokes on two interleaved diagonal grids,
// each in a colour sampled near its grid point and varied at random, leaning
// like / or \ by style (round dabs in style 4).
#include "effects/brushstrokes.h"

#include "effects/dabgrid.h"
#include "platform/clock/clock.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

const double kStrokeVariation = 38.25;
// 1/32767 rounded to single precision, just below it: e * r * f stays below r.
const float kStrokeLengthScale = 3.0518509447574615e-05f;

// Two bands per thread: the strokes near a band's edges are painted by both
// bands, so fewer, taller bands repeat less.
const int kStrokeBandsPerThread = 2;

enum { styleSlash = 0, styleRandom = 2, styleBrightness = 3, styleDab = 4 };

// The grid spacing of a radius; 0 below a radius of 2.
int GetSpacing(int nRadius)
{
    return (2 * nRadius) / 3;
}

} // namespace

CBrushStrokesEffect::CBrushStrokesEffect(int nRadius, int nStrokeStyle, BOOL bVariedColor)
    : CEffect("Brush Strokes"), m_nRadius(nRadius), m_nStrokeStyle(nStrokeStyle), m_bVariedColor(bVariedColor)
{
}

int CBrushStrokesEffect::GetStepCount(CImage* pImage)
{
    // Radii with no spacing are painted with a spacing of 1.
    int nSpacing = GetSpacing(m_nRadius);
    if (nSpacing < 1)
        nSpacing = 1;
    return static_cast<int>(std::ceil(pImage->GetHeight() / static_cast<double>(nSpacing)));
}

BOOL CBrushStrokesEffect::Finish(CImage* /*pImage*/, CDC* /*pDC*/) const
{
    return TRUE;
}

// Colours come from the picture as it was: every stroke's colour is sampled
// before any is painted (three bytes a stroke instead of a copy of the
// picture). Then the strokes are painted in row bands, each band clipped to
// its rows and painting, in the original order, every stroke that reaches
// it: all of pass 1, then all of pass 2.
BOOL CBrushStrokesEffect::ApplyRun(CImage* pImage, CImage* /*pExtra*/, const CEffectRun& run) const
{
    const int nWidth = pImage->GetWidth();
    const int nHeight = pImage->GetHeight();
    const CRandom random(static_cast<unsigned int>(GetCalendarSeconds()));

    // Small pictures get strokes of half the size; a radius with no
    // spacing is raised to the smallest one that has spacing 1.
    int r = m_nRadius;
    if (nWidth < 200 && nHeight < 200)
        r = r / 2;
    if (GetSpacing(r) < 1)
        r = 2;
    const int h = GetSpacing(r);
    const int nStep = 2 * h;
    // The dab's draws come first; a line stroke draws one more.
    const std::uint64_t nStrokeDraws = kDabDraws + (m_nStrokeStyle == styleDab ? 0 : 1);

    // Pass 1 on the grid through the origin, pass 2 on the grid offset by h
    // diagonally; the draws and the samples of pass 2 follow pass 1's.
    struct CPass {
        int nStart;
        int nColumns;
        int nRows;
        std::uint64_t nFirstDraw;
        std::size_t nFirstDab;
    } passes[2];
    std::uint64_t nDraws = 0;
    std::size_t nDabs = 0;
    for (int nPass = 0; nPass < 2; ++nPass) {
        CPass& pass = passes[nPass];
        pass.nStart = nPass == 0 ? 0 : h;
        pass.nColumns = pass.nStart < nWidth ? (nWidth - pass.nStart + nStep - 1) / nStep : 0;
        pass.nRows = pass.nStart < nHeight ? (nHeight - pass.nStart + nStep - 1) / nStep : 0;
        pass.nFirstDraw = nDraws;
        pass.nFirstDab = nDabs;
        nDraws += static_cast<std::uint64_t>(pass.nColumns) * pass.nRows * nStrokeDraws;
        nDabs += static_cast<std::size_t>(pass.nColumns) * pass.nRows;
    }
    auto startRow = [&](const CPass& pass, int k) {
        CRandom at = random;
        at.Skip(pass.nFirstDraw + static_cast<std::uint64_t>(k) * pass.nColumns * nStrokeDraws);
        return at;
    };

    // The samples, grid rows of both passes in bands.
    CDabSamples samples;
    samples.Resize(nDabs);
    const CDabSource untouched(*pImage);
    const int nGridRows = passes[0].nRows + passes[1].nRows;
    const CEffectRun quiet{nullptr, run.pCancel, run.nThreads};
    const CBands gridBands(quiet, nGridRows, 2);
    if (!gridBands.Run([&](int nBand) {
            // Only where each stroke lands: its first two draws.
            std::vector<int> leads;
            for (int g = gridBands.GetFirstRow(nBand); g < gridBands.GetEndRow(nBand); ++g) {
                const CPass& pass = g < passes[0].nRows ? passes[0] : passes[1];
                const int k = g < passes[0].nRows ? g : g - passes[0].nRows;
                CRandom at = startRow(pass, k);
                leads.resize(2 * static_cast<std::size_t>(pass.nColumns));
                at.NextLeads(static_cast<std::size_t>(pass.nColumns), static_cast<int>(nStrokeDraws), leads.data());
                const int y = pass.nStart + k * nStep;
                std::size_t nDab = pass.nFirstDab + static_cast<std::size_t>(k) * pass.nColumns;
                const int* pDraws = leads.data();
                for (int x = pass.nStart; x < nWidth; x += nStep, ++nDab, pDraws += 2) {
                    const CPoint pt = PlaceDabPoint(x, y, r, nWidth, nHeight, pDraws);
                    samples.Set(nDab, untouched.GetPixel(pt.x, pt.y));
                }
            }
            return 0;
        }))
        return FALSE;

    // A stroke stays within 2r rows of its point (the box, and the line's
    // ends up to r - 1 beyond it), and its pen's width (r / 3) beyond that;
    // the point is within r of its grid row.
    const int nStrokeReach = 2 * r + r / 3 + 2;
    const int nReach = nStrokeReach + r;
    const CBands bands(run, nHeight, 8 * r, kStrokeBandsPerThread);
    auto paintRows = [&](int nTop, int nBottom, auto&& fnRowDone) {
        CImageDC dc(pImage);
        CRgn clip;
        if (!bands.IsSingle()) {
            clip.CreateRectRgn(0, nTop, nWidth, nBottom);
            dc.SelectClipRgn(&clip);
        }
        for (const CPass& pass : passes) {
            int nFirst = 0;
            int nEnd = 0;
            FindReachingGridRows(pass.nStart, nStep, pass.nRows, nTop, nBottom, nReach, &nFirst, &nEnd);
            CRandom at = startRow(pass, nFirst);
            for (int k = nFirst; k < nEnd; ++k) {
                const int y = pass.nStart + k * nStep;
                std::size_t nDab = pass.nFirstDab + static_cast<std::size_t>(k) * pass.nColumns;
                for (int x = pass.nStart; x < nWidth; x += nStep, ++nDab) {
                    int draws[kDabDraws];
                    at.NextBlock(draws, kDabDraws);
                    const CPoint pt = PlaceDabPoint(x, y, r, nWidth, nHeight, draws);
                    if (pt.y + nStrokeReach < nTop || pt.y - nStrokeReach >= nBottom) {
                        at.Skip(nStrokeDraws - kDabDraws); // cannot reach this band
                        continue;
                    }
                    const CDab dab = MakeDab(pt, r, samples.Get(nDab), kStrokeVariation, draws);
                    DrawStroke(&dc, dab.rcBox, dab.crSampled, dab.crVaried, r, at);
                }
                if (y >= nTop && y < nBottom && fnRowDone())
                    return FALSE;
            }
        }
        dc.SelectClipRgn(nullptr);
        return TRUE;
    };
    BOOL bDone;
    if (bands.IsSingle())
        bDone = paintRows(0, nHeight, [&run] { return ReportEffectStep(run); });
    else
        bDone = bands.Run([&](int nBand) {
            const int nTop = bands.GetFirstRow(nBand);
            const int nBottom = bands.GetEndRow(nBand);
            paintRows(nTop, nBottom, [] { return FALSE; });
            return CountGridRowsIn(passes[0].nStart, nStep, passes[0].nRows, nTop, nBottom) +
                   CountGridRowsIn(passes[1].nStart, nStep, passes[1].nRows, nTop, nBottom);
        });
    if (!bDone)
        return FALSE;
    CImageDC dc(pImage);
    return Finish(pImage, &dc);
}

void CBrushStrokesEffect::DrawStroke(CDC* pDC, CRect box, COLORREF sampled, COLORREF varied, int nRadius,
                                     CRandom& random) const
{
    const int r = nRadius;

    if (m_nStrokeStyle == styleDab) {
        CPen pen(PS_SOLID, 0, sampled);
        CBrush brush(varied);
        CPen* pOldPen = pDC->SelectObject(&pen);
        CBrush* pOldBrush = pDC->SelectObject(&brush);
        pDC->Ellipse(&box);
        pDC->SelectObject(pOldBrush);
        pDC->SelectObject(pOldPen);
        return;
    }

    const COLORREF color = m_bVariedColor ? varied : sampled;
    CPen pen(PS_SOLID, r / 3, color);
    CPen* pOldPen = pDC->SelectObject(&pen);

    const int e = random.Next();
    bool bBackslash;
    switch (m_nStrokeStyle) {
    case styleRandom: bBackslash = e <= 16383; break;
    case styleBrightness: bBackslash = (GetRValue(color) + GetGValue(color) + GetBValue(color)) / 3 > 128; break;
    case styleSlash: bBackslash = false; break;
    default: bBackslash = true; break;
    }

    // e * r is exact in double and so is its product with the single-precision
    // scale, so the truncated length never reaches r.
    const int L = static_cast<int>(static_cast<double>(e) * r * static_cast<double>(kStrokeLengthScale));
    const int g = e > 16383 ? -L : L;
    const int nShift = (e & 1) != 0 ? g : 0;

    if (bBackslash) {
        pDC->MoveTo(box.left + g, box.top - g);
        pDC->LineTo(box.right - nShift, box.bottom - nShift);
    } else {
        pDC->MoveTo(box.right - nShift, box.top - nShift);
        pDC->LineTo(box.left + g, box.bottom - g);
    }
    pDC->SelectObject(pOldPen);
}
