// Writing a picture as a BMP file image: file header, the 40-byte header with
// its colour table (or bit-field masks), then the pixel rows in pieces of at
// most 4,096 bytes. Never more than the header block or pixel array holds.
#include "image/image.h"

#include <algorithm>

namespace {

void PutWord(BYTE* p, WORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
void PutDword(BYTE* p, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

} // namespace

BOOL CImage::Write(CFile& file)
{
    const BITMAPINFOHEADER& h = m_pInfo->bmiHeader;
    size_t nArray = m_pBits != nullptr ? GetPixelArraySize() : 0;

    // Meant for 24-bit pictures: without biSizeImage, three bytes per pixel.
    unsigned long long nPixelBytes = h.biSizeImage;
    if (nPixelBytes == 0) {
        long long nRows = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
        long long nStride = (static_cast<long long>(h.biWidth) * 3 + 3) & ~3LL;
        nPixelBytes = nStride > 0 ? static_cast<unsigned long long>(nStride * nRows) : 0;
    }
    nPixelBytes = std::min<unsigned long long>(nPixelBytes, nArray);

    DWORD nColors = std::min<DWORD>(h.biClrUsed, 256);
    DWORD nTableBytes = 4 * nColors;
    if (h.biCompression == BI_BITFIELDS)
        nTableBytes = std::min<DWORD>(nTableBytes + 12, 4 * 256);
    DWORD nOffBits = 14 + 40 + nTableBytes;

    BYTE fh[14];
    PutWord(fh, 0x4D42);
    PutDword(fh + 2, static_cast<DWORD>(nPixelBytes + nOffBits));
    PutWord(fh + 6, 0);
    PutWord(fh + 8, 0);
    PutDword(fh + 10, nOffBits);

    BYTE ih[40];
    PutDword(ih, 40);
    PutDword(ih + 4, static_cast<DWORD>(h.biWidth));
    PutDword(ih + 8, static_cast<DWORD>(h.biHeight));
    PutWord(ih + 12, h.biPlanes);
    PutWord(ih + 14, h.biBitCount);
    PutDword(ih + 16, h.biCompression);
    PutDword(ih + 20, h.biSizeImage);
    PutDword(ih + 24, static_cast<DWORD>(h.biXPelsPerMeter));
    PutDword(ih + 28, static_cast<DWORD>(h.biYPelsPerMeter));
    PutDword(ih + 32, nColors);
    PutDword(ih + 36, std::min(h.biClrImportant, nColors));

    // The pieces are gathered into as few system calls as the file takes.
    file.BeginGather();
    BOOL bOk = file.Write(fh, sizeof fh) && file.Write(ih, sizeof ih) && file.Write(m_pInfo->bmiColors, nTableBytes);
    for (unsigned long long nDone = 0; bOk && nDone < nPixelBytes;) {
        UINT nPiece = static_cast<UINT>(std::min<unsigned long long>(nPixelBytes - nDone, 4096));
        bOk = file.Write(m_pBits + nDone, nPiece);
        nDone += nPiece;
    }
    return file.EndGather() && bOk;
}
