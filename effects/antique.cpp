// Antique: Monotone in the effect's tone, then (mode 1) Add Noise of amount
// 0.08, both in the same run.
#include "effects/antique.h"

CAntiqueEffect::CAntiqueEffect(int nMode, COLORREF crTone)
    : CEffect("Antique"), m_nMode(nMode), m_crTone(crTone), m_monotone(crTone), m_noise(0.08)
{
}

BOOL CAntiqueEffect::ApplyRun(CImage* pImage, CImage* /*pExtra*/, const CEffectRun& run) const
{
    if (!m_monotone.Apply(pImage, nullptr, run))
        return FALSE;
    if (m_nMode == 1 && !m_noise.Apply(pImage, nullptr, run))
        return FALSE;
    return TRUE;
}

int CAntiqueEffect::GetStepCount(CImage* pImage)
{
    return m_monotone.GetStepCount(pImage) + m_noise.GetStepCount(pImage);
}
