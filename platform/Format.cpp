#include "platform/Format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/DateValue.h"

namespace tessaline::platform {

namespace {

// ---------------------------------------------------------------- decimal rounding

// A non-negative value as decimal digits: value = 0.digits x 10^point. At most 16 digits:
// 15 significant ones and a carry.
struct Decimal {
    char digits[24];
    size_t size = 0;
    int point = 0;
};

constexpr int kSignificantDigits = 15;

// The value's 15-significant-digit form rounded half away from zero to `decimals` places.
// Working on the decimal text keeps 1.005 (stored as 1.00499999999999989...) at "1.01".
Decimal RoundDecimalText(double magnitude, int decimals) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific,
                             kSignificantDigits - 1);
    std::string_view text(buf, static_cast<size_t>(res.ptr - buf));  // d.dddddddddddddde+XX
    size_t e = text.find('e');
    Decimal d;
    d.digits[d.size++] = text[0];
    for (char c : text.substr(2, e - 2)) d.digits[d.size++] = c;
    int exponent = 0;
    std::string_view expText = text.substr(e + 1);
    if (expText.starts_with('+')) expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
    d.point = exponent + 1;

    long long keep = static_cast<long long>(d.point) + decimals;
    if (keep >= static_cast<long long>(d.size)) return d;
    if (keep < 0) return Decimal{};
    bool roundUp = d.digits[static_cast<size_t>(keep)] >= '5';
    d.size = static_cast<size_t>(keep);
    if (roundUp) {
        size_t i = d.size;
        while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
        if (i == 0) {
            std::memmove(d.digits + 1, d.digits, d.size);
            d.digits[0] = '1';
            ++d.size;
            ++d.point;
        } else {
            ++d.digits[i - 1];
        }
    }
    return d;
}

// The exact path of the rounding above, for the usual value: one that is the double nearest
// to n / 10^decimals for an integer n below 10^15. Such a decimal has at most 15 significant
// digits, and every decimal of at most 15 significant digits is the one that the 15-digit
// text of its nearest double shows (DBL_DIG is 15); so that text is n / 10^decimals itself
// and rounding it to `decimals` places changes nothing: the digits are those of n. The test
// is exact: n and 10^decimals are doubles without error and the division is correctly
// rounded, so n / 10^decimals equals `magnitude` just when `magnitude` is that nearest double.
// About a tenth of the cost of the text path, which every other value takes.
bool ExactScaled(double magnitude, int decimals, unsigned long long& scaled) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    constexpr double kLimit = 1e15;  // n below it: at most 15 digits
    if (decimals < 0 || decimals >= static_cast<int>(std::size(kPowers))) return false;
    const double scale = kPowers[decimals];
    if (!(magnitude < kLimit / scale)) return false;  // also NaN
    const double n = std::nearbyint(magnitude * scale);
    if (n / scale != magnitude || n >= kLimit) return false;
    scaled = static_cast<unsigned long long>(n);
    return true;
}

bool ExactDecimal(double magnitude, int decimals, Decimal& d) {
    unsigned long long value;
    if (!ExactScaled(magnitude, decimals, value)) return false;
    char reversed[20];
    size_t count = 0;
    for (; value != 0; value /= 10) reversed[count++] = static_cast<char>('0' + value % 10);
    d.size = count;
    for (size_t i = 0; i < count; ++i) d.digits[i] = reversed[count - 1 - i];
    d.point = static_cast<int>(count) - decimals;
    return true;
}

Decimal RoundDecimal(double magnitude, int decimals) {
    Decimal d;
    if (ExactDecimal(magnitude, decimals, d)) return d;
    return RoundDecimalText(magnitude, decimals);
}

bool IsZero(const Decimal& d) {
    return std::all_of(d.digits, d.digits + d.size, [](char c) { return c == '0'; });
}

// Digit at place `index` counted from the first digit (negative: leading zeros after the point).
char DigitAt(const Decimal& d, long long index) {
    if (index < 0 || index >= static_cast<long long>(d.size)) return '0';
    return d.digits[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------- number patterns

using NumberSection = NumberPattern::Section;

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
    s.fixed = s.hasDigits && !s.grouping && s.minDec == s.maxDec && s.minInt <= 32;
    // A sign, the literals, and the whole part (up to 15 digits, or minInt) and the decimals.
    s.fixedRoom =
        1 + s.prefix.size() + s.suffix.size() + static_cast<size_t>(std::max(s.minInt, 15) + s.maxDec);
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

// Appends the section's text for `d`: the whole part without leading zeros beyond the
// section's minimum, grouped in threes when asked, then the decimals without trailing
// zeros beyond the minimum.
void Render(const NumberSection& s, const Decimal& d, const NumberFormatSettings& fs, std::string& out) {
    if (!s.prefix.empty()) out += s.prefix;
    if (!s.hasDigits) {
        out += s.suffix;
        return;
    }
    long long first = 0;  // the first non-zero digit of the whole part
    while (first < d.point && DigitAt(d, first) == '0') ++first;
    const long long digits = d.point > first ? d.point - first : 0;
    const long long width = std::max<long long>(digits, s.minInt);
    int decimals = s.maxDec;
    while (decimals > s.minDec && DigitAt(d, static_cast<long long>(d.point) + decimals - 1) == '0')
        --decimals;

    // Sized once, then written in place.
    const std::string& thousands = fs.ThousandSeparator;
    const std::string& point = fs.DecimalSeparator;
    const auto groups = static_cast<size_t>(s.grouping && width > 3 ? (width - 1) / 3 : 0);
    const size_t length = static_cast<size_t>(width) + groups * thousands.size() +
                          (decimals > 0 ? point.size() + static_cast<size_t>(decimals) : 0);
    char local[64];
    std::string large;
    if (length > sizeof local) large.resize(length);
    char* const start = length > sizeof local ? large.data() : local;
    char* p = start;
    const long long pad = width - digits;
    if (groups == 0) {
        // Leading zeros, the digits there are, then the zeros of a whole part longer than them.
        const long long stored = std::clamp<long long>(static_cast<long long>(d.size) - first, 0, digits);
        p = std::fill_n(p, pad, '0');
        p = std::copy_n(d.digits + first, stored, p);
        p = std::fill_n(p, digits - stored, '0');
    } else {
        for (long long k = 0; k < width; ++k) {
            if (k > 0 && (width - k) % 3 == 0) p = std::copy(thousands.begin(), thousands.end(), p);
            *p++ = k < pad ? '0' : DigitAt(d, first + k - pad);
        }
    }
    if (decimals > 0) {
        p = std::copy(point.begin(), point.end(), p);
        for (int i = 0; i < decimals; ++i) *p++ = DigitAt(d, static_cast<long long>(d.point) + i);
    }
    out.append(start, length);
    if (!s.suffix.empty()) out += s.suffix;
}

// "00" to "99", two digits a step.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the last `count` digits of n so that they end at `end`; returns where they start.
// Most amounts fit 32 bits, whose divisions by constants are cheaper.
template <typename Unsigned>
char* WriteDigitsBefore(char* end, Unsigned n, int count) {
    for (; count >= 2; count -= 2, n /= 100) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * (n % 100), 2);
    }
    if (count > 0) *--end = static_cast<char>('0' + n % 10);
    return end;
}

char* WriteDigitsBefore(char* end, unsigned long long n, int count) {
    if (n <= UINT32_MAX) return WriteDigitsBefore<uint32_t>(end, static_cast<uint32_t>(n), count);
    return WriteDigitsBefore<unsigned long long>(end, n, count);
}

constexpr unsigned long long kTens[] = {1,
                                        10,
                                        100,
                                        1000,
                                        10000,
                                        100000,
                                        1000000,
                                        10000000,
                                        100000000,
                                        1000000000,
                                        10000000000,
                                        100000000000,
                                        1000000000000,
                                        10000000000000,
                                        100000000000000,
                                        1000000000000000,
                                        10000000000000000,
                                        100000000000000000,
                                        1000000000000000000,
                                        10000000000000000000u};

// The digits of n > 0: from its bit width (log10 2 is about 1233 / 4096), then one comparison.
int DigitCount(unsigned long long n) {
    const int estimate = (std::bit_width(n) * 1233) >> 12;  // digits - 1 or digits
    return estimate + (n >= kTens[estimate] ? 1 : 0);
}

// n / 10^decimals for decimals 0 to 8, each a division by a constant.
unsigned long long DropDecimals(unsigned long long n, int decimals) {
    switch (decimals) {
        case 0:
            return n;
        case 1:
            return n / 10;
        case 2:
            return n / 100;
        case 3:
            return n / 1000;
        case 4:
            return n / 10000;
        case 5:
            return n / 100000;
        case 6:
            return n / 1000000;
        case 7:
            return n / 10000000;
        default:
            return n / 100000000;
    }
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

// A date's text made in a local buffer and handed to the string in one append (or a few,
// for long names and literals).
class DateText {
  public:
    explicit DateText(std::string& out) : FOut(out) {}
    // Room for `size` bytes (at most kRoom), filled up to the end passed to Advance.
    static constexpr size_t kRoom = 64;
    char* Room(size_t size) {
        if (kRoom - FSize < size) Flush();
        return FText + FSize;
    }
    void Advance(const char* end) { FSize = static_cast<size_t>(end - FText); }
    void Add(std::string_view text) {
        if (text.size() > kRoom) {
            Flush();
            FOut.append(text);
            return;
        }
        Advance(std::copy(text.begin(), text.end(), Room(text.size())));
    }
    void Flush() {
        FOut.append(FText, FSize);
        FSize = 0;
    }

  private:
    std::string& FOut;
    char FText[kRoom];
    size_t FSize = 0;
};

// |v| with at least `width` (at most 4) digits, "-" in front of a negative value.
void AppendPadded(long long v, int width, DateText& out) {
    char* to = out.Room(24);
    if (v >= 0 && v < 10000) {  // a date's fields
        int n = v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : 4;
        if (n < width) n = width;
        out.Advance(to + n);
        WriteDigitsBefore(to + n, static_cast<uint32_t>(v), n);
        return;
    }
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v < 0 ? -v : v);
    const auto digits = static_cast<int>(res.ptr - buf);
    if (v < 0) *to++ = '-';
    if (digits < width) to = std::fill_n(to, width - digits, '0');
    out.Advance(std::copy(buf, res.ptr, to));
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

struct DateParts {
    int year, month, day, hour, minute, second, msec;
};

// The locale's name of the month; the English one when the locale has none.
const std::string& MonthName(const std::array<std::string, 12>& names, bool longName, int month) {
    static const std::string none;
    if (month < 1 || month > 12) return none;
    if (!names[static_cast<size_t>(month - 1)].empty()) return names[static_cast<size_t>(month - 1)];
    static const LocaleInfo english = EnglishLocale();
    return (longName ? english.LongMonthNames : english.ShortMonthNames)[static_cast<size_t>(month - 1)];
}

// How many letters of a run of `letter` one field takes: a number field takes its full
// width or one letter, a month name three or four, a two-digit year what there is.
size_t FieldLength(char letter, size_t run) {
    switch (letter) {
        case 'M':
            return run >= 4 ? 4 : run;
        case 'Y':
            return std::min<size_t>(run, 4);
        case 'Z':
            return run >= 3 ? 3 : 1;
    }
    return run >= 2 ? 2 : 1;
}

// Writes one field taking `count` letters (FieldLength): `width` letters write `width`
// digits, one letter writes the number unpadded.
void WriteField(char letter, size_t count, const DateParts& p, const LocaleInfo& locale, DateText& out) {
    const auto digits = [&](int value, size_t width) {
        AppendPadded(value, count >= width ? static_cast<int>(width) : 1, out);
    };
    switch (letter) {
        case 'D':
            return digits(p.day, 2);
        case 'M':
            if (count >= 3) {
                const bool longName = count >= 4;
                out.Add(
                    MonthName(longName ? locale.LongMonthNames : locale.ShortMonthNames, longName, p.month));
                return;
            }
            return digits(p.month, 2);
        case 'Y':
            return AppendPadded(count >= 3 ? p.year : p.year % 100, count >= 3 ? 4 : 2, out);
        case 'H':
            return digits(p.hour, 2);
        case 'N':
            return digits(p.minute, 2);
        case 'S':
            return digits(p.second, 2);
        case 'Z':
            return digits(p.msec, 3);
    }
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

NumberPattern::NumberPattern(std::string_view pattern) {
    const std::vector<std::string_view> sections = SplitSections(pattern);
    FShortest = sections[0].empty();
    FPositive = ParseSection(sections[0]);
    FHasNegative = sections.size() > 1 && !sections[1].empty();
    if (FHasNegative) FNegative = ParseSection(sections[1]);
    FHasZero = sections.size() > 2 && !sections[2].empty();
    if (FHasZero) FZero = ParseSection(sections[2]);
}

void NumberPattern::AppendTo(std::string& out, double value, const NumberFormatSettings& fs) const {
    Append(out, value, fs, true);
}

void NumberPattern::AppendToByText(std::string& out, double value, const NumberFormatSettings& fs) const {
    Append(out, value, fs, false);
}

void NumberPattern::Append(std::string& out, double value, const NumberFormatSettings& fs,
                           bool exactPath) const {
    if (!std::isfinite(value)) {
        out += NonFinite(value);
        return;
    }
    if (FShortest) {
        out += ShortestText(value, fs.DecimalSeparator);
        return;
    }
    const auto round = [exactPath](double magnitude, int decimals) {
        return exactPath ? RoundDecimal(magnitude, decimals) : RoundDecimalText(magnitude, decimals);
    };
    const bool negative = std::signbit(value);
    const NumberSection& chosen = negative && FHasNegative ? FNegative : FPositive;
    if (exactPath) {
        char text[kShortText];
        if (const char* end = WriteShort(text, value, fs)) {
            out.append(text, static_cast<size_t>(end - text));
            return;
        }
    }
    const Decimal rounded = round(std::fabs(value), chosen.maxDec);
    if (IsZero(rounded)) {
        // Zero, and a negative value that rounds to zero: the zero section when there is
        // one, else the first section, so no "-0.00" appears.
        if (FHasZero)
            Render(FZero, Decimal{}, fs, out);
        else
            Render(FPositive, round(0.0, FPositive.maxDec), fs, out);
        return;
    }
    if (negative && !FHasNegative) out += '-';
    Render(chosen, rounded, fs, out);
}

// What Render writes for the exact decimal n / 10^maxDec, written directly: the sign, the
// prefix, the whole part padded to minInt, the separator and maxDec decimals, the suffix.
char* NumberPattern::WriteShort(char* at, double value, const NumberFormatSettings& fs) const {
    if (FShortest) return nullptr;
    const bool negative = std::signbit(value);
    const NumberSection& s = negative && FHasNegative ? FNegative : FPositive;
    const std::string& point = fs.DecimalSeparator;
    unsigned long long n;
    if (!s.fixed || s.fixedRoom + point.size() > kShortText || !ExactScaled(std::fabs(value), s.maxDec, n) ||
        n == 0)
        return nullptr;  // also the values that are not finite
    char* p = at;
    if (negative && !FHasNegative) *p++ = '-';
    p = std::copy(s.prefix.begin(), s.prefix.end(), p);
    // The whole part: its digits (none for a value below 1) after the zeros up to minInt.
    const unsigned long long whole = DropDecimals(n, s.maxDec);  // maxDec below 9: ExactScaled
    const auto decimals = static_cast<uint32_t>(n - whole * kTens[s.maxDec]);
    const int wholeDigits = whole == 0 ? 0 : DigitCount(whole);
    if (wholeDigits < s.minInt) p = std::fill_n(p, s.minInt - wholeDigits, '0');
    p += wholeDigits;
    WriteDigitsBefore(p, whole, wholeDigits);
    if (s.maxDec > 0) {
        if (point.size() == 1)
            *p++ = point[0];
        else
            p = std::copy(point.begin(), point.end(), p);
        p += s.maxDec;
        WriteDigitsBefore(p, decimals, s.maxDec);
    }
    return std::copy(s.suffix.begin(), s.suffix.end(), p);
}

std::string FormatFloat(std::string_view pattern, double value, const NumberFormatSettings& fs) {
    std::string out;
    NumberPattern(pattern).AppendTo(out, value, fs);
    return out;
}

std::string FormatFloat(std::string_view pattern, double value) {
    return FormatFloat(pattern, value, CurrentNumberFormat());
}

// Runs of a field letter become one piece per field, as many letters as the field takes;
// the rest of the run starts the next field ("DDD" is "DD" then "D").
DatePattern::DatePattern(std::string_view pattern) {
    const auto literal = [&](std::string_view text) {
        if (FPieces.empty() || FPieces.back().letter != 0) FPieces.push_back(Piece{0, 0, {}});
        FPieces.back().text.append(text);
    };
    for (size_t i = 0; i < pattern.size();) {
        char c = pattern[i];
        if (c == '"' || c == '\'') {
            size_t close = pattern.find(c, i + 1);
            if (close == std::string_view::npos) close = pattern.size();
            literal(pattern.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (IsDateLetter(c)) {
            size_t run = 1;
            while (i + run < pattern.size() && Upper(pattern[i + run]) == Upper(c)) ++run;
            const size_t used = FieldLength(Upper(c), run);
            FPieces.push_back(Piece{Upper(c), static_cast<uint8_t>(used), {}});
            FHasTime = FHasTime || (Upper(c) != 'D' && Upper(c) != 'M' && Upper(c) != 'Y');
            i += used;
        } else if (c == '/') {
            FPieces.push_back(Piece{'/', 0, {}});
            ++i;
        } else {
            literal(pattern.substr(i, 1));
            ++i;
        }
    }
}

void DatePattern::AppendTo(std::string& out, double value, const LocaleInfo& locale) const {
    DateParts p{};
    DecodeDate(value, p.year, p.month, p.day);
    if (FHasTime) DecodeTime(value, p.hour, p.minute, p.second, p.msec);
    DateText text(out);
    for (const Piece& piece : FPieces) {
        if (piece.letter == 0)
            text.Add(piece.text);
        else if (piece.letter == '/')
            text.Add(locale.DateSeparator);
        else
            WriteField(piece.letter, piece.count, p, locale, text);
    }
    text.Flush();
}

std::string FormatDateTime(std::string_view pattern, double value, const LocaleInfo& locale) {
    std::string out;
    DatePattern(pattern).AppendTo(out, value, locale);
    return out;
}

std::string FormatDateTime(std::string_view pattern, double value) {
    return FormatDateTime(pattern, value, CurrentLocale());
}

std::string FloatToStr(double value) {
    return ShortestText(value, CurrentLocale().DecimalSeparator);
}

}  // namespace tessaline::platform
