// Pens, brushes and rectangular regions: plain value objects a drawing
// context selects by pointer.
#pragma once

#include "platform/types/wintypes.h"

class CGdiObject {
public:
    enum Kind { kindNone, kindPen, kindBrush, kindRegion };
    explicit CGdiObject(Kind kind) : m_kind(kind) {}
    virtual ~CGdiObject() = default;
    Kind GetKind() const { return m_kind; }
    // Nothing to release: the objects own no memory.
    BOOL DeleteObject() { return TRUE; }

private:
    Kind m_kind;
};

class CPen : public CGdiObject {
public:
    CPen() : CGdiObject(kindPen) {}
    CPen(int nStyle, int nWidth, COLORREF cr) : CGdiObject(kindPen), m_nStyle(nStyle), m_nWidth(nWidth), m_cr(cr) {}
    BOOL CreatePen(int nStyle, int nWidth, COLORREF cr)
    {
        m_nStyle = nStyle;
        m_nWidth = nWidth;
        m_cr = cr;
        return TRUE;
    }
    int m_nStyle = PS_SOLID;
    int m_nWidth = 0; // 0 and 1 both draw one pixel wide
    COLORREF m_cr = RGB(0, 0, 0);
};

class CBrush : public CGdiObject {
public:
    CBrush() : CGdiObject(kindBrush) {}
    explicit CBrush(COLORREF cr) : CGdiObject(kindBrush), m_cr(cr) {}
    BOOL CreateSolidBrush(COLORREF cr)
    {
        m_cr = cr;
        m_bNull = false;
        return TRUE;
    }
    COLORREF m_cr = RGB(255, 255, 255);
    bool m_bNull = false; // the hollow brush fills nothing
};

class CRgn : public CGdiObject {
public:
    CRgn() : CGdiObject(kindRegion) {}
    BOOL CreateRectRgn(int l, int t, int r, int b)
    {
        m_rect.SetRect(l, t, r, b);
        m_bValid = true;
        return TRUE;
    }
    BOOL CreateRectRgnIndirect(LPCRECT rc) { return CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom); }
    BOOL DeleteObject()
    {
        m_bValid = false;
        return TRUE;
    }
    CRect m_rect;
    bool m_bValid = false;
};

// Process-wide stock objects (WHITE_BRUSH .. NULL_PEN).
CGdiObject* GetStockObject(int nIndex);
