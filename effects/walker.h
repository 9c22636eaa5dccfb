// The pixel walkers: they own the loop over a 24-bit picture's pixels so an
// effect supplies only its per-pixel arithmetic. Rows are visited in memory
// order (for a bottom-up picture the bottom row first), pixels left to right,
// three bytes (blue, green, red) each; the row's filler bytes are never
// touched. The per-pixel and per-row functions are inlined template
// arguments: no call through a pointer per pixel.
#pragma once

#include "image/image.h"
#include "platform/types/wintypes.h"

#include <cstddef>

class CPixelWalker {
public:
    explicit CPixelWalker(CImage* pImage)
        : m_pImage(pImage), m_pRowStart(pImage->GetBits()), m_pPixel(nullptr), m_pRowEnd(nullptr)
    {
        m_nRows = m_pRowStart != nullptr ? pImage->GetHeight() : 0;
        m_nRowBytes = pImage->GetRowBytes();
        m_nPixelBytes = 3 * static_cast<std::ptrdiff_t>(pImage->GetWidth());
    }

    // fnPixel(BYTE* p) for every pixel (p[0] blue, p[1] green, p[2] red);
    // fnRowDone() after every row answers TRUE to stop the walk (the
    // progress receiver cancelled). FALSE when stopped, TRUE at the end.
    template <class PixelFn, class RowDoneFn>
    BOOL Walk(PixelFn&& fnPixel, RowDoneFn&& fnRowDone)
    {
        // Counted by rows rather than by comparing with the pixel array's end
        // so a picture with zero-length rows still reports one step per row.
        for (std::ptrdiff_t nRow = 0; nRow < m_nRows; ++nRow) {
            m_pRowEnd = m_pRowStart + m_nPixelBytes;
            for (m_pPixel = m_pRowStart; m_pPixel < m_pRowEnd; m_pPixel += 3)
                fnPixel(m_pPixel);
            if (fnRowDone())
                return FALSE;
            m_pRowStart += m_nRowBytes;
        }
        return TRUE;
    }

    // The same walk a row at a time, for effects whose pixel loop is a
    // shared helper: fnRow(BYTE* pRow, int nWidth), then fnRowDone().
    template <class RowFn, class RowDoneFn>
    BOOL WalkRows(RowFn&& fnRow, RowDoneFn&& fnRowDone)
    {
        const int nWidth = static_cast<int>(m_nPixelBytes / 3);
        for (std::ptrdiff_t nRow = 0; nRow < m_nRows; ++nRow) {
            m_pRowEnd = m_pRowStart + m_nPixelBytes;
            fnRow(m_pRowStart, nWidth);
            if (fnRowDone())
                return FALSE;
            m_pRowStart += m_nRowBytes;
        }
        return TRUE;
    }

protected:
    CImage* m_pImage;
    BYTE* m_pRowStart; // start of the current row
    BYTE* m_pPixel;    // the current pixel
    BYTE* m_pRowEnd;   // row start + 3 x width
    std::ptrdiff_t m_nRows;
    std::ptrdiff_t m_nRowBytes;
    std::ptrdiff_t m_nPixelBytes;
};

// The same walk, keeping the caller's x and y counters on the current
// pixel's column and row counted from the picture's top-left corner,
// whichever way the rows are stored.
class CPixelWalkerXY : public CPixelWalker {
public:
    CPixelWalkerXY(CImage* pImage, int* pnX, int* pnY) : CPixelWalker(pImage), m_pnX(pnX), m_pnY(pnY)
    {
        const BITMAPINFO* pInfo = pImage->GetInfo();
        const bool bBottomUp = pInfo == nullptr || pInfo->bmiHeader.biHeight > 0;
        m_nYStep = bBottomUp ? -1 : 1;
        *m_pnX = 0;
        *m_pnY = bBottomUp ? static_cast<int>(m_nRows) - 1 : 0;
    }

    // fnPixel(BYTE* p, int x, int y); fnRowDone() as for CPixelWalker.
    template <class PixelFn, class RowDoneFn>
    BOOL Walk(PixelFn&& fnPixel, RowDoneFn&& fnRowDone)
    {
        int nY = *m_pnY;
        for (std::ptrdiff_t nRow = 0; nRow < m_nRows; ++nRow) {
            m_pRowEnd = m_pRowStart + m_nPixelBytes;
            int nX = 0;
            for (m_pPixel = m_pRowStart; m_pPixel < m_pRowEnd; m_pPixel += 3, ++nX)
                fnPixel(m_pPixel, nX, nY);
            *m_pnX = nX;
            *m_pnY = nY;
            if (fnRowDone())
                return FALSE;
            m_pRowStart += m_nRowBytes;
            nY += m_nYStep;
            *m_pnY = nY;
        }
        return TRUE;
    }

    // Row at a time: fnRow(BYTE* pRow, int nWidth, int y), then fnRowDone();
    // the caller's x counter ends each row at the width.
    template <class RowFn, class RowDoneFn>
    BOOL WalkRows(RowFn&& fnRow, RowDoneFn&& fnRowDone)
    {
        const int nWidth = static_cast<int>(m_nPixelBytes / 3);
        int nY = *m_pnY;
        for (std::ptrdiff_t nRow = 0; nRow < m_nRows; ++nRow) {
            m_pRowEnd = m_pRowStart + m_nPixelBytes;
            fnRow(m_pRowStart, nWidth, nY);
            *m_pnX = nWidth;
            *m_pnY = nY;
            if (fnRowDone())
                return FALSE;
            m_pRowStart += m_nRowBytes;
            nY += m_nYStep;
            *m_pnY = nY;
        }
        return TRUE;
    }

protected:
    int* m_pnX;
    int* m_pnY;
    int m_nYStep; // -1 for a bottom-up picture, +1 for a top-down one
};
