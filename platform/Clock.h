// The clock: current date-time, current year, a 32-bit millisecond tick. Settable for tests.
#pragma once

#include <cstdint>
#include <optional>

namespace tessaline::platform {

double Now();          // day count with time fraction, local time
int CurrentYear();     // year of Now()
uint32_t TickCount();  // milliseconds, wraps at 2^32

// Tests: fix the clock (nullopt restores the real one).
void SetFixedNow(std::optional<double> now);
void SetFixedTick(std::optional<uint32_t> tick);

}  // namespace tessaline::platform
