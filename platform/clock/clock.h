// The calendar clock the effects seed their random draws from, and a
// monotonic clock for timers. Tools and tests can freeze the calendar.
#pragma once

#include <cstdint>
#include <ctime>

// Current calendar time in whole seconds (the frozen value when frozen).
std::time_t GetCalendarSeconds();
void FreezeCalendarClock(std::time_t t);
void UnfreezeCalendarClock();

// Milliseconds from an arbitrary start, never going back.
std::uint64_t GetMonotonicMillis();
// The same clock (CLOCK_MONOTONIC) in nanoseconds, for frame pacing: a
// 60 Hz period is not a whole number of milliseconds.
std::int64_t GetMonotonicNanos();
