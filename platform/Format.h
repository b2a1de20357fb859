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

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// A number pattern read once, for formatting many values alike (a file's amounts):
// AppendTo writes what FormatFloat(pattern, value, fs) returns.
class NumberPattern {
  public:
    explicit NumberPattern(std::string_view pattern);
    void AppendTo(std::string& out, double value, const NumberFormatSettings& fs) const;
    // The same through the general rounding alone (the value's 15-digit text, rounded), which
    // AppendTo skips for a value that is exactly a decimal of the pattern's places: the
    // yardstick its exact path is checked against.
    void AppendToByText(std::string& out, double value, const NumberFormatSettings& fs) const;
    // The usual value written without a string: where AppendTo's text is an exact decimal of
    // the section's fixed places (no grouping) and at most kShortText bytes, writes it at
    // `at` and returns its end; else returns null, and the value takes AppendTo.
    static constexpr size_t kShortText = 64;
    char* WriteShort(char* at, double value, const NumberFormatSettings& fs) const;

    // One section of a number pattern, tokenized.
    struct Section {
        std::string prefix;  // literal text before the first digit placeholder
        std::string suffix;  // literal text after it (including text between placeholders)
        int minInt = 0;      // "0" before the decimal point
        int minDec = 0;      // up to the last "0" after the point
        int maxDec = 0;      // "0" and "#" after the point
        bool grouping = false;
        bool hasDigits = false;
        bool fixed = false;    // digits, as many decimals always, no grouping: written the short way
        size_t fixedRoom = 0;  // bytes of the longest such text but for the decimal separator
    };

  private:
    void Append(std::string& out, double value, const NumberFormatSettings& fs, bool exactPath) const;

    bool FShortest = false;  // no first section: the shortest round-trip text
    bool FHasNegative = false, FHasZero = false;
    Section FPositive, FNegative, FZero;
};

// A date pattern read once; AppendTo writes what FormatDateTime(pattern, value, locale) returns.
class DatePattern {
  public:
    explicit DatePattern(std::string_view pattern);
    void AppendTo(std::string& out, double value, const LocaleInfo& locale) const;
    // A time field is in the pattern: without one, values of the same day write the same text.
    bool HasTime() const { return FHasTime; }

  private:
    struct Piece {
        char letter;    // 0: literal text; '/': the date separator; else an upper-case field letter
        uint8_t count;  // letters the field takes
        std::string text;
    };
    std::vector<Piece> FPieces;
    bool FHasTime = false;  // a time field is in the pattern
};

// The locale's general number format (shortest round-trip text, locale decimal separator).
std::string FloatToStr(double value);

}  // namespace tessaline::platform
