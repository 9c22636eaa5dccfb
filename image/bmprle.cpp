// Run-length coded bitmap rows (4 and 8 bits per pixel) decoded into plain
// rows. Runs and absolute spans past the end of a row are cut off there; a
// delta past the last row ends the picture.
#include "image/bmprle.h"

namespace {

// Keeps the write position while DecodeInto turns codes into Put, EndLine and Delta calls;
// DecodeRle then asks the same object how far the data got. The row may run past the last one, but
// Put tests both coordinates before storing, so the decoder needs no output bounds checks of its
// own.
class CRleWriter {
public:
    CRleWriter(BYTE* pBits, int nBitCount, int nWidth, int nRows, int nRowBytes)
        : m_pBits(pBits), m_nBitCount(nBitCount), m_nWidth(nWidth), m_nRows(nRows), m_nRowBytes(nRowBytes)
    {
    }

    void Put(BYTE index)
    {
        if (m_x < m_nWidth && m_y < m_nRows) {
            BYTE* row = m_pBits + static_cast<std::ptrdiff_t>(m_y) * m_nRowBytes;
            if (m_nBitCount == 8) {
                row[m_x] = index;
            } else {
                // Two pixels share a byte, the left one in the high half: m_x 5 goes to the low
                // half of row[2]. The other half is kept.
                BYTE& b = row[m_x >> 1];
                b = (m_x & 1) ? static_cast<BYTE>((b & 0xF0) | (index & 0x0F))
                              : static_cast<BYTE>((b & 0x0F) | (index << 4));
            }
        }
        ++m_x;
        if (m_x > m_nWidth)
            m_x = m_nWidth; // stays pinned at the row's end, nothing more is stored
    }
    void EndLine()
    {
        m_x = 0;
        ++m_y;
    }
    void Delta(int dx, int dy)
    {
        m_x += dx;
        if (m_x > m_nWidth)
            m_x = m_nWidth;
        m_y += dy;
    }
    bool Done() const { return m_y >= m_nRows; }
    // The row in progress counts even if nothing was stored in it: m_y 3 of 10 gives 4. A delta
    // can overshoot, hence the cap.
    int RowsReached() const { return m_y < m_nRows ? m_y + 1 : m_nRows; }
    bool LastRowFull() const { return Done() || (m_y == m_nRows - 1 && m_x >= m_nWidth); }

private:
    BYTE* m_pBits;
    int m_nBitCount;
    int m_nWidth;
    int m_nRows;
    int m_nRowBytes;
    int m_x = 0;
    int m_y = 0;
};

BOOL DecodeInto(CRleWriter& out, const BYTE* pData, size_t nSize, int nBitCount)
{
    size_t i = 0;
    while (!out.Done()) {
        // The subtraction cannot wrap, because i never passes nSize. Data without an end code
        // still succeeds if the last row is full.
        if (nSize - i < 2)
            return out.LastRowFull() ? TRUE : FALSE;
        BYTE count = pData[i];
        BYTE value = pData[i + 1];
        i += 2;
        if (count > 0) {
            // A 4-bit run alternates both halves: count 5 with value 0x3A gives 3, A, 3, A, 3.
            for (int k = 0; k < count; ++k) {
                if (nBitCount == 8)
                    out.Put(value);
                else
                    out.Put((k & 1) ? (value & 0x0F) : (value >> 4));
            }
            continue;
        }
        if (value == 0) {
            out.EndLine();
        } else if (value == 1) {
            return TRUE;
        } else if (value == 2) {
            if (nSize - i < 2)
                return FALSE;
            out.Delta(pData[i], pData[i + 1]);
            i += 2;
        } else {
            // Absolute span of value pixels, padded to a 16-bit boundary.
            size_t nBytes = nBitCount == 8 ? value : (value + 1u) / 2;
            // Five 4-bit pixels take 3 bytes, padded to 4.
            size_t nPadded = (nBytes + 1) & ~static_cast<size_t>(1);
            if (nSize - i < nBytes)
                return FALSE;
            for (int k = 0; k < value; ++k) {
                if (nBitCount == 8)
                    out.Put(pData[i + k]);
                else
                    out.Put((k & 1) ? (pData[i + k / 2] & 0x0F) : (pData[i + k / 2] >> 4));
            }
            // The pad byte may be absent at the end of the data, so the step is clamped to what
            // remains.
            i += nSize - i < nPadded ? nSize - i : nPadded;
        }
    }
    return TRUE;
}

} // namespace

BOOL DecodeRle(const BYTE* pData, size_t nSize, int nBitCount, BYTE* pBits, int nWidth, int nRows, int nRowBytes,
               int& rnRowsReached)
{
    CRleWriter out(pBits, nBitCount, nWidth, nRows, nRowBytes);
    BOOL bComplete = DecodeInto(out, pData, nSize, nBitCount);
    // Set on failure too, since ReadPixels flips top-down pictures even when the data was cut
    // short.
    rnRowsReached = out.RowsReached();
    return bComplete;
}
