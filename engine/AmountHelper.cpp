#include "engine/AmountHelper.h"

#include <charconv>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "platform/Locale.h"
#include "platform/Text.h"

namespace tessaline {

namespace {

namespace pt = platform;
using U32 = std::u32string;
using U32View = std::u32string_view;

constexpr size_t kMaxLength = 120;              // characters
constexpr double kMaxAmount = 999999999999.99;  // larger texts are not amounts

// The steps below count and move characters, so they work on code points.

void RemoveAll(U32& s, U32View what) {
    if (s.find(what) == U32::npos) return;
    U32 out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (s.compare(i, what.size(), what) == 0) {
            i += what.size();
        } else {
            out.push_back(s[i++]);
        }
    }
    s.swap(out);
}

void ReplaceAll(U32& s, U32View from, U32View to) {
    if (s.find(from) == U32::npos) return;
    U32 out;
    for (size_t i = 0; i < s.size();) {
        if (s.compare(i, from.size(), from) == 0) {
            out.append(to);
            i += from.size();
        } else {
            out.push_back(s[i++]);
        }
    }
    s.swap(out);
}

void ReplaceFirst(U32& s, U32View from, U32View to) {
    size_t at = s.find(from);
    if (at != U32::npos) s.replace(at, from.size(), to);
}

bool EndsWith(const U32& s, U32View tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// 1-based position of the first `c`, 0 when absent.
size_t Pos(const U32& s, char32_t c) {
    size_t at = s.find(c);
    return at == U32::npos ? 0 : at + 1;
}

void TrimControls(U32& s) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] <= 32) ++b;
    while (e > b && s[e - 1] <= 32) --e;
    s = s.substr(b, e - b);
}

bool IsDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

// Marker rules that depend on how the text ends, in the order they apply.
void ApplyMarkers(U32& s) {
    if (EndsWith(s, U" DR")) ReplaceAll(s, U" DR", U"-");
    if (EndsWith(s, U"OD")) ReplaceAll(s, U"OD", U"-");
    if (EndsWith(s, U" D")) ReplaceAll(s, U" D", U"-");
    if (EndsWith(s, U"D")) {
        s.pop_back();
        s.insert(s.begin(), U'-');
    }
    if (EndsWith(s, U"C")) s.pop_back();  // a credit keeps its sign
    ReplaceFirst(s, U" CR", U"-");
    ReplaceFirst(s, U"CR ", U"-");
    if (EndsWith(s, U"CR")) ReplaceFirst(s, U"CR", U"-");
    if (EndsWith(s, U"DB")) ReplaceFirst(s, U"DB", U"-");
}

// Currency codes and signs, removed wherever they stand, in this order.
constexpr U32View kCurrencyMarks[] = {
    U"US$",
    U"USD",
    U"GBP",
    U"EUR",
    U"\u00E2\u201A\u00AC",  // the euro sign read in the wrong code page
    U"$",
    U"\u20AC",
    U"\u00A3",
    U"\u00A5",
    U"\u00C2",
    U"\u00A8",
    U"\u00A4",
    U"POS",
};

// Comma as the decimal separator of a two-decimal amount: '1.234,56' -> '1234.56'.
void SettleTwoDecimalComma(U32& s) {
    if (s.size() >= 3 && s[s.size() - 3] == U',') {
        RemoveAll(s, U".");
        if (s.size() >= 3) s[s.size() - 3] = U'.';
    }
}

// '1.234.56': a dot before the decimal dot with no comma after it is no amount.
bool HasMisplacedDots(const U32& s) {
    if (s.size() < 3 || s[s.size() - 3] != U'.') return false;
    const size_t decimal = s.size() - 2;                      // 1-based
    return Pos(s, U'.') < decimal && Pos(s, U',') < decimal;  // absent counts as 0
}

void SettleSeparators(U32& s) {
    const size_t dot = Pos(s, U'.'), comma = Pos(s, U','), blank = Pos(s, U' ');
    if (dot && comma && comma < dot) {
        RemoveAll(s, U",");
    } else if (dot && comma && dot < comma) {
        RemoveAll(s, U".");
        ReplaceAll(s, U",", U".");
    } else if (blank && comma && blank < comma) {
        RemoveAll(s, U" ");
        ReplaceAll(s, U",", U".");
    } else if (comma && !dot) {
        const size_t after = s.size() - comma;
        if (after == 1 || after == 2 || after == 4) ReplaceAll(s, U",", U".");
    }
}

void FitToLocale(U32& s, char32_t sep) {
    if (sep != U' ') RemoveAll(s, U" ");
    if (sep != U',') RemoveAll(s, U",");
    if (sep != U'.') {
        size_t at = s.find(U'.');
        if (at != U32::npos) s[at] = sep;
    }
}

// Optional '-', digits, at most one locale separator, at least one digit. Converted with
// '.' as separator, never through the C locale (which would accept inf, nan and hex).
bool ParsePlainNumber(const U32& s, char32_t sep, double& value) {
    std::string ascii;
    ascii.reserve(s.size());
    bool digits = false, separator = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char32_t c = s[i];
        if (IsDigit(c)) {
            digits = true;
            ascii.push_back(static_cast<char>(c));
        } else if (c == sep && !separator) {
            separator = true;
            ascii.push_back('.');
        } else if (c == U'-' && i == 0) {
            ascii.push_back('-');
        } else {
            return false;
        }
    }
    if (!digits) return false;
    const char* first = ascii.data();
    const char* last = ascii.data() + ascii.size();
    auto [end, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
    return ec == std::errc() && end == last;
}

bool Recognise(const std::string& text, double& value, bool strict) {
    // A character takes at most four bytes: a longer text is too long without decoding it.
    if (text.size() > 4 * kMaxLength) return false;
    U32 s = pt::ToU32(text);
    if (s.size() > kMaxLength) return false;
    TrimControls(s);
    for (char32_t& c : s)
        if (c >= U'a' && c <= U'z') c -= 32;

    const bool bracketed = s.find(U'(') != U32::npos && s.find(U')') != U32::npos;

    ReplaceAll(s, U"\u0096", U"-");  // the dash of a Windows code page read as Latin-1
    RemoveAll(s, U"--");
    RemoveAll(s, U"+");
    RemoveAll(s, U"(");
    RemoveAll(s, U")");
    for (U32View mark : kCurrencyMarks) RemoveAll(s, mark);
    ApplyMarkers(s);
    for (U32View noise : {U32View(U"R"), U32View(U"KT"), U32View(U"\u00A0"), U32View(U"'")})
        RemoveAll(s, noise);

    SettleTwoDecimalComma(s);
    if (HasMisplacedDots(s)) return false;
    if (!s.empty() && s.size() < kMaxLength && s.back() == U'-') {
        s.pop_back();
        s.insert(s.begin(), U'-');
    }
    if (!strict) {
        size_t b = 0;
        while (b < s.size() &&
               !(IsDigit(s[b]) || s[b] == U'+' || s[b] == U',' || s[b] == U'-' || s[b] == U'.'))
            ++b;
        s.erase(0, b);
    }
    TrimControls(s);
    SettleSeparators(s);

    const U32 sepText = pt::ToU32(pt::CurrentLocale().DecimalSeparator);
    const char32_t sep = sepText.empty() ? U'.' : sepText[0];
    FitToLocale(s, sep);
    if (!strict) {
        while (!s.empty() && !(IsDigit(s.back()) || s.back() == U'-' || s.back() == U'E' ||
                               s.back() == U'e' || s.back() == sep))
            s.pop_back();
    }

    if (s.empty() || s.find(U'E') != U32::npos) return false;
    double number = 0;
    if (!ParsePlainNumber(s, sep, number) || number > kMaxAmount) return false;
    if (bracketed && number > 0) number = -number;
    value = number + 0.0;  // never hand out a negative zero
    return true;
}

// The number of a plain decimal text ("-1234.56") whose digits make the integer `digits`
// below 2^53 (at most 15 digits) with at most 22 decimals: that integer and the power of ten
// are doubles without error, so their quotient, correctly rounded, is the double from_chars
// gives. The usual amount costs a tenth of from_chars this way; any other text is left to it.
bool ExactDecimal(uint64_t digits, size_t count, size_t decimals, bool negative, double& value) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (count > 15 || decimals >= std::size(kPowers)) return false;  // 15 digits stay below 2^53
    const double magnitude = static_cast<double>(digits) / kPowers[decimals];
    value = negative ? -magnitude : magnitude;
    return true;
}

// The usual amount, "-1234.56": an optional minus, digits, and at most one dot with digits
// on both sides. Every rule of Recognise leaves such a text as it is, so it is converted
// directly (its digits gathered as it is checked). Sets `plain` false for anything else,
// which goes to Recognise.
bool PlainAmount(std::string_view s, double& value, bool& plain) {
    plain = false;
    if (s.empty() || s.size() > 64) return false;
    const bool negative = s[0] == '-';
    size_t i = negative ? 1 : 0;
    const size_t intStart = i;
    uint64_t digits = 0;  // wraps past 19 digits, but is only used for 15 or fewer
    const auto digit = [&](size_t at) { return static_cast<unsigned>(s[at] - '0') <= 9; };
    for (; i < s.size() && digit(i); ++i) digits = digits * 10 + static_cast<uint64_t>(s[i] - '0');
    if (i == intStart) return false;
    size_t decimals = 0;
    if (i < s.size()) {
        if (s[i] != '.') return false;
        const size_t fracStart = ++i;
        for (; i < s.size() && digit(i); ++i) digits = digits * 10 + static_cast<uint64_t>(s[i] - '0');
        if (i == fracStart || i != s.size()) return false;
        decimals = i - fracStart;
    }
    // Recognise moves the dot to the locale's separator and back: the same number for a
    // dot or a comma, the separators in use.
    const std::string& sep = pt::CurrentLocale().DecimalSeparator;
    if (!(sep.empty() || sep == "." || sep == ",")) return false;
    double number = 0;
    const size_t count = s.size() - intStart - (decimals > 0 ? 1 : 0);
    if (!ExactDecimal(digits, count, decimals, negative, number)) {
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), number, std::chars_format::fixed);
        if (ec != std::errc() || end != s.data() + s.size()) return false;
    }
    plain = true;
    if (number > kMaxAmount) return false;  // too large to be an amount
    value = number + 0.0;                   // never hand out a negative zero
    return true;
}

}  // namespace

void PrepareAmountFormat(uint8_t Decimals, std::string& Fmt) {
    const std::string section = "0." + std::string(Decimals > 13 ? 13 : Decimals, '0');
    Fmt = section + ";-" + section;
}

bool TryConvertAmount(const std::string& s, double& Value, bool Strict) {
    Value = 0;
    double v = 0;
    bool plain = false;
    const bool recognised = PlainAmount(s, v, plain);
    if (plain ? !recognised : !Recognise(s, v, Strict)) return false;
    Value = v;
    return true;
}

double ConvertAmount(const std::string& s) {
    double value = 0;
    TryConvertAmount(s, value, false);
    return value;
}

double ConvertAmountAt(std::string_view s) {
    double value = 0;
    bool plain = false;
    const bool recognised = PlainAmount(s, value, plain);
    if (plain) return recognised ? value : 0;
    return ConvertAmount(std::string(s));
}

}  // namespace tessaline
