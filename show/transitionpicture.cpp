// The stretched drawing computes each destination pixel from its position
// in the destination alone, so the picture stretched once into a picture of
// the target's size holds exactly what every frame would draw there.
#include "show/transitionpicture.h"

#include <algorithm>

CTransitionPicture::CTransitionPicture(CImage* pImage, int nWidth, int nHeight, bool bPlain)
    : m_pImage(pImage), m_bPlain(bPlain), m_pTarget(nullptr), m_bChainMade(false)
{
    if (m_bPlain || nWidth <= 0 || nHeight <= 0 || pImage->GetSurface().pBits == nullptr)
        return;
    if (pImage->GetWidth() == nWidth && pImage->GetHeight() == nHeight) {
        m_pTarget = pImage; // 1:1 is an exact copy
        return;
    }
    auto pFitted = std::make_unique<CImage>();
    if (!pFitted->Create(nWidth, nHeight, 0))
        return; // no memory: every frame stretches
    {
        CImageDC dc(pFitted.get());
        pImage->Draw(&dc, CRect(0, 0, nWidth, nHeight));
    }
    m_pFitted = std::move(pFitted);
    m_pTarget = m_pFitted.get();
}

void CTransitionPicture::DrawFrame(CDC* pDC, const CRect& rcPlace, std::initializer_list<CRect> changed)
{
    if (m_pTarget == nullptr) {
        m_pImage->Draw(pDC, rcPlace);
        return;
    }
    CImageDC source(m_pTarget);
    for (const CRect& rc : changed) {
        CRect part;
        if (part.IntersectRect(rc, rcPlace))
            pDC->BitBlt(part.left, part.top, part.Width(), part.Height(), &source, part.left - rcPlace.left,
                        part.top - rcPlace.top, SRCCOPY);
    }
    pDC->MarkFrameDrawn();
}

void CTransitionPicture::MakeChain()
{
    m_bChainMade = true;
    CImage* pLast = m_pTarget;
    while (pLast->GetWidth() > 1 && pLast->GetHeight() > 1) {
        auto pHalf = std::make_unique<CImage>();
        const int w = pLast->GetWidth() / 2;
        const int h = pLast->GetHeight() / 2;
        if (!pHalf->Create(w, h, 0))
            return; // the frames draw from the larger copies
        {
            CImageDC dc(pHalf.get());
            pLast->Draw(&dc, CRect(0, 0, w, h));
        }
        m_chain.push_back(std::move(pHalf));
        pLast = m_chain.back().get();
    }
}

void CTransitionPicture::DrawScaledFrame(CDC* pDC, const CRect& rc)
{
    if (m_pTarget == nullptr) {
        m_pImage->Draw(pDC, rc);
        return;
    }
    if (!m_bChainMade)
        MakeChain();
    const CImage* pFrom = m_pTarget;
    for (const std::unique_ptr<CImage>& pLevel : m_chain) {
        if (pLevel->GetWidth() < rc.Width() || pLevel->GetHeight() < rc.Height())
            break;
        pFrom = pLevel.get();
    }
    pDC->StretchNearest(rc, pFrom->GetSurface());
    pDC->MarkFrameDrawn();
}
