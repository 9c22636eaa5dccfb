// Impressionist dots: the picture repainted as a field of slightly jittered
// round dots, each outlined in the colour under it and filled with a
// lightened or darkened version of that colour.
#pragma once

#include "effects/effect.h"
#include "effects/random.h"

class CPointillizeEffect : public CEffect {
public:
    // Applications use a radius of at least 3.
    explicit CPointillizeEffect(int nRadius);

    // One step per grid row, counted with the radius as constructed.
    int GetStepCount(CImage* pImage) override;

protected:
    BOOL ApplyRun(CImage* pImage, CImage* pExtra, const CEffectRun& run) const override;
    // On one thread, with the rows sampled kept in a rolling band.
    BOOL PaintRows(CImage* pImage, int r, CRandom random, const CEffectRun& run) const;
    // In row bands, the dabs' colours sampled first.
    BOOL PaintBands(CImage* pImage, int r, const CRandom& random, const CEffectRun& run) const;

    int m_nRadius;
};
