// The error handlers Xlib calls: one process-wide, so the active trap is a
// process-wide pointer; errors outside any trap are dropped quietly (a
// window of another client going away is normal for a screen saver).
#include "platform/x11/x11errors.h"

namespace {

struct CTrapState {
    CX11ErrorTrap* pActive = nullptr;
    unsigned long nSerial = 0;
    int nError = Success;
};

CTrapState& GetTrapState()
{
    static CTrapState state;
    return state;
}

int OnXError(Display*, XErrorEvent* pEvent)
{
    CTrapState& s = GetTrapState();
    if (s.pActive != nullptr && s.nError == Success && pEvent->serial >= s.nSerial) {
        s.nError = pEvent->error_code;
    }
    return 0;
}

int OnXIOError(Display*)
{
    return 0; // the exit handler below decides; no message
}

void OnXIOErrorExit(Display*, void* pUser)
{
    *static_cast<bool*>(pUser) = true;
}

} // namespace

void InstallX11ErrorHandlers()
{
    XSetErrorHandler(&OnXError);
    XSetIOErrorHandler(&OnXIOError);
}

void WatchX11ConnectionLoss(Display* pDisplay, bool* pbGone)
{
    XSetIOErrorExitHandler(pDisplay, &OnXIOErrorExit, pbGone);
}

CX11ErrorTrap::CX11ErrorTrap(Display* pDisplay) : m_pDisplay(pDisplay), m_pOuter(GetTrapState().pActive)
{
    CTrapState& s = GetTrapState();
    XSync(m_pDisplay, False); // errors of earlier requests are not ours
    s.pActive = this;
    s.nSerial = NextRequest(pDisplay);
    s.nError = Success;
}

CX11ErrorTrap::~CX11ErrorTrap()
{
    XSync(m_pDisplay, False);
    GetTrapState().pActive = m_pOuter;
}

int CX11ErrorTrap::Check()
{
    XSync(m_pDisplay, False);
    return GetTrapState().nError;
}
