// One transition frame per display refresh: a frame asked for is granted at
// the next refresh slot on the monotonic clock. Slots lie on a grid of the
// refresh period, so a frame that took longer than a period waits only for
// the slot after it, and none is ever dropped.
#pragma once

#include <cstdint>

class CFramePacer {
public:
    explicit CFramePacer(double dRefreshHz);

    double GetRefreshHz() const { return m_dHz; }
    std::int64_t GetPeriodNanos() const { return m_nPeriod; }

    // The first slot after nNow (nanoseconds); the first call anchors the grid.
    std::int64_t GetNextSlot(std::int64_t nNow);

private:
    double m_dHz;
    std::int64_t m_nPeriod;
    std::int64_t m_nAnchor;
    bool m_bAnchored;
};
