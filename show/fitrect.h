// Fitting a picture into a rectangle: centred at natural size when it fits,
// otherwise shrunk (or, with stretch, scaled) keeping its proportions.
#pragma once

#include "platform/types/wintypes.h"

// rcTarget must have a width and a height: the proportions divide by them.
CRect FitRect(CRect rcTarget, CRect rcSource, BOOL bStretch);
