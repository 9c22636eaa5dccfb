// Rows are turned over and their bytes swapped into the picture's order
// one row at a time.
#include "photo/photopicture.h"

#include <vector>

std::unique_ptr<CImage> MakePhotoPicture(CPhotoPixels& pixels)
{
    auto pImage = std::make_unique<CImage>();
    if (!pImage->Create(pixels.m_nWidth, pixels.m_nHeight, 0))
        return nullptr;
    const std::size_t nRow = static_cast<std::size_t>(pixels.m_nWidth) * 3;
    for (int y = 0; y < pixels.m_nHeight; ++y) {
        const std::uint8_t* pSrc = pixels.m_rgb.data() + static_cast<std::size_t>(y) * nRow;
        BYTE* pDst = pImage->GetPixelAddress(0, y);
        for (int x = 0; x < pixels.m_nWidth; ++x, pSrc += 3, pDst += 3) {
            pDst[0] = pSrc[2];
            pDst[1] = pSrc[1];
            pDst[2] = pSrc[0];
        }
    }
    std::vector<std::uint8_t>().swap(pixels.m_rgb);
    return pImage;
}
