// Text in the platform's default font.
#include "platform/draw/dc.h"

int CDC::DrawText(const CString& str, LPRECT lpRect, UINT nFormat)
{
    return DrawText(str.c_str(), static_cast<int>(str.size()), lpRect, nFormat);
}

int CDC::DrawText(LPCTSTR, int, LPRECT, UINT)
{
    return 0;
}
