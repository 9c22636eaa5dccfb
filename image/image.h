// The 24-bit picture every part of the saver works on: a bitmap header block
// of 1,064 bytes, a pixel array stored bottom row first with rows padded to
// 4 bytes, and the cached sizes that address it.
#pragma once

#include "platform/draw/dc.h"
#include "platform/files/file.h"
#include "platform/types/wintypes.h"

class CImage {
public:
    CImage(); // 16 x 16, 24-bit, white
    CImage(const CImage& source);
    CImage& operator=(const CImage&) = delete;
    virtual ~CImage();

    BOOL Create(int nWidth, int nHeight, BYTE fill);
    // A 24-bit picture with a copy of this header and a pixel array whose
    // bytes are left for the caller to fill. FALSE (picture unchanged) for
    // another depth, too large a size or no memory.
    BOOL CreateLike(const BITMAPINFO& info);
    BOOL LoadBitmapResource(UINT nId);
    // Pictures of more than nMaxPixels (at most kMaxPixels) are refused.
    BOOL Load(LPCTSTR lpszPath, long long nMaxPixels = kMaxPixels);
    BOOL Read(CFile& file, long long nMaxPixels = kMaxPixels);
    // A bitmap with a 108- or 124-byte header (colour space, profile), which
    // Read refuses as Unsupported: the first 40 bytes and the bit-field
    // masks are taken, the colour space is not; the pixels are read as Read
    // reads them, with the same outcomes. Unsupported for any other header.
    BOOL ReadExtended(CFile& file, long long nMaxPixels = kMaxPixels);
    // Why the last Load or Read failed. ShortHeader: the file ends before
    // its pixels (the picture is unchanged); Truncated: within them (the
    // rows read are kept); System: the file's errno in GetReadErrno (an
    // open, a disk read).
    enum class EReadError { None, NotBmp, Unsupported, TooLarge, ShortHeader, Truncated, NoMemory, System };
    EReadError GetReadError() const { return m_eReadError; }
    int GetReadErrno() const { return m_nReadErrno; }
    // Another depth drawn onto a 24-bit white picture of its size; FALSE
    // when there was no memory for it and the picture became the 16 x 16
    // white default.
    BOOL ConvertTo24Bits();
    BOOL Write(CFile& file);

    BOOL Draw(CDC* pDC, int x, int y);
    BOOL Draw(CDC* pDC, CRect rcDest);
    BOOL Draw(CDC* pDC, CRect rcDest, CRect rcSrc);

    BITMAPINFO* GetInfo() const { return m_pInfo; }
    BYTE* GetBits() const { return m_pBits; }
    int GetWidth() const;
    int GetHeight() const; // the row count, |biHeight|
    int GetBitCount() const;
    int GetBytesPerPixel() const { return m_nBytesPerPixel; }
    int GetRowBytes() const { return m_nRowBytes; }
    // Bytes in the pixel array: row stride times row count.
    size_t GetPixelArraySize() const;
    BYTE* GetPixelAddress(int x, int y) const;

    // 0x00BBGGRR from the pixel's blue, green, red bytes; no bounds check.
    COLORREF GetPixel(int x, int y) const;
    void SetPixel(int x, int y, COLORREF cr);

    // The pixels as a drawing surface (24-bit pictures only; otherwise a
    // surface without pixels).
    CSurface GetSurface() const;

    // Largest picture a file may describe: more is refused before allocating.
    static constexpr long long kMaxPixels = 1LL << 28;
    static constexpr long long kMaxPixelBytes = 1LL << 30;

private:
    void RecalcSizes();
    void FreePixels();
    // Takes ownership of both blocks and makes them the picture.
    void Replace(BITMAPINFO* pInfo, BYTE* pBits);
    BOOL ReadFile(CFile& file, long long nMaxPixels);
    BOOL ReadExtendedFile(CFile& file, long long nMaxPixels);
    // Everything after the info header: size checks, masks (from the
    // header when pHeaderMasks is given), colour table, pixels.
    BOOL ReadBody(CFile& file, LONGLONG nStart, DWORD bfSize, DWORD bfOffBits, BITMAPINFOHEADER h, bool bCore,
                  const BYTE* pHeaderMasks, long long nMaxPixels);
    // Read's outcome around a reading function.
    BOOL ReadWith(CFile& file, long long nMaxPixels, BOOL (CImage::*pfnRead)(CFile&, long long));
    BOOL Refuse(EReadError eError)
    {
        m_eReadError = eError;
        return FALSE;
    }
    BOOL ReadPixels(CFile& file, LONGLONG nStart, DWORD bfSize, DWORD bfOffBits, DWORD nCompression, BOOL bTopDown);

    BITMAPINFO* m_pInfo;
    BYTE* m_pBits;
    int m_nBytesPerPixel;
    int m_nRowBytes;
    EReadError m_eReadError = EReadError::None;
    int m_nReadErrno = 0;
};

// A drawing context whose drawing lands in a picture's pixels; the picture
// must outlive it.
class CImageDC : public CDC {
public:
    explicit CImageDC(CImage* pImage);
    ~CImageDC() override;

private:
    CImage* m_pImage;
};
