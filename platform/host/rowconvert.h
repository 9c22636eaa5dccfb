// The row conversion every screen back end sends its frame buffer through.
#pragma once

#include "platform/types/wintypes.h"

#include <cstdint>

// n blue-green-red pixels into 32-bit x8r8g8b8 words (top byte 0), the
// common true-colour layout; a fast kernel where the processor has byte
// shuffles.
void ConvertBgrRowToX8r8g8b8(const BYTE* pSrc, std::uint32_t* pDst, int n);
