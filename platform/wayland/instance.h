// One full-screen saver per Wayland compositor: the running one holds an
// exclusive lock on "<socket>.pixsav.lock" beside the compositor's socket;
// a second start finds it held and leaves. The lock goes with the process,
// however it ends. While it holds the lock the saver also listens on
// "<socket>.pixsav.quit", where `pixsav --quit` asks it to end; only the
// lock's holder makes that socket, and only its own user may ask.
#pragma once

#include <string>

class CWaylandInstance {
public:
    enum Result {
        resultOwner,        // we run; the lock is ours until destruction
        resultOtherRunning, // another saver holds it
        resultFailed,       // the lock file could not be opened (see the error)
    };
    CWaylandInstance() = default;
    ~CWaylandInstance();
    CWaylandInstance(const CWaylandInstance&) = delete;
    CWaylandInstance& operator=(const CWaylandInstance&) = delete;

    // Takes the lock and, when it is ours, opens the quit socket (a saver
    // that cannot open it runs all the same; pstrError then says why).
    Result Claim(const std::string& strSocketPath, std::string* pstrError);

    // The quit socket, to be watched for readable; -1 when there is none.
    int GetQuitFd() const { return m_fdQuit; }
    // Takes the requests waiting on the quit socket: true when one of them
    // came from this user (or root) and asks the run to end.
    bool TakeQuitRequest();

    enum QuitResult {
        quitEnded,        // the saver was asked to end and has let the lock go
        quitNoneRunning,  // nobody holds the lock
        quitStillRunning, // asked, but it still holds the lock after nWaitMs
        quitFailed,       // it holds the lock but cannot be asked (see the error)
    };
    // Asks the saver holding the lock beside strSocketPath to end and waits
    // up to nWaitMs for it to let the lock go.
    static QuitResult Quit(const std::string& strSocketPath, int nWaitMs, std::string* pstrError);

private:
    int m_fd = -1;
    int m_fdQuit = -1;
    std::string m_strQuitPath;
};
