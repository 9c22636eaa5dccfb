// One full-screen saver per Wayland compositor: the running one holds an
// exclusive lock on "<socket>.pixsav.lock" beside the compositor's socket;
// a second start finds it held and leaves. The lock goes with the process,
// however it ends.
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

    Result Claim(const std::string& strSocketPath, std::string* pstrError);

private:
    int m_fd = -1;
};
