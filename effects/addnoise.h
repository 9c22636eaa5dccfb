// Add Noise: random brightness grain; each pixel's three channels move the
// same way (lighter or darker) by independent random amounts.
#pragma once

#include "effects/effect.h"
#include "effects/random.h"

#include <cstdint>

// One channel's change for a draw, and the channel after it, the pixel's
// sign draw choosing the way (addnoise.cpp has the rule).
int NoiseChange(int nDraw, double dAmount);
int NoisyChannel(int nChannel, int nSignDraw, int nDraw, double dAmount);

class CAddNoiseEffect : public CEffect {
public:
    // dAmount: the largest change of a channel is about dAmount x 255.
    explicit CAddNoiseEffect(double dAmount);

    double GetAmount() const { return m_dAmount; }
    // The M below 2^32 for which every change is floor(draw x M / 2^32),
    // 0 when there is none.
    static std::uint64_t FindChangeMultiplier(double dAmount);

    // Draws per row of a picture nWidth wide.
    static std::uint64_t GetRowDraws(int nWidth) { return 4 * static_cast<std::uint64_t>(nWidth); }

protected:
    BOOL ApplyRun(CImage* pImage, CImage* pExtra, const CEffectRun& run) const override;
    // The walk in row bands, each band's generator moved on to its first
    // row's draws, with the change table in elements of type T.
    template <class T>
    BOOL AddNoiseRows(CImage* pImage, const CRandom& random, const CEffectRun& run) const;
    // The walk when each change is floor(draw x nMultiplier / 2^32).
    BOOL AddNoiseRowsByMultiplier(CImage* pImage, const CRandom& random, const CEffectRun& run,
                                  std::uint32_t nMultiplier) const;

    double m_dAmount;
};
