// Monotone: every pixel's brightness is laid on a ramp from the tone colour
// (what black becomes) up to nearly white, so the picture looks printed in
// one ink.
#pragma once

#include "effects/effect.h"

// What a pixel becomes in the tone crTone (monotone.cpp has the rule).
COLORREF MonotoneColor(COLORREF crTone, COLORREF crPixel);

class CMonotoneEffect : public CEffect {
public:
    explicit CMonotoneEffect(COLORREF crTone);

    void SetColor(COLORREF crTone) { m_crTone = crTone; }
    COLORREF GetColor() const { return m_crTone; }

protected:
    BOOL ApplyRun(CImage* pImage, CImage* pExtra, const CEffectRun& run) const override;

    COLORREF m_crTone;
};
