// The clock: current date-time, current year, a 32-bit millisecond tick, the UTC offset.
// Settable for tests.
#pragma once

#include <cstdint>
#include <optional>

namespace tessaline::platform {

double Now();            // day count with time fraction, local time
int CurrentYear();       // year of Now()
uint32_t TickCount();    // milliseconds, wraps at 2^32
int UtcOffsetMinutes();  // the local time zone's current offset from UTC (east positive)

// Tests: fix the clock (nullopt restores the real one).
void SetFixedNow(std::optional<double> now);
void SetFixedTick(std::optional<uint32_t> tick);
void SetFixedUtcOffset(std::optional<int> minutes);

}  // namespace tessaline::platform
