// Any bytes as an "EDGE" resource: decoding must refuse or give a mask of
// the stated size, and applying it must stay inside mask and picture.
#include "effects/edgemask.h"
#include "platform/resources/resource.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    int nWidth = 0;
    int nHeight = 0;
    std::unique_ptr<BYTE[]> pMask = CEdgeMaskEffect::DecodeMask(pData, nSize, &nWidth, &nHeight);
    if (pMask != nullptr) {
        if (nWidth < 1 || nHeight < 1)
            std::abort();
        // Touch every byte: the allocation must hold width x height.
        volatile unsigned nSum = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(nWidth) * static_cast<std::size_t>(nHeight); ++i)
            nSum = nSum + pMask[i];
    }

    const CResourceEntry entry = {133, "EDGE", pData, nSize};
    const CResourceModule module = {&entry, 1};
    AfxSetResourceHandle(&module);
    CEdgeMaskEffect effect;
    effect.SetMaskResource(133);
    CImage picture;
    picture.Create(7, 5, 128);
    CImage extra;
    effect.Apply(&picture, &extra);
    AfxSetResourceHandle(nullptr);
    return 0;
}
