// The standard message box where no dialog is open (the saver's own run):
// the text goes to stderr and the answer is at once the box's default
// button, as a user pressing Enter would give; it never blocks. A dialog's
// message boxes go through its back end (platform/dialogs/dialog.h).
#pragma once

#include "platform/types/wintypes.h"

// Button sets and default-button choice (the low nibble and bits 8-9).
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr UINT MB_ICONSTOP = 0x0010;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr UINT MB_DEFBUTTON1 = 0x0000;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_DEFBUTTON3 = 0x0200;

// Answers: the button pressed.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The button a user pressing Enter would choose for this style.
int GetDefaultMessageBoxAnswer(UINT nType);

// hWnd is the owner window (unused by the stand-in); lpszCaption may be null.
int MessageBox(const void* hWnd, LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType);
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
inline int AfxMessageBox(const CString& strText, UINT nType = MB_OK, UINT nIDHelp = 0)
{
    return AfxMessageBox(strText.c_str(), nType, nIDHelp);
}
