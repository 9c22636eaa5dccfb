// Test photos made through libvips at test time (nothing large is kept in
// the repository): a small upright picture with a marker in three of its
// corners, stored in each format and orientation the photo engine reads,
// and the hostile files made from them.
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
    InterlacedPng,
    Png16,
    Webp,
    Heic,
    Avif,
    Tiff,
    Gif,
    P3Jpeg, // the colours converted to Display P3, its profile embedded
};

// Writes the picture stored for EXIF orientation nOrientation (1 to 8), so
// that a viewer honouring the tag shows it upright. FALSE when libvips
// could not write it.
bool SaveFixture(const std::string& strPath, const CMarkedPicture& picture, EFixture format, int nOrientation = 1);
// A JPEG whose EXIF says it was taken at strDate ("YYYY:MM:DD HH:MM:SS").
bool SaveJpegTakenAt(const std::string& strPath, const CMarkedPicture& picture, const std::string& strDate);

// The file with the first ISO media "ispe" box (a HEIF or AVIF picture's
// size) changed to claim nWidth x nHeight: a few kilobytes that promise a
// huge picture. FALSE when the file has no such box.
bool ClaimSize(const std::string& strPath, unsigned nWidth, unsigned nHeight);
// A bitmap with a 124-byte header, 32 bits per pixel with the bit-field
// masks in the header (red 0x00FF0000, green 0x0000FF00, blue 0x000000FF),
// stored top-down; pixels top row first as red, green, blue.
std::string MakeBitmapV5(int nWidth, int nHeight, const std::vector<std::uint8_t>& rgb);
// Writes bytes to a file; FALSE when it could not.
bool WriteBytes(const std::string& strPath, const std::string& bytes);
