// A plain RGB picture buffer (top row first) and BMP file writing at 24 bits
// and at 8 bits with a palette, byte by byte in little-endian order.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace gen {

// Holds a picture as RGB bytes and turns pixels into a complete BMP in memory. A caller fills a
// CPicture through At, an encoder appends the headers and then the rows from last to first to a
// byte vector, and WriteFile puts that vector on disk. The 8-bit encoder takes a palette and
// indices instead of a CPicture. Both encoders rely on the header's row length matching the
// padding they add themselves.
struct CRgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

class CPicture {
public:
    CPicture(int nWidth, int nHeight)
        : m_nWidth(nWidth), m_nHeight(nHeight), m_pixels(static_cast<std::size_t>(nWidth) * nHeight)
    {
    }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    // Row by row and without a range check, so x and y must lie inside the picture: with a width
    // of 10, (3, 2) is element 23.
    CRgb& At(int x, int y) { return m_pixels[static_cast<std::size_t>(y) * m_nWidth + x]; }
    const CRgb& At(int x, int y) const { return m_pixels[static_cast<std::size_t>(y) * m_nWidth + x]; }

private:
    int m_nWidth;
    int m_nHeight;
    std::vector<CRgb> m_pixels;
};

inline std::uint8_t ToByte(double v)
{
    // Round half up after clamping; plain double arithmetic stays exact enough.
    if (v <= 0.0)
        return 0;
    if (v >= 255.0)
        return 255;
    // v is below 255 here, so the sum stays under 255.5 and fits a byte; 127.5 becomes 128.
    return static_cast<std::uint8_t>(v + 0.5);
}

inline void PutU16(std::vector<std::uint8_t>& out, unsigned v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

inline void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

// File header and 40-byte info header of a bottom-up BMP.
inline void PutBmpHeaders(std::vector<std::uint8_t>& out, int w, int h, int bits, std::uint32_t paletteBytes)
{
    // BMP rows fill whole 4-byte units. Five pixels at 24 bits are 120 bits, so (120 + 31) / 32 *
    // 4 gives 16 bytes: 15 of colour and 1 of padding.
    std::uint32_t stride = static_cast<std::uint32_t>((w * bits + 31) / 32 * 4);
    std::uint32_t imageBytes = stride * static_cast<std::uint32_t>(h);
    // Where the pixels start: 54 without a palette, 1078 with the 1024-byte one.
    std::uint32_t offset = 14 + 40 + paletteBytes;
    out.push_back('B');
    out.push_back('M');
    PutU32(out, offset + imageBytes);
    PutU32(out, 0);
    PutU32(out, offset);
    PutU32(out, 40);
    PutU32(out, static_cast<std::uint32_t>(w));
    // A positive height marks the rows as bottom-up, which is why the encoders loop from h - 1
    // down.
    PutU32(out, static_cast<std::uint32_t>(h));
    PutU16(out, 1);
    PutU16(out, static_cast<unsigned>(bits));
    PutU32(out, 0); // BI_RGB
    PutU32(out, imageBytes);
    PutU32(out, 2835); // 72 dpi
    PutU32(out, 2835);
    PutU32(out, bits == 8 ? 256 : 0);
    PutU32(out, 0);
}

inline std::vector<std::uint8_t> EncodeBmp24(const CPicture& pic)
{
    int w = pic.GetWidth(), h = pic.GetHeight();
    std::vector<std::uint8_t> out;
    PutBmpHeaders(out, w, h, 24, 0);
    // The outer % 4 turns a pad of 4 into 0 when the row already ends on a boundary; a width of 5
    // gives 1.
    int pad = (4 - (w * 3) % 4) % 4;
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const CRgb& p = pic.At(x, y);
            // BMP stores blue first, the reverse of CRgb's order.
            out.push_back(p.b);
            out.push_back(p.g);
            out.push_back(p.r);
        }
        out.insert(out.end(), static_cast<std::size_t>(pad), 0);
    }
    return out;
}

// indices: one palette index per pixel, top row first.
inline std::vector<std::uint8_t> EncodeBmp8(int w, int h, const std::vector<CRgb>& palette,
                                            const std::vector<std::uint8_t>& indices)
{
    std::vector<std::uint8_t> out;
    PutBmpHeaders(out, w, h, 8, 1024);
    for (int i = 0; i < 256; ++i) {
        // The header promises 256 entries, so a shorter palette is filled up with black and
        // entries beyond 256 are dropped.
        CRgb c = i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : CRgb{};
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    int pad = (4 - w % 4) % 4;
    for (int y = h - 1; y >= 0; --y) {
        // Copies row y as one slice, so indices must hold at least w * h values.
        out.insert(out.end(), indices.begin() + static_cast<std::ptrdiff_t>(y) * w,
                   indices.begin() + static_cast<std::ptrdiff_t>(y + 1) * w);
        out.insert(out.end(), static_cast<std::size_t>(pad), 0);
    }
    return out;
}

inline bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state, the write then does nothing, and the
    // result is false.
    return static_cast<bool>(out);
}

} // namespace gen
