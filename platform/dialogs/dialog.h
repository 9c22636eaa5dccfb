// The dialog-item interface: what a dialog procedure may do with its
// dialog and controls, whichever back end (GTK, memory) shows them. A
// dialog's handle is its object; the procedure gets WM_INITDIALOG once and
// WM_COMMAND for every button press, Enter (the default button) and
// Escape or the window's close button (both Cancel).
#pragma once

#include "platform/dialogs/messagebox.h"
#include "platform/host/winmsg.h"
#include "platform/types/wintypes.h"

#include <cstdint>

constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111; // LOWORD(wParam): the control's id

using INT_PTR = std::intptr_t;

constexpr int LB_ERR = -1;
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
// A trackbar's range until its dialog sets one.
constexpr int kTrackbarDefaultMin = 0;
constexpr int kTrackbarDefaultMax = 100;

// What an open-file dialog shows and lets the user pick.
struct COpenFileRequest {
    CString m_strTitle; // the chooser's title; "Open" when empty
    // "Description|pattern|...||": one or more filters, the first shown
    // first; several patterns of one filter separated by ';'.
    CString m_strFilter;
    BOOL m_bMultiSelect = FALSE; // several files may be picked at once
};

using DLGPROC = BOOL (*)(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

constexpr WORD LOWORD(WPARAM w)
{
    return static_cast<WORD>(w & 0xFFFF);
}

class CDialog {
public:
    CDialog() : m_hWnd(reinterpret_cast<HWND>(this)) {}
    virtual ~CDialog() = default;
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // The dialog object of a handle a back end gave its procedure.
    static CDialog* FromHandle(HWND hDlg) { return reinterpret_cast<CDialog*>(hDlg); }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // List boxes. Indexes count from 0; LB_ERR for a control that is not
    // a list box or an index outside the list.
    virtual int AddListString(int nId, const CString& strText) = 0; // the new line's index
    virtual int GetListCount(int nId) = 0;
    virtual CString GetListText(int nId, int nIndex) = 0;
    virtual int GetListSelection(int nId) = 0;             // LB_ERR when none
    virtual int DeleteListString(int nId, int nIndex) = 0; // lines left, or LB_ERR

    // Trackbars: a position within the range, kTrackbarDefaultMin to
    // kTrackbarDefaultMax until a range is set; a position outside it is
    // brought to the nearest end.
    virtual void SetTrackbarRange(int nId, int nMin, int nMax) = 0;
    virtual int GetTrackbarPos(int nId) = 0;
    virtual void SetTrackbarPos(int nId, int nPos) = 0;

    // Check boxes: BST_CHECKED or BST_UNCHECKED, never anything between.
    virtual UINT IsDlgButtonChecked(int nId) = 0;
    virtual void CheckDlgButton(int nId, UINT nCheck) = 0;

    // The text of an edit field or any other control.
    virtual CString GetDlgItemText(int nId) = 0;
    virtual void SetDlgItemText(int nId, const CString& strText) = 0;

    // Ends the modal run once the procedure returns; nResult is what the
    // run answers.
    virtual void EndDialog(INT_PTR nResult) = 0;

    // A modal message box owned by the dialog; MB_OK only: answers IDOK.
    virtual int MessageBox(const CString& strText, const CString& strCaption, UINT nType) = 0;

    // The open-file dialog, without an owner. TRUE with the chosen full
    // paths (exactly one unless the request allows several, in the order
    // the chooser gives them), FALSE when the user cancels.
    virtual BOOL GetOpenFileNames(const COpenFileRequest& request, CStringArray* pPaths) = 0;
    // One file: the chooser titled strTitle ("Open" when empty).
    BOOL GetOpenFileName(const CString& strFilter, CString* pstrPath, const CString& strTitle = CString());

private:
    HWND m_hWnd;
};
