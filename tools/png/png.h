// Writing a picture as an 8-bit RGB PNG file (libpng), for the tools that
// write PNG: pixsav-render's contact sheet and pixsav-fx's .png outputs.
#pragma once

#include "image/image.h"

#include <cstddef>
#include <functional>
#include <string>

// The PNG bytes go to write, piece by piece (FALSE from it: the write
// failed). FALSE when the picture is not 24-bit or a write failed.
bool WritePng(const CImage& image, const std::function<bool(const BYTE*, std::size_t)>& write);

// To the file strPath; FALSE when it cannot be written.
bool WritePng(const std::string& strPath, const CImage& image);
