// A small owned 24-bit surface for drawing tests, with pixel access and an
// ASCII view that makes failures readable.
#pragma once

#include "platform/draw/dc.h"

#include <string>
#include <vector>

// Owns a 24-bit pixel buffer and describes it through a CSurface, which tests attach to a context,
// draw on and read back with At. The constructor sets up the CSurface before Fill, because Set and
// At find their rows through it. It points into m_buffer, so the buffer must keep its size.
class CTestSurface {
public:
    CTestSurface(int nWidth, int nHeight, bool bBottomUp = true, COLORREF crFill = RGB(250, 251, 252))
        : m_buffer(static_cast<std::size_t>((nWidth * 3 + 3) / 4 * 4) * nHeight + 16, 0xCD)
    {
        m_surface.pBits = m_buffer.data();
        m_surface.nWidth = nWidth;
        m_surface.nHeight = nHeight;
        // Rows are padded to four bytes: 5 pixels need 15 bytes and take 16.
        m_surface.nRowBytes = (nWidth * 3 + 3) / 4 * 4;
        m_surface.bBottomUp = bBottomUp;
        Fill(crFill);
    }

    const CSurface& Get() const { return m_surface; }
    CSurface& Get() { return m_surface; }
    int Width() const { return m_surface.nWidth; }
    int Height() const { return m_surface.nHeight; }

    void Fill(COLORREF cr)
    {
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x)
                Set(x, y, cr);
    }
    COLORREF At(int x, int y) const
    {
        const BYTE* p = m_surface.Row(y) + 3 * x;
        return RGB(p[2], p[1], p[0]);
    }
    void Set(int x, int y, COLORREF cr)
    {
        BYTE* p = m_surface.Row(y) + 3 * x;
        p[0] = GetBValue(cr);
        p[1] = GetGValue(cr);
        p[2] = GetRValue(cr);
    }
    // The padding bytes after the last row stay as they were.
    bool GuardIntact() const
    {
        // The buffer has 16 extra bytes of 0xCD behind the last row; a changed one reveals a write
        // past the end.
        const std::size_t nUsed = static_cast<std::size_t>(m_surface.nRowBytes) * Height();
        for (std::size_t i = nUsed; i < m_buffer.size(); ++i)
            if (m_buffer[i] != 0xCD)
                return false;
        return true;
    }
    // One character per pixel through a colour-to-letter legend.
    std::string Art(const std::vector<std::pair<COLORREF, char>>& legend) const
    {
        std::string out;
        for (int y = 0; y < Height(); ++y) {
            for (int x = 0; x < Width(); ++x) {
                // Unlisted colours show as a question mark; if a colour is listed twice, the later
                // letter wins.
                char c = '?';
                for (const auto& [cr, ch] : legend)
                    if (At(x, y) == cr)
                        c = ch;
                out += c;
            }
            out += '\n';
        }
        return out;
    }

private:
    std::vector<BYTE> m_buffer;
    CSurface m_surface;
};
