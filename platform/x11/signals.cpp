// The self-pipe: the write end is the one process-wide value the handler
// may touch (only write(2) is safe there).
#include "platform/x11/signals.h"

#include "platform/host/stopsignal.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_fdSignalWrite = -1;

void OnSignal(int nSignal)
{
    const int nSavedErrno = errno;
    NoteStopSignal(nSignal);
    const char ch = 1;
    if (g_fdSignalWrite >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(g_fdSignalWrite, &ch, 1);
    }
    errno = nSavedErrno;
}

} // namespace

CSignalPipe::CSignalPipe() : m_fdRead(-1), m_fdWrite(-1)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    m_fdRead = fds[0];
    m_fdWrite = fds[1];
    g_fdSignalWrite = m_fdWrite;
    struct sigaction sa {};
    sa.sa_handler = &OnSignal;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a call blocked when the signal comes returns, so the
    // run loop sees the signal instead of waiting on that call.
    sa.sa_flags = 0;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

CSignalPipe::~CSignalPipe()
{
    if (m_fdWrite < 0) {
        return;
    }
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    g_fdSignalWrite = -1;
    ::close(m_fdRead);
    ::close(m_fdWrite);
}

bool CSignalPipe::TakeSignal()
{
    bool bAny = false;
    char buf[16];
    while (m_fdRead >= 0 && ::read(m_fdRead, buf, sizeof buf) > 0) {
        bAny = true;
    }
    return bAny;
}

bool CSignalPipe::HasSignal() const
{
    if (m_fdRead < 0) {
        return false;
    }
    pollfd pfd{m_fdRead, POLLIN, 0};
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN) != 0;
}
