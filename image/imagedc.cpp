// A drawing context over a picture's pixels: whatever is drawn on it changes
// the picture directly.
#include "image/image.h"

CImageDC::CImageDC(CImage* pImage) : m_pImage(pImage)
{
    if (m_pImage != nullptr)
        AttachSurface(m_pImage->GetSurface());
}

CImageDC::~CImageDC()
{
    DetachSurface();
}
