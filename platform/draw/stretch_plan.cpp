// Working out a stretch plan: area-averaging taps where an axis shrinks,
// bilinear ones where it grows, one tap at 1:1.
#include "platform/draw/stretch_plan.h"

#include <algorithm>

namespace draw {

namespace {

// Taps for destination indices [d0, d1) of a destination of nDest samples
// reading a source of nSrc samples.
void BuildTaps(int nSrc, int nDest, int d0, int d1, DWORD dwOne, std::vector<CTap>& taps, std::vector<DWORD>& weights)
{
    taps.clear();
    weights.clear();
    taps.reserve(d1 - d0);
    for (int d = d0; d < d1; ++d) {
        CTap tap;
        tap.nWeights = static_cast<int>(weights.size());
        if (nSrc == nDest) {
            tap.nFirst = d;
            tap.nCount = 1;
            weights.push_back(dwOne);
        } else if (nSrc > nDest) {
            // Destination sample d covers source [d * nSrc, (d + 1) * nSrc)
            // in units where one source sample is nDest wide.
            const long long a = static_cast<long long>(d) * nSrc;
            const long long b = a + nSrc;
            const int k0 = static_cast<int>(a / nDest);
            const int k1 = static_cast<int>((b + nDest - 1) / nDest);
            tap.nFirst = k0;
            long long cum = 0;
            DWORD prev = 0;
            for (int k = k0; k < k1; ++k) {
                const long long lo = std::max(a, static_cast<long long>(k) * nDest);
                const long long hi = std::min(b, static_cast<long long>(k + 1) * nDest);
                cum += hi - lo;
                const DWORD next = static_cast<DWORD>((cum * dwOne + nSrc / 2) / nSrc);
                weights.push_back(next - prev);
                prev = next;
            }
            tap.nCount = k1 - k0;
        } else {
            // Centre of destination sample d in source samples:
            // ((2d + 1) * nSrc - nDest) / (2 * nDest).
            const long long num = static_cast<long long>(2 * d + 1) * nSrc - nDest;
            const long long den = 2LL * nDest;
            if (num <= 0) {
                tap.nFirst = 0;
                tap.nCount = 1;
                weights.push_back(dwOne);
            } else {
                const int k = static_cast<int>(num / den);
                const long long frac = num % den;
                const DWORD w1 = static_cast<DWORD>((frac * dwOne + den / 2) / den);
                if (k >= nSrc - 1 || w1 == 0) {
                    tap.nFirst = std::min(k, nSrc - 1);
                    tap.nCount = 1;
                    weights.push_back(dwOne);
                } else if (w1 == dwOne) {
                    tap.nFirst = k + 1;
                    tap.nCount = 1;
                    weights.push_back(dwOne);
                } else {
                    tap.nFirst = k;
                    tap.nCount = 2;
                    weights.push_back(dwOne - w1);
                    weights.push_back(w1);
                }
            }
        }
        taps.push_back(tap);
    }
}

// Pads every tap to nTaps consecutive samples (weight 0 past the real
// ones) and gives each destination index the offset of its first sample,
// in WORDs of a row of 3-channel samples that starts at sample nBase.
void PadTaps(const std::vector<CTap>& taps, const std::vector<DWORD>& weights, int nTaps, int nBase,
             std::vector<int>& offsets, std::vector<DWORD>& padded)
{
    offsets.assign(taps.size(), 0);
    padded.assign(taps.size() * nTaps, 0);
    for (std::size_t d = 0; d < taps.size(); ++d) {
        const CTap& tap = taps[d];
        offsets[d] = (tap.nFirst - nBase) * 3;
        for (int k = 0; k < tap.nCount; ++k)
            padded[d * nTaps + k] = weights[tap.nWeights + k];
    }
}

int GetMaxCount(const std::vector<CTap>& taps)
{
    int nMax = 1;
    for (const CTap& tap : taps)
        nMax = std::max(nMax, tap.nCount);
    return nMax;
}

} // namespace

void CStretchPlan::Build(const CStretchGeometry& g)
{
    if (g == geometry)
        return;
    geometry = g;
    const int sw = g.nSrcWidth;
    const int sh = g.nSrcHeight;
    const int dw = g.rcDest.Width();
    const int dh = g.rcDest.Height();
    const CRect& vis = g.rcVisible;
    BuildTaps(sw, dw, vis.left - g.rcDest.left, vis.right - g.rcDest.left, kColumnOne, colTaps, colWeights);
    BuildTaps(sh, dh, vis.top - g.rcDest.top, vis.bottom - g.rcDest.top, kRowOne, rowTaps, rowWeights);
    nC0 = colTaps.front().nFirst;
    nC1 = colTaps.back().nFirst + colTaps.back().nCount;
    nMaxRowTaps = GetMaxCount(rowTaps);
    nColTaps = GetMaxCount(colTaps);
    bAcrossFirst = sh < dh;
    // Filtering across first reads past a row's end: a converted copy has
    // room for that, the picture's own row may not.
    bConvert = !g.bDirect || bAcrossFirst;
    bColsExact = sw == dw;
    PadTaps(colTaps, colWeights, nColTaps, nC0, colOffsets, colPadded);
}

} // namespace draw
