// The photo engine: a photo file checked against the allow-list (its name,
// then its first bytes) before any decoder sees it, then decoded from the
// open file through libvips within the process's decoding budget, turned
// upright by its EXIF orientation, converted to sRGB from its embedded
// profile, transparency laid on black, 16-bit brought to 8, and fitted
// within a box the caller gives (never enlarged). Callable from any thread;
// libvips starts on the first photo that needs it, never for bitmaps.
#pragma once

#include "photo/photoformat.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The box a photo is fitted within. 0 x 0: its own size. Either way the
// result has at most m_nMaxPixels pixels.
struct CPhotoFit {
    int m_nWidth = 0;
    int m_nHeight = 0;
    long long m_nMaxPixels = 1LL << 28;
};

struct CPhotoPixels {
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<std::uint8_t> m_rgb; // top row first, red, green, blue
};

enum class EPhotoResult {
    Ok,
    NotPhoto, // the name or the bytes are not one of the formats read
    TooLarge, // more pixels than any picture may have, or over the decoding budget
    Damaged,  // truncated or corrupt while decoding
    System,   // the file could not be opened or read (GetErrno)
};

struct CPhotoOutcome {
    EPhotoResult m_result = EPhotoResult::Ok;
    EPhotoFormat m_format = EPhotoFormat::Unknown; // by the signature
    std::string m_strError;                        // why not, without the file's name
    int m_nErrno = 0;
};

// The allow-list alone: the name's extension and the file's first bytes
// both name a format read. Opens nothing else; fd stays open on success
// (the caller closes it), -1 otherwise.
CPhotoOutcome OpenPhoto(const std::string& strPath, int& fd);

// Decodes a photo that OpenPhoto let through (any format but BMP).
CPhotoOutcome DecodePhoto(int fd, EPhotoFormat format, const CPhotoFit& fit, CPhotoPixels& pixels);
// OpenPhoto, then DecodePhoto; BMP bytes come back as NotPhoto with
// m_format Bmp, for the bitmap readers.
CPhotoOutcome DecodePhotoFile(const std::string& strPath, const CPhotoFit& fit, CPhotoPixels& pixels);

// The allow-list and, for the formats libvips decodes, the header: Ok when
// a decode would be tried (a bitmap is not read), TooLarge when the budget
// or the pixel limit refuses it. Decodes no pixel.
CPhotoOutcome CheckPhotoFile(const std::string& strPath);

// "YYYY:MM:DD HH:MM:SS" from the EXIF date taken, read from the header
// only once the file passed the allow-list; else empty.
std::string ReadDateTaken(const std::string& strPath);

// Whether this process has started libvips (for tests: bitmaps never do).
bool IsPhotoEngineStarted();

// The estimated working memory of decoding a picture of that header:
// width x height x bands x bytes per band, times the working factor of its
// loader, interlacing (progressive JPEG, Adam7 PNG) and, for HEIF, AV1
// coding (AVIF); see docs/photo-memory.md.
double GetWorkingFactor(EPhotoFormat format, bool bInterlaced, bool bAv1 = false);
std::size_t EstimateDecodeBytes(EPhotoFormat format, bool bInterlaced, long long nWidth, long long nHeight, int nBands,
                                int nBytesPerBand, bool bAv1 = false);
