// One line on stderr, rewritten with a carriage return and cleared to its
// end; nothing at all when stderr is not a terminal.
#include "tools/import/progress.h"

#include <cstdio>

CImportProgress::CImportProgress(bool bShow, int nTotal)
    : m_bShow(bShow), m_nTotal(nTotal), m_start(std::chrono::steady_clock::now())
{
}

void CImportProgress::Update(int nDone, const std::string& strCurrent)
{
    if (!m_bShow || m_nTotal <= 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (m_bDrawn && nDone < m_nTotal && now - m_lastDraw < std::chrono::milliseconds(100))
        return;
    m_lastDraw = now;
    const double dSeconds = std::chrono::duration<double>(now - m_start).count();
    const double dRate = dSeconds > 0 ? nDone / dSeconds : 0.0;
    constexpr int kBar = 24;
    const int nFilled = nDone * kBar / m_nTotal;
    char bar[kBar + 1];
    for (int i = 0; i < kBar; ++i)
        bar[i] = i < nFilled ? '#' : '.';
    bar[kBar] = '\0';
    char left[32] = "";
    if (dRate > 0 && nDone < m_nTotal) {
        const long nLeft = static_cast<long>((m_nTotal - nDone) / dRate + 0.5);
        std::snprintf(left, sizeof left, "  %ld:%02ld left", nLeft / 60, nLeft % 60);
    }
    // The name's tail, so the line stays on one terminal row.
    std::string name = strCurrent;
    const std::size_t nSlash = name.rfind('/');
    if (nSlash != std::string::npos)
        name = name.substr(nSlash + 1);
    if (name.size() > 30)
        name = "..." + name.substr(name.size() - 27);
    std::fprintf(stderr, "\r%d/%d [%s] %s  %.1f photos/s%s\033[K", nDone, m_nTotal, bar, name.c_str(), dRate, left);
    std::fflush(stderr);
    m_bDrawn = true;
}

void CImportProgress::Clear()
{
    if (m_bDrawn) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        m_bDrawn = false;
    }
}
