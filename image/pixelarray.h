// Pixel arrays: large ones (2 MB and more) aligned to 2 MB and marked for
// transparent huge pages, so a 12-megapixel picture costs a few dozen page
// faults instead of thousands on its first touch.
#pragma once

#include "platform/types/wintypes.h"

#include <cstddef>

// nBytes uninitialised bytes (at least one), or nullptr; free with FreePixelArray.
BYTE* AllocatePixelArray(std::size_t nBytes);
// The same, every byte 0.
BYTE* AllocateZeroedPixelArray(std::size_t nBytes);
void FreePixelArray(BYTE* pBits);
// The memory an array of nBytes takes: large ones are whole huge pages,
// each resident in full once touched.
std::size_t GetPixelArrayFootprint(std::size_t nBytes);
