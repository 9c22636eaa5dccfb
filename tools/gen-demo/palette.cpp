// Reduces a picture to 256 colours: a median-cut palette, then Floyd-Steinberg
// error diffusion in integers so gradients and grain survive.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "tools/gen-demo/scene.h"

namespace {

using CKey = std::uint32_t; // 0x00RRGGBB, a strict order for sorting

// Channel 0 is red, 1 green and 2 blue, so the shifts are 16, 8 and 0: channel 1 of 0x123456 is
// 0x34.
int Channel(CKey k, int c)
{
    return static_cast<int>((k >> (16 - 8 * c)) & 0xFF);
}

struct CBox {
    std::size_t begin, end; // range in the sorted colour list
    int widest;             // channel with the largest spread
    int spread;
};

CBox Measure(const std::vector<CKey>& keys, std::size_t begin, std::size_t end)
{
    std::array<int, 3> lo{255, 255, 255}, hi{0, 0, 0};
    for (std::size_t i = begin; i < end; ++i)
        for (int c = 0; c < 3; ++c) {
            lo[static_cast<std::size_t>(c)] = std::min(lo[static_cast<std::size_t>(c)], Channel(keys[i], c));
            hi[static_cast<std::size_t>(c)] = std::max(hi[static_cast<std::size_t>(c)], Channel(keys[i], c));
        }
    // Starting at -1 lets a box of one single colour record spread 0, while an empty range stays
    // at -1. Neither can be split.
    CBox box{begin, end, 0, -1};
    for (int c = 0; c < 3; ++c) {
        // Green counts most to the eye, blue least.
        static constexpr int kWeight[3] = {3, 4, 2};
        int s = (hi[static_cast<std::size_t>(c)] - lo[static_cast<std::size_t>(c)]) * kWeight[c];
        // Compares weighted spreads, so 8 steps of green (32) beat 10 of red (30). On a tie the
        // earlier channel stays.
        if (s > box.spread) {
            box.spread = s;
            box.widest = c;
        }
    }
    return box;
}

} // namespace

// Works in two passes over the picture. The first collects one key per pixel and sorts them into
// boxes, which loses their positions, so the second reads the pixels again to choose indices.
// Repeated colours are kept, so common ones pull the medians and averages towards themselves. Both
// output vectors are replaced.
void QuantizeTo8Bit(const gen::CPicture& pic, std::vector<gen::CRgb>& palette, std::vector<std::uint8_t>& indices)
{
    const int w = pic.GetWidth(), h = pic.GetHeight();
    std::vector<CKey> keys;
    keys.reserve(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const gen::CRgb& p = pic.At(x, y);
            keys.push_back(static_cast<CKey>(p.r) << 16 | static_cast<CKey>(p.g) << 8 | p.b);
        }

    // Split the box with the widest spread at its median until 256 boxes.
    std::vector<CBox> boxes{Measure(keys, 0, keys.size())};
    while (boxes.size() < 256) {
        std::size_t pick = 0;
        for (std::size_t i = 1; i < boxes.size(); ++i)
            if (boxes[i].spread > boxes[pick].spread)
                pick = i;
        // A copy, because boxes[pick] is overwritten below while the old end is still needed for
        // the second half.
        CBox box = boxes[pick];
        // Even the widest box holds a single colour, so the palette stays shorter than 256.
        if (box.spread <= 0 || box.end - box.begin < 2)
            break;
        int c = box.widest;
        // Sorts only this box's range, leaving the other boxes' ranges intact. Breaking ties by
        // the whole key makes the order complete, so the result does not depend on how std::sort
        // treats equal elements.
        std::sort(keys.begin() + static_cast<std::ptrdiff_t>(box.begin),
                  keys.begin() + static_cast<std::ptrdiff_t>(box.end), [c](CKey a, CKey b) {
                      int ca = Channel(a, c), cb = Channel(b, c);
                      return ca != cb ? ca < cb : a < b;
                  });
        std::size_t mid = box.begin + (box.end - box.begin) / 2;
        boxes[pick] = Measure(keys, box.begin, mid);
        boxes.push_back(Measure(keys, mid, box.end));
    }
    palette.clear();
    for (const CBox& box : boxes) {
        std::array<std::uint64_t, 3> sum{0, 0, 0};
        for (std::size_t i = box.begin; i < box.end; ++i)
            for (int c = 0; c < 3; ++c)
                sum[static_cast<std::size_t>(c)] += static_cast<std::uint64_t>(Channel(keys[i], c));
        // Adding half the count rounds to nearest: a sum of 7 over 2 pixels gives 4, not 3.
        std::uint64_t n = box.end - box.begin, half = n / 2;
        palette.push_back({static_cast<std::uint8_t>((sum[0] + half) / n),
                           static_cast<std::uint8_t>((sum[1] + half) / n),
                           static_cast<std::uint8_t>((sum[2] + half) / n)});
    }

    // Error diffusion, errors in 1/16 steps carried in two row buffers.
    indices.assign(static_cast<std::size_t>(w) * h, 0);
    // Pixel x uses cell x + 1. The spare cell at each end takes errors pushed past the row's
    // edges, so the inner loop needs no bounds checks.
    std::vector<std::array<int, 3>> cur(static_cast<std::size_t>(w) + 2), next(cur.size());
    for (int y = 0; y < h; ++y) {
        // After the swap this buffer still holds the errors of the row just finished.
        std::fill(next.begin(), next.end(), std::array<int, 3>{0, 0, 0});
        for (int x = 0; x < w; ++x) {
            const gen::CRgb& p = pic.At(x, y);
            std::array<int, 3> want{p.r, p.g, p.b};
            for (int c = 0; c < 3; ++c)
                want[static_cast<std::size_t>(c)] = std::clamp(
                    want[static_cast<std::size_t>(c)] +
                        cur[static_cast<std::size_t>(x) + 1][static_cast<std::size_t>(c)] / 16,
                    0, 255);
            std::size_t best = 0;
            int bestDist = 1 << 30;
            for (std::size_t i = 0; i < palette.size(); ++i) {
                int dr = want[0] - palette[i].r, dg = want[1] - palette[i].g, db = want[2] - palette[i].b;
                // Same channel weights as in Measure. The largest possible value is 9 * 255 * 255
                // = 585225, below the starting bestDist, so the first entry is always taken; equal
                // distances keep the lower index.
                int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
                if (d < bestDist) {
                    bestDist = d;
                    best = i;
                }
            }
            indices[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(best);
            const gen::CRgb& q = palette[best];
            std::array<int, 3> err{want[0] - q.r, want[1] - q.g, want[2] - q.b};
            for (std::size_t c = 0; c < 3; ++c) {
                std::size_t i = static_cast<std::size_t>(x) + 1;
                // The shares 7, 3, 5 and 1 add up to 16, so the whole error is passed on before
                // the division when a pixel is read. An error of 4 sends 28 right, 12 below left,
                // 20 below and 4 below right.
                cur[i + 1][c] += err[c] * 7;
                next[i - 1][c] += err[c] * 3;
                next[i][c] += err[c] * 5;
                next[i + 1][c] += err[c];
            }
        }
        std::swap(cur, next);
    }
}
