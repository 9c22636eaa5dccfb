// Impressionism: the picture becomes a field of round dots on a square grid,
// each jittered a little, outlined in the colour under it and filled with a
// lighter or darker shade of that colour. Later dots overlap earlier ones.
#include "effects/pointillize.h"

#include "effects/dab.h"
#include "effects/random.h"
#include "platform/clock/clock.h"

#include <cmath>

namespace {
const int kMinRadius = 3;
const double kPointillizeVariation = 51.0;
} // namespace

CPointillizeEffect::CPointillizeEffect(int nRadius) : CEffect("Pointillize"), m_nRadius(nRadius)
{
}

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
        // Colours come from the untouched copy so painted dots never feed later ones.
        CImage source(*pImage);
        CImageDC dc(pImage);
        SeedRandom(static_cast<unsigned int>(GetCalendarSeconds()));

        const int nStep = r + 1;
        for (int y = 0; y < nHeight && bResult; y += nStep) {
            for (int x = 0; x < nWidth; x += nStep) {
                const CDab dab = PlaceDab(x, y, r, source, nWidth, nHeight, kPointillizeVariation);
                CPen pen(PS_SOLID, 0, dab.crSampled);
                CBrush brush(dab.crVaried);
                CBrush* pOldBrush = dc.SelectObject(&brush);
                CPen* pOldPen = dc.SelectObject(&pen);
                dc.Ellipse(&dab.rcBox);
                dc.SelectObject(pOldBrush);
                dc.SelectObject(pOldPen);
            }
            if (ReportStepCancelled())
                bResult = FALSE;
        }
    }
    m_nRadius = nKeptRadius;
    return bResult;
}
