// The image a frame buffer is shown through: an XImage in the visual's own
// pixel format, in shared memory when the server offers MIT-SHM and the
// attach works (not on a remote display), in client memory otherwise.
#pragma once

#include "platform/draw/dc.h"
#include "platform/host/rowconvert.h"
#include "platform/types/wintypes.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <vector>

class CX11Image {
public:
    CX11Image(Display* pDisplay, Visual* pVisual, int nDepth);
    ~CX11Image();
    CX11Image(const CX11Image&) = delete;
    CX11Image& operator=(const CX11Image&) = delete;

    // A new image of w x h (the old one goes). FALSE when none can be made.
    bool Create(int nWidth, int nHeight);
    void Destroy();
    bool IsShared() const { return m_bShared; }

    // Brings rc of the 24-bit surface (same size) into the image and
    // appends the part of it inside the image to pOut. The drawing layer
    // reports exactly what it wrote, so nothing else is compared or sent.
    void Update(const CSurface& surface, const CRect& rc, std::vector<CRect>* pOut);
    // Sends rc of the image to the drawable; the caller syncs before the
    // next Update (the server reads shared memory asynchronously).
    void Put(Drawable d, GC gc, const CRect& rc);

private:
    struct CChannel {
        int nShift; // where the channel's top bit lands, minus 7
        unsigned long nMask;
    };
    static CChannel MakeChannel(unsigned long nMask);
    bool CreateShared(int nWidth, int nHeight);
    bool CreatePlain(int nWidth, int nHeight);
    // rc lies within both the surface and the image.
    void Convert(const CSurface& surface, const CRect& rc);
    // The part of rcIn that both the surface and the image hold; false for none.
    bool ClipToImage(const CSurface& surface, const CRect& rcIn, CRect* pRc) const;

    Display* m_pDisplay;
    Visual* m_pVisual;
    int m_nDepth;
    XImage* m_pImage;
    bool m_bShared;
    bool m_bShmUsable; // the server offers it and no attach failed yet
    XShmSegmentInfo m_shm;
    CChannel m_red;
    CChannel m_green;
    CChannel m_blue;
};
