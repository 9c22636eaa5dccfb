// Reading a BMP file image into a picture: file header, 40- or 12-byte info
// header (108 and 124 bytes through ReadExtended), colour table or bit-field masks, then plain or run-length coded
// pixels. Every size comes from the file, so each is checked before use.
#include "image/bmprle.h"
#include "image/image.h"
#include "image/pixelarray.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

WORD Word(const BYTE* p)
{
    return static_cast<WORD>(p[0] | (p[1] << 8));
}
DWORD Dword(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

// The 40 bytes every info header (40, 108 or 124 bytes long) starts with.
BITMAPINFOHEADER DecodeInfoHeader(const BYTE* ih)
{
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = static_cast<LONG>(Dword(ih + 4));
    h.biHeight = static_cast<LONG>(Dword(ih + 8));
    h.biPlanes = Word(ih + 12);
    h.biBitCount = Word(ih + 14);
    h.biCompression = Dword(ih + 16);
    h.biSizeImage = Dword(ih + 20);
    h.biXPelsPerMeter = static_cast<LONG>(Dword(ih + 24));
    h.biYPelsPerMeter = static_cast<LONG>(Dword(ih + 28));
    h.biClrUsed = Dword(ih + 32);
    h.biClrImportant = Dword(ih + 36);
    return h;
}

struct CFreeDeleter {
    void operator()(BYTE* p) const { FreePixelArray(p); }
};
using CPixelBlock = std::unique_ptr<BYTE, CFreeDeleter>;

// Colour count of a header: biClrUsed, or the full table of an indexed depth.
DWORD ColorCount(const BITMAPINFOHEADER& h)
{
    if (h.biClrUsed != 0)
        return h.biClrUsed;
    switch (h.biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

// The depths and codings a picture can hold.
bool IsSupportedFormat(const BITMAPINFOHEADER& h)
{
    switch (h.biCompression) {
    case BI_RGB:
        return h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8 || h.biBitCount == 16 ||
               h.biBitCount == 24 || h.biBitCount == 32;
    case BI_RLE8: return h.biBitCount == 8;
    case BI_RLE4: return h.biBitCount == 4;
    case BI_BITFIELDS: return h.biBitCount == 16 || h.biBitCount == 32;
    default: return false;
    }
}

// Run-length coded pixels, decoded rather than read straight in.
bool IsRunLength(DWORD nCompression)
{
    return nCompression == BI_RLE8 || nCompression == BI_RLE4;
}

// Turns the picture upside down. Only the first nStored rows hold data; the
// rest are zero, and pairs of zero rows need no swap.
void FlipRows(BYTE* pBits, int nRows, int nRowBytes, int nStored)
{
    std::vector<BYTE> tmp(static_cast<size_t>(nRowBytes));
    for (int top = 0, bottom = nRows - 1; top < bottom && top < nStored; ++top, --bottom) {
        BYTE* a = pBits + static_cast<std::ptrdiff_t>(top) * nRowBytes;
        BYTE* b = pBits + static_cast<std::ptrdiff_t>(bottom) * nRowBytes;
        std::memcpy(tmp.data(), a, tmp.size());
        std::memcpy(a, b, tmp.size());
        std::memcpy(b, tmp.data(), tmp.size());
    }
}

} // namespace

BOOL CImage::Load(LPCTSTR lpszPath, long long nMaxPixels)
{
    CFile file;
    if (!file.Open(lpszPath, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary)) {
        m_eReadError = EReadError::System;
        m_nReadErrno = file.GetError();
        return FALSE;
    }
    BOOL bRead = Read(file, nMaxPixels);
    file.Close();
    return bRead;
}

BOOL CImage::ReadExtended(CFile& file, long long nMaxPixels)
{
    return ReadWith(file, nMaxPixels, &CImage::ReadExtendedFile);
}

BOOL CImage::Read(CFile& file, long long nMaxPixels)
{
    return ReadWith(file, nMaxPixels, &CImage::ReadFile);
}

BOOL CImage::ReadWith(CFile& file, long long nMaxPixels, BOOL (CImage::*pfnRead)(CFile&, long long))
{
    m_eReadError = EReadError::None;
    m_nReadErrno = 0;
    const BOOL bRead = (this->*pfnRead)(file, nMaxPixels);
    if (file.HasError()) {
        m_eReadError = EReadError::System;
        m_nReadErrno = file.GetError();
    } else if (!bRead && m_eReadError == EReadError::None) {
        m_eReadError = EReadError::ShortHeader;
    }
    return bRead && m_eReadError == EReadError::None;
}

BOOL CImage::ReadFile(CFile& file, long long nMaxPixels)
{
    LONGLONG nStart = static_cast<LONGLONG>(file.GetPosition());

    BYTE fh[14];
    if (file.Read(fh, sizeof fh) != sizeof fh || Word(fh) != 0x4D42)
        return Refuse(EReadError::NotBmp);
    DWORD bfSize = Dword(fh + 2);
    DWORD bfOffBits = Dword(fh + 10);

    // Forty bytes are read first whatever the header's size.
    BYTE ih[40];
    if (file.Read(ih, sizeof ih) != sizeof ih)
        return Refuse(EReadError::NotBmp);
    BITMAPINFOHEADER h{};
    bool bCore = false;
    DWORD biSize = Dword(ih);
    if (biSize == 40) {
        h = DecodeInfoHeader(ih);
    } else if (biSize == 12) {
        bCore = true;
        h.biSize = 40;
        h.biWidth = Word(ih + 4);
        h.biHeight = Word(ih + 6);
        h.biPlanes = Word(ih + 8);
        h.biBitCount = Word(ih + 10);
        if (file.Seek(nStart + 14 + 12, CFile::begin) < 0)
            return FALSE;
    } else {
        // 108- and 124-byte headers (colour spaces, profiles) included.
        return Refuse(EReadError::Unsupported);
    }
    return ReadBody(file, nStart, bfSize, bfOffBits, h, bCore, nullptr, nMaxPixels);
}

BOOL CImage::ReadExtendedFile(CFile& file, long long nMaxPixels)
{
    LONGLONG nStart = static_cast<LONGLONG>(file.GetPosition());
    BYTE fh[14];
    if (file.Read(fh, sizeof fh) != sizeof fh || Word(fh) != 0x4D42)
        return Refuse(EReadError::NotBmp);
    const DWORD bfSize = Dword(fh + 2);
    const DWORD bfOffBits = Dword(fh + 10);
    // The 40 bytes every header starts with, the four masks (red, green,
    // blue, alpha) and the colour space; the colour table follows the header.
    BYTE ih[124];
    if (file.Read(ih, 4) != 4)
        return Refuse(EReadError::NotBmp);
    const DWORD biSize = Dword(ih);
    if (biSize != 108 && biSize != 124)
        return Refuse(EReadError::Unsupported);
    if (file.Read(ih + 4, biSize - 4) != biSize - 4)
        return FALSE;
    const BITMAPINFOHEADER h = DecodeInfoHeader(ih);
    return ReadBody(file, nStart, bfSize, bfOffBits, h, false, ih + 40, nMaxPixels);
}

BOOL CImage::ReadBody(CFile& file, LONGLONG nStart, DWORD bfSize, DWORD bfOffBits, BITMAPINFOHEADER h, bool bCore,
                      const BYTE* pHeaderMasks, long long nMaxPixels)
{
    // A hostile header must not make us allocate: refuse it here.
    if (h.biWidth <= 0 || h.biHeight == 0 || !IsSupportedFormat(h))
        return Refuse(EReadError::Unsupported);
    long long nRows = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
    long long nStride = (static_cast<long long>(h.biWidth) * h.biBitCount + 31) / 32 * 4;
    if (static_cast<long long>(h.biWidth) * nRows > std::min(nMaxPixels, kMaxPixels) ||
        nStride * nRows > kMaxPixelBytes)
        return Refuse(EReadError::TooLarge);
    BOOL bTopDown = h.biHeight < 0;

    std::unique_ptr<BITMAPINFO> pInfo(new BITMAPINFO{});
    if (h.biCompression == BI_BITFIELDS) {
        // The red, green and blue masks follow the header; drawing finds them
        // in the first three colour entries. Any colour table after them is
        // only a palette hint for true-colour files and is not kept.
        BYTE masks[12];
        if (pHeaderMasks != nullptr)
            std::memcpy(masks, pHeaderMasks, sizeof masks);
        else if (file.Read(masks, sizeof masks) != sizeof masks)
            return FALSE;
        std::memcpy(pInfo->bmiColors, masks, sizeof masks);
        h.biClrUsed = 0;
    } else {
        // The block has room for 256 entries; a longer table is cut there.
        DWORD n = ColorCount(h);
        if (n > 256)
            n = 256;
        if (bCore) {
            BYTE triples[256 * 3];
            if (file.Read(triples, n * 3) != n * 3)
                return FALSE;
            for (DWORD i = 0; i < n; ++i) {
                RGBQUAD& q = pInfo->bmiColors[i];
                q.rgbBlue = triples[i * 3];
                q.rgbGreen = triples[i * 3 + 1];
                q.rgbRed = triples[i * 3 + 2];
                q.rgbReserved = 0;
            }
        } else if (file.Read(pInfo->bmiColors, n * 4) != n * 4) {
            return FALSE;
        }
        // The header names the table it carries, so writing it back is a
        // valid file.
        h.biClrUsed = n;
        if (h.biClrImportant > n)
            h.biClrImportant = 0;
    }

    // Rows a short read leaves out are black: the run-length decoder skips
    // pixels and leaves them as they are, so its array starts zeroed; a
    // plain array is read over and only its unread tail is cleared.
    size_t nArray = static_cast<size_t>(nStride * nRows);
    const bool bRle = IsRunLength(h.biCompression);
    CPixelBlock pBits(bRle ? AllocateZeroedPixelArray(nArray) : AllocatePixelArray(nArray));
    if (pBits == nullptr)
        return Refuse(EReadError::NoMemory); // the picture stays as it was

    DWORD nCompression = h.biCompression;
    // Memory is bottom-up and plain from here on, whatever the file stored.
    h.biHeight = static_cast<LONG>(nRows);
    if (bRle)
        h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(nArray);
    pInfo->bmiHeader = h;
    Replace(pInfo.release(), pBits.release());

    if (!ReadPixels(file, nStart, bfSize, bfOffBits, nCompression, bTopDown))
        return Refuse(EReadError::Truncated);
    return TRUE;
}

BOOL CImage::ReadPixels(CFile& file, LONGLONG nStart, DWORD bfSize, DWORD bfOffBits, DWORD nCompression, BOOL bTopDown)
{
    const bool bRle = IsRunLength(nCompression);
    size_t nArray = GetPixelArraySize();
    if (file.Seek(nStart + bfOffBits, CFile::begin) < 0) {
        if (!bRle)
            std::memset(m_pBits, 0, nArray);
        return FALSE;
    }
    long long nCount = static_cast<long long>(bfSize) - static_cast<long long>(bfOffBits);
    BOOL bComplete;
    int nRowsStored = GetHeight(); // rows the data may have reached
    if (bRle) {
        // Coded data can be longer than the rows it decodes to: at worst two
        // bytes per pixel plus a code per row.
        long long nLimit = 2 * static_cast<long long>(nArray) * (nCompression == BI_RLE4 ? 2 : 1) +
                           4 * static_cast<long long>(GetHeight()) + 2;
        if (nCount < 0 || nCount > nLimit)
            nCount = nLimit;
        // Grown as the data arrives, so a header that promises more than
        // the file holds costs no more memory than the file.
        std::vector<BYTE> data;
        size_t nWant = static_cast<size_t>(nCount);
        while (data.size() < nWant) {
            size_t nHave = data.size();
            size_t nPiece = std::min<size_t>(nWant - nHave, 1u << 16);
            data.resize(nHave + nPiece);
            UINT n = file.Read(data.data() + nHave, static_cast<UINT>(nPiece));
            data.resize(nHave + n);
            if (n < nPiece)
                break;
        }
        size_t nRead = data.size();
        bComplete = DecodeRle(data.data(), nRead, GetBitCount(), m_pBits, GetWidth(), GetHeight(), m_nRowBytes,
                              nRowsStored);
    } else {
        if (nCount < 0 || static_cast<unsigned long long>(nCount) > nArray)
            nCount = static_cast<long long>(nArray);
        size_t nRead = 0;
        size_t nWant = static_cast<size_t>(nCount);
        while (nRead < nWant) {
            UINT nPiece = static_cast<UINT>(std::min<size_t>(nWant - nRead, 1u << 30));
            UINT n = file.Read(m_pBits + nRead, nPiece);
            nRead += n;
            if (n < nPiece)
                break;
        }
        std::memset(m_pBits + nRead, 0, nArray - nRead);
        bComplete = nRead == nWant;
        nRowsStored = static_cast<int>((nRead + m_nRowBytes - 1) / m_nRowBytes);
    }
    if (bTopDown)
        FlipRows(m_pBits, GetHeight(), m_nRowBytes, nRowsStored);
    return bComplete && !file.HasError();
}
