/*
 * Reads the system clock and local time zone unless a test has fixed a value through the setters,
 * in which case that value comes back instead. The fixed values live in one function-local
 * FixedClock guarded by its mutex. Each reader checks its value under the lock, releases the lock,
 * and only then asks the real clock.
 */
#include "platform/Clock.h"

#include <chrono>
#include <ctime>
#include <mutex>

#include "platform/DateValue.h"

namespace tessaline::platform {

namespace {

struct FixedClock {
    std::mutex lock;
    std::optional<double> now;
    std::optional<uint32_t> tick;
    std::optional<int> utcOffset;
};

FixedClock& Fixed() {
    static FixedClock fixed;
    return fixed;
}

}  // namespace

double Now() {
    {
        std::lock_guard guard(Fixed().lock);
        if (Fixed().now) return *Fixed().now;
    }
    using namespace std::chrono;
    auto t = system_clock::now();
    std::time_t secs = system_clock::to_time_t(t);
    int ms = static_cast<int>(duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&secs, &local);
    double value = 0;
    // A leap second (tm_sec 60) is clamped to 59 because TryEncodeTime rejects larger seconds. A
    // failed encode leaves value at 0.
    TryEncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                      local.tm_sec > 59 ? 59 : local.tm_sec, ms < 0 ? 0 : ms, value);
    return value;
}

int CurrentYear() {
    return YearOf(Now());
}

uint32_t TickCount() {
    {
        std::lock_guard guard(Fixed().lock);
        if (Fixed().tick) return *Fixed().tick;
    }
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // Only the low 32 bits of the steady clock's milliseconds are kept, so the tick wraps about
    // every 49.7 days.
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

int UtcOffsetMinutes() {
    {
        std::lock_guard guard(Fixed().lock);
        if (Fixed().utcOffset) return *Fixed().utcOffset;
    }
    std::time_t secs = std::time(nullptr);
    std::tm local{};
    localtime_r(&secs, &local);
    return static_cast<int>(local.tm_gmtoff / 60);
}

void SetFixedNow(std::optional<double> now) {
    std::lock_guard guard(Fixed().lock);
    Fixed().now = now;
}

void SetFixedTick(std::optional<uint32_t> tick) {
    std::lock_guard guard(Fixed().lock);
    Fixed().tick = tick;
}

void SetFixedUtcOffset(std::optional<int> minutes) {
    std::lock_guard guard(Fixed().lock);
    Fixed().utcOffset = minutes;
}

}  // namespace tessaline::platform
