// The GTK dialog's trackbar: a GtkScale whose accessible value a screen
// reader reads as the texts of its two ends ("Slow", "Fast") at its lowest
// and highest positions, and as the number between them.
#pragma once

#include "platform/types/wintypes.h"

#include <gtk/gtk.h>

GtkWidget* CreateTrackbarWidget(GtkOrientation orientation, double dMin, double dMax);
// Copies both texts; null leaves that end read as its number.
void SetTrackbarEndTexts(GtkWidget* pTrackbar, const char* pszLow, const char* pszHigh);
// The text a screen reader is given at the position now (for the trace).
CString GetTrackbarValueText(GtkWidget* pTrackbar);
