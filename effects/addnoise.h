// Add Noise: random brightness grain; each pixel's three channels move the
// same way (lighter or darker) by independent random amounts.
#pragma once

#include "effects/effect.h"

#include <cstdint>

// One channel's change for a draw, and the channel after it, the pixel's
// sign draw choosing the way (addnoise.cpp has the rule).
int NoiseChange(int nDraw, double dAmount);
int NoisyChannel(int nChannel, int nSignDraw, int nDraw, double dAmount);

class CAddNoiseEffect : public CEffect {
public:
    // dAmount: the largest change of a channel is about dAmount x 255.
    explicit CAddNoiseEffect(double dAmount);

    BOOL Apply(CImage* pImage, CImage* pExtra) override;
    double GetAmount() const { return m_dAmount; }
    // The M below 2^32 for which every change is floor(draw x M / 2^32),
    // 0 when there is none.
    static std::uint64_t FindChangeMultiplier(double dAmount);

protected:
    // The walk, with the change table in elements of type T.
    template <class T>
    BOOL AddNoiseRows(CImage* pImage);
    // The walk when each change is floor(draw x nMultiplier / 2^32).
    BOOL AddNoiseRowsByMultiplier(CImage* pImage, std::uint32_t nMultiplier);

    double m_dAmount;
};
