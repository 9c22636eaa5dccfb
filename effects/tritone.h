// Tritone: the picture recoloured by brightness through three colours, dark
// tones toward a dark colour, middle tones toward a middle one and light
// tones toward a light one.
#pragma once

#include "effects/effect.h"
#include "effects/kernels.h"

// What a pixel becomes between the three colours (tritone.cpp has the rule).
COLORREF TritoneColor(COLORREF crDark, COLORREF crMid, COLORREF crLight, COLORREF crPixel);

class CTritoneEffect : public CEffect {
public:
    CTritoneEffect(COLORREF crDark, COLORREF crMid, COLORREF crLight);

    // The recolouring of the rectangle at column x, row y (from the top)
    // of a bottom-up picture, in place and reporting to no one.
    void MapRect(CImage* pImage, int x, int y, int nWidth, int nHeight) const;

protected:
    BOOL ApplyRun(CImage* pImage, CImage* pExtra, const CEffectRun& run) const override;
    void BuildTable(CSumTable& table) const;

    COLORREF m_darkColor;  // brightness 0
    COLORREF m_midColor;   // brightness 128
    COLORREF m_lightColor; // approached at brightness 255
};
