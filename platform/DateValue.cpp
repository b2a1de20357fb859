/*
 * Converts between calendar fields and the day-count values, using std::chrono's civil calendar
 * for the date part. The encoders check every field and write their output only on success. The
 * decoders go through SplitValue, which rounds to the millisecond and rejects non-finite or
 * out-of-range values; when it does, the outputs stay zero.
 */
#include "platform/DateValue.h"

#include <chrono>
#include <cmath>

namespace tessaline::platform {

namespace {

using namespace std::chrono;

constexpr long long kMsPerDay = 86400000;
constexpr sys_days kEpoch = sys_days{year{1899} / December / 30};
constexpr auto kMinDay = static_cast<long long>(kFirstDateValue);
constexpr auto kMaxDay = static_cast<long long>(kLastDateValue);
// These assertions tie the range constants to the epoch, so a mismatch fails compilation.
static_assert(kMinDay == (sys_days{year{1} / January / 1} - kEpoch).count());
static_assert(kMaxDay == (sys_days{year{9999} / December / 31} - kEpoch).count());

// Splits a value into its day and its time in milliseconds, rounding to the millisecond
// first (so 0.99999999999 is the next day, not 23:59:59.999...). A negative value keeps
// its whole part as the day and the fraction's magnitude as the time.
bool SplitValue(double value, long long& day, long long& msec) {
    // One day of slack on each side lets through a value that carries a time fraction on the first
    // or last valid day. NaN and infinities stop here, before llround.
    if (!std::isfinite(value) || value < kMinDay - 1 || value > kMaxDay + 1) return false;
    long long total = std::llround(value * kMsPerDay);
    // Division truncates toward zero. For example, -1.25 gives total -108000000, day -1 and msec
    // -21600000, made positive below: 06:00 on day -1.
    day = total / kMsPerDay;
    msec = total % kMsPerDay;
    if (msec < 0) msec = -msec;
    return true;
}

}  // namespace

// Plain arithmetic, valid for any int (chrono's year holds only 16 bits).
bool IsLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return 0;
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

bool IsValidDate(int y, int m, int d) {
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m);
}

bool TryEncodeDate(int y, int m, int d, double& value) {
    if (!IsValidDate(y, m, d)) return false;
    sys_days days{year{y} / month(m) / day(d)};
    value = static_cast<double>((days - kEpoch).count());
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, double& value) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
        msec > 999)
        return false;
    // Example: 12:00:00.000 is 43200000 ms, giving 0.5.
    value = static_cast<double>(((hour * 60LL + minute) * 60 + second) * 1000 + msec) / kMsPerDay;
    return true;
}

bool TryEncodeDateTime(int y, int m, int d, int hour, int minute, int second, int msec, double& value) {
    double date, time;
    if (!TryEncodeDate(y, m, d, date) || !TryEncodeTime(hour, minute, second, msec, time)) return false;
    value = CombineDateAndTime(date, time);
    return true;
}

void DecodeDate(double value, int& y, int& m, int& d) {
    long long dayCount, msec;
    y = m = d = 0;
    if (!SplitValue(value, dayCount, msec)) return;
    // The day is the whole part toward zero, matching the sign rule, so -1.25 decodes as 29
    // December 1899.
    year_month_day ymd{kEpoch + days{dayCount}};
    y = static_cast<int>(ymd.year());
    m = static_cast<int>(static_cast<unsigned>(ymd.month()));
    d = static_cast<int>(static_cast<unsigned>(ymd.day()));
}

void DecodeTime(double value, int& hour, int& minute, int& second, int& msec) {
    long long dayCount, ms;
    hour = minute = second = msec = 0;
    if (!SplitValue(value, dayCount, ms)) return;
    msec = static_cast<int>(ms % 1000);
    second = static_cast<int>(ms / 1000 % 60);
    minute = static_cast<int>(ms / 60000 % 60);
    // The time is below 86400000 ms, so the hour stays in 0..23.
    hour = static_cast<int>(ms / 3600000);
}

int YearOf(double value) {
    int y, m, d;
    DecodeDate(value, y, m, d);
    // This is 0 for any value that DecodeDate rejects.
    return y;
}

}  // namespace tessaline::platform
