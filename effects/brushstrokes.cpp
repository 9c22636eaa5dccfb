// Colored chalk: short straight strokes on two interleaved diagonal grids,
// each in a colour sampled near its grid point and varied at random, leaning
// like / or \ by style (round dabs in style 4).
#include "effects/brushstrokes.h"

#include "effects/dab.h"
#include "effects/random.h"
#include "platform/clock/clock.h"

#include <cmath>

namespace {

const double kStrokeVariation = 38.25;
// 1/32767 rounded to single precision, just below it: e * r * f stays below r.
const float kStrokeLengthScale = 3.0518509447574615e-05f;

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

BOOL CBrushStrokesEffect::Finish(CImage* /*pImage*/, CImage* /*pSource*/, CDC* /*pDC*/)
{
    return TRUE;
}

BOOL CBrushStrokesEffect::Apply(CImage* pImage, CImage* /*pExtra*/)
{
    const int nWidth = pImage->GetWidth();
    const int nHeight = pImage->GetHeight();
    const int nKeptRadius = m_nRadius;

    BOOL bResult = TRUE;
    {
        CImage source(*pImage);
        // Without memory for the copy it is the 16 x 16 default: the picture
        // becomes the default too rather than be painted from the wrong size.
        if (source.GetWidth() != nWidth || source.GetHeight() != nHeight) {
            pImage->Create(16, 16, 255);
            return TRUE;
        }
        const CDabSource sampler(source);
        CImageDC dc(pImage);
        SeedRandom(static_cast<unsigned int>(GetCalendarSeconds()));

        // Small pictures get strokes of half the size; a radius with no
        // spacing is raised to the smallest one that has spacing 1.
        if (nWidth < 200 && nHeight < 200)
            m_nRadius = m_nRadius / 2;
        if (GetSpacing(m_nRadius) < 1)
            m_nRadius = 2;
        const int r = m_nRadius;
        const int h = GetSpacing(r);
        const int nStep = 2 * h;

        // Pass 1 on the grid through the origin, pass 2 on the grid offset
        // by h diagonally.
        for (int nPass = 0; nPass < 2 && bResult; ++nPass) {
            const int nStart = nPass == 0 ? 0 : h;
            for (int y = nStart; y < nHeight && bResult; y += nStep) {
                for (int x = nStart; x < nWidth; x += nStep) {
                    // The dab's draws come first; the stroke may draw more.
                    int draws[kDabDraws];
                    NextRandomBlock(draws, kDabDraws);
                    const CDab dab = PlaceDab(x, y, r, sampler, nWidth, nHeight, kStrokeVariation, draws);
                    DrawStroke(&dc, dab.rcBox, dab.crSampled, dab.crVaried);
                }
                if (ReportStepCancelled())
                    bResult = FALSE;
            }
        }
        if (bResult && !Finish(pImage, &source, &dc))
            bResult = FALSE;
    }
    m_nRadius = nKeptRadius;
    return bResult;
}

void CBrushStrokesEffect::DrawStroke(CDC* pDC, CRect box, COLORREF sampled, COLORREF varied)
{
    const int r = m_nRadius;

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

    const int e = NextRandom();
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
