// Chalk-like brush strokes: short straight strokes on two interleaved grids,
// each in a colour sampled near its grid point and varied at random, leaning
// one of two diagonal ways; style 4 paints round dabs instead.
#pragma once

#include "effects/effect.h"

class CBrushStrokesEffect : public CEffect {
public:
    // Stroke styles: 0 slash, 2 random direction, 3 direction by brightness,
    // 4 round dabs, any other value backslash. With bVariedColor the lines
    // take the varied colour, otherwise the sampled one.
    CBrushStrokesEffect(int nRadius, int nStrokeStyle, BOOL bVariedColor);

    BOOL Apply(CImage* pImage, CImage* pExtra) override;
    // One step per grid row of both passes, counted with the radius as
    // constructed (no halving for small pictures).
    int GetStepCount(CImage* pImage) override;

    // Called once after both passes; FALSE makes Apply fail.
    virtual BOOL Finish(CImage* pImage, CImage* pSource, CDC* pDC);
    // One stroke inside box, with the radius in force.
    virtual void DrawStroke(CDC* pDC, CRect box, COLORREF sampled, COLORREF varied);

protected:
    int m_nRadius;
    int m_nStrokeStyle;
    BOOL m_bVariedColor;
};
