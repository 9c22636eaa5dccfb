// The margins are halved with integer division, so an odd leftover makes the
// result one pixel larger than the scaled size.
#include "show/fitrect.h"

CRect FitRect(CRect rcTarget, CRect rcSource, BOOL bStretch)
{
    const int dw = rcTarget.right - rcTarget.left;
    const int dh = rcTarget.bottom - rcTarget.top;
    const int sw = rcSource.right - rcSource.left;
    const int sh = rcSource.bottom - rcSource.top;
    int w;
    int h;
    if (!bStretch && sw <= dw && sh <= dh) {
        w = sw;
        h = sh;
    } else {
        const double m = static_cast<double>(sh) / sw; // height per width
        const double r = static_cast<double>(dh) / dw;
        if (m >= r) {
            h = dh;
            w = static_cast<int>(dh / m);
        } else {
            w = dw;
            h = static_cast<int>(m * dw);
        }
    }
    const int mx = (dw - w) / 2;
    const int my = (dh - h) / 2;
    return CRect(rcTarget.left + mx, rcTarget.top + my, rcTarget.right - mx, rcTarget.bottom - my);
}
