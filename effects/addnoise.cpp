// Add Noise: per pixel, top row first, four draws from the shared random
// source: the sign (+ for the lower half of the range), then the red, green
// and blue changes, each draw x sign x amount x 255 / 32767 truncated toward
// zero, the channel clamped to 0..255.
#include "effects/addnoise.h"

#include "effects/random.h"
#include "platform/clock/clock.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The change for one draw, clamped to what can still matter after the
// channel clamp (a change of 256 or more saturates any channel).
std::int16_t ChangeFor(int nDraw, double dScale)
{
    const double dChange = nDraw * dScale;
    if (std::isnan(dChange))
        return 0;
    if (dChange >= 256.0)
        return 256;
    if (dChange <= -256.0)
        return -256;
    return static_cast<std::int16_t>(static_cast<int>(dChange));
}

} // namespace

CAddNoiseEffect::CAddNoiseEffect(double dAmount) : CEffect("Add Noise"), m_dAmount(dAmount) {}

BOOL CAddNoiseEffect::Apply(CImage* pImage, CImage* /*pExtra*/)
{
    SeedRandom(static_cast<unsigned int>(GetCalendarSeconds()));

    const int nWidth = pImage->GetWidth();
    const int nHeight = pImage->GetHeight();
    if (pImage->GetBits() == nullptr || nWidth <= 0 || nHeight <= 0) {
        for (int y = 0; y < nHeight; ++y)
            if (ReportStepCancelled())
                return FALSE;
        return TRUE;
    }

    // Each draw's change is a function of the draw, and the minus sign
    // negates it exactly (the product's sign flips, truncation is
    // symmetric): one table of the exact double-precision results. Small
    // amounts fit it in bytes, small enough to stay in the first-level cache.
    const double dScale = 1 * m_dAmount * (255.0 / 32767.0);
    const std::int16_t nLargest = ChangeFor(32767, dScale);
    if (nLargest >= -127 && nLargest <= 127)
        return AddNoiseRows<std::int8_t>(pImage, dScale);
    return AddNoiseRows<std::int16_t>(pImage, dScale);
}

template <class T>
BOOL CAddNoiseEffect::AddNoiseRows(CImage* pImage, double dScale)
{
    const int nWidth = pImage->GetWidth();
    const int nHeight = pImage->GetHeight();
    std::vector<T> changes(32768);
    for (int nDraw = 0; nDraw < 32768; ++nDraw)
        changes[nDraw] = static_cast<T>(ChangeFor(nDraw, dScale));
    BYTE clamp[256 + 256 + 257];
    for (int v = -256; v <= 512; ++v)
        clamp[v + 256] = static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v));
    const BYTE* pClamp = clamp + 256;
    const T* pChanges = changes.data();

    std::vector<int> draws(4 * static_cast<std::size_t>(nWidth));
    for (int y = 0; y < nHeight; ++y) {
        NextRandomBlock(draws.data(), draws.size());
        BYTE* p = pImage->GetPixelAddress(0, y);
        const int* pDraw = draws.data();
        for (int x = 0; x < nWidth; ++x, p += 3, pDraw += 4) {
            const int nFlip = pDraw[0] <= 16383 ? 0 : -1; // negate by (c ^ -1) + 1
            p[2] = pClamp[p[2] + ((pChanges[pDraw[1]] ^ nFlip) - nFlip)];
            p[1] = pClamp[p[1] + ((pChanges[pDraw[2]] ^ nFlip) - nFlip)];
            p[0] = pClamp[p[0] + ((pChanges[pDraw[3]] ^ nFlip) - nFlip)];
        }
        if (ReportStepCancelled())
            return FALSE;
    }
    return TRUE;
}
