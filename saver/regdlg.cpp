// The configuration dialog needs no window classes of its own.
#include "platform/host/scrnsave.h"

BOOL RegisterDialogClasses(HINSTANCE)
{
    return TRUE;
}
