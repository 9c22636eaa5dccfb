// The stretched drawing computes each destination pixel from its position
// in the destination alone, so the picture stretched once into a picture of
// the target's size holds exactly what every frame would draw there.
#include "show/transitionpicture.h"

#include <algorithm>

std::unique_ptr<CImage> MakeStretchedCopy(CImage* pImage, int nWidth, int nHeight)
{
    auto pCopy = std::make_unique<CImage>();
    if (!pCopy->Create(nWidth, nHeight, 0))
        return nullptr;
    CImageDC dc(pCopy.get());
    pImage->Draw(&dc, CRect(0, 0, nWidth, nHeight));
    return pCopy;
}

CHalvedCopies MakeHalvedCopies(CImage* pTarget)
{
    CHalvedCopies chain;
    CImage* pLast = pTarget;
    while (pLast->GetWidth() > 1 && pLast->GetHeight() > 1) {
        std::unique_ptr<CImage> pHalf = MakeStretchedCopy(pLast, pLast->GetWidth() / 2, pLast->GetHeight() / 2);
        if (!pHalf)
            break;
        chain.push_back(std::move(pHalf));
        pLast = chain.back().get();
    }
    return chain;
}

CTransitionPicture::CTransitionPicture(CImage* pImage, int nWidth, int nHeight, bool bPlain, CHalvedCopies copies)
    : m_pImage(pImage), m_bPlain(bPlain), m_pTarget(nullptr), m_bChainMade(false)
{
    if (m_bPlain || nWidth <= 0 || nHeight <= 0 || pImage->GetSurface().pBits == nullptr)
        return;
    if (pImage->GetWidth() == nWidth && pImage->GetHeight() == nHeight) {
        m_pTarget = pImage; // 1:1 is an exact copy
        // Copies made ahead are taken only when they halve this picture.
        if (!copies.empty() && copies[0]->GetWidth() == nWidth / 2 && copies[0]->GetHeight() == nHeight / 2) {
            m_chain = std::move(copies);
            m_bChainMade = true;
        }
        return;
    }
    m_pFitted = MakeStretchedCopy(pImage, nWidth, nHeight);
    m_pTarget = m_pFitted.get(); // null without memory: every frame stretches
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
    m_chain = MakeHalvedCopies(m_pTarget);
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
