// Step scaling shared by the transitions.
#include "show/transition.h"

#include <algorithm>
#include <cmath>

// Turns a step in 96-DPI pixels into surface pixels: 8 at 144 DPI gives 12, at 96 stays 8.
int ScaleStepToDpi(const CDC* pDC, int nStep)
{
    const int nDpi = pDC->GetSurface().nDpi;
    if (nDpi <= 96)
        return nStep;
    const long nScaled = std::lround(static_cast<double>(nStep) * nDpi / 96.0);
    return std::max(nStep, static_cast<int>(nScaled));
}
