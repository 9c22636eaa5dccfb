// Test photos made through libvips: a small upright picture with a marker
// in three of its corners, stored in each format and orientation the
// importer must handle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The upright picture: grey, with a red top-left, a green top-right and a
// blue bottom-left block, each a quarter of the width and height.
struct CMarkedPicture {
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<std::uint8_t> m_rgb; // top row first
};
CMarkedPicture MakeMarkedPicture(int nWidth, int nHeight);

enum class EFixture {
    Jpeg,
    ProgressiveJpeg,
    CmykJpeg,
    GreyJpeg,
    PngAlpha, // the bottom-right quarter fully transparent
    Png16,
    Webp,
    Heic,
    Tiff,
    Gif,
};

// Writes the picture stored for EXIF orientation nOrientation (1 to 8), so
// that a viewer honouring the tag shows it upright. FALSE when libvips
// could not write it.
bool SaveFixture(const std::string& strPath, const CMarkedPicture& picture, EFixture format, int nOrientation = 1);
// A JPEG whose EXIF says it was taken at strDate ("YYYY:MM:DD HH:MM:SS").
bool SaveJpegTakenAt(const std::string& strPath, const CMarkedPicture& picture, const std::string& strDate);
