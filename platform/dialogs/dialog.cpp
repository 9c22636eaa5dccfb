// The dialog interface's one-file chooser, written over the chooser of
// several files (kept out of line: GCC 12 at -O3 warns falsely on it inlined).
#include "platform/dialogs/dialog.h"

BOOL CDialog::GetOpenFileName(const CString& strFilter, CString* pstrPath, const CString& strTitle)
{
    CStringArray paths;
    if (!GetOpenFileNames(COpenFileRequest{strTitle, strFilter, FALSE}, &paths) || paths.empty()) {
        return FALSE;
    }
    *pstrPath = paths.front();
    return TRUE;
}
