// Antialiased lines drawn straight into a 24-bit picture: a 16-bit fixed-point
// error accumulator splits each step's colour between the two pixels the
// line passes between. Pixels outside the picture are skipped.
#include "image/color.h"
#include "image/image.h"

#include <cstdint>
#include <utility>

namespace {

class CLinePlotter {
public:
    CLinePlotter(CImage* pImage, CColor color)
        : m_pImage(pImage), m_color(color), m_nWidth(pImage->GetWidth()), m_nHeight(pImage->GetHeight())
    {
    }
    void Plot(int x, int y)
    {
        if (Inside(x, y))
            m_pImage->SetPixel(x, y, m_color);
    }
    void BlendAt(int x, int y, int weight)
    {
        if (!Inside(x, y))
            return;
        CColor c(m_pImage->GetPixel(x, y));
        c.Blend(m_color, weight);
        m_pImage->SetPixel(x, y, c);
    }

private:
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_nWidth && y < m_nHeight; }

    CImage* m_pImage;
    CColor m_color;
    int m_nWidth;
    int m_nHeight;
};

// A zero step (a line more than 65,536 times longer than it is wide) never
// wraps; a plain a <= aOld test would move sideways on every step.
bool Wrapped(std::uint16_t a, std::uint16_t aOld, std::uint16_t step)
{
    return step != 0 && a <= aOld;
}

} // namespace

void DrawSmoothLine(CImage* pImage, int x0, int y0, int x1, int y1, CColor color)
{
    if (pImage == nullptr || pImage->GetBits() == nullptr || pImage->GetBitCount() != 24)
        return;
    CLinePlotter out(pImage, color);
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    out.Plot(x0, y0);
    int dx = x1 - x0;
    int d = dx >= 0 ? 1 : -1;
    dx = dx >= 0 ? dx : -dx;
    int dy = y1 - y0;

    if (dy == 0) {
        for (int i = 0; i < dx; ++i) {
            x0 += d;
            out.Plot(x0, y0);
        }
        return;
    }
    if (dx == 0) {
        for (int i = 0; i < dy; ++i)
            out.Plot(x0, ++y0);
        return;
    }
    if (dx == dy) {
        for (int i = 0; i < dy; ++i) {
            x0 += d;
            out.Plot(x0, ++y0);
        }
        return;
    }

    std::uint16_t a = 0;
    if (dy > dx) {
        auto step = static_cast<std::uint16_t>((static_cast<std::uint64_t>(dx) << 16) / static_cast<std::uint64_t>(dy));
        for (int i = 0; i < dy - 1; ++i) {
            std::uint16_t aOld = a;
            a = static_cast<std::uint16_t>(a + step);
            if (Wrapped(a, aOld, step))
                x0 += d;
            ++y0;
            int w = a >> 8;
            out.BlendAt(x0, y0, 255 - w);
            out.BlendAt(x0 + d, y0, w);
        }
    } else {
        auto step = static_cast<std::uint16_t>((static_cast<std::uint64_t>(dy) << 16) / static_cast<std::uint64_t>(dx));
        for (int i = 0; i < dx - 1; ++i) {
            std::uint16_t aOld = a;
            a = static_cast<std::uint16_t>(a + step);
            if (Wrapped(a, aOld, step))
                ++y0;
            x0 += d;
            int w = a >> 8;
            out.BlendAt(x0, y0, 255 - w);
            out.BlendAt(x0, y0 + 1, w);
        }
    }
    out.Plot(x1, y1);
}
