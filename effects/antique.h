// Antique: the old-photograph look, a brown monotone followed by a light
// grain of noise.
#pragma once

#include "effects/addnoise.h"
#include "effects/monotone.h"

class CAntiqueEffect : public CEffect {
public:
    // nMode 1: tone then noise; any other value: tone only.
    CAntiqueEffect(int nMode, COLORREF crTone);
    ~CAntiqueEffect() override = default;

    // Both parts' steps, whatever the mode.
    int GetStepCount(CImage* pImage) override;

protected:
    BOOL ApplyRun(CImage* pImage, CImage* pExtra, const CEffectRun& run) const override;

    int m_nMode;
    COLORREF m_crTone;
    CMonotoneEffect m_monotone;
    CAddNoiseEffect m_noise;
};
