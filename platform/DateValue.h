// Date values: days since 30 December 1899, the time of day as fraction. 0 means "no date".
// For negative values the whole part is the day and the fraction's magnitude the time.
// Proleptic Gregorian calendar.
#pragma once

namespace tessaline::platform {

constexpr double kMinutesPerDay = 1440.0;
// The day values of 1 January 0001 and 31 December 9999: the range of valid dates.
constexpr double kFirstDateValue = -693593.0;
constexpr double kLastDateValue = 2958465.0;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);            // 0 for a month outside 1..12
bool IsValidDate(int year, int month, int day);  // year 1..9999

bool TryEncodeDate(int year, int month, int day, double& value);
bool TryEncodeTime(int hour, int minute, int second, int msec, double& value);
// A day (TryEncodeDate) and a time of day (TryEncodeTime) as one value, with the sign rule
// above: before the epoch the time counts away from zero too.
inline double CombineDateAndTime(double date, double time) {
    return date < 0 ? date - time : date + time;
}
// Date and time combined with the sign rule above.
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec,
                       double& value);
void DecodeDate(double value, int& year, int& month, int& day);
void DecodeTime(double value, int& hour, int& minute, int& second, int& msec);
int YearOf(double value);

}  // namespace tessaline::platform
