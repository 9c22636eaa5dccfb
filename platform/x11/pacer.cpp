// The pacer's clock is CLOCK_MONOTONIC in nanoseconds: a 60 Hz period is not
// a whole number of milliseconds.
#include "platform/x11/pacer.h"

CFramePacer::CFramePacer(double dRefreshHz)
    : m_dHz(dRefreshHz > 0.0 ? dRefreshHz : 60.0), m_nPeriod(static_cast<std::int64_t>(1e9 / m_dHz)), m_nAnchor(0),
      m_bAnchored(false)
{
}

std::int64_t CFramePacer::GetNextSlot(std::int64_t nNow)
{
    if (!m_bAnchored) {
        m_bAnchored = true;
        m_nAnchor = nNow;
    }
    const std::int64_t nSince = nNow - m_nAnchor;
    return m_nAnchor + (nSince / m_nPeriod + 1) * m_nPeriod;
}
