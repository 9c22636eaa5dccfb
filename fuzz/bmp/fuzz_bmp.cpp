// Fuzzing BMP reading: whatever the bytes, Read and ReadExtended (108- and
// 124-byte headers) must stop safely, the picture each leaves must draw into
// a 24-bit picture at any scale, and writing it must give a file that reads
// back.
#include "image/image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A growable file to write into.
class CGrowFile : public CFile {
public:
    BOOL Open(LPCTSTR, UINT) override { return FALSE; }
    void Close() override {}
    UINT Read(void*, UINT) override { return 0; }
    BOOL Write(const void* lpBuf, UINT nCount) override
    {
        const BYTE* p = static_cast<const BYTE*>(lpBuf);
        m_data.insert(m_data.end(), p, p + nCount);
        return TRUE;
    }
    LONGLONG Seek(LONGLONG, UINT) override { return -1; }
    ULONGLONG GetPosition() const override { return m_data.size(); }
    ULONGLONG GetLength() const override { return m_data.size(); }
    std::vector<BYTE> m_data;
};

// The checks on what a reader left.
void Exercise(CImage& image, BOOL bRead)
{
    // The reader sees the header's real size (up to 2^28 pixels); the
    // drawing lands in a 64 x 64 picture whatever the size, so the stretch's
    // tables are made for huge destinations and sources but only a small
    // part is computed.
    const int nWidth = image.GetWidth();
    const int nHeight = image.GetHeight();
    // What the slide's 24-bit copy would take is within the picture limit.
    if ((bRead || image.GetReadError() == CImage::EReadError::Truncated) &&
        (static_cast<long long>(nWidth) * 3 + 3) / 4 * 4 * nHeight > CImage::kMaxPixelBytes)
        std::abort();
    CImage target;
    if (target.Create(64, 64, 255)) {
        CImageDC dc(&target);
        // Natural size: a 1:1 copy as the slide converts, seen from both
        // ends of a destination as large as the picture.
        image.Draw(&dc, 0, 0);
        image.Draw(&dc, CRect(64 - nWidth, 64 - nHeight, 64, 64), CRect(0, 0, nWidth, nHeight));
        // Shrunk whole (reading every row, so only for pictures of up to
        // 2^22 pixels), and a 256 x 256 corner shrunk and grown.
        if (static_cast<long long>(nWidth) * nHeight <= (1 << 22))
            image.Draw(&dc, CRect(0, 0, 64, 64), CRect(0, 0, nWidth, nHeight));
        const int w = std::min(nWidth, 256);
        const int h = std::min(nHeight, 256);
        image.Draw(&dc, CRect(0, 0, 64, 64), CRect(0, 0, w, h));
        image.Draw(&dc, CRect(-3, -3, 4 * w - 3, 4 * h - 3), CRect(0, 0, w, h));
        // A huge destination from a small source: the growing path's tables.
        image.Draw(&dc, CRect(-(1 << 20), -(1 << 20), 1 << 20, 1 << 20), CRect(0, 0, w, h));
    }

    // Tiny files may describe pictures of hundreds of megabytes; writing
    // those out on every run would only slow the search down.
    if (image.GetPixelArraySize() > (4u << 20))
        return;
    CGrowFile out;
    if (!image.Write(out))
        std::abort();
    if (bRead) {
        // A picture that was read writes a file that reads back the same.
        CMemFile again(out.m_data.data(), out.m_data.size());
        CImage reread;
        if (!reread.Read(again) || reread.GetPixelArraySize() != image.GetPixelArraySize() ||
            std::memcmp(reread.GetBits(), image.GetBits(), image.GetPixelArraySize()) != 0)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMemFile file(data, size);
    CImage image;
    const BOOL bRead = image.Read(file);
    Exercise(image, bRead);
    CMemFile again(data, size);
    CImage extended;
    const BOOL bExtended = extended.ReadExtended(again);
    Exercise(extended, bExtended);
    return 0;
}
