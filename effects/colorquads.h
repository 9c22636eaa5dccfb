// Color Quads: the picture cut into four quarters, each processed by its own
// effect and put back in place (the show lays two tritones out like a
// chequerboard).
#pragma once

#include "effects/effect.h"

class CColorQuadsEffect : public CEffect {
public:
    CColorQuadsEffect();
    // Deletes each distinct quarter effect once.
    ~CColorQuadsEffect() override;
    CColorQuadsEffect(const CColorQuadsEffect&) = delete;
    CColorQuadsEffect& operator=(const CColorQuadsEffect&) = delete;

    // One step each for copying out, processing, drawing back, and the end.
    BOOL Apply(CImage* pImage, CImage* pExtra) override;
    int GetStepCount(CImage* /*pImage*/) override { return 4; }

    // Ownership passes to this effect; one effect may serve several quarters.
    void SetQuadrantEffects(CEffect* pTopLeft, CEffect* pTopRight, CEffect* pBottomLeft,
                            CEffect* pBottomRight);
    // pFirst on the top-left and bottom-right quarters, pSecond on the others.
    void SetQuadrantEffects(CEffect* pFirst, CEffect* pSecond);

protected:
    void DeleteQuadrantEffects();

    CEffect* m_pTopLeft;
    CEffect* m_pTopRight;
    CEffect* m_pBottomLeft;
    CEffect* m_pBottomRight;
};
