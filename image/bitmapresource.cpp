// Bitmap resources of the executable: a whole BMP file image among the
// resources, read and converted to a 24-bit picture.
#include "image/image.h"
#include "platform/resources/resource.h"

BOOL CImage::LoadBitmapResource(UINT nId)
{
    const BYTE* pData = nullptr;
    size_t nSize = 0;
    if (!FindResourceData(nId & 0xFFFF, RT_BITMAP, &pData, &nSize))
        return FALSE;
    CMemFile file(pData, nSize);
    CImage loaded;
    if (!loaded.Read(file))
        return FALSE; // the picture stays as it was
    if (!Create(loaded.GetWidth(), loaded.GetHeight(), 255))
        return FALSE;
    CImageDC dc(this);
    loaded.Draw(&dc, 0, 0);
    return TRUE;
}
