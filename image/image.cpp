// The picture itself: a 1,064-byte header block and a pixel array stored
// bottom row first, with the cached sizes that address it. Construction,
// creation, copying, pixel access and drawing.
#include "image/image.h"

#include "image/pixelarray.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Row stride of a device-independent bitmap: whole 32-bit words per row.
long long StrideFor(long long nWidth, int nBitCount)
{
    return (nWidth * nBitCount + 31) / 32 * 4;
}

} // namespace

CImage::CImage() : m_pInfo(nullptr), m_pBits(nullptr), m_nBytesPerPixel(0), m_nRowBytes(0)
{
    // Every picture holds pixels from here on; without 768 bytes to spare
    // there is nothing sensible to go on with.
    if (!Create(16, 16, 255))
        throw std::bad_alloc();
}

CImage::CImage(const CImage& source) : m_pInfo(nullptr), m_pBits(nullptr), m_nBytesPerPixel(0), m_nRowBytes(0)
{
    if (source.m_pInfo != nullptr && source.m_pBits != nullptr) {
        size_t nBytes = source.GetPixelArraySize();
        BYTE* pBits = AllocatePixelArray(nBytes);
        if (pBits != nullptr) {
            // The whole block: bit-field masks live in the colour entries too.
            BITMAPINFO* pInfo = new BITMAPINFO(*source.m_pInfo);
            std::memcpy(pBits, source.m_pBits, nBytes);
            Replace(pInfo, pBits);
            return;
        }
    }
    if (!Create(16, 16, 255))
        throw std::bad_alloc();
}

CImage::~CImage()
{
    FreePixels();
    delete m_pInfo;
}

void CImage::FreePixels()
{
    FreePixelArray(m_pBits);
    m_pBits = nullptr;
}

void CImage::Replace(BITMAPINFO* pInfo, BYTE* pBits)
{
    FreePixels();
    delete m_pInfo;
    m_pInfo = pInfo;
    m_pBits = pBits;
    RecalcSizes();
}

void CImage::RecalcSizes()
{
    const BITMAPINFOHEADER& h = m_pInfo->bmiHeader;
    m_nBytesPerPixel = h.biBitCount / 8;
    // Equal to (bytes per pixel x width + 3) & ~3 for whole-byte pixels, and
    // still the true stride for 1- and 4-bit rows.
    m_nRowBytes = static_cast<int>(StrideFor(h.biWidth, h.biBitCount));
}

BOOL CImage::Create(int nWidth, int nHeight, BYTE fill)
{
    long long nStride = StrideFor(nWidth, 24);
    if (nWidth < 0 || nHeight < 0 || static_cast<long long>(nWidth) * nHeight > kMaxPixels ||
        nStride * nHeight > kMaxPixelBytes)
        return FALSE;
    size_t nBytes = static_cast<size_t>(nStride * nHeight);
    BYTE* pBits = AllocatePixelArray(nBytes);
    if (pBits == nullptr)
        return FALSE; // the picture stays as it was
    std::memset(pBits, fill, nBytes);

    BITMAPINFO* pInfo = new BITMAPINFO{};
    BITMAPINFOHEADER& h = pInfo->bmiHeader;
    h.biSize = 40;
    h.biWidth = nWidth;
    h.biHeight = nHeight;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    for (int i = 0; i < 256; ++i) {
        RGBQUAD& q = pInfo->bmiColors[i];
        q.rgbBlue = q.rgbGreen = q.rgbRed = static_cast<BYTE>(i);
        q.rgbReserved = 0;
    }
    Replace(pInfo, pBits);
    return TRUE;
}

BOOL CImage::CreateLike(const BITMAPINFO& info)
{
    const BITMAPINFOHEADER& h = info.bmiHeader;
    const long long nStride = StrideFor(h.biWidth, 24);
    const long long nRows = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
    if (h.biBitCount != 24 || h.biWidth < 0 || static_cast<long long>(h.biWidth) * nRows > kMaxPixels ||
        nStride * nRows > kMaxPixelBytes)
        return FALSE;
    BYTE* pBits = AllocatePixelArray(static_cast<size_t>(nStride * nRows));
    if (pBits == nullptr)
        return FALSE;
    Replace(new BITMAPINFO(info), pBits);
    return TRUE;
}

int CImage::GetWidth() const
{
    return m_pInfo->bmiHeader.biWidth;
}

int CImage::GetHeight() const
{
    LONG h = m_pInfo->bmiHeader.biHeight;
    return h < 0 ? -h : h; // pictures in memory are never taller than kMaxPixels rows
}

int CImage::GetBitCount() const
{
    return m_pInfo->bmiHeader.biBitCount;
}

size_t CImage::GetPixelArraySize() const
{
    return static_cast<size_t>(m_nRowBytes) * static_cast<size_t>(GetHeight());
}

BYTE* CImage::GetPixelAddress(int x, int y) const
{
    return m_pBits + static_cast<std::ptrdiff_t>(x) * m_nBytesPerPixel +
           static_cast<std::ptrdiff_t>(GetHeight() - 1 - y) * m_nRowBytes;
}

COLORREF CImage::GetPixel(int x, int y) const
{
    const BYTE* p = GetPixelAddress(x, y);
    return (static_cast<COLORREF>(p[0]) << 16) | (static_cast<COLORREF>(p[1]) << 8) | p[2];
}

void CImage::SetPixel(int x, int y, COLORREF cr)
{
    BYTE* p = GetPixelAddress(x, y);
    p[0] = GetBValue(cr);
    p[1] = GetGValue(cr);
    p[2] = GetRValue(cr);
}

CSurface CImage::GetSurface() const
{
    CSurface surface;
    if (m_pBits == nullptr || GetBitCount() != 24 || m_pInfo->bmiHeader.biCompression != BI_RGB)
        return surface;
    surface.pBits = m_pBits;
    surface.nWidth = GetWidth();
    surface.nHeight = GetHeight();
    surface.nRowBytes = m_nRowBytes;
    surface.bBottomUp = m_pInfo->bmiHeader.biHeight > 0;
    surface.nDpi = 96;
    return surface;
}

BOOL CImage::Draw(CDC* pDC, int x, int y)
{
    return Draw(pDC, CRect(x, y, x + GetWidth(), y + m_pInfo->bmiHeader.biHeight));
}

BOOL CImage::Draw(CDC* pDC, CRect rcDest)
{
    return Draw(pDC, rcDest, CRect(0, 0, GetWidth(), m_pInfo->bmiHeader.biHeight));
}

BOOL CImage::Draw(CDC* pDC, CRect rcDest, CRect rcSrc)
{
    if (pDC == nullptr || m_pBits == nullptr)
        return FALSE;
    return pDC->StretchDIB(rcDest, m_pInfo, m_pBits, rcSrc);
}
