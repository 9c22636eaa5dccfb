// libpng reports errors by longjmp: nothing with a destructor lives across
// the setjmp, the row buffer is made before it.
#include "tools/render/png.h"

#include <csetjmp>
#include <cstdio>
#include <png.h>
#include <vector>

namespace {

// Everything after the setjmp: no local changes value, so none is clobbered.
bool WriteImage(png_structp png, png_infop info, FILE* pFile, const CImage& image, png_bytep pRow)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    const int nWidth = image.GetWidth();
    const int nHeight = image.GetHeight();
    png_init_io(png, pFile);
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

bool WritePng(const std::string& strPath, const CImage& image)
{
    if (image.GetBitCount() != 24 || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return false;
    std::vector<png_byte> row(static_cast<size_t>(image.GetWidth()) * 3);
    FILE* pFile = std::fopen(strPath.c_str(), "wb");
    if (pFile == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool bOk = info != nullptr && WriteImage(png, info, pFile, image, row.data());
    png_destroy_write_struct(&png, &info);
    if (std::fclose(pFile) != 0)
        bOk = false;
    return bOk;
}
