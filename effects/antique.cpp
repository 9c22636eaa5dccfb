// Antique: Monotone in the effect's tone, then (mode 1) Add Noise of amount
// 0.08, both reporting to this effect's progress receiver.
#include "effects/antique.h"

CAntiqueEffect::CAntiqueEffect(int nMode, COLORREF crTone)
    : CEffect("Antique"), m_nMode(nMode), m_crTone(crTone), m_monotone(crTone), m_noise(0.08)
{
}

BOOL CAntiqueEffect::Apply(CImage* pImage, CImage* /*pExtra*/)
{
    m_monotone.SetProgress(m_pProgress);
    m_monotone.SetColor(m_crTone);
    if (!m_monotone.Apply(pImage, nullptr))
        return FALSE;
    if (m_nMode == 1) {
        m_noise.SetProgress(m_pProgress);
        if (!m_noise.Apply(pImage, nullptr))
            return FALSE;
    }
    return TRUE;
}

int CAntiqueEffect::GetStepCount(CImage* pImage)
{
    return m_monotone.GetStepCount(pImage) + m_noise.GetStepCount(pImage);
}
