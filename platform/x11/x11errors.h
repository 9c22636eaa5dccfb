// X error handling: protocol errors are trapped around the requests that may
// fail (a foreign window id, a shared-memory attach) instead of ending the
// process; a lost connection marks the display gone instead of exiting.
#pragma once

#include <X11/Xlib.h>

// Installs the process's handlers once: quiet, recording, never exiting.
void InstallX11ErrorHandlers();

// Marks pDisplay's connection loss in *pbGone when it happens (Xlib then
// returns from its calls instead of ending the process).
void WatchX11ConnectionLoss(Display* pDisplay, bool* pbGone);

// Collects the protocol errors of the requests made while it lives.
class CX11ErrorTrap {
public:
    explicit CX11ErrorTrap(Display* pDisplay);
    ~CX11ErrorTrap();
    CX11ErrorTrap(const CX11ErrorTrap&) = delete;
    CX11ErrorTrap& operator=(const CX11ErrorTrap&) = delete;

    // Waits for the server's answers and returns the first error code, or
    // Success (0).
    int Check();

private:
    Display* m_pDisplay;
    CX11ErrorTrap* m_pOuter;
};
