// Add Noise: random brightness grain; each pixel's three channels move the
// same way (lighter or darker) by independent random amounts.
#pragma once

#include "effects/effect.h"

#include <cstdint>

class CAddNoiseEffect : public CEffect {
public:
    // dAmount: the largest change of a channel is about dAmount x 255.
    explicit CAddNoiseEffect(double dAmount);

    BOOL Apply(CImage* pImage, CImage* pExtra) override;
    double GetAmount() const { return m_dAmount; }

protected:
    // The walk, with the change table in elements of type T.
    template <class T>
    BOOL AddNoiseRows(CImage* pImage, double dScale);
    // The walk when each change is floor(draw x nMultiplier / 2^32).
    BOOL AddNoiseRowsByMultiplier(CImage* pImage, std::uint32_t nMultiplier);

    double m_dAmount;
};
