// A GtkScale subclass whose only change is its accessible: the ATK value
// interface of GTK's own scale accessible, with the end texts as the
// value's text at the ends.
#include "platform/dialogs/gtktrackbar.h"

#include <gtk/gtk-a11y.h>

#include <string>

namespace {

// Builds a GtkScale subclass whose accessible reads out an end text instead of a number at either
// end of the range. CreateTrackbarWidget makes the widget, and the first call registers its type;
// that type's class setup names the accessible type, whose value interface overrides one entry.
// The end texts live on the widget as object data under the two keys, so the accessible and
// GetTrackbarValueText both find them through MakeValueText.
const char kLowKey[] = "pixsav-low-text";
const char kHighKey[] = "pixsav-high-text";

struct CTrackbar {
    GtkScale m_parent;
};
struct CTrackbarClass {
    GtkScaleClass m_parentClass;
};
struct CTrackbarAccessible {
    GtkScaleAccessible m_parent;
};
struct CTrackbarAccessibleClass {
    GtkScaleAccessibleClass m_parentClass;
};

// The value interface of GTK's scale accessible. InitValue sets it before GetValueAndText can be
// reached through the interface.
AtkValueIface* g_pParentValue = nullptr;

// The text for the scale's position: an end's text, else the number.
gchar* MakeValueText(GtkWidget* pWidget)
{
    GtkAdjustment* pAdjustment = gtk_range_get_adjustment(GTK_RANGE(pWidget));
    const double dValue = gtk_adjustment_get_value(pAdjustment);
    const char* pszEnd = nullptr;
    // The low end is tested first, so a range with equal ends reads as the low text. With 0 to 100
    // and "Slow", "Fast": 0 gives "Slow", 100 gives "Fast", 40 gives "40".
    if (dValue <= gtk_adjustment_get_lower(pAdjustment)) {
        pszEnd = static_cast<const char*>(g_object_get_data(G_OBJECT(pWidget), kLowKey));
    } else if (dValue >= gtk_adjustment_get_upper(pAdjustment)) {
        pszEnd = static_cast<const char*>(g_object_get_data(G_OBJECT(pWidget), kHighKey));
    }
    // A new string either way, which the caller frees with g_free.
    return pszEnd != nullptr ? g_strdup(pszEnd) : g_strdup_printf("%.0f", dValue);
}

void GetValueAndText(AtkValue* pValue, gdouble* pdValue, gchar** ppszText)
{
    g_pParentValue->get_value_and_text(pValue, pdValue, ppszText);
    GtkWidget* pWidget = gtk_accessible_get_widget(GTK_ACCESSIBLE(pValue));
    if (pWidget != nullptr && ppszText != nullptr) {
        // The parent has already filled in its own text, which must be freed before it is
        // replaced; the number in pdValue stays the parent's.
        g_free(*ppszText);
        *ppszText = MakeValueText(pWidget);
    }
}

void InitValue(gpointer pInterface, gpointer)
{
    AtkValueIface* pIface = static_cast<AtkValueIface*>(pInterface);
    g_pParentValue = static_cast<AtkValueIface*>(g_type_interface_peek_parent(pIface));
    // GObject fills this table from the parent's first, so the other entries keep GTK's behaviour.
    pIface->get_value_and_text = GetValueAndText;
}

GType GetAccessibleType()
{
    static GType type = 0;
    if (type == 0) {
        type = g_type_register_static_simple(GTK_TYPE_SCALE_ACCESSIBLE, "PixsavTrackbarAccessible",
                                             sizeof(CTrackbarAccessibleClass), nullptr, sizeof(CTrackbarAccessible),
                                             nullptr, GTypeFlags(0));
        const GInterfaceInfo valueInfo = {InitValue, nullptr, nullptr};
        // The interface has to be added before the type's class is first used, hence in the same
        // block as the registration.
        g_type_add_interface_static(type, ATK_TYPE_VALUE, &valueInfo);
    }
    return type;
}

void InitTrackbarClass(gpointer pClass, gpointer)
{
    gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(pClass), GetAccessibleType());
}

GType GetTrackbarType()
{
    static GType type = 0;
    if (type == 0) {
        type = g_type_register_static_simple(GTK_TYPE_SCALE, "PixsavTrackbar", sizeof(CTrackbarClass),
                                             InitTrackbarClass, sizeof(CTrackbar), nullptr, GTypeFlags(0));
    }
    return type;
}

} // namespace

GtkWidget* CreateTrackbarWidget(GtkOrientation orientation, double dMin, double dMax)
{
    // The page size is 0 because GTK stops a range at upper minus page size; a larger one would
    // keep the slider from reaching dMax and its text.
    GtkAdjustment* pAdjustment = gtk_adjustment_new(dMin, dMin, dMax, 1, 20, 0);
    return GTK_WIDGET(g_object_new(GetTrackbarType(), "orientation", orientation, "adjustment", pAdjustment, nullptr));
}

void SetTrackbarEndTexts(GtkWidget* pTrackbar, const char* pszLow, const char* pszHigh)
{
    // Setting a key again frees the old copy, and a null clears the key, so MakeValueText falls
    // back to the number.
    g_object_set_data_full(G_OBJECT(pTrackbar), kLowKey, pszLow != nullptr ? g_strdup(pszLow) : nullptr, g_free);
    g_object_set_data_full(G_OBJECT(pTrackbar), kHighKey, pszHigh != nullptr ? g_strdup(pszHigh) : nullptr, g_free);
}

CString GetTrackbarValueText(GtkWidget* pTrackbar)
{
    gchar* psz = MakeValueText(pTrackbar);
    CString str = psz;
    g_free(psz);
    return str;
}
