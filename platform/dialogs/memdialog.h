// A dialog held in memory: the controls of a template as plain values, a
// scripted open-file dialog and a record of the message boxes shown, so a
// dialog procedure can be driven and checked without a display.
#pragma once

#include "platform/dialogs/dialog.h"
#include "platform/dialogs/dlgtemplate.h"

#include <deque>
#include <map>
#include <optional>

class CMemoryDialog : public CDialog {
public:
    struct CShownMessage {
        CString m_strText;
        CString m_strCaption;
        UINT m_nType;
    };

    CMemoryDialog(const CDialogTemplate& dialogTemplate, DLGPROC pfnProc);

    // Sends WM_INITDIALOG; the procedure's answer.
    BOOL Open();
    // What a click on button nId (or Enter, Escape) sends: WM_COMMAND.
    BOOL Command(int nId);

    // The user's own changes to the controls.
    void SelectListLine(int nId, int nIndex); // LB_ERR clears the selection
    void MoveTrackbar(int nId, int nPos);
    void ClickCheckBox(int nId); // toggles, as an automatic check box does
    void TypeText(int nId, const CString& strText);

    // The next open-file dialog answers with this path, or cancels when
    // given nothing. An open-file dialog with nothing queued cancels.
    void QueueChosenFile(std::optional<CString> strPath);
    // The next open-file dialog answers with these paths; one that allows
    // a single file answers with the first only, as a chooser would.
    void QueueChosenFiles(std::optional<CStringArray> paths);

    const CStringArray& GetListLines(int nId) const;
    const std::vector<CShownMessage>& GetShownMessages() const { return m_messages; }
    const CStringArray& GetFileFilters() const { return m_fileFilters; } // one per open-file dialog
    const std::vector<COpenFileRequest>& GetOpenFileRequests() const { return m_openFileRequests; }
    bool IsEnded() const { return m_bEnded; }
    INT_PTR GetResult() const { return m_nResult; }

    int AddListString(int nId, const CString& strText) override;
    int GetListCount(int nId) override;
    CString GetListText(int nId, int nIndex) override;
    int GetListSelection(int nId) override;
    int DeleteListString(int nId, int nIndex) override;
    void SetTrackbarRange(int nId, int nMin, int nMax) override;
    int GetTrackbarPos(int nId) override;
    void SetTrackbarPos(int nId, int nPos) override;
    UINT IsDlgButtonChecked(int nId) override;
    void CheckDlgButton(int nId, UINT nCheck) override;
    CString GetDlgItemText(int nId) override;
    void SetDlgItemText(int nId, const CString& strText) override;
    void EndDialog(INT_PTR nResult) override;
    int MessageBox(const CString& strText, const CString& strCaption, UINT nType) override;
    BOOL GetOpenFileNames(const COpenFileRequest& request, CStringArray* pPaths) override;

private:
    struct CControl {
        EControlKind m_kind;
        CString m_strText;
        CStringArray m_lines;
        int m_nSelection = LB_ERR;
        int m_nPos = 0;
        int m_nMin = kTrackbarDefaultMin;
        int m_nMax = kTrackbarDefaultMax;
        UINT m_nCheck = BST_UNCHECKED;
    };
    // Null when the template has no control nId of that kind.
    CControl* Find(int nId, EControlKind kind);

    DLGPROC m_pfnProc;
    std::map<int, CControl> m_controls;
    std::deque<std::optional<CStringArray>> m_chosenFiles;
    std::vector<CShownMessage> m_messages;
    CStringArray m_fileFilters;
    std::vector<COpenFileRequest> m_openFileRequests;
    bool m_bEnded = false;
    INT_PTR m_nResult = 0;
};
