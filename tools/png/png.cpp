// libpng reports errors by longjmp: nothing with a destructor lives across
// the setjmp, the row buffer is made before it, and the write callback has
// no live object when it raises an error.
#include "tools/png/png.h"

#include <csetjmp>
#include <cstdio>
#include <png.h>
#include <vector>

namespace {

using CWrite = std::function<bool(const BYTE*, std::size_t)>;

void OnWrite(png_structp png, png_bytep pData, png_size_t nSize)
{
    const CWrite* pWrite = static_cast<const CWrite*>(png_get_io_ptr(png));
    if (!(*pWrite)(pData, nSize))
        png_error(png, "write failed");
}

void OnFlush(png_structp) {}

// Everything after the setjmp: no local changes value, so none is clobbered.
bool WriteImage(png_structp png, png_infop info, const CWrite* pWrite, const CImage& image, png_bytep pRow)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    const int nWidth = image.GetWidth();
    const int nHeight = image.GetHeight();
    png_set_write_fn(png, const_cast<CWrite*>(pWrite), &OnWrite, &OnFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(nWidth), static_cast<png_uint_32>(nHeight), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < nHeight; ++y) {
        const BYTE* p = image.GetPixelAddress(0, y); // blue, green, red
        for (int x = 0; x < nWidth; ++x) {
            pRow[x * 3] = p[x * 3 + 2];
            pRow[x * 3 + 1] = p[x * 3 + 1];
            pRow[x * 3 + 2] = p[x * 3];
        }
        png_write_row(png, pRow);
    }
    png_write_end(png, info);
    return true;
}

} // namespace

bool WritePng(const CImage& image, const CWrite& write)
{
    if (image.GetBitCount() != 24 || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return false;
    std::vector<png_byte> row(static_cast<size_t>(image.GetWidth()) * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    const bool bOk = info != nullptr && WriteImage(png, info, &write, image, row.data());
    png_destroy_write_struct(&png, &info);
    return bOk;
}

bool WritePng(const std::string& strPath, const CImage& image)
{
    FILE* pFile = std::fopen(strPath.c_str(), "wb");
    if (pFile == nullptr)
        return false;
    bool bOk = WritePng(image, [pFile](const BYTE* p, std::size_t n) { return std::fwrite(p, 1, n, pFile) == n; });
    if (std::fclose(pFile) != 0)
        bOk = false;
    return bOk;
}
