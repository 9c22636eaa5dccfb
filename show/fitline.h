// One line of a slide's captions, centred at the top of its band: a line
// wider than the band is drawn smaller, so that it fits with a small margin.
#pragma once

#include "platform/draw/dc.h"
#include "platform/types/wintypes.h"

// The smallest size a line is shrunk to, in percent of the normal size;
// a line that does not fit even so is drawn at it and cut at both ends.
constexpr int kFitLineMinPercent = 60;
// Room kept free at each side of a shrunk line, in pixels at 96 DPI.
constexpr int kFitLineMargin = 4;

// A line that fits rcBand's width is drawn exactly as DrawText(DT_CENTER)
// draws it. A wider one is drawn at the largest pixel size (down to the
// smallest above) whose width fits the band less the margins, its middle
// where the normal line's middle is. The text size is the normal one again
// on return.
void DrawFittingLine(CDC* pDC, const CString& str, CRect rcBand);
