#include "platform/Format.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "platform/DateValue.h"

namespace tessaline::platform {

namespace {

// ---------------------------------------------------------------- decimal rounding

// A non-negative value as decimal digits: value = 0.digits x 10^point.
struct Decimal {
    std::string digits;
    int point = 0;
};

constexpr int kSignificantDigits = 15;

// The value's 15-significant-digit form rounded half away from zero to `decimals` places.
// Working on the decimal text keeps 1.005 (stored as 1.00499999999999989...) at "1.01".
Decimal RoundDecimal(double magnitude, int decimals) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific,
                             kSignificantDigits - 1);
    std::string_view text(buf, static_cast<size_t>(res.ptr - buf));  // d.dddddddddddddde+XX
    size_t e = text.find('e');
    Decimal d;
    d.digits.assign(1, text[0]);
    d.digits.append(text.substr(2, e - 2));
    int exponent = 0;
    std::string_view expText = text.substr(e + 1);
    if (expText.starts_with('+')) expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
    d.point = exponent + 1;

    long long keep = static_cast<long long>(d.point) + decimals;
    if (keep >= static_cast<long long>(d.digits.size())) return d;
    if (keep < 0) return Decimal{"", 0};
    bool roundUp = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (roundUp) {
        size_t i = d.digits.size();
        while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
        if (i == 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        } else {
            ++d.digits[i - 1];
        }
    }
    return d;
}

bool IsZero(const Decimal& d) {
    return d.digits.find_first_not_of('0') == std::string::npos;
}

// Digit at place `index` counted from the first digit (negative: leading zeros after the point).
char DigitAt(const Decimal& d, long long index) {
    if (index < 0 || index >= static_cast<long long>(d.digits.size())) return '0';
    return d.digits[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------- number patterns

// One section of a number pattern, tokenized.
struct NumberSection {
    std::string prefix;  // literal text before the first digit placeholder
    std::string suffix;  // literal text after it (including text between placeholders)
    int minInt = 0;      // "0" before the decimal point
    int minDec = 0;      // up to the last "0" after the point
    int maxDec = 0;      // "0" and "#" after the point
    bool grouping = false;
    bool hasDigits = false;
};

NumberSection ParseSection(std::string_view p) {
    NumberSection s;
    bool afterPoint = false;
    for (size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        std::string& literal = s.hasDigits ? s.suffix : s.prefix;
        if (c == '"' || c == '\'') {
            size_t close = p.find(c, i + 1);
            if (close == std::string_view::npos) close = p.size();
            literal.append(p.substr(i + 1, close - i - 1));
            i = close;
        } else if (c == '0' || c == '#') {
            s.hasDigits = true;
            if (afterPoint) {
                ++s.maxDec;
                if (c == '0') s.minDec = s.maxDec;
            } else if (c == '0') {
                ++s.minInt;
            }
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
        } else if (c == ',' && !afterPoint) {
            s.grouping = true;
        } else {
            literal += c;
        }
    }
    return s;
}

// Sections split at ";" outside quotes.
std::vector<std::string_view> SplitSections(std::string_view pattern) {
    std::vector<std::string_view> sections;
    size_t start = 0;
    char quote = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            sections.push_back(pattern.substr(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(pattern.substr(start));
    return sections;
}

std::string Group(const std::string& digits, const std::string& separator) {
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 * separator.size());
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

std::string Render(const NumberSection& s, const Decimal& d, const NumberFormatSettings& fs) {
    if (!s.hasDigits) return s.prefix + s.suffix;
    std::string whole;
    for (long long i = 0; i < d.point; ++i) whole += DigitAt(d, i);
    size_t firstNonZero = whole.find_first_not_of('0');
    whole.erase(0, firstNonZero == std::string::npos ? whole.size() : firstNonZero);
    if (whole.size() < static_cast<size_t>(s.minInt))
        whole.insert(0, static_cast<size_t>(s.minInt) - whole.size(), '0');
    if (s.grouping) whole = Group(whole, fs.ThousandSeparator);

    std::string fraction;
    for (int i = 0; i < s.maxDec; ++i) fraction += DigitAt(d, static_cast<long long>(d.point) + i);
    while (fraction.size() > static_cast<size_t>(s.minDec) && fraction.back() == '0') fraction.pop_back();

    std::string out = s.prefix + whole;
    if (!fraction.empty()) out += fs.DecimalSeparator + fraction;
    return out + s.suffix;
}

std::string NonFinite(double value) {
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

// Shortest round-trip text: 0.1 -> "0.1", 1e20 -> "1E20", 1e-5 -> "1E-5".
std::string ShortestText(double value, const std::string& decimalSep) {
    if (!std::isfinite(value)) return NonFinite(value);
    if (value == 0) return "0";  // also -0.0
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
    std::string out;
    size_t e = text.find('e');
    for (char c : text.substr(0, e)) {
        if (c == '.')
            out += decimalSep;
        else
            out += c;
    }
    if (e != std::string_view::npos) {
        // 1e+20 -> 1E20, 1e-05 -> 1E-5
        std::string_view exp = text.substr(e + 1);
        out += 'E';
        if (exp.starts_with('-')) out += '-';
        if (exp.starts_with('-') || exp.starts_with('+')) exp.remove_prefix(1);
        while (exp.size() > 1 && exp.front() == '0') exp.remove_prefix(1);
        out.append(exp);
    }
    return out;
}

// ---------------------------------------------------------------- date patterns

std::string Padded(long long v, int width) {
    std::string digits = std::to_string(v < 0 ? -v : v);
    if (digits.size() < static_cast<size_t>(width))
        digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    return v < 0 ? "-" + digits : digits;
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

struct DateParts {
    int year, month, day, hour, minute, second, msec;
};

std::string MonthName(const std::array<std::string, 12>& names, bool longName, int month) {
    if (month < 1 || month > 12) return {};
    if (!names[static_cast<size_t>(month - 1)].empty()) return names[static_cast<size_t>(month - 1)];
    const LocaleInfo english = EnglishLocale();
    return (longName ? english.LongMonthNames : english.ShortMonthNames)[static_cast<size_t>(month - 1)];
}

// A number field: `width` letters write `width` digits, fewer letters write one letter's
// worth (no padding); returns how many letters it used.
size_t WriteDigits(int value, size_t run, size_t width, std::string& out) {
    size_t used = run >= width ? width : 1;
    out += Padded(value, static_cast<int>(used));
    return used;
}

// Writes one run of a pattern letter; returns how many letters it used.
size_t WriteField(char letter, size_t run, const DateParts& p, const LocaleInfo& locale, std::string& out) {
    switch (letter) {
        case 'D':
            return WriteDigits(p.day, run, 2, out);
        case 'M':
            if (run >= 3) {
                bool longName = run >= 4;
                out +=
                    MonthName(longName ? locale.LongMonthNames : locale.ShortMonthNames, longName, p.month);
                return longName ? 4 : 3;
            }
            return WriteDigits(p.month, run, 2, out);
        case 'Y':
            if (run >= 3) {
                out += Padded(p.year, 4);
                return run >= 4 ? 4 : 3;
            }
            out += Padded(p.year % 100, 2);
            return run;
        case 'H':
            return WriteDigits(p.hour, run, 2, out);
        case 'N':
            return WriteDigits(p.minute, run, 2, out);
        case 'S':
            return WriteDigits(p.second, run, 2, out);
        case 'Z':
            return WriteDigits(p.msec, run, 3, out);
    }
    return 0;
}

bool IsDateLetter(char c) {
    char u = Upper(c);
    return u == 'D' || u == 'M' || u == 'Y' || u == 'H' || u == 'N' || u == 'S' || u == 'Z';
}

}  // namespace

NumberFormatSettings CurrentNumberFormat() {
    const LocaleInfo& locale = CurrentLocale();
    return NumberFormatSettings{locale.DecimalSeparator, locale.ThousandSeparator};
}

std::string FormatFloat(std::string_view pattern, double value, const NumberFormatSettings& fs) {
    if (!std::isfinite(value)) return NonFinite(value);
    std::vector<std::string_view> sections = SplitSections(pattern);
    if (sections[0].empty()) return ShortestText(value, fs.DecimalSeparator);
    NumberSection positive = ParseSection(sections[0]);
    bool negative = std::signbit(value);
    bool hasNegativeSection = sections.size() > 1 && !sections[1].empty();
    const NumberSection chosen = negative && hasNegativeSection ? ParseSection(sections[1]) : positive;
    Decimal rounded = RoundDecimal(std::fabs(value), chosen.maxDec);
    if (IsZero(rounded)) {
        // Zero, and a negative value that rounds to zero: the zero section when there is
        // one, else the first section, so no "-0.00" appears.
        if (sections.size() > 2 && !sections[2].empty()) return Render(ParseSection(sections[2]), {}, fs);
        return Render(positive, RoundDecimal(0.0, positive.maxDec), fs);
    }
    if (!negative) return Render(positive, rounded, fs);
    if (hasNegativeSection) return Render(chosen, rounded, fs);
    std::string out(1, '-');
    return out.append(Render(positive, rounded, fs));
}

std::string FormatFloat(std::string_view pattern, double value) {
    return FormatFloat(pattern, value, CurrentNumberFormat());
}

std::string FormatDateTime(std::string_view pattern, double value, const LocaleInfo& locale) {
    DateParts p{};
    DecodeDate(value, p.year, p.month, p.day);
    DecodeTime(value, p.hour, p.minute, p.second, p.msec);
    std::string out;
    for (size_t i = 0; i < pattern.size();) {
        char c = pattern[i];
        if (c == '"' || c == '\'') {
            size_t close = pattern.find(c, i + 1);
            if (close == std::string_view::npos) close = pattern.size();
            out.append(pattern.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (IsDateLetter(c)) {
            size_t run = 1;
            while (i + run < pattern.size() && Upper(pattern[i + run]) == Upper(c)) ++run;
            i += WriteField(Upper(c), run, p, locale, out);
        } else if (c == '/') {
            out += locale.DateSeparator;
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::string FormatDateTime(std::string_view pattern, double value) {
    return FormatDateTime(pattern, value, CurrentLocale());
}

std::string FloatToStr(double value) {
    return ShortestText(value, CurrentLocale().DecimalSeparator);
}

}  // namespace tessaline::platform
