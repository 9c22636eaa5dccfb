// The process-wide stock pens and brushes. They are constants: selecting one
// never changes it, and every context shares the same objects. They are made
// on first use, so contexts built during static initialisation find them.
#include "platform/draw/gdiobj.h"

namespace {

struct CStockObjects {
    CBrush whiteBrush{RGB(255, 255, 255)};
    CBrush ltGrayBrush{RGB(192, 192, 192)};
    CBrush grayBrush{RGB(128, 128, 128)};
    CBrush dkGrayBrush{RGB(64, 64, 64)};
    CBrush blackBrush{RGB(0, 0, 0)};
    CBrush nullBrush{RGB(0, 0, 0)};
    CPen whitePen{PS_SOLID, 0, RGB(255, 255, 255)};
    CPen blackPen{PS_SOLID, 0, RGB(0, 0, 0)};
    CPen nullPen{PS_NULL, 0, RGB(0, 0, 0)};

    CStockObjects() { nullBrush.m_bNull = true; }
};

} // namespace

CGdiObject* GetStockObject(int nIndex)
{
    static CStockObjects stock;
    switch (nIndex) {
    case WHITE_BRUSH: return &stock.whiteBrush;
    case LTGRAY_BRUSH: return &stock.ltGrayBrush;
    case GRAY_BRUSH: return &stock.grayBrush;
    case DKGRAY_BRUSH: return &stock.dkGrayBrush;
    case BLACK_BRUSH: return &stock.blackBrush;
    case NULL_BRUSH: return &stock.nullBrush;
    case WHITE_PEN: return &stock.whitePen;
    case BLACK_PEN: return &stock.blackPen;
    case NULL_PEN: return &stock.nullPen;
    default: return nullptr;
    }
}
