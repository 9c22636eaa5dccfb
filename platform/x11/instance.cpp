// The claim runs under a server grab, so two starts at the same moment
// cannot both find the selection free.
#include "platform/x11/instance.h"

#include <string>

// Separate processes meet through atoms: every start interns the same names, so Claim can find the
// owner's window through the server and mark its message with the raise atom. The owner must keep
// w alive, since destroying it gives up the selection.
Atom CSingleInstance::GetRaiseAtom(Display* pDisplay)
{
    return XInternAtom(pDisplay, "_PIXSAV_RAISE", False);
}

CSingleInstance::Result CSingleInstance::Claim(Display* pDisplay, int nScreen, Window w)
{
    const std::string strName = "_PIXSAV_FULLSCREEN_" + std::to_string(nScreen);
    const Atom selection = XInternAtom(pDisplay, strName.c_str(), False);
    const Atom raise = GetRaiseAtom(pDisplay);
    XGrabServer(pDisplay);
    const Window owner = XGetSelectionOwner(pDisplay, selection);
    if (owner == None) {
        XSetSelectionOwner(pDisplay, selection, w, CurrentTime);
    }
    // Released only after the owner has been both read and set; XSync sends the release out at
    // once.
    XUngrabServer(pDisplay);
    XSync(pDisplay, False);
    if (owner == None) {
        return resultOwner;
    }
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = owner;
    ev.xclient.message_type = raise;
    ev.xclient.format = 32;
    // With an empty event mask the event goes to the client that created the window.
    XSendEvent(pDisplay, owner, False, NoEventMask, &ev);
    XSync(pDisplay, False);
    return resultOtherRunning;
}
