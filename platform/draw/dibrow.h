// Reading rows of a device-independent bitmap of any plain depth as 24-bit
// blue, green, red: colour tables, 5-5-5 and bit-field masks resolved once
// per picture, then one tight loop per depth.
#pragma once

#include "platform/types/wintypes.h"

namespace draw {

class CDibReader {
public:
    // FALSE when the header describes nothing this reader can convert.
    bool Init(const BITMAPINFO* pInfo, const BYTE* pBits);

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    bool IsDirect() const { return m_nBitCount == 24; }
    // Row y counted from the top.
    const BYTE* Row(int y) const
    {
        const int nMemRow = m_bBottomUp ? m_nHeight - 1 - y : y;
        return m_pBits + static_cast<std::ptrdiff_t>(nMemRow) * m_nStride;
    }
    // Columns [x0, x1) of row y as 24-bit pixels into pOut (3 bytes each).
    void ConvertRow(int y, int x0, int x1, BYTE* pOut) const;

private:
    struct CChannel {
        DWORD dwMask = 0;
        int nShift = 0;
        int nBits = 0;
        BYTE table[256] = {}; // value -> 8 bits, for fields of up to 8 bits
        BYTE Get(DWORD v) const
        {
            const DWORD f = (v & dwMask) >> nShift;
            return nBits <= 8 ? table[f] : static_cast<BYTE>(f >> (nBits - 8));
        }
        void Init(DWORD mask);
    };

    const BYTE* m_pBits = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nStride = 0;
    int m_nBitCount = 0;
    bool m_bBottomUp = true;
    bool m_bMasks = false;
    RGBQUAD m_palette[256] = {};
    CChannel m_red;
    CChannel m_green;
    CChannel m_blue;
};

} // namespace draw
