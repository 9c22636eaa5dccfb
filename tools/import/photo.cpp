// Decoding through libvips: the loader is picked from the bytes, the header
// checked before any pixel is decoded, then libvips' thumbnail pipeline does
// the turning, the colour conversion and the shrinking.
#include "tools/import/photo.h"

#include <vips/vips.h>

#include <cstring>
#include <memory>

namespace {

struct CUnref {
    void operator()(VipsImage* p) const { g_object_unref(p); }
};
using CImageRef = std::unique_ptr<VipsImage, CUnref>;

// libvips' message for the failure just seen, and its buffer cleared.
std::string TakeVipsError()
{
    char* p = vips_error_buffer_copy();
    std::string text = p != nullptr ? p : "";
    g_free(p);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    for (char& c : text)
        if (c == '\n')
            c = ';';
    return text.empty() ? "cannot decode" : text;
}

bool HasPrefix(const char* p, const char* prefix)
{
    return std::strncmp(p, prefix, std::strlen(prefix)) == 0;
}

enum class EFormat { Other, Jpeg, Webp, Plain };

// The photo formats brought in. BMP has no native libvips loader; the
// general-purpose one is let through for BMP bytes only.
EFormat ClassifyLoader(const char* pszLoader, const void* pData, std::size_t nSize)
{
    const char* p = pszLoader;
    if (HasPrefix(p, "VipsForeignLoadJpeg"))
        return EFormat::Jpeg;
    if (HasPrefix(p, "VipsForeignLoadWebp"))
        return EFormat::Webp;
    if (HasPrefix(p, "VipsForeignLoadPng") || HasPrefix(p, "VipsForeignLoadHeif") ||
        HasPrefix(p, "VipsForeignLoadTiff") || HasPrefix(p, "VipsForeignLoadGif") ||
        HasPrefix(p, "VipsForeignLoadNsgif"))
        return EFormat::Plain;
    if (HasPrefix(p, "VipsForeignLoadMagick") && nSize >= 2 && std::memcmp(pData, "BM", 2) == 0)
        return EFormat::Plain;
    return EFormat::Other;
}

} // namespace

bool StartPhotoDecoder(const char* pszArgv0, std::string& strError)
{
    if (VIPS_INIT(pszArgv0) != 0) {
        strError = TakeVipsError();
        return false;
    }
    // Its warnings repeat what the failure says, or are noise for a user.
    g_log_set_handler(
        "VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
        [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    vips_cache_set_max_mem(0);
    vips_cache_set_max_files(0);
    return true;
}

void EndPhotoDecoderThread()
{
    vips_thread_shutdown();
}

EPhotoResult DecodePhoto(const void* pData, std::size_t nSize, int nMaxWidth, int nMaxHeight, CPhotoPixels& pixels,
                         std::string& strError)
{
    const char* pszLoader = vips_foreign_find_load_buffer(pData, nSize);
    if (pszLoader == nullptr) {
        vips_error_clear();
        strError = "not a picture (pixsav-import reads JPEG, HEIC/HEIF/AVIF, PNG, WebP, TIFF, GIF and BMP)";
        return EPhotoResult::NotPicture;
    }
    const EFormat format = ClassifyLoader(pszLoader, pData, nSize);
    if (format == EFormat::Other) {
        strError = std::string("not a photo format pixsav-import reads (") + pszLoader + ")";
        return EPhotoResult::NotPicture;
    }

    // The header alone: its size is checked before the pixels are touched.
    CImageRef header(vips_image_new_from_buffer(pData, nSize, "", "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                                VIPS_FAIL_ON_ERROR, nullptr));
    if (!header) {
        strError = TakeVipsError();
        return EPhotoResult::Damaged;
    }
    const long long nPixels = static_cast<long long>(header->Xsize) * static_cast<long long>(header->Ysize);
    if (nPixels > kMaxPhotoPixels) {
        strError = "the picture claims " + std::to_string(header->Xsize) + " x " + std::to_string(header->Ysize) +
                   " pixels, more than 2^28";
        return EPhotoResult::TooLarge;
    }

    // JPEG and WebP decode at a reduced scale straight from the bytes (never
    // from an embedded thumbnail); the other formats go through the same
    // pipeline from the full decode.
    VipsImage* pOut = nullptr;
    int nFailed;
    if (format == EFormat::Jpeg || format == EFormat::Webp) {
        header.reset();
        nFailed = vips_thumbnail_buffer(const_cast<void*>(pData), nSize, &pOut, nMaxWidth, "height", nMaxHeight, "size",
                                        VIPS_SIZE_DOWN, "option_string", "fail_on=error", nullptr);
    } else {
        nFailed = vips_thumbnail_image(header.get(), &pOut, nMaxWidth, "height", nMaxHeight, "size", VIPS_SIZE_DOWN,
                                       nullptr);
    }
    if (nFailed != 0) {
        strError = TakeVipsError();
        return EPhotoResult::Damaged;
    }
    CImageRef image(pOut);

    // Transparency on black, then 8-bit sRGB with three bands.
    if (vips_image_hasalpha(image.get())) {
        if (vips_flatten(image.get(), &pOut, nullptr) != 0) {
            strError = TakeVipsError();
            return EPhotoResult::Damaged;
        }
        image.reset(pOut);
    }
    if (image->Type != VIPS_INTERPRETATION_sRGB || image->BandFmt != VIPS_FORMAT_UCHAR) {
        // A 16-bit picture that calls itself sRGB is 16-bit RGB.
        VipsInterpretation from = image->Type;
        if (from == VIPS_INTERPRETATION_sRGB && image->BandFmt == VIPS_FORMAT_USHORT)
            from = VIPS_INTERPRETATION_RGB16;
        if (vips_colourspace(image.get(), &pOut, VIPS_INTERPRETATION_sRGB, "source_space", from, nullptr) != 0) {
            strError = TakeVipsError();
            return EPhotoResult::Damaged;
        }
        image.reset(pOut);
    }
    if (image->BandFmt != VIPS_FORMAT_UCHAR) {
        if (vips_cast_uchar(image.get(), &pOut, nullptr) != 0) {
            strError = TakeVipsError();
            return EPhotoResult::Damaged;
        }
        image.reset(pOut);
    }
    if (image->Bands > 3) {
        if (vips_extract_band(image.get(), &pOut, 0, "n", 3, nullptr) != 0) {
            strError = TakeVipsError();
            return EPhotoResult::Damaged;
        }
        image.reset(pOut);
    } else if (image->Bands < 3) {
        VipsImage* pGrey[3] = {image.get(), image.get(), image.get()};
        if (vips_bandjoin(pGrey, &pOut, 3, nullptr) != 0) {
            strError = TakeVipsError();
            return EPhotoResult::Damaged;
        }
        image.reset(pOut);
    }

    // Decoding happens here; a truncated or corrupt file fails now.
    std::size_t nBytes = 0;
    void* pMemory = vips_image_write_to_memory(image.get(), &nBytes);
    if (pMemory == nullptr) {
        strError = TakeVipsError();
        return EPhotoResult::Damaged;
    }
    pixels.m_nWidth = image->Xsize;
    pixels.m_nHeight = image->Ysize;
    const auto* pBytes = static_cast<const std::uint8_t*>(pMemory);
    pixels.m_rgb.assign(pBytes, pBytes + nBytes);
    g_free(pMemory);
    return EPhotoResult::Ok;
}

std::string ReadDateTaken(int fd)
{
    std::string date;
    VipsSource* pSource = vips_source_new_from_descriptor(fd);
    if (pSource == nullptr) {
        vips_error_clear();
        return date;
    }
    CImageRef header(vips_image_new_from_source(pSource, "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr));
    g_object_unref(pSource);
    if (!header) {
        vips_error_clear();
        return date;
    }
    for (const char* pszField : {"exif-ifd2-DateTimeOriginal", "exif-ifd2-DateTimeDigitized", "exif-ifd0-DateTime"}) {
        const char* pszValue = nullptr;
        if (vips_image_get_typeof(header.get(), pszField) != 0 &&
            vips_image_get_string(header.get(), pszField, &pszValue) == 0 && pszValue != nullptr &&
            std::strlen(pszValue) >= 19 && pszValue[0] >= '1' && pszValue[0] <= '9') {
            date.assign(pszValue, 19);
            break;
        }
    }
    vips_error_clear();
    return date;
}
