// pixsav --quit on X11, without Xlib in the caller: asks the full-screen
// saver of $DISPLAY's default screen to end (see instance.h).
#pragma once

#include <string>

enum class EX11Quit {
    ended,        // asked, and its run has ended
    noneRunning,  // no full-screen saver runs there (or there is no display: see the error)
    stillRunning, // asked, but it still runs after the wait
};

EX11Quit QuitX11Saver(int nWaitMs, std::string* pstrError);
