// The noted signal is one sig_atomic_t: the only state a handler touches.
#include "platform/host/stopsignal.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PIXSAV_LEAK_CHECK 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define PIXSAV_LEAK_CHECK 1
#endif
#ifdef PIXSAV_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

volatile std::sig_atomic_t g_nStopSignal = 0;

} // namespace

void NoteStopSignal(int nSignal)
{
    if (g_nStopSignal == 0)
        g_nStopSignal = nSignal;
}

int GetStopSignal()
{
    return g_nStopSignal;
}

void EndByStopSignal()
{
    const int nSignal = g_nStopSignal;
    if (nSignal == 0)
        return;
    std::fflush(nullptr);
#ifdef PIXSAV_LEAK_CHECK
    // An end by a signal skips the sanitizer's leak check at exit: it runs
    // here, as it would have (a leak still ends the process with its status).
    __lsan_do_leak_check();
#endif
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(nSignal, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, nSignal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(nSignal);
    // Only when the signal could not end the process.
    std::_Exit(128 + nSignal);
}
