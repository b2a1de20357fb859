// The formatter: number patterns and date patterns.
//
// Number pattern: "0" a digit always written, "." the decimal separator, a leading ","
// turns on thousands grouping, an optional second section after ";" formats negative
// values (its literal "-" included). "0.00;-0.00", ",0.00;-,0.00", "0.000000;-0.000000".
// Values are rounded half away from zero on their shortest decimal form (15 significant
// digits), so 1.005 gives "1.01"; a value that rounds to zero is written with the first
// section, so no "-0.00" appears.
//
// Date pattern: D, M, Y in either case ("D"/"DD" day, "M"/"MM" month, "MMM" short month
// name, "MMMM" long month name, "Y"/"YY" two-digit year, "YYY"/"YYYY" four-digit year),
// "/" the date separator, text inside double or single quotes literal, anything else literal.
// Time fields use H (hour, 24-hour clock), N (minute), S (second), "HH"/"NN"/"SS" two digits,
// Z/"ZZZ" milliseconds, so "YYYYMMDDHHNNSS" is a full time stamp.
// A value outside years 1..9999 writes zeros for its fields.
//
// Non-finite values write "NAN", "INF" or "-INF"; a third ";" section, when present, formats
// zero. Literal text between digit placeholders is written after the number.
#pragma once

#include <string>
#include <string_view>

#include "platform/Locale.h"

namespace tessaline::platform {

struct NumberFormatSettings {
    std::string DecimalSeparator = ".";
    std::string ThousandSeparator = ",";
};
NumberFormatSettings CurrentNumberFormat();

std::string FormatFloat(std::string_view pattern, double value, const NumberFormatSettings& fs);
std::string FormatFloat(std::string_view pattern, double value);  // current locale

std::string FormatDateTime(std::string_view pattern, double value, const LocaleInfo& locale);
std::string FormatDateTime(std::string_view pattern, double value);  // current locale

// The locale's general number format (shortest round-trip text, locale decimal separator).
std::string FloatToStr(double value);

}  // namespace tessaline::platform
