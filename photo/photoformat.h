// The photo formats the saver reads, named once: the extensions a list
// entry or a chosen file may have, and the signature its first bytes must
// carry before any decoder sees them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class EPhotoFormat { Unknown, Bmp, Jpeg, Png, Webp, Heif, Tiff, Gif };

// The lower-case extensions read, without the dot, BMP first ("bmp", "jpg",
// "jpeg", ...). The one list the settings, the dialog and the tools use.
const std::vector<std::string>& GetPhotoExtensions();
// The format a name's extension (any case) stands for; Unknown for a name
// without one of GetPhotoExtensions.
EPhotoFormat GetFormatByName(const std::string& strName);
bool HasPhotoExtension(const std::string& strName);
// The format the first bytes of a file carry; Unknown when they are none
// of the formats read. 16 bytes are enough to tell.
constexpr std::size_t kSignatureBytes = 16;
EPhotoFormat GetFormatBySignature(const void* pData, std::size_t nSize);
// "JPEG", "PNG", ... for messages.
const char* GetFormatName(EPhotoFormat format);
