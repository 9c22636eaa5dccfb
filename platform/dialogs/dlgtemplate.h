// A dialog template: the dialog's frame, caption and font and its controls
// in tab order, positions and sizes in dialog units, read from the text
// form the resources keep (resources/dialog-*.dlg).
#pragma once

#include "platform/resources/resource.h"
#include "platform/types/wintypes.h"

#include <vector>

enum class EControlKind {
    ListBox,
    PushButton,
    DefPushButton, // the button Enter presses
    AutoCheckBox,  // toggles itself when clicked
    Edit,
    GroupBox,
    LeftText,  // static text, left-aligned
    RightText, // static text, right-aligned
    Trackbar,
};

// Control and dialog styles, as the template names them.
enum EDialogStyle : UINT {
    styleBorder = 1u << 0,
    styleVScroll = 1u << 1,
    styleHScroll = 1u << 2,
    styleTabStop = 1u << 3,
    styleNotify = 1u << 4,
    styleNoIntegralHeight = 1u << 5,
    styleAutoHScroll = 1u << 6,
    styleHorz = 1u << 7,
    styleBothWays = 1u << 8, // a trackbar thumb pointing both ways
    styleNoTicks = 1u << 9,
    styleModalFrame = 1u << 10,
    styleCaption = 1u << 11,
    styleSysMenu = 1u << 12,
};

// x, y, width and height in dialog units.
struct CDialogUnits {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
};

struct CDialogItemTemplate {
    int m_nId = -1;    // -1: a control the procedure never addresses
    CString m_strName; // its symbolic name (IDC_IMAGES), empty when it has none
    EControlKind m_kind = EControlKind::LeftText;
    CDialogUnits m_units;
    CString m_strText; // with its & mnemonics
    UINT m_nStyle = 0;

    // What a screen reader is told, from the template's ACCESSIBLE lines.
    CString m_strAccessibleName; // empty: its own text names it
    std::vector<int> m_labels;   // the items (indexes) whose text labels it
    int m_nLowEndLabel = -1;     // a trackbar: the item whose text names its lowest position
    int m_nHighEndLabel = -1;    // ... and its highest
};

struct CDialogTemplate {
    CDialogUnits m_units;
    UINT m_nStyle = 0;
    CString m_strCaption;
    int m_nPointSize = 8;
    CString m_strFace;
    std::vector<CDialogItemTemplate> m_items; // tab order
    const CDialogItemTemplate* FindItem(int nId) const;
    // The index of the item of that symbolic name, or -1.
    int FindNamedItem(const CString& strName) const;
};

constexpr const char* RT_DIALOG = "DIALOG";

// FALSE, with the line number and what is wrong in *pstrError, when the
// text is not a whole template (a DIALOG line, at least one control).
BOOL ParseDialogTemplate(const char* pText, std::size_t nSize, CDialogTemplate* pTemplate, CString* pstrError);
// The template resource nId of type "DIALOG" in the module.
BOOL LoadDialogTemplate(HINSTANCE hModule, UINT nId, CDialogTemplate* pTemplate, CString* pstrError);
