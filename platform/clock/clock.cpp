// Calendar and monotonic clocks; the calendar can be frozen so that a run's
// random draws are repeatable.
#include "platform/clock/clock.h"

#include <chrono>

namespace {
bool g_bFrozen = false;
std::time_t g_frozenTime = 0;
} // namespace

std::time_t GetCalendarSeconds()
{
    return g_bFrozen ? g_frozenTime : std::time(nullptr);
}

void FreezeCalendarClock(std::time_t t)
{
    g_bFrozen = true;
    g_frozenTime = t;
}

void UnfreezeCalendarClock()
{
    g_bFrozen = false;
}

std::uint64_t GetMonotonicMillis()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::int64_t GetMonotonicNanos()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
