// Tritone: the picture recoloured by brightness through three colours, dark
// tones toward a dark colour, middle tones toward a middle one and light
// tones toward a light one.
#pragma once

#include "effects/effect.h"

class CTritoneEffect : public CEffect {
public:
    CTritoneEffect(COLORREF crDark, COLORREF crMid, COLORREF crLight);

    BOOL Apply(CImage* pImage, CImage* pExtra) override;

protected:
    COLORREF m_darkColor;  // brightness 0
    COLORREF m_midColor;   // brightness 128
    COLORREF m_lightColor; // approached at brightness 255
};
