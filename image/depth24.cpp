// Bringing a picture of any depth to the 24 bits every effect and the show
// work on.
#include "image/image.h"

BOOL CImage::ConvertTo24Bits()
{
    if (GetBitCount() == 24)
        return TRUE;
    // Drawn onto white of its size; without memory for that, the 16 x 16
    // white default.
    CImage converted;
    const BOOL bMade = converted.Create(GetWidth(), GetHeight(), 255);
    if (bMade) {
        CImageDC dc(&converted);
        Draw(&dc, 0, 0);
    }
    Replace(converted.m_pInfo, converted.m_pBits);
    converted.m_pInfo = nullptr;
    converted.m_pBits = nullptr;
    return bMade;
}
