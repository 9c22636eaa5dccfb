// One full-screen saver per X screen: the running one owns the selection
// "_PIXSAV_FULLSCREEN_<screen>"; a second start finds the owner, asks it to
// come to the front and leaves, and `pixsav --quit` asks it to end.
#pragma once

#include <X11/Xlib.h>

#include <string>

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
    // The client message type that ends the owner's run as input does.
    static Atom GetQuitAtom(Display* pDisplay);

    enum QuitResult {
        quitEnded,        // the owner was asked to end and has let the selection go
        quitNoneRunning,  // nobody owns the selection
        quitStillRunning, // asked, but it still owns the selection after nWaitMs
    };
    // Asks the owner of the selection on the display's default screen to end
    // and waits up to nWaitMs for it to let the selection go.
    static QuitResult Quit(Display* pDisplay, int nWaitMs);
};
