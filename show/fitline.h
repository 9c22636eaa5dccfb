// One line of a slide's captions, centred at the top of its band: a line
// wider than the band is drawn smaller, so that it fits with a small margin,
// and left out when it would have to be too small to read.
#pragma once

#include "platform/draw/dc.h"
#include "platform/types/wintypes.h"

// The smallest legible size, in pixels at 96 DPI (60 % of the normal size
// is 10): a line that does not fit at it is left out.
constexpr int kFitLineLegiblePixels = 7;
// Room kept free at each side of a shrunk line, in pixels at 96 DPI.
constexpr int kFitLineMargin = 4;

// A line that fits rcBand's width is drawn exactly as DrawText(DT_CENTER)
// draws it. A wider one is drawn at the largest pixel size whose width fits
// the band less the margins, down to the smallest legible size, its middle where the normal line's
// middle is. Answers FALSE when the line was left out, too wide even at the
// smallest size. The text size is the normal one again on return.
BOOL DrawFittingLine(CDC* pDC, const CString& str, CRect rcBand);
