// Progress bar and Ctrl-C for pixsav-fx.
#include "tools/fx/fxprogress.h"

#include <cstdio>
#include <cstring>

namespace {

// A signal handler can only reach a flag of static storage; it is the
// tool's only such state and lives only while a CFxProgress is installed.
volatile std::sig_atomic_t g_bInterrupted = 0;

void OnInterrupt(int)
{
    g_bInterrupted = 1;
}

constexpr int kBarWidth = 40;

} // namespace

CFxProgress::CFxProgress(bool bShowBar)
    : m_nSteps(0), m_nDone(0), m_nDrawnPercent(-1), m_bShowBar(bShowBar), m_bBarShown(false)
{
    g_bInterrupted = 0;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &m_oldAction);
}

void CFxProgress::Begin(int nSteps)
{
    m_nSteps = nSteps;
    m_nDone = 0;
    m_nDrawnPercent = -1;
    if (m_bShowBar)
        DrawBar();
}

CFxProgress::~CFxProgress()
{
    sigaction(SIGINT, &m_oldAction, nullptr);
    if (m_bBarShown) {
        std::fputs("\r\033[K", stderr); // clear the bar's line
        std::fflush(stderr);
    }
}

void CFxProgress::Step()
{
    ++m_nDone;
    if (m_bShowBar)
        DrawBar();
}

BOOL CFxProgress::IsCancelled()
{
    return g_bInterrupted != 0 ? TRUE : FALSE;
}

void CFxProgress::DrawBar()
{
    const int nDone = m_nDone < m_nSteps ? m_nDone : m_nSteps;
    const int nPercent = m_nSteps > 0 ? static_cast<int>(100LL * nDone / m_nSteps) : 100;
    if (nPercent == m_nDrawnPercent)
        return;
    m_nDrawnPercent = nPercent;
    char bar[kBarWidth + 1];
    const int nFilled = nPercent * kBarWidth / 100;
    for (int i = 0; i < kBarWidth; ++i)
        bar[i] = i < nFilled ? '#' : '.';
    bar[kBarWidth] = '\0';
    std::fprintf(stderr, "\r[%s] %3d%%", bar, nPercent);
    std::fflush(stderr);
    m_bBarShown = true;
}
