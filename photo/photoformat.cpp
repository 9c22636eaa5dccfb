// Signatures as the formats define them: JPEG's start-of-image marker,
// PNG's eight bytes, RIFF with WEBP, an ISO media ftyp box with a HEIF or
// AVIF brand, TIFF's byte order and 42, GIF87a/89a, and BMP's "BM".
#include "photo/photoformat.h"

#include <cstring>

namespace {

// Names a photo's format in two independent ways: from the extension of its file name and from its
// first bytes. One table of extensions feeds both the public list and the name lookup, so a new
// row reaches both. The signature check looks only at the buffer it is given, and either route
// answers Unknown when nothing matches.
struct CExtension {
    const char* m_pszExt;
    EPhotoFormat m_format;
};

constexpr CExtension kExtensions[] = {
    {"bmp", EPhotoFormat::Bmp},   {"jpg", EPhotoFormat::Jpeg},  {"jpeg", EPhotoFormat::Jpeg},
    {"jpe", EPhotoFormat::Jpeg},  {"jfif", EPhotoFormat::Jpeg}, {"png", EPhotoFormat::Png},
    {"webp", EPhotoFormat::Webp}, {"heic", EPhotoFormat::Heif}, {"heif", EPhotoFormat::Heif},
    {"hif", EPhotoFormat::Heif},  {"avif", EPhotoFormat::Heif}, {"tif", EPhotoFormat::Tiff},
    {"tiff", EPhotoFormat::Tiff}, {"gif", EPhotoFormat::Gif},
};

// The ftyp brands of still HEIF and AVIF pictures.
constexpr const char* kHeifBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif", "avis"};

} // namespace

const std::vector<std::string>& GetPhotoExtensions()
{
    static const std::vector<std::string> extensions = [] {
        std::vector<std::string> list;
        for (const CExtension& e : kExtensions)
            list.emplace_back(e.m_pszExt);
        return list;
    }();
    return extensions;
}

EPhotoFormat GetFormatByName(const std::string& strName)
{
    const std::size_t nDot = strName.rfind('.');
    const std::size_t nSlash = strName.find_last_of("/\\");
    // Turns away a name without a dot, a dot that belongs to a directory, as in a.b/photo, and a
    // final dot with nothing after it.
    if (nDot == std::string::npos || (nSlash != std::string::npos && nDot < nSlash) || nDot + 1 >= strName.size())
        return EPhotoFormat::Unknown;
    std::string ext = strName.substr(nDot + 1);
    // The longest extensions in the table have four letters, so a longer one cannot match; adding
    // a longer entry means raising this limit.
    if (ext.size() > 4)
        return EPhotoFormat::Unknown;
    // Lowers ASCII letters only, whatever the locale, so JPG finds the jpg entry.
    for (char& c : ext)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    for (const CExtension& e : kExtensions)
        if (ext == e.m_pszExt)
            return e.m_format;
    return EPhotoFormat::Unknown;
}

bool HasPhotoExtension(const std::string& strName)
{
    return GetFormatByName(strName) != EPhotoFormat::Unknown;
}

EPhotoFormat GetFormatBySignature(const void* pData, std::size_t nSize)
{
    const auto* p = static_cast<const unsigned char*>(pData);
    // The size test comes first, so a short or empty buffer fails the match instead of being read
    // past its end. The explicit length lets a signature contain a zero byte, as both TIFF ones
    // do.
    auto starts = [&](std::size_t nAt, const char* pszSig, std::size_t nLen) {
        return nSize >= nAt + nLen && std::memcmp(p + nAt, pszSig, nLen) == 0;
    };
    if (nSize >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF)
        return EPhotoFormat::Jpeg;
    if (starts(0, "\x89PNG\r\n\x1a\n", 8))
        return EPhotoFormat::Png;
    // Bytes 4 to 7 hold the RIFF size, which differs from file to file, so they are not compared.
    if (starts(0, "RIFF", 4) && starts(8, "WEBP", 4))
        return EPhotoFormat::Webp;
    if (starts(4, "ftyp", 4)) {
        for (const char* pszBrand : kHeifBrands)
            if (starts(8, pszBrand, 4))
                return EPhotoFormat::Heif;
        return EPhotoFormat::Unknown;
    }
    if (starts(0, "II*\0", 4) || starts(0, "MM\0*", 4))
        return EPhotoFormat::Tiff;
    if (starts(0, "GIF87a", 6) || starts(0, "GIF89a", 6))
        return EPhotoFormat::Gif;
    if (starts(0, "BM", 2))
        return EPhotoFormat::Bmp;
    return EPhotoFormat::Unknown;
}

const char* GetFormatName(EPhotoFormat format)
{
    switch (format) {
    case EPhotoFormat::Unknown: return "unknown";
    case EPhotoFormat::Bmp: return "BMP";
    case EPhotoFormat::Jpeg: return "JPEG";
    case EPhotoFormat::Png: return "PNG";
    case EPhotoFormat::Webp: return "WebP";
    case EPhotoFormat::Heif: return "HEIF";
    case EPhotoFormat::Tiff: return "TIFF";
    case EPhotoFormat::Gif: return "GIF";
    }
    return "unknown";
}
