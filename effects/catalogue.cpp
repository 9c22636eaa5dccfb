// The catalogue: each effect constructed, configured and named as the show
// uses it.
#include "effects/catalogue.h"

#include "effects/antique.h"
#include "effects/brushstrokes.h"
#include "effects/colorquads.h"
#include "effects/edgemask.h"
#include "effects/pagecurl.h"
#include "effects/pointillize.h"
#include "effects/texture.h"
#include "effects/tritone.h"

namespace {

std::unique_ptr<CEffect> MakeTexture(WORD nId, const CString& strName)
{
    auto pTexture = std::make_unique<CTextureEffect>();
    pTexture->SetTextureResource(nId);
    pTexture->SetName(strName);
    return pTexture;
}

// The caption comes from the mask's resource header; a rename does not show.
std::unique_ptr<CEffect> MakeEdgeMask(WORD nId, const char* pszRename)
{
    auto pMask = std::make_unique<CEdgeMaskEffect>();
    pMask->SetMaskResource(nId);
    pMask->SetEdgeColor(RGB(0, 0, 0));
    // A null pszRename leaves the mask's own name in place.
    if (pszRename != nullptr)
        pMask->SetName(pszRename);
    return pMask;
}

} // namespace

// Each call builds new effects, owned by the caller through the vector.
std::vector<std::unique_ptr<CEffect>> CreateEffectCatalogue()
{
    std::vector<std::unique_ptr<CEffect>> effects;
    // This sets capacity only: the count comes from the push_back calls below, so adding or
    // removing one means changing the constant too.
    effects.reserve(kEffectCatalogueSize);

    effects.push_back(MakeTexture(135, "Jigsaw Puzzle"));
    effects.push_back(MakeTexture(136, "Mural"));

    auto pCurl = std::make_unique<CPageCurlEffect>(0, 15.0, 0.5);
    pCurl->SetBackColor(RGB(0, 0, 0));
    effects.push_back(std::move(pCurl));

    effects.push_back(MakeEdgeMask(133, nullptr));
    effects.push_back(MakeEdgeMask(134, "Paint Stroke"));

    // Mode 1 adds the noise after the tone. A COLORREF is 0x00BBGGRR, so 0x004080 is red 128,
    // green 64, blue 0: brown.
    effects.push_back(std::make_unique<CAntiqueEffect>(1, 0x004080));

    auto pQuads = std::make_unique<CColorQuadsEffect>();
    auto pCool = std::make_shared<CTritoneEffect>(0x100202, 0x986B73, 0xEADDE1);
    auto pWarm = std::make_shared<CTritoneEffect>(0x000A45, 0x5372AF, 0xBAC1DB);
    // Warm takes the top-left and bottom-right quarters, cool the other two, each object shared by
    // its pair.
    pQuads->SetQuadrantEffects(std::move(pWarm), std::move(pCool));
    pQuads->SetName("Color Quadrants");
    effects.push_back(std::move(pQuads));

    auto pPoints = std::make_unique<CPointillizeEffect>(3);
    pPoints->SetName("Impressionism");
    effects.push_back(std::move(pPoints));

    auto pChalk = std::make_unique<CBrushStrokesEffect>(5, 3, TRUE);
    pChalk->SetName("Colored Chalk");
    effects.push_back(std::move(pChalk));

    return effects;
}
