// Fuzzing BMP reading: whatever the bytes, Read must stop safely, the picture
// it leaves must draw into a 24-bit picture, and writing it must give a file
// that reads back.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMemFile file(data, size);
    CImage image;
    BOOL bRead = image.Read(file);

    // Draw at most a 256 x 256 corner, both at natural size and shrunk, so
    // huge headers do not make every run slow.
    int w = std::min(image.GetWidth(), 256);
    int h = std::min(image.GetHeight(), 256);
    CImage target;
    if (target.Create(64, 64, 255)) {
        CImageDC dc(&target);
        image.Draw(&dc, CRect(0, 0, 64, 64), CRect(0, 0, w, h));
        image.Draw(&dc, CRect(-3, -3, w - 3, h - 3), CRect(0, 0, w, h));
    }

    // Tiny files may describe pictures of hundreds of megabytes; writing
    // those out on every run would only slow the search down.
    if (image.GetPixelArraySize() > (4u << 20))
        return 0;
    CGrowFile out;
    if (!image.Write(out))
        std::abort();
    if (bRead) {
        // A picture that was read writes a file that reads back the same.
        CMemFile again(out.m_data.data(), out.m_data.size());
        CImage reread;
        if (!reread.Read(again) || reread.GetPixelArraySize() != image.GetPixelArraySize()
            || std::memcmp(reread.GetBits(), image.GetBits(), image.GetPixelArraySize()) != 0)
            std::abort();
    }
    return 0;
}
