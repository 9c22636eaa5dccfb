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
class CStretchScratch;
}

// A 24-bit pixel surface: blue, green, red, rows padded to 4 bytes.
struct CSurface {
    BYTE* pBits = nullptr;
    int nWidth = 0;
    int nHeight = 0;     // number of rows
    int nRowBytes = 0;
    bool bBottomUp = true; // row 0 of memory is the bottom row
    int nDpi = 96;       // text size follows it: 16 px at 96 DPI

    // Start of row y counted from the top.
    BYTE* Row(int y) const
    {
        return pBits + static_cast<std::ptrdiff_t>(bBottomUp ? nHeight - 1 - y : y) * nRowBytes;
    }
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

    BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop);
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
    BOOL Rectangle(int l, int t, int r, int b);
    BOOL Rectangle(LPCRECT rc) { return Rectangle(rc->left, rc->top, rc->right, rc->bottom); }
    BOOL Ellipse(int l, int t, int r, int b);
    BOOL Ellipse(LPCRECT rc) { return Ellipse(rc->left, rc->top, rc->right, rc->bottom); }
    CPoint MoveTo(int x, int y);
    BOOL LineTo(int x, int y);
    CPoint GetCurrentPosition() const { return m_ptCurrent; }

    // NULL removes the clip; RGN_COPY replaces it; RGN_DIFF takes the region
    // out of the current clip (no clip counts as the whole surface).
    int SelectClipRgn(CRgn* pRgn);
    int SelectClipRgn(CRgn* pRgn, int nMode);
    BOOL HasClip() const { return m_bClip; }
    // The clip as disjoint rectangles, in surface coordinates.
    const std::vector<CRect>& GetClipRects() const { return m_clipRects; }

    // Returns the height of the text drawn (or measured with DT_CALCRECT).
    int DrawText(const CString& str, LPRECT lpRect, UINT nFormat);
    int DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat);

    // Stretched drawing of a device-independent bitmap: the source rectangle
    // (top-left origin) of the picture described by pInfo/pBits into the
    // destination rectangle. Any depth the header describes is converted
    // through its colour table or masks. 1:1 is an exact copy, shrinking
    // averages by area, enlarging is bilinear.
    BOOL StretchDIB(const CRect& rcDest, const BITMAPINFO* pInfo, const BYTE* pBits, const CRect& rcSrc);

protected:
    // Hooks for screens: the bounding box (surface coordinates, clipped) of
    // each change, and the end of each stretched picture drawing (one frame
    // of a transition).
    virtual void OnSurfaceChanged(const CRect& rcChanged);
    virtual void OnPictureDrawn();

private:
    // Spans are filled through the clip once, at this edge.
    void FillRectClipped(const CRect& rc, COLORREF cr);
    // One row span [x0, x1) of row y, through the clip.
    void FillSpanClipped(int y, int x0, int x1, COLORREF cr);
    // The drawable area: the surface, or the clip's bounding box within it.
    CRect GetVisibleBox() const;
    // The part of rc that can be written to, or empty; the hooks receive it.
    CRect GetChangedBox(const CRect& rc) const;
    // Rectangle with a pen wider than one pixel: a frame inside the box.
    void FrameRectClipped(const CRect& rc, int nWidth, COLORREF cr);
    // The visible spans of destination row y within [x0, x1), left to right.
    void GetRowSpans(int y, int x0, int x1, std::vector<std::pair<int, int>>& spans) const;

    CSurface m_surface;
    CPen* m_pPen;
    CBrush* m_pBrush;
    COLORREF m_crText;
    COLORREF m_crBk;
    int m_nBkMode;
    CPoint m_ptCurrent;
    bool m_bClip;
    std::vector<CRect> m_clipRects;
    // Buffers of the stretched drawing, kept between calls.
    std::unique_ptr<draw::CStretchScratch> m_pStretch;
};
