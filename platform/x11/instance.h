// One full-screen saver per X screen: the running one owns the selection
// "_PIXSAV_FULLSCREEN_<screen>"; a second start finds the owner, asks it to
// come to the front and leaves.
#pragma once

#include <X11/Xlib.h>

class CSingleInstance {
public:
    enum Result {
        resultOwner,        // we run; w owns the selection
        resultOtherRunning, // the owner was asked to come to the front
    };
    // Claims the selection for w, atomically against other starts.
    static Result Claim(Display* pDisplay, int nScreen, Window w);
    // The client message type a second start sends to the owner.
    static Atom GetRaiseAtom(Display* pDisplay);
};
