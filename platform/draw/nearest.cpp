// Nearest-sample drawing: destination pixel d of n reads source sample
// ((2d + 1) * size) / (2n), the one under its centre. Columns are worked out
// once per call, with the stretches of destination pixels that read
// consecutive source pixels; a picture drawn at nearly its own size is then
// a few long copies per row, and a smaller one a gather of pixels.
#include "platform/draw/dc.h"

#include <cstring>
#include <vector>

namespace {

// Stretches shorter than this are gathered pixel by pixel.
constexpr int kCopyRun = 16;

// Destination columns [x0, x1) read consecutive source pixels.
struct CRun {
    int x0;
    int x1;
};

// Pixels [x0, x1) through their source offsets. A pixel whose source is not
// the last one read moves as 4 bytes (the byte after it is the next source
// pixel's, and the next destination pixel overwrites the extra byte).
void Gather(const BYTE* pSrc, const int* pOffsets, int n, BYTE* pOut)
{
    if (n <= 0)
        return;
    // The offsets grow: the pixels that may move as 4 bytes come first.
    const int nLast = pOffsets[n - 1];
    int nWide = n - 1;
    while (nWide > 0 && pOffsets[nWide - 1] + 3 > nLast)
        --nWide;
    int i = 0;
    for (; i + 4 <= nWide; i += 4, pOut += 12) {
        std::memcpy(pOut, pSrc + pOffsets[i], 4);
        std::memcpy(pOut + 3, pSrc + pOffsets[i + 1], 4);
        std::memcpy(pOut + 6, pSrc + pOffsets[i + 2], 4);
        std::memcpy(pOut + 9, pSrc + pOffsets[i + 3], 4);
    }
    for (; i < nWide; ++i, pOut += 3)
        std::memcpy(pOut, pSrc + pOffsets[i], 4);
    for (; i < n; ++i, pOut += 3) {
        const BYTE* p = pSrc + pOffsets[i];
        pOut[0] = p[0];
        pOut[1] = p[1];
        pOut[2] = p[2];
    }
}

} // namespace

BOOL CDC::StretchNearest(const CRect& rcDest, const CSurface& src)
{
    if (rcDest.Width() <= 0 || rcDest.Height() <= 0 || !HasSurface() || src.pBits == nullptr || src.nWidth <= 0 ||
        src.nHeight <= 0)
        return TRUE;
    const CRect vis = GetChangedBox(rcDest);
    if (vis.IsRectEmpty())
        return TRUE;
    const long long dw = rcDest.Width();
    const long long dh = rcDest.Height();
    std::vector<int> offsets(static_cast<std::size_t>(vis.Width()));
    std::vector<CRun> runs; // the long ones only
    int nRunStart = vis.left;
    for (int x = vis.left; x <= vis.right; ++x) {
        const bool bEnd = x == vis.right;
        if (!bEnd)
            offsets[x - vis.left] = static_cast<int>((2 * (x - rcDest.left) + 1) * src.nWidth / (2 * dw)) * 3;
        if (x > nRunStart && (bEnd || offsets[x - vis.left] != offsets[x - 1 - vis.left] + 3)) {
            if (x - nRunStart >= kCopyRun)
                runs.push_back(CRun{nRunStart, x});
            nRunStart = x;
        }
    }
    std::vector<std::pair<int, int>> spans;
    for (int y = vis.top; y < vis.bottom; ++y) {
        GetRowSpans(y, vis.left, vis.right, spans);
        const int sy = static_cast<int>((2 * (y - rcDest.top) + 1) * src.nHeight / (2 * dh));
        const BYTE* pSrc = src.Row(sy);
        BYTE* pDest = m_surface.Row(y);
        std::size_t i = 0;
        for (const auto& [a, b] : spans) {
            int x = a;
            while (x < b) {
                while (i < runs.size() && runs[i].x1 <= x)
                    ++i;
                if (i < runs.size() && runs[i].x0 <= x) {
                    const int x1 = std::min(b, runs[i].x1);
                    std::memcpy(pDest + x * 3, pSrc + offsets[x - vis.left], static_cast<std::size_t>(x1 - x) * 3);
                    x = x1;
                } else {
                    const int x1 = i < runs.size() ? std::min(b, runs[i].x0) : b;
                    Gather(pSrc, offsets.data() + (x - vis.left), x1 - x, pDest + x * 3);
                    x = x1;
                }
            }
        }
    }
    OnSurfaceChanged(vis);
    return TRUE;
}
