// One photo's bytes turned into an upright 8-bit sRGB picture that fits a
// box: the decoding half of pixsav-import, over libvips.
#pragma once

#include "image/image.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Photos whose header claims more pixels are refused before decoding, as
// the saver's BMP reader refuses them.
constexpr long long kMaxPhotoPixels = CImage::kMaxPixels;

struct CPhotoPixels {
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<std::uint8_t> m_rgb; // top row first, red, green, blue
};

enum class EPhotoResult {
    Ok,
    NotPicture, // no reader knows the bytes, or not a format we bring in
    TooLarge,   // the header claims more than kMaxPhotoPixels
    Damaged,    // truncated or corrupt while decoding
};

// Starts libvips once per process: one thread per picture, no operation
// cache (memory stays at about one picture per job). FALSE with the reason.
bool StartPhotoDecoder(const char* pszArgv0, std::string& strError);
// Ends a worker thread's use of libvips.
void EndPhotoDecoderThread();

// Decodes the photo in data, turns it upright by its orientation tag,
// converts it to sRGB through its colour profile, lays transparency on black
// and shrinks it to fit nMaxWidth x nMaxHeight (never enlarged), at a
// reduced decoding scale where the format has one. strError says why not.
EPhotoResult DecodePhoto(const void* pData, std::size_t nSize, int nMaxWidth, int nMaxHeight, CPhotoPixels& pixels,
                         std::string& strError);

// "YYYY:MM:DD HH:MM:SS" when the open file fd has an EXIF date taken,
// else empty. Reads the header only.
std::string ReadDateTaken(int fd);
