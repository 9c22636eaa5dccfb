// The drawing context: a software raster layer over a 24-bit surface (a
// picture's pixels or a window's frame buffer). Everything drawn is clipped
// to the surface and to the context's clip region.
#pragma once

#include "platform/draw/gdiobj.h"
#include "platform/types/wintypes.h"

#include <memory>
#include <utility>
#include <vector>

namespace draw {
class CShapeCache;
struct CStretchScratch;
class CDibReader;
} // namespace draw

// A 24-bit pixel surface: blue, green, red, rows padded to 4 bytes.
struct CSurface {
    BYTE* pBits = nullptr;
    int nWidth = 0;
    int nHeight = 0; // number of rows
    int nRowBytes = 0;
    bool bBottomUp = true; // row 0 of memory is the bottom row
    int nDpi = 96;         // text size follows it: 16 px at 96 DPI

    // Start of row y counted from the top.
    BYTE* Row(int y) const { return pBits + static_cast<std::ptrdiff_t>(bBottomUp ? nHeight - 1 - y : y) * nRowBytes; }
};

class CDC {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Surface the context draws on; a context without one draws nothing.
    void AttachSurface(const CSurface& surface);
    void DetachSurface();
    const CSurface& GetSurface() const { return m_surface; }
    BOOL HasSurface() const { return m_surface.pBits != nullptr; }

    // Objects are selected by pointer; the caller keeps them alive while
    // they are selected, and the previous one comes back from SelectObject.
    CPen* SelectObject(CPen* pPen);
    CBrush* SelectObject(CBrush* pBrush);
    CGdiObject* SelectStockObject(int nIndex);
    CGdiObject* SelectObject(CGdiObject* pObject); // pen or brush, by kind

    COLORREF SetTextColor(COLORREF cr);
    COLORREF GetTextColor() const { return m_crText; }
    COLORREF SetBkColor(COLORREF cr);
    COLORREF GetBkColor() const { return m_crBk; }
    int SetBkMode(int nMode);
    int GetBkMode() const { return m_nBkMode; }

    // BLACKNESS, WHITENESS or PATCOPY (the brush); other codes give FALSE.
    BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop);
    // SRCCOPY: an exact copy, clipped to both surfaces and the clip; the
    // source and destination may overlap (also within one surface).
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
    // Pen outline and brush fill lie inside the box; a pen w pixels wide
    // draws a w-pixel frame inside it.
    BOOL Rectangle(int l, int t, int r, int b);
    BOOL Rectangle(LPCRECT rc) { return Rectangle(rc->left, rc->top, rc->right, rc->bottom); }
    // Pixel (x, y) of the box is covered when
    // ((2x + 1 - l - r) h)^2 + ((2y + 1 - t - b) w)^2 <= (w h)^2; covered
    // pixels with an uncovered neighbour are the outline (pen), the rest the
    // brush. A pen w > 1 wide: the outline is what is not interior to the
    // box shrunk by w - 1 on each side (inside the box).
    BOOL Ellipse(int l, int t, int r, int b);
    BOOL Ellipse(LPCRECT rc) { return Ellipse(rc->left, rc->top, rc->right, rc->bottom); }
    CPoint MoveTo(int x, int y);
    // Leaves the end point out; a pen w >= 2 wide stamps the pixels its
    // w x w box covers (the ellipse rule) at every point.
    BOOL LineTo(int x, int y);
    CPoint GetCurrentPosition() const { return m_ptCurrent; }

    // NULL removes the clip; RGN_COPY replaces it; RGN_DIFF takes the region
    // out of the current clip (no clip counts as the whole surface).
    int SelectClipRgn(CRgn* pRgn);
    int SelectClipRgn(CRgn* pRgn, int nMode);
    BOOL HasClip() const { return m_bClip; }
    // The clip as disjoint rectangles, in surface coordinates.
    const std::vector<CRect>& GetClipRects() const { return m_clipRects; }

    // Text in the default font (16 px at 96 DPI, scaled by the surface's
    // nDpi). Returns the text height: lines x line height. DT_CALCRECT moves
    // only right and bottom (widest line, all lines). Drawing is clipped to
    // the rectangle unless DT_NOCLIP, always to the surface and the clip.
    // Empty text or a missing font: height 0, nothing drawn.
    int DrawText(const CString& str, LPRECT lpRect, UINT nFormat);
    // Type nPixels high (the font's pixel size) for the text drawn from now
    // on; 0 goes back to the default size. Returns the previous setting.
    int SetTextPixels(int nPixels);
    // The pixel size text is drawn at now.
    int GetTextPixels() const;
    int DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat);

    // Stretched drawing of a device-independent bitmap: the source rectangle
    // (top-left origin) of the picture described by pInfo/pBits into the
    // destination rectangle. Any depth the header describes is converted
    // through its colour table or masks. 1:1 is an exact copy, shrinking
    // averages by area, enlarging is bilinear, each axis on its own. The
    // source rectangle is clamped to the picture; a destination without
    // positive width and height (mirroring included) draws nothing. FALSE
    // for a header it cannot draw (RLE, unknown depth or compression).
    BOOL StretchDIB(const CRect& rcDest, const BITMAPINFO* pInfo, const BYTE* pBits, const CRect& rcSrc);
    // The whole of a 24-bit surface into the destination, each destination
    // pixel taking the source pixel under its centre: a quick drawing for
    // pictures already averaged down to about the destination's size.
    // Clipped like every drawing; a destination without positive width and
    // height, or an empty source, draws nothing.
    BOOL StretchNearest(const CRect& rcDest, const CSurface& src);

    // A frame of an animation drawn by copies rather than by StretchDIB has
    // ended: the screen is told as at the end of a picture drawing.
    void MarkFrameDrawn() { OnPictureDrawn(); }

    // TRUE once the run this context draws for must end (input that closes
    // the window, a signal, the window gone). Long drawings (transitions)
    // ask before each frame and stop at once. A context on a picture is
    // never interrupted.
    virtual BOOL IsRunOver();

protected:
    // Hooks for screens: the bounding box (surface coordinates, clipped) of
    // each change, called once per drawing operation that changed pixels;
    // and the end of every StretchDIB call, drawn or not (one frame of a
    // transition). Both default to nothing.
    virtual void OnSurfaceChanged(const CRect& rcChanged);
    virtual void OnPictureDrawn();

private:
    // Spans are filled through the clip once, at this edge.
    void FillRectClipped(const CRect& rc, COLORREF cr);
    // Shapes hand their row spans to one filler chosen per operation: fn
    // receives it and calls it as filler(y, x0, x1, pattern) for every span
    // [x0, x1) of row y; every span lies within rcSpans (span_fill.h).
    template <class Fn>
    void FillSpans(const CRect& rcSpans, Fn&& fn);
    // The drawable area: the surface, or the clip's bounding box within it.
    const CRect& GetVisibleBox() const { return m_rcVisible; }
    // After the surface or the clip changed: the visible box and whether
    // it is all of the drawable area (no clip, or a single rectangle).
    void UpdateVisibleBox();
    // Shapes kept between calls (ellipse rows, pen discs), made on first use.
    draw::CShapeCache& GetShapeCache();
    // The part of rc that can be written to, or empty; the hooks receive it.
    CRect GetChangedBox(const CRect& rc) const;
    // Rectangle with a pen wider than one pixel: a frame inside the box.
    void FrameRectClipped(const CRect& rc, int nWidth, COLORREF cr);
    // The stretch of StretchDIB for the destination pixels in vis, a tile
    // of the visible part of rcDest; rcSrc is already clamped to the picture.
    void StretchTile(const CRect& rcDest, draw::CDibReader& reader, const CRect& rcSrc, const CRect& vis);
    // The two orders of a tile's rows (the plan chooses): source rows
    // filtered across, then combined down; or combined, then filtered.
    void StretchRowsAcrossFirst(draw::CStretchScratch& s);
    void StretchRowsCombineFirst(draw::CStretchScratch& s);
    // The visible spans of destination row y within [x0, x1), left to right.
    void GetRowSpans(int y, int x0, int x1, std::vector<std::pair<int, int>>& spans) const;

    CSurface m_surface;
    CPen* m_pPen;
    CBrush* m_pBrush;
    COLORREF m_crText;
    COLORREF m_crBk;
    int m_nBkMode;
    int m_nTextPixels; // 0: the default size for the surface's DPI
    CPoint m_ptCurrent;
    bool m_bClip;
    std::vector<CRect> m_clipRects;
    CRect m_rcVisible;
    // The visible box is exactly what may be drawn: spans need only be cut
    // to it, not run through the clip rectangles.
    bool m_bSimpleClip;
    std::unique_ptr<draw::CShapeCache> m_pShapes;
    // Buffers of the stretched drawing, kept between calls.
    std::unique_ptr<draw::CStretchScratch> m_pStretch;
};
