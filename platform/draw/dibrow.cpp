// Conversion of bitmap rows to 24 bits: palettes for 1, 4 and 8 bits,
// 5-5-5 or bit-field masks for 16 bits, blue-green-red-unused or masks for
// 32 bits.
#include "platform/draw/dibrow.h"

#include <cstring>

namespace draw {

// Turns packed bitmap rows into 24-bit pixels in two stages, so that header decisions are made
// once and not per pixel. The reader's Init checks the header, works out the stride and fills the
// palette or the three channels; ConvertRow then picks a loop by bit depth and looks values up.
// ConvertRow checks nothing itself, so Init must have returned true first. The pixel memory is not
// copied and has to outlive the reader, while the palette and masks are copied.
void CDibReader::CChannel::Init(DWORD mask)
{
    dwMask = mask;
    nShift = 0;
    nBits = 0;
    if (mask == 0)
        return;
    while (((mask >> nShift) & 1) == 0)
        ++nShift;
    // The bound comes first because shifting a 32-bit value by 32 is undefined.
    while (nShift + nBits < 32 && ((mask >> (nShift + nBits)) & 1) != 0)
        ++nBits;
    // Only the contiguous low run of the mask counts.
    dwMask = nBits >= 32 ? mask : (((1u << nBits) - 1) << nShift);
    // Wider fields need no table: Get keeps their top 8 bits, so 1023 in a 10-bit field gives 1023
    // >> 2 = 255.
    if (nBits > 8)
        return;
    // Narrow fields are widened by repeating their bits: 5 bits give
    // (v << 3) | (v >> 2), full scale stays full scale.
    const unsigned nMax = (1u << nBits) - 1;
    for (unsigned v = 0; v <= nMax; ++v) {
        unsigned out = 0;
        int nFilled = 0;
        // Copies of v are laid down from the top bit until 8 bits are filled, the last one cut
        // off. For 3 bits and v = 5 the shifts are 5, 2 and -1: 160 | 20 | 2 = 182.
        while (nFilled < 8) {
            const int nShiftUp = 8 - nFilled - nBits;
            out |= nShiftUp >= 0 ? v << nShiftUp : v >> -nShiftUp;
            nFilled += nBits;
        }
        table[v] = static_cast<BYTE>(out);
    }
}

bool CDibReader::Init(const BITMAPINFO* pInfo, const BYTE* pBits)
{
    if (pInfo == nullptr || pBits == nullptr)
        return false;
    const BITMAPINFOHEADER& hdr = pInfo->bmiHeader;
    // INT32_MIN is refused because negating it below for a top-down picture would overflow.
    if (hdr.biWidth <= 0 || hdr.biHeight == 0 || hdr.biHeight == INT32_MIN)
        return false;
    m_pBits = pBits;
    m_nWidth = hdr.biWidth;
    m_nHeight = hdr.biHeight > 0 ? hdr.biHeight : -hdr.biHeight;
    m_bBottomUp = hdr.biHeight > 0;
    m_nBitCount = hdr.biBitCount;
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 * 4 = 12 bytes.
    // The 64-bit product cannot overflow before the range check.
    const long long nStride = (static_cast<long long>(m_nWidth) * m_nBitCount + 31) / 32 * 4;
    if (nStride > INT32_MAX)
        return false;
    m_nStride = static_cast<int>(nStride);
    m_bMasks = false;
    switch (m_nBitCount) {
    case 1:
    case 4:
    case 8: {
        if (hdr.biCompression != BI_RGB)
            return false;
        const DWORD nDefault = 1u << m_nBitCount;
        // Zero means a full table. A larger count is cut to what the depth can index, which also
        // keeps the copy within m_palette.
        DWORD nColors = hdr.biClrUsed != 0 ? hdr.biClrUsed : nDefault;
        if (nColors > nDefault)
            nColors = nDefault;
        // Indices past the table draw black.
        std::memset(m_palette, 0, sizeof(m_palette));
        std::memcpy(m_palette, pInfo->bmiColors, nColors * sizeof(RGBQUAD));
        return true;
    }
    case 16:
    case 32:
        if (hdr.biCompression == BI_BITFIELDS) {
            DWORD masks[3];
            // With bit fields, the three masks stand where the colour table would, in the order
            // red, green, blue.
            std::memcpy(masks, pInfo->bmiColors, sizeof(masks));
            m_red.Init(masks[0]);
            m_green.Init(masks[1]);
            m_blue.Init(masks[2]);
            m_bMasks = true;
            return true;
        }
        if (hdr.biCompression != BI_RGB)
            return false;
        if (m_nBitCount == 16) {
            m_red.Init(0x7C00);
            m_green.Init(0x03E0);
            m_blue.Init(0x001F);
            m_bMasks = true;
        }
        // Plain 32-bit pixels leave m_bMasks false, so ConvertRow copies their bytes without any
        // channel.
        return true;
    case 24: return hdr.biCompression == BI_RGB;
    default: return false;
    }
}

void CDibReader::ConvertRow(int y, int x0, int x1, BYTE* pOut) const
{
    const BYTE* pRow = Row(y);
    auto putIndex = [&](unsigned index) {
        const RGBQUAD& q = m_palette[index];
        pOut[0] = q.rgbBlue;
        pOut[1] = q.rgbGreen;
        pOut[2] = q.rgbRed;
        pOut += 3;
    };
    switch (m_nBitCount) {
    case 1:
        // The leftmost pixel is the highest bit: x = 10 reads byte 1, bit 5.
        for (int x = x0; x < x1; ++x)
            putIndex((pRow[x >> 3] >> (7 - (x & 7))) & 1);
        break;
    case 4:
        for (int x = x0; x < x1; ++x)
            putIndex((x & 1) ? pRow[x >> 1] & 0x0F : pRow[x >> 1] >> 4);
        break;
    case 8:
        for (int x = x0; x < x1; ++x)
            putIndex(pRow[x]);
        break;
    case 16:
        for (int x = x0; x < x1; ++x) {
            // Assembled byte by byte, low byte first, so neither alignment nor the host's byte
            // order matters.
            const DWORD v = static_cast<DWORD>(pRow[2 * x]) | (static_cast<DWORD>(pRow[2 * x + 1]) << 8);
            pOut[0] = m_blue.Get(v);
            pOut[1] = m_green.Get(v);
            pOut[2] = m_red.Get(v);
            pOut += 3;
        }
        break;
    case 24: std::memcpy(pOut, pRow + 3 * x0, static_cast<std::size_t>(x1 - x0) * 3); break;
    case 32:
        if (m_bMasks) {
            for (int x = x0; x < x1; ++x) {
                const BYTE* p = pRow + 4 * x;
                const DWORD v = static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
                                (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
                pOut[0] = m_blue.Get(v);
                pOut[1] = m_green.Get(v);
                pOut[2] = m_red.Get(v);
                pOut += 3;
            }
        } else {
            // The fourth byte of each pixel is skipped.
            for (int x = x0; x < x1; ++x) {
                const BYTE* p = pRow + 4 * x;
                pOut[0] = p[0];
                pOut[1] = p[1];
                pOut[2] = p[2];
                pOut += 3;
            }
        }
        break;
    default: break;
    }
}

} // namespace draw
