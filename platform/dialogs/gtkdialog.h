// The dialog manager's GTK 3 back end: builds a dialog from its template,
// runs it modally and routes clicks, Enter, Escape and the close button to
// the dialog procedure. No GTK type shows here, so callers need no GTK
// headers.
#pragma once

#include "platform/dialogs/dialog.h"
#include "platform/dialogs/dlgtemplate.h"

struct CGtkDialogOptions {
    // Owned by the window that has the input focus, when there is one;
    // otherwise the dialog has no owner.
    BOOL m_bOwnedByFocus = FALSE;
    // Each control's place on the screen, and every message box and
    // open-file dialog, as "pixsav-trace:" lines on stderr.
    BOOL m_bTrace = FALSE;
};

// The result EndDialog gave, or -1 with the reason in *pstrError when the
// display cannot be opened.
INT_PTR DialogBoxGtk(const CDialogTemplate& dialogTemplate, DLGPROC pfnProc, const CGtkDialogOptions& options,
                     CString* pstrError);
