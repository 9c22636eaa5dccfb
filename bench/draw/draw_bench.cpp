// Speed of the drawing layer on the cases the saver repeats: pictures
// stretched onto a 1920 x 1080 screen (also through a transition's frame
// clip), painterly dots, captions.
#include "platform/draw/dc.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Each case attaches a plain memory buffer to a CDC as its drawing surface and repeats the same
// drawing calls inside the timed loop. Buffers and source pictures are built before that loop, so
// their cost is left out of the result. The stretch cases differ only in the arguments they hand
// to one shared helper, while dots, lines and captions set up their own context. The buffer is
// declared before the CDC in each case, so the pixels outlive the context that draws on them.
struct CBuffer {
    std::vector<BYTE> bytes;
    CSurface surface;
    CBuffer(int w, int h, bool bBottomUp)
    {
        surface.nWidth = w;
        surface.nHeight = h;
        // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets 16, while
        // 1920 needs 5760 and gets no padding.
        surface.nRowBytes = (w * 3 + 3) / 4 * 4;
        surface.bBottomUp = bBottomUp;
        bytes.assign(static_cast<std::size_t>(surface.nRowBytes) * h, 0);
        // The surface points into the vector, so resizing bytes later would leave pBits dangling,
        // and a copied CBuffer would still draw into the original's pixels.
        surface.pBits = bytes.data();
    }
};

// A photograph-like picture: smooth gradients with fine noise.
struct CPicture {
    BITMAPINFO info{};
    std::vector<BYTE> bits;
    CPicture(int w, int h, int bpp = 24)
    {
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = w;
        // A positive height marks a DIB as bottom-up: the first row in bits is the lowest one.
        info.bmiHeader.biHeight = h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = static_cast<WORD>(bpp);
        const int stride = (w * bpp + 31) / 32 * 4;
        bits.resize(static_cast<std::size_t>(stride) * h);
        // The fixed seed gives the same picture on each run, so timings stay comparable.
        std::uint32_t seed = 12345;
        for (std::size_t i = 0; i < bits.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            // Three neighbouring bytes share one ramp value, and the noise alters only its low
            // four bits: at i = 300 the ramp is 100, and the result lies between 96 and 111.
            bits[i] = static_cast<BYTE>((i / 3 % 256) ^ ((seed >> 16) & 15));
        }
        // Only the 8-bit case needs this table; biClrUsed stays 0, which means all 256 entries are
        // present.
        for (int i = 0; i < 256; ++i)
            info.bmiColors[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2), 0};
    }
};

void Stretch(benchmark::State& state, int sw, int sh, const CRect& rcDest, bool bFrameClip, int bpp = 24)
{
    CPicture picture(sw, sh, bpp);
    CBuffer screen(1920, 1080, false);
    CDC dc;
    dc.AttachSurface(screen.surface);
    CRgn hole;
    if (bFrameClip) {
        // A close transition's frame: everything but a centred hole.
        hole.CreateRectRgn(60, 40, 1860, 1040);
        // Taking out the 1800 x 1000 hole leaves bands 60 pixels wide at the sides and 40 high at
        // top and bottom, about 13% of the screen.
        dc.SelectClipRgn(&hole, RGN_DIFF);
    }
    for (auto _ : state) {
        dc.StretchDIB(rcDest, &picture.info, picture.bits.data(), CRect(0, 0, sw, sh));
        benchmark::DoNotOptimize(screen.bytes.data());
        benchmark::ClobberMemory();
    }
}

void BM_Stretch640x480To1920x1080(benchmark::State& state)
{
    Stretch(state, 640, 480, CRect(0, 0, 1920, 1080), false);
}
void BM_Stretch640x480To1440x1080(benchmark::State& state)
{
    // Keeps the 4:3 shape, scaling by 2.25 both ways; (1920 - 1440) / 2 gives the left edge of
    // 240.
    Stretch(state, 640, 480, CRect(240, 0, 1680, 1080), false);
}
void BM_Stretch4000x3000To1920x1080(benchmark::State& state)
{
    Stretch(state, 4000, 3000, CRect(0, 0, 1920, 1080), false);
}
void BM_Stretch4000x3000To1440x1080(benchmark::State& state)
{
    Stretch(state, 4000, 3000, CRect(240, 0, 1680, 1080), false);
}
void BM_Stretch1920x1080OneToOne(benchmark::State& state)
{
    Stretch(state, 1920, 1080, CRect(0, 0, 1920, 1080), false);
}
void BM_Stretch8Bit1920x1080OneToOne(benchmark::State& state)
{
    Stretch(state, 1920, 1080, CRect(0, 0, 1920, 1080), false, 8);
}
void BM_Stretch4000x3000FrameClip(benchmark::State& state)
{
    Stretch(state, 4000, 3000, CRect(0, 0, 1920, 1080), true);
}
void BM_Stretch640x480FrameClip(benchmark::State& state)
{
    Stretch(state, 640, 480, CRect(0, 0, 1920, 1080), true);
}

BENCHMARK(BM_Stretch640x480To1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stretch640x480To1440x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stretch4000x3000To1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stretch4000x3000To1440x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stretch1920x1080OneToOne)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stretch8Bit1920x1080OneToOne)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stretch4000x3000FrameClip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stretch640x480FrameClip)->Unit(benchmark::kMillisecond);

// Pointillize-sized dots over a 1024 x 768 picture, one pen and brush each.
void BM_EllipseDots(benchmark::State& state)
{
    CBuffer picture(1024, 768, true);
    CDC dc;
    dc.AttachSurface(picture.surface);
    for (auto _ : state) {
        for (int y = 0; y < 768; y += 4) {
            for (int x = 0; x < 1024; x += 4) {
                CPen pen(PS_SOLID, 0, RGB(x & 255, y & 255, 7));
                CBrush brush(RGB(y & 255, 9, x & 255));
                CPen* pOldPen = dc.SelectObject(&pen);
                CBrush* pOldBrush = dc.SelectObject(&brush);
                // The 6-pixel boxes overlap at a step of 4, and the first ones start at -3, so
                // clipping at the edges is exercised too.
                dc.Ellipse(x - 3, y - 3, x + 3, y + 3);
                // The old objects go back before pen and brush are destroyed at the end of this
                // pass, since the context lives on.
                dc.SelectObject(pOldBrush);
                dc.SelectObject(pOldPen);
            }
        }
        benchmark::DoNotOptimize(picture.bytes.data());
    }
}
BENCHMARK(BM_EllipseDots)->Unit(benchmark::kMillisecond);

// Brush-stroke lines with a wide pen.
void BM_WideLines(benchmark::State& state)
{
    CBuffer picture(1024, 768, true);
    CDC dc;
    dc.AttachSurface(picture.surface);
    CPen pen(PS_SOLID, 4, RGB(10, 200, 30));
    dc.SelectObject(&pen);
    for (auto _ : state) {
        for (int y = 0; y < 768; y += 8)
            for (int x = 0; x < 1024; x += 8) {
                // LineTo moves the current position, so without this the strokes would join up.
                dc.MoveTo(x - 6, y - 3);
                dc.LineTo(x + 6, y + 3);
            }
        benchmark::DoNotOptimize(picture.bytes.data());
    }
}
BENCHMARK(BM_WideLines)->Unit(benchmark::kMillisecond);

// One-pixel strokes inside the picture, shallow and steep.
void BM_ThinLines(benchmark::State& state)
{
    CBuffer picture(1024, 768, true);
    CDC dc;
    dc.AttachSurface(picture.surface);
    CPen pen(PS_SOLID, 1, RGB(200, 40, 90));
    dc.SelectObject(&pen);
    for (auto _ : state) {
        // These bounds keep the 7-pixel reach inside: x runs from 8 to 1008, so strokes span 1 to
        // 1015.
        for (int y = 8; y < 760; y += 8)
            for (int x = 8; x < 1016; x += 8) {
                dc.MoveTo(x - 7, y - 2);
                dc.LineTo(x + 7, y + 2);
                dc.MoveTo(x - 2, y - 7);
                dc.LineTo(x + 2, y + 7);
            }
        benchmark::DoNotOptimize(picture.bytes.data());
    }
}
BENCHMARK(BM_ThinLines)->Unit(benchmark::kMillisecond);

void BM_Caption(benchmark::State& state)
{
    CBuffer screen(1920, 1080, false);
    CDC dc;
    dc.AttachSurface(screen.surface);
    dc.SetTextColor(RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    for (auto _ : state) {
        // Made anew each pass, so a rectangle changed by DrawText could not affect the next one.
        CRect rc(0, 1040, 1920, 1080);
        dc.DrawText("Holiday 2024 - the harbour at dusk.bmp", -1, rc, DT_CENTER);
        benchmark::DoNotOptimize(screen.bytes.data());
    }
}
BENCHMARK(BM_Caption)->Unit(benchmark::kMicrosecond);

} // namespace

// This defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
