// The in-memory dialog: every control operation on plain values.
#include "platform/dialogs/memdialog.h"

#include "platform/dialogs/messagebox.h"

#include <algorithm>

// Runs a dialog procedure against controls kept as plain values in a map by id. Open and Command
// call the procedure directly, and it reads and changes the controls through the CDialog
// overrides, while the caller plays the user with methods that change the same values but send no
// message. Operations for one kind of control go through Find, so a wrong id or kind changes
// nothing and gives a neutral answer. Files to choose are queued before the command that asks for
// them; message boxes, file requests and the result are recorded for reading afterwards.
CMemoryDialog::CMemoryDialog(const CDialogTemplate& dialogTemplate, DLGPROC pfnProc) : m_pfnProc(pfnProc)
{
    for (const CDialogItemTemplate& item : dialogTemplate.m_items) {
        if (item.m_nId != -1) {
            CControl control;
            control.m_kind = item.m_kind;
            // A trackbar's template text is dropped, so GetDlgItemText gives an empty string for
            // it until a text is set.
            control.m_strText = item.m_kind == EControlKind::Trackbar ? CString() : item.m_strText;
            // When two items share an id, emplace keeps the first.
            m_controls.emplace(item.m_nId, control);
        }
    }
}

CMemoryDialog::CControl* CMemoryDialog::Find(int nId, EControlKind kind)
{
    auto it = m_controls.find(nId);
    if (it == m_controls.end()) {
        return nullptr;
    }
    return it->second.m_kind == kind ? &it->second : nullptr;
}

BOOL CMemoryDialog::Open()
{
    return m_pfnProc(GetSafeHwnd(), WM_INITDIALOG, 0, 0);
}

BOOL CMemoryDialog::Command(int nId)
{
    // The id goes in the low word and the notification code in the high word stays 0, which is
    // what a button click sends. The mask keeps a negative id from spilling into the high word: -2
    // is sent as 0xFFFE.
    return m_pfnProc(GetSafeHwnd(), WM_COMMAND, static_cast<WPARAM>(nId & 0xFFFF), 0);
}

void CMemoryDialog::SelectListLine(int nId, int nIndex)
{
    if (CControl* p = Find(nId, EControlKind::ListBox)) {
        // An index outside the lines clears the selection rather than leaving the old one.
        p->m_nSelection = nIndex >= 0 && static_cast<std::size_t>(nIndex) < p->m_lines.size() ? nIndex : LB_ERR;
    }
}

void CMemoryDialog::MoveTrackbar(int nId, int nPos)
{
    SetTrackbarPos(nId, nPos);
}

void CMemoryDialog::ClickCheckBox(int nId)
{
    if (CControl* p = Find(nId, EControlKind::AutoCheckBox)) {
        p->m_nCheck = p->m_nCheck == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    }
}

void CMemoryDialog::TypeText(int nId, const CString& strText)
{
    // Works on a control of any kind, since the text is not tied to one.
    SetDlgItemText(nId, strText);
}

void CMemoryDialog::QueueChosenFile(std::optional<CString> strPath)
{
    if (strPath) {
        m_chosenFiles.push_back(CStringArray{std::move(*strPath)});
    } else {
        // An entry without a value is a queued cancel, which still uses up one open-file dialog.
        m_chosenFiles.push_back(std::nullopt);
    }
}

void CMemoryDialog::QueueChosenFiles(std::optional<CStringArray> paths)
{
    m_chosenFiles.push_back(std::move(paths));
}

const CStringArray& CMemoryDialog::GetListLines(int nId) const
{
    // Static, so that the reference returned for an unknown id stays valid after the call.
    static const CStringArray kNone;
    auto it = m_controls.find(nId);
    return it != m_controls.end() ? it->second.m_lines : kNone;
}

int CMemoryDialog::AddListString(int nId, const CString& strText)
{
    CControl* p = Find(nId, EControlKind::ListBox);
    if (p == nullptr) {
        return LB_ERR;
    }
    p->m_lines.push_back(strText);
    // The index of the new line: adding to a list of three returns 3. The selection does not move.
    return static_cast<int>(p->m_lines.size()) - 1;
}

int CMemoryDialog::GetListCount(int nId)
{
    CControl* p = Find(nId, EControlKind::ListBox);
    return p != nullptr ? static_cast<int>(p->m_lines.size()) : LB_ERR;
}

CString CMemoryDialog::GetListText(int nId, int nIndex)
{
    CControl* p = Find(nId, EControlKind::ListBox);
    if (p == nullptr || nIndex < 0 || static_cast<std::size_t>(nIndex) >= p->m_lines.size()) {
        return CString();
    }
    return p->m_lines[static_cast<std::size_t>(nIndex)];
}

int CMemoryDialog::GetListSelection(int nId)
{
    CControl* p = Find(nId, EControlKind::ListBox);
    return p != nullptr ? p->m_nSelection : LB_ERR;
}

int CMemoryDialog::DeleteListString(int nId, int nIndex)
{
    CControl* p = Find(nId, EControlKind::ListBox);
    if (p == nullptr || nIndex < 0 || static_cast<std::size_t>(nIndex) >= p->m_lines.size()) {
        return LB_ERR;
    }
    p->m_lines.erase(p->m_lines.begin() + nIndex);
    // As a list box does: the selected line gone means no selection.
    if (p->m_nSelection == nIndex) {
        p->m_nSelection = LB_ERR;
    } else if (p->m_nSelection > nIndex) {
        --p->m_nSelection;
    }
    return static_cast<int>(p->m_lines.size());
}

void CMemoryDialog::SetTrackbarRange(int nId, int nMin, int nMax)
{
    if (CControl* p = Find(nId, EControlKind::Trackbar)) {
        p->m_nMin = nMin;
        // std::clamp needs its low bound no higher than its high one, so a reversed range
        // collapses to its minimum: 10 to 5 becomes 10 to 10, and the position 10.
        p->m_nMax = std::max(nMin, nMax);
        p->m_nPos = std::clamp(p->m_nPos, p->m_nMin, p->m_nMax);
    }
}

int CMemoryDialog::GetTrackbarPos(int nId)
{
    CControl* p = Find(nId, EControlKind::Trackbar);
    return p != nullptr ? p->m_nPos : 0;
}

void CMemoryDialog::SetTrackbarPos(int nId, int nPos)
{
    if (CControl* p = Find(nId, EControlKind::Trackbar)) {
        p->m_nPos = std::clamp(nPos, p->m_nMin, p->m_nMax);
    }
}

UINT CMemoryDialog::IsDlgButtonChecked(int nId)
{
    CControl* p = Find(nId, EControlKind::AutoCheckBox);
    return p != nullptr ? p->m_nCheck : BST_UNCHECKED;
}

void CMemoryDialog::CheckDlgButton(int nId, UINT nCheck)
{
    if (CControl* p = Find(nId, EControlKind::AutoCheckBox)) {
        // Any state other than unchecked is stored as checked, so a control holds just two states.
        p->m_nCheck = nCheck == BST_UNCHECKED ? BST_UNCHECKED : BST_CHECKED;
    }
}

CString CMemoryDialog::GetDlgItemText(int nId)
{
    auto it = m_controls.find(nId);
    return it != m_controls.end() ? it->second.m_strText : CString();
}

void CMemoryDialog::SetDlgItemText(int nId, const CString& strText)
{
    auto it = m_controls.find(nId);
    if (it != m_controls.end()) {
        it->second.m_strText = strText;
    }
}

void CMemoryDialog::EndDialog(INT_PTR nResult)
{
    // Only records the end: the procedure runs on to its return, and a later call replaces the
    // result.
    m_bEnded = true;
    m_nResult = nResult;
}

int CMemoryDialog::MessageBox(const CString& strText, const CString& strCaption, UINT nType)
{
    m_messages.push_back({strText, strCaption, nType});
    return GetDefaultMessageBoxAnswer(nType);
}

BOOL CMemoryDialog::GetOpenFileNames(const COpenFileRequest& request, CStringArray* pPaths)
{
    // Recorded before an answer is looked for, so cancelled dialogs are listed too.
    m_fileFilters.push_back(request.m_strFilter);
    m_openFileRequests.push_back(request);
    if (m_chosenFiles.empty()) {
        return FALSE;
    }
    std::optional<CStringArray> chosen = std::move(m_chosenFiles.front());
    m_chosenFiles.pop_front();
    // An empty list counts as a cancel. On FALSE, pPaths is left as it was, but the queue entry is
    // spent.
    if (!chosen || chosen->empty()) {
        return FALSE;
    }
    if (!request.m_bMultiSelect) {
        // The list is known not to be empty here, so this can only shorten it, never add a blank
        // path.
        chosen->resize(1);
    }
    *pPaths = std::move(*chosen);
    return TRUE;
}
