// A page whose corner has been lifted and rolled into a cone: the uncovered
// strip shows a flat back colour, the roll is shaded like a glossy cylinder,
// its open mouth is darkened and an antialiased line marks the fold edge.
#pragma once

#include "effects/effect.h"

class CPageCurlEffect : public CEffect {
public:
    // Kinds 0..7 choose the corner and the edge the roll runs along (a
    // horizontal edge for kinds 0, 3, 4, 7, a vertical one for 1, 2, 5, 6);
    // any other kind leaves pictures unchanged. The fold angle is in degrees,
    // the shade opacity 0..1. The back colour starts white.
    CPageCurlEffect(int nKind, double dFoldAngle, double dShadeOpacity);

    void SetBackColor(COLORREF color);

    // The grey level of the rolled paper at shade index u (0 at the far side
    // of the roll, 59 at the fold edge), 0..255.
    static int GetShadeLevel(double u);

protected:
    // The rows in bands, then the fold line across them.
    BOOL ApplyRun(CImage* pImage, CImage* pExtra, const CEffectRun& run) const override;

    int m_nKind;
    double m_dFoldAngle;
    double m_dShadeOpacity;
    COLORREF m_backColor;
    // How far the fast wedge angles may be from the library's (see
    // nearangle.h). Any larger bound gives the same picture, only with more
    // library calls; tests widen it to make the exact path run.
    double m_dAngleDoubt;
};
