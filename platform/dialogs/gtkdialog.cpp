// The GTK 3 dialog: one widget per template control on a fixed layout,
// dialog units turned into pixels from the dialog font's average character
// size, the template's font replaced by the desktop's (gtk-font-name), the
// paddings made small enough that every control keeps its template size,
// and the template's accessible names and labels given to the controls.
#include "platform/dialogs/gtkdialog.h"

#include "platform/dialogs/filefilter.h"
#include "platform/dialogs/gtktrackbar.h"
#include "platform/dialogs/messagebox.h"
#include "platform/x11/displayinfo.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

// MeasureBaseUnits divides by this string's length of 52 letters, so the two must change together.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// "&Add" as GTK writes a mnemonic: "_Add"; "&&" is a plain "&" and a plain
// "_" must be doubled.
CString ToGtkMnemonic(const CString& strText)
{
    CString str;
    for (std::size_t i = 0; i < strText.size(); ++i) {
        const char c = strText[i];
        // A '&' at the very end has no letter to mark, so it falls through to the last branch and
        // is kept as a plain character.
        if (c == '&' && i + 1 < strText.size()) {
            ++i;
            str += strText[i] == '&' ? "&" : CString("_") + strText[i];
        } else if (c == '_') {
            str += "__";
        } else {
            str += c;
        }
    }
    return str;
}

// Dialog units to pixels, rounded as the platform's MulDiv rounds.
int MulDivRound(int n, int nMul, int nDiv)
{
    // The product is formed in 64 bits so that it cannot overflow an int. Halves round away from
    // zero: 7 * 6 / 4 is 10.5 and gives (42 + 2) / 4 = 11, and -7 gives -11. A positive nDiv is
    // expected.
    const long long l = static_cast<long long>(n) * nMul;
    return static_cast<int>(l >= 0 ? (l + nDiv / 2) / nDiv : -((-l + nDiv / 2) / nDiv));
}

// The dialog's own look: paddings scaled by the logical DPI, so a control
// is never larger than its template. The text keeps the desktop's font.
CString MakeStyleSheet(int nDpi)
{
    auto px = [nDpi](int n) { return std::to_string(static_cast<int>(std::lround(n * nDpi / 96.0))) + "px"; };
    CString strCss;
    strCss += ".pixsav-dialog button { padding: 0 " + px(4) + "; min-height: 0; min-width: 0; }\n";
    strCss += ".pixsav-dialog checkbutton { padding: 0; min-height: 0; }\n";
    strCss += ".pixsav-dialog check { min-width: " + px(12) + "; min-height: " + px(12) + "; margin: 0 " + px(4) +
              " 0 0; }\n";
    strCss += ".pixsav-dialog entry { min-height: 0; padding: 0 " + px(3) + "; }\n";
    strCss += ".pixsav-dialog scale { padding: 0 " + px(6) + "; min-height: 0; }\n";
    strCss += ".pixsav-dialog scale slider { min-width: " + px(12) + "; min-height: " + px(12) + "; margin: -" + px(5) +
              "; }\n";
    strCss += ".pixsav-dialog treeview { padding: 0 " + px(2) + "; }\n";
    strCss += ".pixsav-dialog frame > border { border-radius: 0; }\n";
    return strCss;
}

// Puts a list's cursor on its first line without selecting it, as a list
// box shows its focus; a GtkTreeView would otherwise select the first line
// when it gets the focus.
void PlaceCursorUnselected(GtkTreeView* pView)
{
    GtkTreePath* pCursor = nullptr;
    gtk_tree_view_get_cursor(pView, &pCursor, nullptr);
    if (pCursor != nullptr) {
        gtk_tree_path_free(pCursor);
        return;
    }
    if (gtk_tree_model_iter_n_children(gtk_tree_view_get_model(pView), nullptr) == 0) {
        return;
    }
    GtkTreeSelection* pSelection = gtk_tree_view_get_selection(pView);
    gtk_tree_selection_set_select_function(
        pSelection,
        [](GtkTreeSelection*, GtkTreeModel*, GtkTreePath*, gboolean, gpointer) -> gboolean { return FALSE; }, nullptr,
        nullptr);
    GtkTreePath* pFirst = gtk_tree_path_new_first();
    gtk_tree_view_set_cursor(pView, pFirst, nullptr, FALSE);
    gtk_tree_path_free(pFirst);
    gtk_tree_selection_set_select_function(pSelection, nullptr, nullptr, nullptr);
}

// The window that has the focus, as the window manager knows it: the
// nearest ancestor carrying WM_STATE, else the focus window's top level.
// None when nothing has the focus.
Window FindFocusedWindow(GdkDisplay* pGdkDisplay)
{
    // The Xlib calls below need an X11 display; Run checks for one before it calls this.
    Display* pDisplay = GDK_DISPLAY_XDISPLAY(pGdkDisplay);
    Window focus = None;
    int nRevert = 0;
    XGetInputFocus(pDisplay, &focus, &nRevert);
    const Window root = DefaultRootWindow(pDisplay);
    // PointerRoot means that the focus follows the pointer, and neither it nor the root window is
    // a window that could own the dialog.
    if (focus == None || focus == PointerRoot || focus == root) {
        return None;
    }
    // The focus window belongs to another client and may vanish during the walk. Without the trap
    // the resulting X error would end the program.
    gdk_x11_display_error_trap_push(pGdkDisplay);
    const Atom wmState = XInternAtom(pDisplay, "WM_STATE", False);
    Window w = focus;
    Window topLevel = None;
    // Climbs from the focus window towards the root, as toolkits often put the focus on an inner
    // child window. The depth limit bounds the number of round trips to the X server.
    for (int nDepth = 0; nDepth < 64 && w != None && w != root; ++nDepth) {
        Atom type = None;
        int nFormat = 0;
        unsigned long nItems = 0, nAfter = 0;
        unsigned char* pData = nullptr;
        // A length of zero asks for no data, only whether the property exists. The type comes back
        // as None when it does not.
        if (XGetWindowProperty(pDisplay, w, wmState, 0, 0, False, AnyPropertyType, &type, &nFormat, &nItems, &nAfter,
                               &pData) == Success) {
            if (pData != nullptr) {
                XFree(pData);
            }
            if (type != None) {
                break;
            }
        }
        Window parent = None, rootReturn = None;
        Window* pChildren = nullptr;
        unsigned nChildren = 0;
        if (!XQueryTree(pDisplay, w, &rootReturn, &parent, &pChildren, &nChildren)) {
            w = None;
            break;
        }
        if (pChildren != nullptr) {
            XFree(pChildren);
        }
        // Remembers the window just left. When its parent turns out to be the root, this is the
        // top level that serves as the fallback.
        topLevel = w;
        w = parent;
    }
    // Popping the trap waits for the server, so errors of the calls above are counted here. After
    // an error the windows found may be stale, and none is returned.
    const bool bFailed = gdk_x11_display_error_trap_pop(pGdkDisplay) != 0;
    if (bFailed) {
        return None;
    }
    // w is still a real window when the loop stopped at WM_STATE; it is the root when the climb
    // found no such window, and then topLevel is used.
    return w != None && w != root ? w : topLevel;
}

class CGtkDialog : public CDialog {
public:
    CGtkDialog(const CDialogTemplate& dialogTemplate, DLGPROC pfnProc, const CGtkDialogOptions& options)
        : m_template(dialogTemplate), m_pfnProc(pfnProc), m_options(options)
    {
    }
    ~CGtkDialog() override
    {
        // Destroying the window destroys the child widgets too, and with them the list stores they
        // hold. The pointer is null if Run never built the window.
        if (m_pWindow != nullptr) {
            gtk_widget_destroy(m_pWindow);
        }
    }

    INT_PTR Run();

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
        GtkWidget* m_pWidget; // what the procedure addresses; focus lands here
        GtkListStore* m_pStore = nullptr;
        GtkCellRenderer* m_pCell = nullptr; // a list's text cell
    };

    void MeasureBaseUnits();
    // A horizontal dialog unit is a quarter of the base width: with a base of 6, 100 units are 150
    // pixels.
    int ToPixelsX(int n) const { return MulDivRound(n, m_nBaseX, 4); }
    // A vertical unit is an eighth of the base height: with a base of 13, 8 units are 13 pixels.
    int ToPixelsY(int n) const { return MulDivRound(n, m_nBaseY, 8); }
    GtkWidget* MakeControl(const CDialogItemTemplate& item, CControl* pControl);
    void Build();
    // Null when the id is unknown or belongs to a control of another kind, so callers can use the
    // result without checking the widget's type again.
    CControl* Find(int nId, EControlKind kind);
    void SendCommand(int nId);
    void TraceLayout();
    GtkWindow* GetTransientParent() const { return GTK_WINDOW(m_pWindow); }

    static void OnClicked(GtkWidget* pWidget, gpointer pData);
    static gboolean OnKeyPress(GtkWidget* pWidget, GdkEventKey* pEvent, gpointer pData);
    static gboolean OnDelete(GtkWidget* pWidget, GdkEvent* pEvent, gpointer pData);
    static gboolean OnMnemonic(GtkWidget* pWidget, gboolean bGroupCycling, gpointer pData);
    static void FitChooser(GtkWidget* pChooser, gpointer pData);
    static gboolean OnListTooltip(GtkWidget* pWidget, gint x, gint y, gboolean bKeyboard, GtkTooltip* pTooltip,
                                  gpointer pData);
    void SetAccessibility();
    void ShowDeferredMessages();

    const CDialogTemplate& m_template;
    DLGPROC m_pfnProc;
    CGtkDialogOptions m_options;
    GtkWidget* m_pWindow = nullptr;
    GtkWidget* m_pLayout = nullptr;
    std::map<int, CControl> m_controls;
    std::vector<GtkWidget*> m_items;          // the outer widget of each template item
    std::vector<GtkWidget*> m_controlWidgets; // the control itself (a list's view, not its scroller)
    // Message boxes asked for before the dialog is on the screen, shown
    // once it is, above it.
    struct CDeferredMessage {
        CString m_strText;
        CString m_strCaption;
        UINT m_nType;
    };
    std::vector<CDeferredMessage> m_deferred;
    bool m_bShown = false;
    int m_nBaseX = 6;
    int m_nBaseY = 13;
    int m_nDpi = 96;  // logical: what GTK multiplies by the window scale
    int m_nScale = 1; // the monitor's scale factor
    int m_nDefaultId = IDOK;
    CString m_strLastFolder; // of the last file an open-file dialog gave
    bool m_bEnded = false;
    INT_PTR m_nResult = 0;
};

void CGtkDialog::MeasureBaseUnits()
{
    // The average width of the 52 letters and the font's full height, as
    // the platform measures a dialog font.
    PangoLayout* pLayout = gtk_widget_create_pango_layout(m_pLayout, kAlphabet);
    // The layout is made from m_pLayout, so its font comes from the style sheet. The sheet must be
    // installed and m_pLayout must be inside the classed window before this runs, or the theme's
    // font would be measured.
    int nWidth = 0, nHeight = 0;
    pango_layout_get_pixel_size(pLayout, &nWidth, &nHeight);
    PangoContext* pContext = pango_layout_get_context(pLayout);
    PangoFontMetrics* pMetrics = pango_context_get_metrics(pContext, pango_context_get_font_description(pContext),
                                                           nullptr);
    const int nAscent = pango_font_metrics_get_ascent(pMetrics);
    const int nDescent = pango_font_metrics_get_descent(pMetrics);
    pango_font_metrics_unref(pMetrics);
    g_object_unref(pLayout);
    // Halving the width over 26 with one added rounds the average of 52 letters to the nearest
    // pixel: 312 pixels give 12, then 13 / 2 = 6. The floor of 1 keeps a failed measurement from
    // shrinking the dialog to nothing.
    m_nBaseX = std::max(1, (nWidth / 26 + 1) / 2);
    // Pango metrics count PANGO_SCALE (1024) units to the pixel, and the sum is rounded up so that
    // no line is cut: 13312 gives 13 and 13313 gives 14.
    m_nBaseY = std::max(1, (nAscent + nDescent + PANGO_SCALE - 1) / PANGO_SCALE);
}

GtkWidget* CGtkDialog::MakeControl(const CDialogItemTemplate& item, CControl* pControl)
{
    const CString strMnemonic = ToGtkMnemonic(item.m_strText);
    GtkWidget* pWidget = nullptr;
    GtkWidget* pOuter = nullptr;
    switch (item.m_kind) {
    case EControlKind::ListBox: {
        pControl->m_pStore = gtk_list_store_new(1, G_TYPE_STRING);
        pWidget = gtk_tree_view_new_with_model(GTK_TREE_MODEL(pControl->m_pStore));
        g_object_unref(pControl->m_pStore); // the view holds it
        gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(pWidget), FALSE);
        gtk_tree_view_set_enable_search(GTK_TREE_VIEW(pWidget), FALSE);
        // A line too long for the list loses its start, so a picture's
        // file name always shows; the full line is its tooltip.
        pControl->m_pCell = gtk_cell_renderer_text_new();
        g_object_set(pControl->m_pCell, "ellipsize", PANGO_ELLIPSIZE_START, nullptr);
        gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(pWidget), -1, "", pControl->m_pCell, "text", 0,
                                                    nullptr);
        gtk_widget_set_has_tooltip(pWidget, TRUE);
        g_signal_connect(pWidget, "query-tooltip", G_CALLBACK(OnListTooltip), nullptr);
        gtk_tree_selection_set_mode(gtk_tree_view_get_selection(GTK_TREE_VIEW(pWidget)), GTK_SELECTION_SINGLE);
        pOuter = gtk_scrolled_window_new(nullptr, nullptr);
        // Lines are shortened to the list's width, so no line needs the
        // horizontal scroll bar the template asks for.
        const GtkPolicyType h = GTK_POLICY_NEVER;
        const GtkPolicyType v = item.m_nStyle & styleVScroll ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER;
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(pOuter), h, v);
        gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(pOuter),
                                            item.m_nStyle & styleBorder ? GTK_SHADOW_IN : GTK_SHADOW_NONE);
        gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(pOuter), FALSE);
        gtk_container_add(GTK_CONTAINER(pOuter), pWidget);
        break;
    }
    case EControlKind::PushButton:
    case EControlKind::DefPushButton:
        pWidget = gtk_button_new_with_mnemonic(strMnemonic.c_str());
        g_signal_connect(pWidget, "clicked", G_CALLBACK(OnClicked), this);
        g_signal_connect(pWidget, "mnemonic-activate", G_CALLBACK(OnMnemonic), nullptr);
        if (item.m_kind == EControlKind::DefPushButton) {
            gtk_widget_set_can_default(pWidget, TRUE);
            m_nDefaultId = item.m_nId;
        }
        break;
    case EControlKind::AutoCheckBox:
        pWidget = gtk_check_button_new_with_mnemonic(strMnemonic.c_str());
        g_signal_connect(pWidget, "clicked", G_CALLBACK(OnClicked), this);
        g_signal_connect(pWidget, "mnemonic-activate", G_CALLBACK(OnMnemonic), nullptr);
        break;
    case EControlKind::Edit:
        pWidget = gtk_entry_new();
        gtk_entry_set_activates_default(GTK_ENTRY(pWidget), TRUE);
        gtk_entry_set_has_frame(GTK_ENTRY(pWidget), item.m_nStyle & styleBorder ? TRUE : FALSE);
        gtk_entry_set_width_chars(GTK_ENTRY(pWidget), 1);
        gtk_entry_set_text(GTK_ENTRY(pWidget), item.m_strText.c_str());
        break;
    case EControlKind::GroupBox:
        pWidget = gtk_frame_new(nullptr);
        if (!item.m_strText.empty()) {
            GtkWidget* pLabel = gtk_label_new_with_mnemonic(strMnemonic.c_str());
            gtk_frame_set_label_widget(GTK_FRAME(pWidget), pLabel);
        }
        gtk_frame_set_label_align(GTK_FRAME(pWidget), 0.03f, 0.5f);
        break;
    case EControlKind::LeftText:
    case EControlKind::RightText:
        pWidget = gtk_label_new_with_mnemonic(strMnemonic.c_str());
        gtk_label_set_xalign(GTK_LABEL(pWidget), item.m_kind == EControlKind::LeftText ? 0.0f : 1.0f);
        gtk_label_set_yalign(GTK_LABEL(pWidget), 0.0f);
        break;
    case EControlKind::Trackbar:
        pWidget = CreateTrackbarWidget(item.m_nStyle & styleHorz || !(item.m_nStyle & styleVScroll)
                                           ? GTK_ORIENTATION_HORIZONTAL
                                           : GTK_ORIENTATION_VERTICAL,
                                       kTrackbarDefaultMin, kTrackbarDefaultMax);
        gtk_scale_set_draw_value(GTK_SCALE(pWidget), FALSE);
        gtk_scale_set_digits(GTK_SCALE(pWidget), 0);
        gtk_range_set_round_digits(GTK_RANGE(pWidget), 0);
        gtk_range_set_increments(GTK_RANGE(pWidget), 1, 20);
        break;
    }
    gtk_widget_set_can_focus(pWidget, item.m_nStyle & styleTabStop ? TRUE : FALSE);
    pControl->m_kind = item.m_kind;
    pControl->m_pWidget = pWidget;
    g_object_set_data(G_OBJECT(pWidget), "pixsav-id", GINT_TO_POINTER(item.m_nId));
    return pOuter != nullptr ? pOuter : pWidget;
}

void CGtkDialog::Build()
{
    m_pWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_style_context_add_class(gtk_widget_get_style_context(m_pWindow), "pixsav-dialog");
    gtk_window_set_title(GTK_WINDOW(m_pWindow), m_template.m_strCaption.c_str());
    gtk_window_set_resizable(GTK_WINDOW(m_pWindow), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(m_pWindow), GDK_WINDOW_TYPE_HINT_DIALOG);
    g_signal_connect(m_pWindow, "key-press-event", G_CALLBACK(OnKeyPress), this);
    g_signal_connect(m_pWindow, "delete-event", G_CALLBACK(OnDelete), this);
    m_pLayout = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(m_pWindow), m_pLayout);
    MeasureBaseUnits();
    gtk_widget_set_size_request(m_pLayout, ToPixelsX(m_template.m_units.cx), ToPixelsY(m_template.m_units.cy));

    // Frames go on the layout first, so the controls they frame draw over
    // them; the focus still moves in template order.
    m_items.assign(m_template.m_items.size(), nullptr);
    m_controlWidgets.assign(m_template.m_items.size(), nullptr);
    GList* pFocusChain = nullptr;
    for (int nPass = 0; nPass < 2; ++nPass) {
        for (std::size_t i = 0; i < m_template.m_items.size(); ++i) {
            const CDialogItemTemplate& item = m_template.m_items[i];
            if ((item.m_kind == EControlKind::GroupBox) != (nPass == 0)) {
                continue;
            }
            CControl control{};
            GtkWidget* pOuter = MakeControl(item, &control);
            const CDialogUnits& u = item.m_units;
            gtk_widget_set_size_request(pOuter, ToPixelsX(u.cx), ToPixelsY(u.cy));
            gtk_fixed_put(GTK_FIXED(m_pLayout), pOuter, ToPixelsX(u.x), ToPixelsY(u.y));
            m_items[i] = pOuter;
            m_controlWidgets[i] = control.m_pWidget;
            if (item.m_nId != -1) {
                m_controls.emplace(item.m_nId, control);
            }
        }
    }
    for (GtkWidget* pOuter : m_items) {
        pFocusChain = g_list_append(pFocusChain, pOuter);
    }
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_focus_chain(GTK_CONTAINER(m_pLayout), pFocusChain);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_list_free(pFocusChain);
    if (CControl* pDefault = Find(m_nDefaultId, EControlKind::DefPushButton)) {
        gtk_widget_grab_default(pDefault->m_pWidget);
    }
    SetAccessibility();
}

void CGtkDialog::SetAccessibility()
{
    // The widget whose text labels item i: a static text itself, a group
    // box's title, or a control with a text of its own (a check box).
    auto labelOf = [this](int i) -> GtkWidget* {
        GtkWidget* pWidget = m_controlWidgets[static_cast<std::size_t>(i)];
        return GTK_IS_FRAME(pWidget) ? gtk_frame_get_label_widget(GTK_FRAME(pWidget)) : pWidget;
    };
    auto textOf = [&](int i) -> CString {
        GtkWidget* pLabel = labelOf(i);
        if (GTK_IS_LABEL(pLabel)) {
            return gtk_label_get_text(GTK_LABEL(pLabel));
        }
        return CString();
    };
    for (std::size_t i = 0; i < m_template.m_items.size(); ++i) {
        const CDialogItemTemplate& item = m_template.m_items[i];
        GtkWidget* pControl = m_controlWidgets[i];
        AtkObject* pAccessible = gtk_widget_get_accessible(pControl);
        if (!item.m_strAccessibleName.empty()) {
            atk_object_set_name(pAccessible, item.m_strAccessibleName.c_str());
        }
        for (const int nLabel : item.m_labels) {
            GtkWidget* pLabel = labelOf(nLabel);
            if (pLabel == nullptr) {
                continue;
            }
            // A text's mnemonic, if any, goes to the control; a check box
            // that labels a field keeps its own. GTK relates only the
            // first of several labels, so each is related here.
            if (GTK_IS_LABEL(pLabel)) {
                gtk_label_set_mnemonic_widget(GTK_LABEL(pLabel), pControl);
            }
            AtkObject* pLabelAccessible = gtk_widget_get_accessible(pLabel);
            atk_object_add_relationship(pAccessible, ATK_RELATION_LABELLED_BY, pLabelAccessible);
            atk_object_add_relationship(pLabelAccessible, ATK_RELATION_LABEL_FOR, pAccessible);
        }
        if (item.m_kind == EControlKind::Trackbar && item.m_nLowEndLabel != -1 && item.m_nHighEndLabel != -1) {
            SetTrackbarEndTexts(pControl, textOf(item.m_nLowEndLabel).c_str(), textOf(item.m_nHighEndLabel).c_str());
        }
    }
}

gboolean CGtkDialog::OnListTooltip(GtkWidget* pWidget, gint x, gint y, gboolean bKeyboard, GtkTooltip* pTooltip,
                                   gpointer)
{
    GtkTreeView* pView = GTK_TREE_VIEW(pWidget);
    GtkTreeModel* pModel = nullptr;
    GtkTreePath* pPath = nullptr;
    GtkTreeIter iter;
    if (!gtk_tree_view_get_tooltip_context(pView, &x, &y, bKeyboard, &pModel, &pPath, &iter)) {
        return FALSE;
    }
    gchar* pszLine = nullptr;
    gtk_tree_model_get(pModel, &iter, 0, &pszLine, -1);
    const gboolean bShown = pszLine != nullptr && *pszLine != '\0';
    if (bShown) {
        gtk_tooltip_set_text(pTooltip, pszLine); // plain text: a path may hold '<' or '&'
        gtk_tree_view_set_tooltip_row(pView, pTooltip, pPath);
    }
    g_free(pszLine);
    gtk_tree_path_free(pPath);
    return bShown;
}

CGtkDialog::CControl* CGtkDialog::Find(int nId, EControlKind kind)
{
    auto it = m_controls.find(nId);
    if (it == m_controls.end()) {
        return nullptr;
    }
    const EControlKind have = it->second.m_kind;
    // Plain and default push buttons count as one kind, so a caller may ask for either.
    const bool bButtonLike = (kind == EControlKind::PushButton || kind == EControlKind::DefPushButton) &&
                             (have == EControlKind::PushButton || have == EControlKind::DefPushButton);
    return have == kind || bButtonLike ? &it->second : nullptr;
}

void CGtkDialog::SendCommand(int nId)
{
    // Events can still arrive after EndDialog, for example while Run drains the queue. They must
    // not reach a procedure that has finished.
    if (!m_bEnded) {
        // WM_COMMAND carries the id in the low word, and a zero high word means a click. The mask
        // keeps a negative id out of the high word: -1 becomes 65535.
        m_pfnProc(GetSafeHwnd(), WM_COMMAND, static_cast<WPARAM>(nId & 0xFFFF), 0);
    }
}

void CGtkDialog::OnClicked(GtkWidget* pWidget, gpointer pData)
{
    static_cast<CGtkDialog*>(pData)->SendCommand(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(pWidget), "pixsav-id")));
}

gboolean CGtkDialog::OnKeyPress(GtkWidget* pWidget, GdkEventKey* pEvent, gpointer pData)
{
    CGtkDialog* pThis = static_cast<CGtkDialog*>(pData);
    // Leaves out Num Lock and Caps Lock, which would otherwise make a plain Escape or Enter look
    // like a key with a modifier.
    const guint nMods = pEvent->state & gtk_accelerator_get_default_mod_mask();
    if (pEvent->keyval == GDK_KEY_Escape && nMods == 0) {
        pThis->SendCommand(IDCANCEL);
        // TRUE stops GTK from passing the key on to the focused control.
        return TRUE;
    }
    if ((pEvent->keyval == GDK_KEY_Return || pEvent->keyval == GDK_KEY_KP_Enter) && nMods == 0) {
        // Enter on a push button presses that button; anywhere else the
        // default button.
        GtkWidget* pFocus = gtk_window_get_focus(GTK_WINDOW(pWidget));
        // A check box is a GtkButton as well, but Enter must not toggle it, so toggle buttons are
        // excluded and Enter goes to the default button.
        if (pFocus != nullptr && GTK_IS_BUTTON(pFocus) && !GTK_IS_TOGGLE_BUTTON(pFocus)) {
            // GTK then delivers Enter to the focused button, whose "clicked" signal reaches
            // SendCommand through OnClicked.
            return FALSE;
        }
        pThis->SendCommand(pThis->m_nDefaultId);
        return TRUE;
    }
    return FALSE;
}

gboolean CGtkDialog::OnMnemonic(GtkWidget* pWidget, gboolean bGroupCycling, gpointer)
{
    // GTK clicks a button a quarter second after its mnemonic, and drops a
    // second mnemonic meanwhile, so Alt+R and then Down would remove the
    // line Down moved to. The click is made at once instead; a check box
    // takes the focus as well, as GTK gives it.
    if (bGroupCycling || !gtk_widget_is_sensitive(pWidget)) {
        return FALSE; // several controls share the letter: GTK moves the focus among them
    }
    if (GTK_IS_TOGGLE_BUTTON(pWidget) && gtk_widget_get_can_focus(pWidget)) {
        gtk_widget_grab_focus(pWidget);
    }
    gtk_button_clicked(GTK_BUTTON(pWidget));
    return TRUE;
}

gboolean CGtkDialog::OnDelete(GtkWidget*, GdkEvent*, gpointer pData)
{
    // The close button arrives as Cancel; the procedure ends the dialog.
    static_cast<CGtkDialog*>(pData)->SendCommand(IDCANCEL);
    // TRUE keeps GTK from destroying the window on its own. The procedure may refuse to close, and
    // m_pWindow is still used by Run and the destructor.
    return TRUE;
}

void CGtkDialog::TraceLayout()
{
    // Wait until the window is on the screen at its final size.
    for (int i = 0; i < 2000 && !gtk_widget_get_mapped(m_pWindow); ++i) {
        gtk_main_iteration_do(FALSE);
        g_usleep(1000);
    }
    while (gtk_events_pending()) {
        gtk_main_iteration_do(FALSE);
    }
    int nOriginX = 0, nOriginY = 0;
    GdkWindow* pGdkWindow = gtk_widget_get_window(m_pWindow);
    gdk_window_get_origin(pGdkWindow, &nOriginX, &nOriginY);
    const unsigned long nXid = GDK_IS_X11_WINDOW(pGdkWindow) ? GDK_WINDOW_XID(pGdkWindow) : 0;
    gchar* pszFont = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-font-name", &pszFont, nullptr);
    std::fprintf(stderr, "pixsav-trace: dialog window 0x%lx at %d %d base units %d %d dpi %d scale %d font %s\n", nXid,
                 nOriginX, nOriginY, m_nBaseX, m_nBaseY, m_nDpi, m_nScale, pszFont != nullptr ? pszFont : "");
    g_free(pszFont);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(m_items[i], m_pWindow, 0, 0, &x, &y);
        std::fprintf(stderr, "pixsav-trace: item %zu id %d at %d %d size %d %d\n", i, m_template.m_items[i].m_nId,
                     nOriginX + x, nOriginY + y, gtk_widget_get_allocated_width(m_items[i]),
                     gtk_widget_get_allocated_height(m_items[i]));
    }
    GtkWidget* pFocus = gtk_window_get_focus(GTK_WINDOW(m_pWindow));
    std::fprintf(stderr, "pixsav-trace: focus id %d visible %d\n",
                 pFocus != nullptr ? GPOINTER_TO_INT(g_object_get_data(G_OBJECT(pFocus), "pixsav-id")) : 0,
                 gtk_window_get_focus_visible(GTK_WINDOW(m_pWindow)) ? 1 : 0);
    // How a list shows a line too long for it, read back from its cell.
    for (const auto& [nId, control] : m_controls) {
        if (control.m_kind == EControlKind::ListBox) {
            PangoEllipsizeMode mode = PANGO_ELLIPSIZE_NONE;
            g_object_get(control.m_pCell, "ellipsize", &mode, nullptr);
            std::fprintf(stderr, "pixsav-trace: list %d ellipsize %s\n", nId,
                         mode == PANGO_ELLIPSIZE_START    ? "start"
                         : mode == PANGO_ELLIPSIZE_MIDDLE ? "middle"
                         : mode == PANGO_ELLIPSIZE_END    ? "end"
                                                          : "none");
        }
    }
    std::fflush(stderr);
}

INT_PTR CGtkDialog::Run()
{
    GdkDisplay* pGdkDisplay = gdk_display_get_default();
    GdkMonitor* pMonitor = gdk_display_get_primary_monitor(pGdkDisplay);
    if (pMonitor == nullptr && gdk_display_get_n_monitors(pGdkDisplay) > 0) {
        pMonitor = gdk_display_get_monitor(pGdkDisplay, 0);
    }
    m_nScale = pMonitor != nullptr ? std::max(1, gdk_monitor_get_scale_factor(pMonitor)) : 1;
    // GTK multiplies every size by the window scale itself, so it takes the
    // DPI per scale unit: a desktop's Xft.dpi of 192 at scale 2 is 96.
    // Given as such, a HiDPI desktop is not scaled twice. Without Xft.dpi,
    // GTK's own value stands.
    const int nXftDpi = GDK_IS_X11_DISPLAY(pGdkDisplay)
                            ? ParseXftDpi(XResourceManagerString(GDK_DISPLAY_XDISPLAY(pGdkDisplay)))
                            : 0;
    if (nXftDpi > 0) {
        m_nDpi = std::max(1, static_cast<int>(std::lround(static_cast<double>(nXftDpi) / m_nScale)));
        g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", m_nDpi * 1024, nullptr);
    } else {
        int nGtkDpi = -1;
        g_object_get(gtk_settings_get_default(), "gtk-xft-dpi", &nGtkDpi, nullptr);
        m_nDpi = nGtkDpi > 0 ? std::max(1, static_cast<int>(std::lround(nGtkDpi / 1024.0))) : 96;
    }
    GtkCssProvider* pCss = gtk_css_provider_new();
    gtk_css_provider_load_from_data(pCss, MakeStyleSheet(m_nDpi).c_str(), -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(pCss),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(pCss);

    Build();
    GdkWindow* pOwner = nullptr;
    if (m_options.m_bOwnedByFocus && GDK_IS_X11_DISPLAY(pGdkDisplay)) {
        const Window owner = FindFocusedWindow(pGdkDisplay);
        if (owner != None) {
            pOwner = gdk_x11_window_foreign_new_for_display(pGdkDisplay, owner);
        }
    }
    // The template's place: on the owner's area, or on the screen.
    int nLeft = ToPixelsX(m_template.m_units.x), nTop = ToPixelsY(m_template.m_units.y);
    if (pOwner != nullptr) {
        int nOwnerX = 0, nOwnerY = 0;
        gdk_window_get_origin(pOwner, &nOwnerX, &nOwnerY);
        nLeft += nOwnerX;
        nTop += nOwnerY;
    }
    // Kept on the monitor, as a large DPI can push the template's place
    // past its edge.
    GdkRectangle area{0, 0, 0, 0};
    if (GdkMonitor* pMonitor = gdk_display_get_monitor_at_point(pGdkDisplay, nLeft, nTop)) {
        gdk_monitor_get_workarea(pMonitor, &area);
        const int nWidth = ToPixelsX(m_template.m_units.cx), nHeight = ToPixelsY(m_template.m_units.cy);
        nLeft = std::max(area.x, std::min(nLeft, area.x + area.width - nWidth));
        nTop = std::max(area.y, std::min(nTop, area.y + area.height - nHeight));
    }
    gtk_window_move(GTK_WINDOW(m_pWindow), nLeft, nTop);

    const BOOL bDefaultFocus = m_pfnProc(GetSafeHwnd(), WM_INITDIALOG, 0, 0);
    if (!m_bEnded) {
        gtk_widget_show_all(m_pLayout);
        gtk_widget_realize(m_pWindow);
        if (pOwner != nullptr) {
            gdk_window_set_transient_for(gtk_widget_get_window(m_pWindow), pOwner);
            gtk_window_set_modal(GTK_WINDOW(m_pWindow), TRUE);
        }
        if (bDefaultFocus) {
            for (GtkWidget* pOuter : m_items) {
                GtkWidget* pFocus = GTK_IS_SCROLLED_WINDOW(pOuter) ? gtk_bin_get_child(GTK_BIN(pOuter)) : pOuter;
                if (gtk_widget_get_can_focus(pFocus)) {
                    gtk_widget_grab_focus(pFocus);
                    break;
                }
            }
        }
        gtk_widget_show(m_pWindow);
        // The focus shows from the start, not only after a first key.
        gtk_window_set_focus_visible(GTK_WINDOW(m_pWindow), TRUE);
        m_bShown = true;
        if (m_options.m_bTrace) {
            TraceLayout();
        }
        ShowDeferredMessages();
    }
    while (!m_bEnded) {
        gtk_main_iteration();
    }
    gtk_widget_hide(m_pWindow);
    while (gtk_events_pending()) {
        gtk_main_iteration_do(FALSE);
    }
    if (pOwner != nullptr) {
        g_object_unref(pOwner);
    }
    return m_nResult;
}

int CGtkDialog::AddListString(int nId, const CString& strText)
{
    CControl* p = Find(nId, EControlKind::ListBox);
    if (p == nullptr) {
        return LB_ERR;
    }
    GtkTreeIter iter;
    gtk_list_store_insert_with_values(p->m_pStore, &iter, -1, 0, strText.c_str(), -1);
    PlaceCursorUnselected(GTK_TREE_VIEW(p->m_pWidget));
    return gtk_tree_model_iter_n_children(GTK_TREE_MODEL(p->m_pStore), nullptr) - 1;
}

int CGtkDialog::GetListCount(int nId)
{
    CControl* p = Find(nId, EControlKind::ListBox);
    return p != nullptr ? gtk_tree_model_iter_n_children(GTK_TREE_MODEL(p->m_pStore), nullptr) : LB_ERR;
}

CString CGtkDialog::GetListText(int nId, int nIndex)
{
    CControl* p = Find(nId, EControlKind::ListBox);
    GtkTreeIter iter;
    // A negative index is refused before GTK sees it. One past the end makes the lookup fail, and
    // both give an empty string.
    if (p == nullptr || nIndex < 0 ||
        !gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(p->m_pStore), &iter, nullptr, nIndex)) {
        return CString();
    }
    gchar* psz = nullptr;
    // The model hands out a copy of the text, which has to be freed after it is put in the
    // CString.
    gtk_tree_model_get(GTK_TREE_MODEL(p->m_pStore), &iter, 0, &psz, -1);
    CString str = psz != nullptr ? psz : "";
    g_free(psz);
    return str;
}

int CGtkDialog::GetListSelection(int nId)
{
    CControl* p = Find(nId, EControlKind::ListBox);
    if (p == nullptr) {
        return LB_ERR;
    }
    GtkTreeModel* pModel = nullptr;
    GtkTreeIter iter;
    // LB_ERR also stands for a list in which no row is selected.
    if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(p->m_pWidget)), &pModel, &iter)) {
        return LB_ERR;
    }
    GtkTreePath* pPath = gtk_tree_model_get_path(pModel, &iter);
    // The list is flat, so a row's path has a single number, its index from 0.
    const int nIndex = gtk_tree_path_get_indices(pPath)[0];
    gtk_tree_path_free(pPath);
    return nIndex;
}

int CGtkDialog::DeleteListString(int nId, int nIndex)
{
    CControl* p = Find(nId, EControlKind::ListBox);
    GtkTreeIter iter;
    if (p == nullptr || nIndex < 0 ||
        !gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(p->m_pStore), &iter, nullptr, nIndex)) {
        return LB_ERR;
    }
    // Removing the cursor's line moves the cursor to the next one, and a
    // single selection follows it. A list box keeps its selection as it
    // was: none when the selected line went, else that same line. The
    // cursor stays, so the arrow keys go on from where the line was.
    const int nSelected = GetListSelection(nId);
    gtk_list_store_remove(p->m_pStore, &iter);
    GtkTreeSelection* pSelection = gtk_tree_view_get_selection(GTK_TREE_VIEW(p->m_pWidget));
    gtk_tree_selection_unselect_all(pSelection);
    if (nSelected >= 0 && nSelected != nIndex) {
        GtkTreePath* pPath = gtk_tree_path_new_from_indices(nSelected > nIndex ? nSelected - 1 : nSelected, -1);
        gtk_tree_selection_select_path(pSelection, pPath);
        gtk_tree_path_free(pPath);
    }
    return gtk_tree_model_iter_n_children(GTK_TREE_MODEL(p->m_pStore), nullptr);
}

void CGtkDialog::SetTrackbarRange(int nId, int nMin, int nMax)
{
    if (CControl* p = Find(nId, EControlKind::Trackbar)) {
        // GTK moves the current position into the new range if it lies outside, so the range
        // should be set before the position.
        gtk_range_set_range(GTK_RANGE(p->m_pWidget), nMin, nMax);
    }
}

int CGtkDialog::GetTrackbarPos(int nId)
{
    CControl* p = Find(nId, EControlKind::Trackbar);
    // The scale keeps a double, which is rounded to the nearest whole position. 0 is returned for
    // an unknown control and can also be a real position.
    return p != nullptr ? static_cast<int>(std::lround(gtk_range_get_value(GTK_RANGE(p->m_pWidget)))) : 0;
}

void CGtkDialog::SetTrackbarPos(int nId, int nPos)
{
    if (CControl* p = Find(nId, EControlKind::Trackbar)) {
        // GTK limits the value to the current range: 150 on a range of 0 to 100 becomes 100.
        gtk_range_set_value(GTK_RANGE(p->m_pWidget), nPos);
    }
}

UINT CGtkDialog::IsDlgButtonChecked(int nId)
{
    CControl* p = Find(nId, EControlKind::AutoCheckBox);
    // An id that is unknown or not a check box reads as unchecked.
    return p != nullptr && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(p->m_pWidget)) ? BST_CHECKED : BST_UNCHECKED;
}

void CGtkDialog::CheckDlgButton(int nId, UINT nCheck)
{
    if (CControl* p = Find(nId, EControlKind::AutoCheckBox)) {
        // Setting the state is no click: the procedure hears of none.
        g_signal_handlers_block_by_func(p->m_pWidget, reinterpret_cast<gpointer>(OnClicked), this);
        // GTK emits "clicked" when the state is changed from code as well, which is why OnClicked
        // is blocked around these calls. The block matches both function and dialog, and it must
        // be lifted again or later real clicks would be lost.
        gtk_toggle_button_set_inconsistent(GTK_TOGGLE_BUTTON(p->m_pWidget), FALSE);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(p->m_pWidget), nCheck != BST_UNCHECKED);
        g_signal_handlers_unblock_by_func(p->m_pWidget, reinterpret_cast<gpointer>(OnClicked), this);
    }
}

CString CGtkDialog::GetDlgItemText(int nId)
{
    // Searches the map directly instead of using Find, since several kinds of control have text.
    // The widget's type then decides how it is read.
    auto it = m_controls.find(nId);
    if (it == m_controls.end()) {
        return CString();
    }
    GtkWidget* pWidget = it->second.m_pWidget;
    if (GTK_IS_ENTRY(pWidget)) {
        return gtk_entry_get_text(GTK_ENTRY(pWidget));
    }
    // Covers check boxes too, because GtkCheckButton derives from GtkButton.
    if (GTK_IS_BUTTON(pWidget)) {
        const char* psz = gtk_button_get_label(GTK_BUTTON(pWidget));
        return psz != nullptr ? psz : "";
    }
    if (GTK_IS_LABEL(pWidget)) {
        return gtk_label_get_label(GTK_LABEL(pWidget));
    }
    // Lists, trackbars and group boxes end up here and give an empty string.
    return CString();
}

void CGtkDialog::SetDlgItemText(int nId, const CString& strText)
{
    auto it = m_controls.find(nId);
    if (it == m_controls.end()) {
        return;
    }
    GtkWidget* pWidget = it->second.m_pWidget;
    if (GTK_IS_ENTRY(pWidget)) {
        // Typed text has no mnemonics, so it is set without conversion.
        gtk_entry_set_text(GTK_ENTRY(pWidget), strText.c_str());
    } else if (GTK_IS_BUTTON(pWidget)) {
        // Buttons are created with mnemonics on, and a new label is still read that way. An
        // unconverted "_" would vanish and mark the next letter.
        gtk_button_set_label(GTK_BUTTON(pWidget), ToGtkMnemonic(strText).c_str());
    } else if (GTK_IS_LABEL(pWidget)) {
        gtk_label_set_text_with_mnemonic(GTK_LABEL(pWidget), ToGtkMnemonic(strText).c_str());
    }
}

void CGtkDialog::EndDialog(INT_PTR nResult)
{
    // Only records the end. The window and its controls stay usable until the procedure returns to
    // the loop in Run, so it may still read them after this call.
    m_bEnded = true;
    m_nResult = nResult;
}

void CGtkDialog::ShowDeferredMessages()
{
    std::vector<CDeferredMessage> messages;
    messages.swap(m_deferred);
    for (const CDeferredMessage& message : messages) {
        MessageBox(message.m_strText, message.m_strCaption, message.m_nType);
    }
}

int CGtkDialog::MessageBox(const CString& strText, const CString& strCaption, UINT nType)
{
    if (!m_bShown) {
        // Asked for while the dialog is set up: shown over the dialog once
        // it is on the screen. A box has only OK, so the answer is known.
        m_deferred.push_back({strText, strCaption, nType});
        return IDOK;
    }
    GtkMessageType type = GTK_MESSAGE_OTHER;
    switch (nType & 0x00F0) {
    case MB_ICONSTOP: type = GTK_MESSAGE_ERROR; break;
    case MB_ICONQUESTION: type = GTK_MESSAGE_QUESTION; break;
    case MB_ICONEXCLAMATION: type = GTK_MESSAGE_WARNING; break;
    case MB_ICONINFORMATION: type = GTK_MESSAGE_INFO; break;
    default: break;
    }
    if (m_options.m_bTrace) {
        std::fprintf(stderr, "pixsav-trace: message box: %s\n", strText.c_str());
        std::fflush(stderr);
    }
    GtkWidget* pBox = gtk_message_dialog_new(GetTransientParent(), GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s",
                                             strText.c_str());
    gtk_window_set_title(GTK_WINDOW(pBox), strCaption.c_str());
    gtk_dialog_run(GTK_DIALOG(pBox));
    gtk_widget_destroy(pBox);
    return IDOK;
}

void CGtkDialog::FitChooser(GtkWidget* pChooser, gpointer pData)
{
    const int nDpi = static_cast<CGtkDialog*>(pData)->m_nDpi;
    // A fallback size for when no monitor is found.
    GdkRectangle area{0, 0, 1024, 768};
    if (GdkMonitor* pMonitor = gdk_display_get_monitor_at_window(gtk_widget_get_display(pChooser),
                                                                 gtk_widget_get_window(pChooser))) {
        gdk_monitor_get_workarea(pMonitor, &area);
    }
    // Takes 720 by 520 pixels at 96 DPI, but at most nine tenths of the work area. On a 1024 by
    // 768 area that is 720 by 520 at 96 DPI, and 921 by 691 at 192 DPI, where the scaled 1440 by
    // 1040 would not fit.
    const int nWidth = std::min(area.width * 9 / 10, 720 * nDpi / 96);
    const int nHeight = std::min(area.height * 9 / 10, 520 * nDpi / 96);
    int nNowWidth = 0, nNowHeight = 0;
    gtk_window_get_size(GTK_WINDOW(pChooser), &nNowWidth, &nNowHeight);
    // A chooser that already fits keeps its size and place. Otherwise both sides are set and it is
    // centred on the work area.
    if (nNowWidth > nWidth || nNowHeight > nHeight) {
        gtk_window_resize(GTK_WINDOW(pChooser), nWidth, nHeight);
        gtk_window_move(GTK_WINDOW(pChooser), area.x + (area.width - nWidth) / 2, area.y + (area.height - nHeight) / 2);
    }
}

BOOL CGtkDialog::GetOpenFileNames(const COpenFileRequest& request, CStringArray* pPaths)
{
    // The procedure names no owner; the chooser is kept above the dialog
    // so it cannot get lost behind it.
    const CString strTitle = request.m_strTitle.empty() ? CString("Open") : request.m_strTitle;
    GtkWidget* pChooser = gtk_file_chooser_dialog_new(strTitle.c_str(), GetTransientParent(),
                                                      GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel", GTK_RESPONSE_CANCEL,
                                                      "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(pChooser), request.m_bMultiSelect);
    gtk_dialog_set_default_response(GTK_DIALOG(pChooser), GTK_RESPONSE_ACCEPT);
    // GTK sizes its chooser when it maps it, sometimes beyond a small
    // screen; this size fits on any and grows with the DPI as text does.
    g_signal_connect_after(pChooser, "map", G_CALLBACK(FitChooser), this);
    gtk_window_set_position(GTK_WINDOW(pChooser), GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(pChooser), TRUE);
    // It opens where the last file was chosen, at first in the home folder.
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(pChooser),
                                        m_strLastFolder.empty() ? g_get_home_dir() : m_strLastFolder.c_str());
    for (const CFileFilter& filter : ParseFileFilter(request.m_strFilter)) {
        GtkFileFilter* pFilter = gtk_file_filter_new();
        gtk_file_filter_set_name(pFilter, filter.m_strDescription.c_str());
        gtk_file_filter_add_custom(
            pFilter, GTK_FILE_FILTER_DISPLAY_NAME,
            [](const GtkFileFilterInfo* pInfo, gpointer pData) -> gboolean {
                return pInfo->display_name != nullptr &&
                       MatchFileFilter(*static_cast<const CFileFilter*>(pData), pInfo->display_name);
            },
            new CFileFilter(filter), [](gpointer pData) { delete static_cast<CFileFilter*>(pData); });
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(pChooser), pFilter);
    }
    if (m_options.m_bTrace) {
        std::fprintf(stderr, "pixsav-trace: open-file dialog: %s: %s\n", strTitle.c_str(), request.m_strFilter.c_str());
        std::fflush(stderr);
    }
    CStringArray paths;
    if (gtk_dialog_run(GTK_DIALOG(pChooser)) == GTK_RESPONSE_ACCEPT) {
        GSList* pNames = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(pChooser));
        for (GSList* p = pNames; p != nullptr; p = p->next) {
            paths.emplace_back(static_cast<const char*>(p->data));
        }
        g_slist_free_full(pNames, g_free);
    }
    const BOOL bChosen = paths.empty() ? FALSE : TRUE;
    if (bChosen) {
        gchar* pszFolder = g_path_get_dirname(paths.front().c_str());
        m_strLastFolder = pszFolder;
        g_free(pszFolder);
        *pPaths = std::move(paths);
    }
    gtk_widget_destroy(pChooser);
    while (gtk_events_pending()) {
        gtk_main_iteration_do(FALSE);
    }
    return bChosen;
}

} // namespace

INT_PTR DialogBoxGtk(const CDialogTemplate& dialogTemplate, DLGPROC pfnProc, const CGtkDialogOptions& options,
                     CString* pstrError)
{
    // Unlike gtk_init, this returns FALSE when no display can be opened instead of ending the
    // program, so the caller gets -1 and a message. *pstrError is written only in this case.
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* pszDisplay = std::getenv("DISPLAY");
        *pstrError = CString("cannot open the display ") +
                     (pszDisplay != nullptr ? pszDisplay : "(DISPLAY is not set)");
        return -1;
    }
    // Lives only for this call, so the caller's template need only last until the dialog has
    // ended. Its destructor removes the window after Run has fetched the result.
    CGtkDialog dialog(dialogTemplate, pfnProc, options);
    return dialog.Run();
}
