// The claim runs under a server grab, so two starts at the same moment
// cannot both find the selection free.
#include "platform/x11/instance.h"

#include "platform/clock/clock.h"
#include "platform/x11/quit.h"
#include "platform/x11/x11errors.h"

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Each screen has a selection of its own, "_PIXSAV_FULLSCREEN_0" for screen 0. Claim and Quit must
// both take the name from here to meet on the same atom.
Atom GetSelection(Display* pDisplay, int nScreen)
{
    const std::string strName = "_PIXSAV_FULLSCREEN_" + std::to_string(nScreen);
    return XInternAtom(pDisplay, strName.c_str(), False);
}

// With no event mask, the server delivers the event to the client that created the window,
// whatever events it selected. The call only queues the request, so callers must sync afterwards.
void SendToOwner(Display* pDisplay, Window owner, Atom type)
{
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = owner;
    ev.xclient.message_type = type;
    ev.xclient.format = 32;
    XSendEvent(pDisplay, owner, False, NoEventMask, &ev);
}

} // namespace

Atom CSingleInstance::GetRaiseAtom(Display* pDisplay)
{
    return XInternAtom(pDisplay, "_PIXSAV_RAISE", False);
}

Atom CSingleInstance::GetQuitAtom(Display* pDisplay)
{
    return XInternAtom(pDisplay, "_PIXSAV_QUIT", False);
}

CSingleInstance::Result CSingleInstance::Claim(Display* pDisplay, int nScreen, Window w)
{
    const Atom selection = GetSelection(pDisplay, nScreen);
    const Atom raise = GetRaiseAtom(pDisplay);
    XGrabServer(pDisplay);
    const Window owner = XGetSelectionOwner(pDisplay, selection);
    if (owner == None) {
        // The server drops the ownership when w is destroyed or its client disconnects, so a run
        // that crashes leaves no claim behind.
        XSetSelectionOwner(pDisplay, selection, w, CurrentTime);
    }
    XUngrabServer(pDisplay);
    // The ungrab may still sit in Xlib's buffer; until it reaches the server, all other clients
    // stay blocked.
    XSync(pDisplay, False);
    if (owner == None) {
        return resultOwner;
    }
    SendToOwner(pDisplay, owner, raise);
    XSync(pDisplay, False);
    return resultOtherRunning;
}

CSingleInstance::QuitResult CSingleInstance::Quit(Display* pDisplay, int nWaitMs)
{
    const Atom selection = GetSelection(pDisplay, DefaultScreen(pDisplay));
    const Window owner = XGetSelectionOwner(pDisplay, selection);
    if (owner == None) {
        return quitNoneRunning;
    }
    {
        // The owner may be gone by now: its window with it.
        CX11ErrorTrap trap(pDisplay);
        SendToOwner(pDisplay, owner, GetQuitAtom(pDisplay));
        // An error from the send is taken as the owner having ended, so there is nothing to wait
        // for.
        if (trap.Check() != Success) {
            return quitEnded;
        }
    }
    // The selection goes with the owner's window, when the run has ended.
    const std::uint64_t nEnd = GetMonotonicMillis() + std::uint64_t(nWaitMs);
    // Compares with the owner found at the start, not with None, so the wait also ends when a new
    // run has taken the selection. With nWaitMs 0 the selection is looked at once.
    while (XGetSelectionOwner(pDisplay, selection) == owner) {
        if (GetMonotonicMillis() >= nEnd) {
            return quitStillRunning;
        }
        const timespec ts{0, 5 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
    return quitEnded;
}

// pstrError must not be null. It is written only when no display could be used, so noneRunning
// with the text untouched means that no owner was found.
EX11Quit QuitX11Saver(int nWaitMs, std::string* pstrError)
{
    const char* pszName = std::getenv("DISPLAY");
    if (pszName == nullptr || *pszName == '\0') {
        *pstrError = "no X display (DISPLAY is not set)";
        return EX11Quit::noneRunning;
    }
    InstallX11ErrorHandlers();
    Display* pDisplay = XOpenDisplay(nullptr);
    if (pDisplay == nullptr) {
        *pstrError = std::string("cannot open the display \"") + pszName + "\"";
        return EX11Quit::noneRunning;
    }
    const CSingleInstance::QuitResult result = CSingleInstance::Quit(pDisplay, nWaitMs);
    XCloseDisplay(pDisplay);
    switch (result) {
    case CSingleInstance::quitEnded: return EX11Quit::ended;
    case CSingleInstance::quitNoneRunning: return EX11Quit::noneRunning;
    // Leaves the switch for the return below it, which gives every path a value.
    case CSingleInstance::quitStillRunning: break;
    }
    return EX11Quit::stillRunning;
}
