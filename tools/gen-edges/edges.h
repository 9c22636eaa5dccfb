// Edge masks as grey values, one byte per mask pixel, top row first: 255 shows
// the picture, 0 the edge colour. EncodeEdgeFile packs one into an EDGE resource.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CMask {
    int nWidth = 0;
    int nHeight = 0;
    std::vector<std::uint8_t> values;
};

CMask MakeCircleSwirlMask(int nWidth, int nHeight);
CMask MakePaintStrokeMask(int nWidth, int nHeight);

// 80-byte header (version 1, run bytes N, width, height, 64-byte name), then
// (value, count) pairs running across row ends, runs over 255 split.
std::vector<std::uint8_t> EncodeEdgeFile(const CMask& mask, const std::string& name);
