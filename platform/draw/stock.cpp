// The process-wide stock pens and brushes. They are constants: selecting one
// never changes it, and every context shares the same objects.
#include "platform/draw/gdiobj.h"

namespace {

CBrush MakeNullBrush()
{
    CBrush brush(RGB(0, 0, 0));
    brush.m_bNull = true;
    return brush;
}

CBrush g_whiteBrush(RGB(255, 255, 255));
CBrush g_ltGrayBrush(RGB(192, 192, 192));
CBrush g_grayBrush(RGB(128, 128, 128));
CBrush g_dkGrayBrush(RGB(64, 64, 64));
CBrush g_blackBrush(RGB(0, 0, 0));
CBrush g_nullBrush = MakeNullBrush();
CPen g_whitePen(PS_SOLID, 0, RGB(255, 255, 255));
CPen g_blackPen(PS_SOLID, 0, RGB(0, 0, 0));
CPen g_nullPen(PS_NULL, 0, RGB(0, 0, 0));

} // namespace

CGdiObject* GetStockObject(int nIndex)
{
    switch (nIndex) {
    case WHITE_BRUSH: return &g_whiteBrush;
    case LTGRAY_BRUSH: return &g_ltGrayBrush;
    case GRAY_BRUSH: return &g_grayBrush;
    case DKGRAY_BRUSH: return &g_dkGrayBrush;
    case BLACK_BRUSH: return &g_blackBrush;
    case NULL_BRUSH: return &g_nullBrush;
    case WHITE_PEN: return &g_whitePen;
    case BLACK_PEN: return &g_blackPen;
    case NULL_PEN: return &g_nullPen;
    default: return nullptr;
    }
}
