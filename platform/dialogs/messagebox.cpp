// Message boxes written on stderr, answered with the default button.
#include "platform/dialogs/messagebox.h"

#include <cstdio>

// Both message box functions print their text and then take their answer from this table lookup,
// so no input is awaited.
int GetDefaultMessageBoxAnswer(UINT nType)
{
    static constexpr int kButtons[6][3] = {
        {IDOK, IDOK, IDOK},      {IDOK, IDCANCEL, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, IDNO},        {IDRETRY, IDCANCEL, IDCANCEL},
    };
    const UINT nSet = nType & 0x000F;
    const UINT nDefault = (nType >> 8) & 0x3;
    if (nSet >= 6)
        return IDOK;
    // MB_YESNO | MB_DEFBUTTON2 is 0x0104: set 4, default 1, hence IDNO. Shorter sets repeat their
    // last button to fill the row, and a default of 3 falls back to the first.
    return kButtons[nSet][nDefault < 3 ? nDefault : 0];
}

int MessageBox(const void* /*hWnd*/, LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType)
{
    if (lpszCaption != nullptr && lpszCaption[0] != '\0')
        std::fprintf(stderr, "%s: %s\n", lpszCaption, lpszText != nullptr ? lpszText : "");
    else
        std::fprintf(stderr, "%s\n", lpszText != nullptr ? lpszText : "");
    std::fflush(stderr);
    return GetDefaultMessageBoxAnswer(nType);
}

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT /*nIDHelp*/)
{
    return MessageBox(nullptr, lpszText, "PixSav", nType);
}
