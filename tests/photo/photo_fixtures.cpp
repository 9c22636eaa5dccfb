// Fixtures written through libvips' savers; the stored pixels for each
// orientation are made here by the EXIF rule (where row 0 and column 0 of
// the stored picture appear), not by libvips' own rotation.
#include "tests/photo/photo_fixtures.h"

#include <cstdio>

#include <vips/vips.h>

#include <cstdlib>

namespace {

bool Start()
{
    // The static initialiser runs libvips' start-up once per process. A failed start is remembered
    // too, so later calls return false without trying again.
    static const bool bStarted = VIPS_INIT("pixsav-tests") == 0;
    return bStarted;
}

// The stored picture for an orientation: each stored pixel (x, y) shows at
// the upright position the tag gives.
CMarkedPicture StoreFor(const CMarkedPicture& up, int nOrientation)
{
    // Tags 5 to 8 exchange rows and columns: a 640 x 480 picture with tag 6 is stored as 480 x
    // 640.
    const bool bSwap = nOrientation >= 5;
    CMarkedPicture s;
    s.m_nWidth = bSwap ? up.m_nHeight : up.m_nWidth;
    s.m_nHeight = bSwap ? up.m_nWidth : up.m_nHeight;
    s.m_rgb.resize(up.m_rgb.size());
    const int W = up.m_nWidth, H = up.m_nHeight;
    for (int y = 0; y < s.m_nHeight; ++y) {
        for (int x = 0; x < s.m_nWidth; ++x) {
            // (X, Y) is the upright pixel that stored pixel (x, y) shows; tag 1 keeps them equal
            // through the default case. With tag 6 and W = 640, stored (0, 0) takes upright (639,
            // 0), the green corner, and stored (0, 639) takes upright (0, 0), the red one.
            int X = x, Y = y;
            // The eight orientations as a table.
            // clang-format off
            switch (nOrientation) {
            case 2: X = W - 1 - x; Y = y; break;
            case 3: X = W - 1 - x; Y = H - 1 - y; break;
            case 4: X = x; Y = H - 1 - y; break;
            case 5: X = y; Y = x; break;
            case 6: X = W - 1 - y; Y = x; break;
            case 7: X = W - 1 - y; Y = H - 1 - x; break;
            case 8: X = y; Y = H - 1 - x; break;
            default: break;
            }
            // clang-format on
            for (int c = 0; c < 3; ++c)
                s.m_rgb[(static_cast<size_t>(y) * s.m_nWidth + x) * 3 + c] =
                    up.m_rgb[(static_cast<size_t>(Y) * W + X) * 3 + c];
        }
    }
    return s;
}

VipsImage* ToVips(const CMarkedPicture& p)
{
    // The pixels must be copied, because SaveFixture passes a temporary picture that is gone
    // before the image is saved.
    VipsImage* pRaw = vips_image_new_from_memory_copy(p.m_rgb.data(), p.m_rgb.size(), p.m_nWidth, p.m_nHeight, 3,
                                                      VIPS_FORMAT_UCHAR);
    VipsImage* pOut = nullptr;
    // The new image holds its own reference to its source, so pRaw can be released at once. pOut
    // stays null if the copy fails, which SaveFixture tests for.
    vips_copy(pRaw, &pOut, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
    g_object_unref(pRaw);
    return pOut;
}

// Replaces *ppImage by the result of an operation that succeeded; pOut is
// read after the operation ran.
bool Step(VipsImage** ppImage, int nFailed, VipsImage*& pOut)
{
    // The old image is released on failure as well. After a false return *ppImage is null, so the
    // caller has nothing left to use or unref through it.
    g_object_unref(*ppImage);
    *ppImage = nFailed == 0 ? pOut : nullptr;
    return nFailed == 0;
}

} // namespace

CMarkedPicture MakeMarkedPicture(int nWidth, int nHeight)
{
    CMarkedPicture p;
    p.m_nWidth = nWidth;
    p.m_nHeight = nHeight;
    p.m_rgb.resize(static_cast<size_t>(nWidth) * nHeight * 3);
    for (int y = 0; y < nHeight; ++y) {
        for (int x = 0; x < nWidth; ++x) {
            // Integer division sets the block size: a width of 8 marks columns 0-1 and 6-7, while
            // a width below 4 marks none. The same holds for rows.
            const bool bLeft = x < nWidth / 4, bRight = x >= nWidth - nWidth / 4;
            const bool bTop = y < nHeight / 4, bBottom = y >= nHeight - nHeight / 4;
            // Pixels outside the three blocks keep this grey, the bottom-right corner included, so
            // every turn or mirroring of the picture can be told apart.
            std::uint8_t rgb[3] = {128, 128, 128};
            if (bTop && bLeft)
                rgb[0] = 255, rgb[1] = 0, rgb[2] = 0;
            else if (bTop && bRight)
                rgb[0] = 0, rgb[1] = 255, rgb[2] = 0;
            else if (bBottom && bLeft)
                rgb[0] = 0, rgb[1] = 0, rgb[2] = 255;
            for (int c = 0; c < 3; ++c)
                p.m_rgb[(static_cast<size_t>(y) * nWidth + x) * 3 + c] = rgb[c];
        }
    }
    return p;
}

bool SaveFixture(const std::string& strPath, const CMarkedPicture& picture, EFixture format, int nOrientation)
{
    if (!Start())
        return false;
    VipsImage* pImage = ToVips(StoreFor(picture, nOrientation));
    if (pImage == nullptr)
        return false;
    VipsImage* pOut = nullptr;
    bool bOk = true;
    // The tag goes on a fresh copy, since libvips metadata should only be changed on an image
    // nobody else shares. Orientation 1 writes no tag at all.
    if (nOrientation != 1) {
        bOk = Step(&pImage, vips_copy(pImage, &pOut, nullptr), pOut);
        if (bOk)
            vips_image_set_int(pImage, VIPS_META_ORIENTATION, nOrientation);
    }
    const char* file = strPath.c_str();
    switch (format) {
    case EFixture::Jpeg: bOk = bOk && vips_jpegsave(pImage, file, "Q", 95, nullptr) == 0; break;
    case EFixture::ProgressiveJpeg:
        bOk = bOk && vips_jpegsave(pImage, file, "Q", 95, "interlace", TRUE, nullptr) == 0;
        break;
    case EFixture::CmykJpeg:
        // && runs the steps in order: the save sees the converted pImage that Step put in place,
        // and is skipped when the conversion failed.
        bOk = bOk && Step(&pImage, vips_icc_transform(pImage, &pOut, "cmyk", nullptr), pOut) &&
              vips_jpegsave(pImage, file, "Q", 95, nullptr) == 0;
        break;
    case EFixture::GreyJpeg:
        bOk = bOk && Step(&pImage, vips_colourspace(pImage, &pOut, VIPS_INTERPRETATION_B_W, nullptr), pOut) &&
              vips_jpegsave(pImage, file, "Q", 95, nullptr) == 0;
        break;
    case EFixture::PngAlpha: {
        // Opaque except the bottom-right quarter.
        const int w = pImage->Xsize, h = pImage->Ysize;
        // A matrix image holds doubles, so it is cast to 8 bits below to match the colour bands it
        // joins. In an 8 x 8 picture the pixels with x and y both 6 or more get alpha 0.
        VipsImage* pAlpha = vips_image_new_matrix(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                *VIPS_MATRIX(pAlpha, x, y) = (x >= w - w / 4 && y >= h - h / 4) ? 0 : 255;
        VipsImage* pMask = nullptr;
        bOk = bOk && Step(&pAlpha, vips_cast_uchar(pAlpha, &pMask, nullptr), pMask);
        VipsImage* pBands[2] = {pImage, pAlpha};
        // The joined image keeps references to its inputs, so pAlpha can be released before the
        // save has read any pixels.
        bOk = bOk && vips_bandjoin(pBands, &pOut, 2, nullptr) == 0;
        if (pAlpha != nullptr)
            g_object_unref(pAlpha);
        // The join's result was already checked, hence the literal 0; Step only swaps the
        // four-band image in for the three-band one.
        bOk = bOk && Step(&pImage, 0, pOut) && vips_pngsave(pImage, file, nullptr) == 0;
        break;
    }
    case EFixture::InterlacedPng: bOk = bOk && vips_pngsave(pImage, file, "interlace", TRUE, nullptr) == 0; break;
    case EFixture::Png16:
        bOk = bOk && Step(&pImage, vips_colourspace(pImage, &pOut, VIPS_INTERPRETATION_RGB16, nullptr), pOut) &&
              vips_pngsave(pImage, file, "bitdepth", 16, nullptr) == 0;
        break;
    case EFixture::Webp: bOk = bOk && vips_webpsave(pImage, file, "lossless", TRUE, nullptr) == 0; break;
    case EFixture::Heic: bOk = bOk && vips_heifsave(pImage, file, "Q", 95, nullptr) == 0; break;
    case EFixture::Avif:
        bOk = bOk && vips_heifsave(pImage, file, "Q", 95, "compression", VIPS_FOREIGN_HEIF_COMPRESSION_AV1, "effort", 0,
                                   nullptr) == 0;
        break;
    case EFixture::P3Jpeg:
        // Pixels built from memory carry no profile, so the source profile is named explicitly.
        bOk = bOk && Step(&pImage, vips_icc_transform(pImage, &pOut, "p3", "input_profile", "srgb", nullptr), pOut) &&
              vips_jpegsave(pImage, file, "Q", 95, nullptr) == 0;
        break;
    case EFixture::Tiff: bOk = bOk && vips_tiffsave(pImage, file, nullptr) == 0; break;
    case EFixture::Gif: bOk = bOk && vips_gifsave(pImage, file, nullptr) == 0; break;
    }
    // Null here means a Step failed and has already released the image.
    if (pImage != nullptr)
        g_object_unref(pImage);
    // libvips gathers error text in a process-wide buffer; emptying it keeps one failed save from
    // showing up in a later report.
    vips_error_clear();
    return bOk;
}

bool SaveJpegTakenAt(const std::string& strPath, const CMarkedPicture& picture, const std::string& strDate)
{
    if (!Start())
        return false;
    VipsImage* pImage = ToVips(picture);
    VipsImage* pOut = nullptr;
    if (!Step(&pImage, vips_copy(pImage, &pOut, nullptr), pOut))
        return false;
    // The JPEG saver builds its EXIF block from metadata fields with this prefix.
    vips_image_set_string(pImage, "exif-ifd2-DateTimeOriginal", strDate.c_str());
    const bool bOk = vips_jpegsave(pImage, strPath.c_str(), nullptr) == 0;
    g_object_unref(pImage);
    vips_error_clear();
    return bOk;
}

bool WriteBytes(const std::string& strPath, const std::string& bytes)
{
    std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
    if (pFile == nullptr)
        return false;
    const bool bOk = std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
    // fclose comes first so that the file is closed even after a short write. It also flushes, so
    // a late write error makes the result false.
    return std::fclose(pFile) == 0 && bOk;
}

bool ClaimSize(const std::string& strPath, unsigned nWidth, unsigned nHeight)
{
    std::string bytes;
    if (std::FILE* pFile = std::fopen(strPath.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pFile)) > 0)
            bytes.append(buffer, n);
        std::fclose(pFile);
    }
    // A file that could not be opened leaves bytes empty, so it ends here as not found.
    const std::size_t nAt = bytes.find("ispe");
    if (nAt == std::string::npos || nAt + 16 > bytes.size())
        return false;
    // "ispe", version and flags, then width and height, big-endian.
    for (int i = 0; i < 4; ++i) {
        // Overwriting in place keeps the file's length and offsets. A width of 30000 (0x7530)
        // becomes 00 00 75 30.
        bytes[nAt + 8 + i] = static_cast<char>((nWidth >> (24 - 8 * i)) & 0xFF);
        bytes[nAt + 12 + i] = static_cast<char>((nHeight >> (24 - 8 * i)) & 0xFF);
    }
    return WriteBytes(strPath, bytes);
}

std::string MakeBitmapV5(int nWidth, int nHeight, const std::vector<std::uint8_t>& rgb)
{
    std::string out;
    // Appends the low nBytes of v, least significant first: put(124, 4) gives 7C 00 00 00.
    auto put = [&](std::uint32_t v, int nBytes) {
        for (int i = 0; i < nBytes; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // Four-byte pixels need no row padding: 5 x 3 gives 60 bytes of pixels and a file of 198.
    const std::uint32_t nPixels = static_cast<std::uint32_t>(nWidth * nHeight * 4);
    out += "BM";
    put(14 + 124 + nPixels, 4);
    put(0, 4);
    put(14 + 124, 4);
    put(124, 4);
    put(static_cast<std::uint32_t>(nWidth), 4);
    // A negative height marks top-down rows; -3 is stored as FD FF FF FF.
    put(static_cast<std::uint32_t>(-nHeight), 4); // top-down
    put(1, 2);
    put(32, 2);
    put(3, 4); // bit fields
    put(nPixels, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    put(0x00FF0000, 4);
    put(0x0000FF00, 4);
    put(0x000000FF, 4);
    put(0, 4);          // no alpha
    put(0x73524742, 4); // "sRGB"
    // The fields so far fill 60 of the header's 124 bytes; the pixels must start at offset 138, as
    // declared above.
    out.append(124 - 60, '\0');
    // The loop follows rgb's length, so the caller must pass nWidth * nHeight * 3 bytes to agree
    // with the header. Blue goes first because the masks apply to a little-endian 32-bit value.
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        out += static_cast<char>(rgb[i + 2]);
        out += static_cast<char>(rgb[i + 1]);
        out += static_cast<char>(rgb[i]);
        out += '\0';
    }
    return out;
}
