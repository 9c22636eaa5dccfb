// The name of an imported picture: a 64-bit hash of the photo's bytes and
// the box it was fitted to, so the same photo at the same size always lands
// in the same file and an edited photo in a new one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::uint64_t HashBytes(const void* pData, std::size_t nSize, std::uint64_t nSeed);
// "0123456789abcdef.bmp" for the photo's bytes fitted to nWidth x nHeight.
std::string MakePictureName(const void* pData, std::size_t nSize, int nWidth, int nHeight);
