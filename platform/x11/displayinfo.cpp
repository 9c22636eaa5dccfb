// DPI from the X resources or the screen size; refresh rate from the CRTC
// under the window's centre (or the first active one) through XRandR.
#include "platform/x11/displayinfo.h"

#include <X11/extensions/Xrandr.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Two independent queries, each ending in a fixed fallback, so callers always get a positive
// number. GetX11Dpi hands the resource string to ParseXftDpi, where 0 means no usable entry, and
// then measures the screen. GetX11RefreshRate takes the window's centre in root coordinates, looks
// for the CRTC there and has GetModeRate turn its mode timings into Hz; 0.0 from there means
// unknown and keeps the search going.
constexpr int kDefaultDpi = 96;
constexpr double kDefaultRate = 60.0;

// The rate is the pixel clock over the pixels of a whole scan, blanking included: 148500000 /
// (2200 * 1125) is 60 Hz. Double scan sends each line twice; interlace sends half the lines per
// field, so 1125 counts as 562.5.
double GetModeRate(const XRRModeInfo& mode)
{
    double dLines = mode.vTotal;
    if (mode.modeFlags & RR_DoubleScan) {
        dLines *= 2;
    }
    if (mode.modeFlags & RR_Interlace) {
        dLines /= 2;
    }
    if (mode.hTotal == 0 || dLines == 0) {
        return 0.0;
    }
    return double(mode.dotClock) / (double(mode.hTotal) * dLines);
}

} // namespace

int ParseXftDpi(const char* pszResources)
{
    if (pszResources == nullptr) {
        return 0;
    }
    // Lines "name:\tvalue"; the name is matched as a whole.
    const char* p = pszResources;
    while (*p != '\0') {
        const char* pEnd = std::strchr(p, '\n');
        const std::size_t n = pEnd != nullptr ? std::size_t(pEnd - p) : std::strlen(p);
        // n > 8 asks for at least one character after the colon. An entry whose value is out of
        // range is passed over, and later lines are still tried.
        if (n > 8 && ::strncasecmp(p, "Xft.dpi:", 8) == 0) {
            const double d = std::strtod(p + 8, nullptr);
            if (d >= 1.0 && d < 10000.0) {
                return int(std::lround(d));
            }
        }
        p += n;
        if (*p == '\n') {
            ++p;
        }
    }
    return 0;
}

int GetX11Dpi(Display* pDisplay, int nScreen)
{
    if (const int nDpi = ParseXftDpi(XResourceManagerString(pDisplay)); nDpi > 0) {
        return nDpi;
    }
    const int nMm = DisplayWidthMM(pDisplay, nScreen);
    const int nPixels = DisplayWidth(pDisplay, nScreen);
    if (nMm <= 0 || nPixels <= 0) {
        return kDefaultDpi;
    }
    // There are 25.4 mm to the inch: 1920 pixels over 508 mm give 96.
    const long nDpi = std::lround(nPixels * 25.4 / nMm);
    return nDpi > 0 ? int(nDpi) : kDefaultDpi;
}

double GetX11RefreshRate(Display* pDisplay, Window w)
{
    int nEventBase = 0;
    int nErrorBase = 0;
    int nMajor = 0;
    int nMinor = 0;
    if (!XRRQueryExtension(pDisplay, &nEventBase, &nErrorBase) || !XRRQueryVersion(pDisplay, &nMajor, &nMinor) ||
        (nMajor == 1 && nMinor < 2)) {
        return kDefaultRate;
    }
    XWindowAttributes attr;
    int nCx = 0;
    int nCy = 0;
    Window root = DefaultRootWindow(pDisplay);
    // If this fails, the centre stays at 0,0 and the root is the default screen's.
    if (XGetWindowAttributes(pDisplay, w, &attr)) {
        root = attr.root;
        Window child;
        XTranslateCoordinates(pDisplay, w, root, attr.width / 2, attr.height / 2, &nCx, &nCy, &child);
    }
    XRRScreenResources* pRes = XRRGetScreenResourcesCurrent(pDisplay, root);
    if (pRes == nullptr) {
        return kDefaultRate;
    }
    double dFirst = 0.0;
    double dUnder = 0.0;
    for (int i = 0; i < pRes->ncrtc && dUnder == 0.0; ++i) {
        XRRCrtcInfo* pCrtc = XRRGetCrtcInfo(pDisplay, pRes, pRes->crtcs[i]);
        if (pCrtc == nullptr) {
            continue;
        }
        if (pCrtc->mode != None) {
            for (int m = 0; m < pRes->nmode; ++m) {
                if (pRes->modes[m].id != pCrtc->mode) {
                    continue;
                }
                const double dRate = GetModeRate(pRes->modes[m]);
                // A zero rate leaves dFirst open for the next active CRTC.
                if (dFirst == 0.0) {
                    dFirst = dRate;
                }
                // The casts keep the sums signed; unsigned ones would turn a negative centre, of a
                // window partly off the screen, into a huge number.
                if (nCx >= pCrtc->x && nCx < pCrtc->x + int(pCrtc->width) && nCy >= pCrtc->y &&
                    nCy < pCrtc->y + int(pCrtc->height)) {
                    dUnder = dRate;
                }
            }
        }
        XRRFreeCrtcInfo(pCrtc);
    }
    XRRFreeScreenResources(pRes);
    const double dRate = dUnder > 0.0 ? dUnder : dFirst;
    // A mode without timings (virtual servers) says nothing useful.
    return dRate >= 1.0 && dRate <= 1000.0 ? dRate : kDefaultRate;
}
