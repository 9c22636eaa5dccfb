// Loading a picture file exactly as a slide loads it, so the tool shows what
// the saver would: a picture that cannot be read stays the white default,
// a short read keeps the rows read.
#include "tools/fx/fxslide.h"

std::unique_ptr<CImage> LoadSlidePicture(LPCTSTR lpszPath, BOOL& bRead)
{
    auto pImage = std::make_unique<CImage>();
    bRead = pImage->Load(lpszPath);
    if (pImage->GetBitCount() != 24) {
        auto pConverted = std::make_unique<CImage>();
        pConverted->Create(pImage->GetWidth(), pImage->GetHeight(), 255);
        {
            CImageDC dc(pConverted.get());
            pImage->Draw(&dc, 0, 0);
        }
        pImage = std::move(pConverted);
    }
    return pImage;
}
