// Child-process plumbing: finding a program and reaping a child in time.
#include "tests/x11/process.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Looks a program up along PATH, and collects a child's end by polling, so that a hanging child
// costs a test its timeout instead of blocking it.
bool FindInPath(const char* pszName)
{
    const char* pszPath = std::getenv("PATH");
    std::string strPath = pszPath != nullptr ? pszPath : "/usr/bin:/bin";
    std::size_t i = 0;
    while (i <= strPath.size()) {
        std::size_t j = strPath.find(':', i);
        if (j == std::string::npos) {
            j = strPath.size();
        }
        const std::string strFile = strPath.substr(i, j - i) + "/" + pszName;
        if (::access(strFile.c_str(), X_OK) == 0) {
            return true;
        }
        i = j + 1;
    }
    return false;
}

// Returns the exit status, or 128 plus the signal number: SIGTERM, 15, gives 143. On timeout or a
// waitpid error it returns -1, leaves *pnSignal untouched and does not kill the child.
int ReapWithin(pid_t pid, std::chrono::milliseconds timeout, int* pnSignal)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int nStatus = 0;
        const pid_t r = ::waitpid(pid, &nStatus, WNOHANG);
        if (r == pid) {
            if (pnSignal != nullptr) {
                *pnSignal = WIFSIGNALED(nStatus) ? WTERMSIG(nStatus) : 0;
            }
            return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
        }
        // Tested after waitpid, so even a zero timeout gets one try.
        if (r < 0 || std::chrono::steady_clock::now() >= deadline) {
            return -1;
        }
        struct timespec ts {
            0, 5 * 1000 * 1000
        };
        nanosleep(&ts, nullptr);
    }
}
