// Nearest-sample drawing: destination pixel d of n reads source sample
// ((2d + 1) * size) / (2n), the one under its centre. The column offsets are
// worked out once per call; each visible span is then a gather of 3 bytes.
#include "platform/draw/dc.h"

#include <vector>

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
    for (int x = vis.left; x < vis.right; ++x)
        offsets[x - vis.left] = static_cast<int>((2 * (x - rcDest.left) + 1) * src.nWidth / (2 * dw)) * 3;
    std::vector<std::pair<int, int>> spans;
    for (int y = vis.top; y < vis.bottom; ++y) {
        GetRowSpans(y, vis.left, vis.right, spans);
        const int sy = static_cast<int>((2 * (y - rcDest.top) + 1) * src.nHeight / (2 * dh));
        const BYTE* pSrc = src.Row(sy);
        BYTE* pDest = m_surface.Row(y);
        for (const auto& [a, b] : spans) {
            const int* pOffset = offsets.data() + (a - vis.left);
            BYTE* pOut = pDest + a * 3;
            for (int x = a; x < b; ++x, pOut += 3) {
                const BYTE* p = pSrc + *pOffset++;
                pOut[0] = p[0];
                pOut[1] = p[1];
                pOut[2] = p[2];
            }
        }
    }
    OnSurfaceChanged(vis);
    return TRUE;
}
