// Chalk-like brush strokes: short straight strokes on two interleaved grids,
// each in a colour sampled near its grid point and varied at random, leaning
// one of two diagonal ways; style 4 paints round dabs instead.
#pragma once

#include "effects/effect.h"
#include "effects/random.h"

class CBrushStrokesEffect : public CEffect {
public:
    // Stroke styles: 0 slash, 2 random direction, 3 direction by brightness,
    // 4 round dabs, any other value backslash. With bVariedColor the lines
    // take the varied colour, otherwise the sampled one.
    CBrushStrokesEffect(int nRadius, int nStrokeStyle, BOOL bVariedColor);

    // One step per grid row of both passes, counted with the radius as
    // constructed (no halving for small pictures).
    int GetStepCount(CImage* pImage) override;

    // Called once after both passes, with a context on the whole picture;
    // FALSE makes Apply fail.
    virtual BOOL Finish(CImage* pImage, CDC* pDC) const;
    // One stroke inside box, with the radius in force nRadius; a line stroke
    // makes one draw from random, a round dab none. When the picture is
    // painted in row bands, each stroke is drawn once for every band it
    // reaches, through a context clipped to that band: an override must
    // draw the same pixels and make the same draws every time.
    virtual void DrawStroke(CDC* pDC, CRect box, COLORREF sampled, COLORREF varied, int nRadius, CRandom& random) const;

protected:
    BOOL ApplyRun(CImage* pImage, CImage* pExtra, const CEffectRun& run) const override;

    int m_nRadius;
    int m_nStrokeStyle;
    BOOL m_bVariedColor;
};
