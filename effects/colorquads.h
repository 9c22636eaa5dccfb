// Color Quads: the picture cut into four quarters, each processed by its own
// effect and put back in place (the show lays two tritones out like a
// chequerboard).
#pragma once

#include "effects/effect.h"

#include <array>
#include <memory>

class CColorQuadsEffect : public CEffect {
public:
    CColorQuadsEffect();
    ~CColorQuadsEffect() override;
    CColorQuadsEffect(const CColorQuadsEffect&) = delete;
    CColorQuadsEffect& operator=(const CColorQuadsEffect&) = delete;

    // One step each for copying out, processing, drawing back, and the end.
    int GetStepCount(CImage* /*pImage*/) override { return 4; }

    // One effect may serve several quarters; a null one leaves its quarter
    // as it is.
    void SetQuadrantEffects(std::shared_ptr<CEffect> pTopLeft, std::shared_ptr<CEffect> pTopRight,
                            std::shared_ptr<CEffect> pBottomLeft, std::shared_ptr<CEffect> pBottomRight);
    // pFirst on the top-left and bottom-right quarters, pSecond on the others.
    void SetQuadrantEffects(std::shared_ptr<CEffect> pFirst, std::shared_ptr<CEffect> pSecond);

    // The same with new effects whose ownership passes here; an effect this
    // one already holds, or passed twice, stays one shared effect.
    void SetQuadrantEffects(CEffect* pTopLeft, CEffect* pTopRight, CEffect* pBottomLeft, CEffect* pBottomRight);
    void SetQuadrantEffects(CEffect* pFirst, CEffect* pSecond);

protected:
    BOOL ApplyRun(CImage* pImage, CImage* pExtra, const CEffectRun& run) const override;

private:
    // Top-left, top-right, bottom-left, bottom-right.
    std::array<std::shared_ptr<CEffect>, 4> m_apQuarters;
};
