// Impressionist dots: the picture repainted as a field of slightly jittered
// round dots, each outlined in the colour under it and filled with a
// lightened or darkened version of that colour.
#pragma once

#include "effects/effect.h"

class CPointillizeEffect : public CEffect {
public:
    // Applications use a radius of at least 3.
    explicit CPointillizeEffect(int nRadius);

    BOOL Apply(CImage* pImage, CImage* pExtra) override;
    // One step per grid row, counted with the radius as constructed.
    int GetStepCount(CImage* pImage) override;

protected:
    int m_nRadius;
};
