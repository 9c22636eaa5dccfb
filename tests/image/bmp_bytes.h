// Small BMP file images built byte by byte for the picture tests, and a
// growable in-memory file to write pictures into.
#pragma once

#include "platform/files/file.h"
#include "platform/types/wintypes.h"

#include <algorithm>
#include <cstring>
#include <vector>

class CByteWriter {
public:
    CByteWriter& Byte(int v)
    {
        m_bytes.push_back(static_cast<BYTE>(v));
        return *this;
    }
    CByteWriter& Word(int v) { return Byte(v & 0xFF).Byte((v >> 8) & 0xFF); }
    CByteWriter& Dword(long long v)
    {
        return Word(static_cast<int>(v & 0xFFFF)).Word(static_cast<int>((v >> 16) & 0xFFFF));
    }
    CByteWriter& Bytes(const std::vector<BYTE>& v)
    {
        m_bytes.insert(m_bytes.end(), v.begin(), v.end());
        return *this;
    }
    CByteWriter& Fill(size_t n, int v)
    {
        m_bytes.insert(m_bytes.end(), n, static_cast<BYTE>(v));
        return *this;
    }
    std::vector<BYTE>& Get() { return m_bytes; }
    size_t Size() const { return m_bytes.size(); }

private:
    std::vector<BYTE> m_bytes;
};

// What a test file holds. Colours are COLORREF; the table is written blue,
// green, red (and a zero byte unless the header is the 12-byte kind).
struct CBmpSpec {
    int nHeaderSize = 40;
    long long nWidth = 1;
    long long nHeight = 1;
    int nBitCount = 24;
    DWORD nCompression = BI_RGB;
    DWORD nClrUsed = 0;
    std::vector<COLORREF> table;
    std::vector<DWORD> masks;     // written right after the header when present
    size_t nGap = 0;              // bytes between the table and the pixels
    std::vector<BYTE> pixels;     // as stored in the file
    long long nSizeOverride = -1; // bfSize when not the true file size
};

inline std::vector<BYTE> BuildBmp(const CBmpSpec& s)
{
    size_t nTableBytes = s.table.size() * (s.nHeaderSize == 12 ? 3 : 4) + s.masks.size() * 4;
    size_t nOffBits = 14 + s.nHeaderSize + nTableBytes + s.nGap;
    size_t nFile = nOffBits + s.pixels.size();
    CByteWriter w;
    w.Byte('B').Byte('M').Dword(s.nSizeOverride >= 0 ? s.nSizeOverride : static_cast<long long>(nFile));
    w.Word(0).Word(0).Dword(static_cast<long long>(nOffBits));
    w.Dword(s.nHeaderSize);
    if (s.nHeaderSize == 12) {
        w.Word(static_cast<int>(s.nWidth)).Word(static_cast<int>(s.nHeight)).Word(1).Word(s.nBitCount);
    } else {
        w.Dword(s.nWidth).Dword(s.nHeight).Word(1).Word(s.nBitCount).Dword(s.nCompression);
        w.Dword(0).Dword(2835).Dword(2835).Dword(s.nClrUsed).Dword(0);
        if (s.nHeaderSize > 40)
            w.Fill(static_cast<size_t>(s.nHeaderSize - 40), 0);
    }
    for (DWORD m : s.masks)
        w.Dword(m);
    for (COLORREF c : s.table) {
        w.Byte(GetBValue(c)).Byte(GetGValue(c)).Byte(GetRValue(c));
        if (s.nHeaderSize != 12)
            w.Byte(0);
    }
    w.Fill(s.nGap, 0xAA);
    w.Bytes(s.pixels);
    return w.Get();
}

// Rows (bottom first, unless the test says otherwise) padded to 4 bytes.
inline std::vector<BYTE> PackRows(const std::vector<std::vector<BYTE>>& rows)
{
    std::vector<BYTE> out;
    for (const auto& row : rows) {
        out.insert(out.end(), row.begin(), row.end());
        out.insert(out.end(), (4 - row.size() % 4) % 4, 0);
    }
    return out;
}

// A writable file in memory that remembers the largest single write.
class CVectorFile : public CFile {
public:
    BOOL Open(LPCTSTR, UINT) override { return FALSE; }
    void Close() override {}
    UINT Read(void* lpBuf, UINT nCount) override
    {
        size_t n = m_nPos < m_data.size() ? std::min<size_t>(nCount, m_data.size() - m_nPos) : 0;
        if (n > 0)
            std::memcpy(lpBuf, m_data.data() + m_nPos, n);
        m_nPos += n;
        return static_cast<UINT>(n);
    }
    BOOL Write(const void* lpBuf, UINT nCount) override
    {
        const BYTE* p = static_cast<const BYTE*>(lpBuf);
        if (m_data.size() < m_nPos + nCount)
            m_data.resize(m_nPos + nCount);
        if (nCount > 0)
            std::memcpy(m_data.data() + m_nPos, p, nCount);
        m_nPos += nCount;
        m_nLargestWrite = std::max<size_t>(m_nLargestWrite, nCount);
        return TRUE;
    }
    LONGLONG Seek(LONGLONG lOff, UINT nFrom) override
    {
        LONGLONG base = nFrom == current ? static_cast<LONGLONG>(m_nPos)
                        : nFrom == end   ? static_cast<LONGLONG>(m_data.size())
                                         : 0;
        if (base + lOff < 0)
            return -1;
        m_nPos = static_cast<size_t>(base + lOff);
        return static_cast<LONGLONG>(m_nPos);
    }
    ULONGLONG GetPosition() const override { return m_nPos; }
    ULONGLONG GetLength() const override { return m_data.size(); }

    std::vector<BYTE> m_data;
    size_t m_nPos = 0;
    size_t m_nLargestWrite = 0;
};

inline DWORD ReadDword(const std::vector<BYTE>& v, size_t at)
{
    return static_cast<DWORD>(v[at]) | (static_cast<DWORD>(v[at + 1]) << 8) | (static_cast<DWORD>(v[at + 2]) << 16) |
           (static_cast<DWORD>(v[at + 3]) << 24);
}
inline WORD ReadWord(const std::vector<BYTE>& v, size_t at)
{
    return static_cast<WORD>(v[at] | (v[at + 1] << 8));
}
