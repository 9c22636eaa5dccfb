// Color Quads: the left and top quarters take W / 2 and H / 2, the right and
// bottom ones the rest; each quarter is copied into a work picture, given to
// its effect and drawn back at its place.
#include "effects/colorquads.h"

#include "effects/bands.h"
#include "effects/tritone.h"

#include <algorithm>

#include <array>
#include <typeinfo>

CColorQuadsEffect::CColorQuadsEffect() : CEffect("Color Quads") {}

CColorQuadsEffect::~CColorQuadsEffect() = default;

void CColorQuadsEffect::SetQuadrantEffects(std::shared_ptr<CEffect> pTopLeft, std::shared_ptr<CEffect> pTopRight,
                                           std::shared_ptr<CEffect> pBottomLeft, std::shared_ptr<CEffect> pBottomRight)
{
    m_apQuarters = {std::move(pTopLeft), std::move(pTopRight), std::move(pBottomLeft), std::move(pBottomRight)};
}

void CColorQuadsEffect::SetQuadrantEffects(std::shared_ptr<CEffect> pFirst, std::shared_ptr<CEffect> pSecond)
{
    SetQuadrantEffects(pFirst, pSecond, pSecond, pFirst);
}

void CColorQuadsEffect::SetQuadrantEffects(CEffect* pTopLeft, CEffect* pTopRight, CEffect* pBottomLeft,
                                           CEffect* pBottomRight)
{
    // Each pointer becomes the owner this effect already holds for it, or
    // the one made for its first appearance here, or a new one.
    const std::array<CEffect*, 4> raw = {pTopLeft, pTopRight, pBottomLeft, pBottomRight};
    std::array<std::shared_ptr<CEffect>, 4> owners;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == nullptr)
            continue;
        for (const auto& held : m_apQuarters) {
            if (held.get() == raw[i])
                owners[i] = held;
        }
        for (std::size_t j = 0; j < i && owners[i] == nullptr; ++j) {
            if (raw[j] == raw[i])
                owners[i] = owners[j];
        }
        if (owners[i] == nullptr)
            owners[i] = std::shared_ptr<CEffect>(raw[i]);
    }
    m_apQuarters = owners;
}

void CColorQuadsEffect::SetQuadrantEffects(CEffect* pFirst, CEffect* pSecond)
{
    SetQuadrantEffects(pFirst, pSecond, pSecond, pFirst);
}

BOOL CColorQuadsEffect::ApplyRun(CImage* pImage, CImage* /*pExtra*/, const CEffectRun& run) const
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
        {m_apQuarters[0].get(), 0, 0, nLeft, nTop},
        {m_apQuarters[1].get(), nLeft, 0, nWidth - nLeft, nTop},
        {m_apQuarters[2].get(), 0, nTop, nLeft, nHeight - nTop},
        {m_apQuarters[3].get(), nLeft, nTop, nWidth - nLeft, nHeight - nTop},
    }};

    // A plain tritone changes each pixel on its own (and quarter effects
    // report to no one): mapping its quarter in place, where the copy would
    // have been drawn back, gives the same pixels without a work picture.
    const CSurface surface = pImage->GetSurface();
    std::array<const CTritoneEffect*, 4> inPlace = {};
    for (std::size_t i = 0; i < quarters.size(); ++i) {
        const CEffect* pEffect = quarters[i].pEffect;
        if (surface.pBits != nullptr && surface.bBottomUp && pEffect != nullptr &&
            typeid(*pEffect) == typeid(CTritoneEffect))
            inPlace[i] = static_cast<const CTritoneEffect*>(pEffect);
    }

    // A quarter without columns or rows has an empty work picture: nothing
    // is copied, processed or drawn for it. Nor for one whose work picture
    // cannot be made (out of memory): that part stays as it was.
    std::array<CImage, 4> work;
    std::array<bool, 4> copied = {};
    for (std::size_t i = 0; i < quarters.size(); ++i) {
        if (quarters[i].IsEmpty() || inPlace[i] != nullptr)
            continue;
        if (work[i].Create(quarters[i].nWidth, quarters[i].nHeight, 255))
            copied[i] = true;
        else
            quarters[i].nWidth = 0;
    }
    if (ReportEffectStep(run))
        return FALSE;

    CImageDC dc(pImage);
    for (std::size_t i = 0; i < quarters.size(); ++i) {
        const CQuarter& quarter = quarters[i];
        if (!copied[i])
            continue;
        CImageDC workDC(&work[i]);
        workDC.BitBlt(0, 0, quarter.nWidth, quarter.nHeight, &dc, quarter.x, quarter.y, SRCCOPY);
    }
    if (ReportEffectStep(run))
        return FALSE;

    // The quarter effects report to no one; a quarter without an effect is
    // drawn back unchanged.
    const CEffectRun quarterRun{nullptr, nullptr, run.nThreads};
    for (std::size_t i = 0; i < quarters.size(); ++i)
        if (copied[i] && quarters[i].pEffect != nullptr)
            quarters[i].pEffect->Apply(&work[i], nullptr, quarterRun);
    if (ReportEffectStep(run))
        return FALSE;

    for (std::size_t i = 0; i < quarters.size(); ++i)
        if (copied[i])
            work[i].Draw(&dc, quarters[i].x, quarters[i].y);
    // The in-place quarters in row bands of the whole picture.
    const CBands bands(CEffectRun{nullptr, nullptr, run.nThreads}, nHeight, CBands::GetMinRowsFor(nWidth));
    bands.Run([&](int nBand) {
        const int nFirst = bands.GetFirstRow(nBand);
        const int nEnd = bands.GetEndRow(nBand);
        for (std::size_t i = 0; i < quarters.size(); ++i) {
            const CQuarter& quarter = quarters[i];
            const int nTop = std::max(nFirst, quarter.y);
            const int nBottom = std::min(nEnd, quarter.y + quarter.nHeight);
            if (inPlace[i] != nullptr && !quarter.IsEmpty() && nTop < nBottom)
                inPlace[i]->MapRect(pImage, quarter.x, nTop, quarter.nWidth, nBottom - nTop);
        }
        return 0;
    });
    return ReportEffectStep(run) ? FALSE : TRUE;
}
