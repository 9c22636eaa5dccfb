// Writing a picture as an 8-bit RGB PNG file (libpng).
#pragma once

#include "image/image.h"

#include <string>

// FALSE when the file cannot be written; the picture must be 24-bit.
bool WritePng(const std::string& strPath, const CImage& image);
