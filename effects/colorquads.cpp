// Color Quads: the left and top quarters take W / 2 and H / 2, the right and
// bottom ones the rest; each quarter is copied into a work picture, given to
// its effect and drawn back at its place.
#include "effects/colorquads.h"

#include <array>

CColorQuadsEffect::CColorQuadsEffect()
    : CEffect("Color Quads"), m_pTopLeft(nullptr), m_pTopRight(nullptr), m_pBottomLeft(nullptr),
      m_pBottomRight(nullptr)
{
}

CColorQuadsEffect::~CColorQuadsEffect()
{
    DeleteQuadrantEffects();
}

void CColorQuadsEffect::DeleteQuadrantEffects()
{
    std::array<CEffect*, 4> effects = {m_pTopLeft, m_pTopRight, m_pBottomLeft, m_pBottomRight};
    for (std::size_t i = 0; i < effects.size(); ++i) {
        bool bSeen = false;
        for (std::size_t j = 0; j < i; ++j)
            bSeen = bSeen || effects[j] == effects[i];
        if (!bSeen)
            delete effects[i];
    }
    m_pTopLeft = m_pTopRight = m_pBottomLeft = m_pBottomRight = nullptr;
}

void CColorQuadsEffect::SetQuadrantEffects(CEffect* pTopLeft, CEffect* pTopRight, CEffect* pBottomLeft,
                                           CEffect* pBottomRight)
{
    // Effects set before and not kept are owned here too: release them.
    const std::array<CEffect*, 4> kept = {pTopLeft, pTopRight, pBottomLeft, pBottomRight};
    for (CEffect** ppOld : {&m_pTopLeft, &m_pTopRight, &m_pBottomLeft, &m_pBottomRight}) {
        for (CEffect* pNew : kept)
            if (*ppOld == pNew)
                *ppOld = nullptr;
    }
    DeleteQuadrantEffects();
    m_pTopLeft = pTopLeft;
    m_pTopRight = pTopRight;
    m_pBottomLeft = pBottomLeft;
    m_pBottomRight = pBottomRight;
}

void CColorQuadsEffect::SetQuadrantEffects(CEffect* pFirst, CEffect* pSecond)
{
    SetQuadrantEffects(pFirst, pSecond, pSecond, pFirst);
}

BOOL CColorQuadsEffect::Apply(CImage* pImage, CImage* /*pExtra*/)
{
    const int nWidth = pImage->GetWidth();
    const int nHeight = pImage->GetHeight();
    const int nLeft = nWidth / 2;
    const int nTop = nHeight / 2;

    struct CQuarter {
        CEffect* pEffect;
        int x;
        int y;
        int nWidth;
        int nHeight;
        bool IsEmpty() const { return nWidth <= 0 || nHeight <= 0; }
    };
    std::array<CQuarter, 4> quarters = {{
        {m_pTopLeft, 0, 0, nLeft, nTop},
        {m_pTopRight, nLeft, 0, nWidth - nLeft, nTop},
        {m_pBottomLeft, 0, nTop, nLeft, nHeight - nTop},
        {m_pBottomRight, nLeft, nTop, nWidth - nLeft, nHeight - nTop},
    }};

    // A quarter without columns or rows has an empty work picture: nothing
    // is copied, processed or drawn for it. Nor for one whose work picture
    // cannot be made (out of memory): that part stays as it was.
    std::array<CImage, 4> work;
    for (std::size_t i = 0; i < quarters.size(); ++i)
        if (!quarters[i].IsEmpty() && !work[i].Create(quarters[i].nWidth, quarters[i].nHeight, 255))
            quarters[i].nWidth = 0;
    if (ReportStepCancelled())
        return FALSE;

    CImageDC dc(pImage);
    for (std::size_t i = 0; i < quarters.size(); ++i) {
        const CQuarter& quarter = quarters[i];
        if (quarter.IsEmpty())
            continue;
        CImageDC workDC(&work[i]);
        workDC.BitBlt(0, 0, quarter.nWidth, quarter.nHeight, &dc, quarter.x, quarter.y, SRCCOPY);
    }
    if (ReportStepCancelled())
        return FALSE;

    // The quarter effects report to no one; a quarter without an effect is
    // drawn back unchanged.
    for (std::size_t i = 0; i < quarters.size(); ++i)
        if (!quarters[i].IsEmpty() && quarters[i].pEffect != nullptr)
            quarters[i].pEffect->Apply(&work[i], nullptr);
    if (ReportStepCancelled())
        return FALSE;

    for (std::size_t i = 0; i < quarters.size(); ++i)
        if (!quarters[i].IsEmpty())
            work[i].Draw(&dc, quarters[i].x, quarters[i].y);
    return ReportStepCancelled() ? FALSE : TRUE;
}
