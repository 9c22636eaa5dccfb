// Nearest-sample drawing: destination pixel d of n reads source sample
// ((2d + 1) * size) / (2n), the one under its centre. Columns are worked out
// once per call, with the stretches of destination pixels that read
// consecutive source pixels; a picture drawn at nearly its own size is then
// a few long copies per row, and a smaller one a gather of pixels (the
// row kernel in nearest_gather.h).
#include "platform/draw/dc.h"
#include "platform/draw/nearest_gather.h"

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
    draw::CNearestGather gather;
    gather.Plan(offsets.data(), vis.Width(), src.nWidth * 3);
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
                    gather.Draw(pSrc, x - vis.left, x1 - vis.left, pDest + x * 3);
                    x = x1;
                }
            }
        }
    }
    OnSurfaceChanged(vis);
    return TRUE;
}
