#include "app/core/workbook/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "app/core/workbook/FormatCode.h"
#include "platform/DateValue.h"
#include "platform/Locale.h"
#include "platform/Text.h"

namespace tessaline::workbook {
namespace {

using format::Layout;
using format::Section;
using format::Tok;
using format::Token;

constexpr long long kMsPerDay = 86400000;
constexpr double kLastSerial = platform::kLastDateValue;  // 9999-12-31, in both numberings

constexpr const char* kShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kLongDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};

const std::string& DecimalSep() {
    return platform::CurrentLocale().DecimalSeparator;
}
const std::string& ThousandSep() {
    return platform::CurrentLocale().ThousandSeparator;
}

// ------------------------------------------------------------------ decimal digits
// The spreadsheet keeps 15 significant digits of a number and rounds what it shows from
// that decimal form, not from the binary double: 1.005 shows as 1.01 under "0.00", and
// digits past the fifteenth show as zeros.

struct Decimal {
    char digits[16];  // significant digits, no trailing zeros
    int count = 0;    // 0 for zero
    int exp = 0;      // value = 0.digits * 10^exp
};

// A non-negative finite value to 15 significant digits.
Decimal ToDecimal(double v) {
    Decimal d;
    if (v == 0) return d;
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    // "d.dddddddddddddde+XX"
    const char* e = buf;
    while (e < r.ptr && *e != 'e') ++e;
    for (const char* p = buf; p < e; ++p)
        if (*p != '.') d.digits[d.count++] = *p;
    int exponent = 0;
    const char* x = e + 1;
    if (x < r.ptr && *x == '+') ++x;
    std::from_chars(x, r.ptr, exponent);
    d.exp = exponent + 1;
    while (d.count > 0 && d.digits[d.count - 1] == '0') --d.count;
    return d;
}

// Rounds half away from zero to `decimals` places after the point.
void RoundAt(Decimal& d, int decimals) {
    const long keep = static_cast<long>(d.exp) + decimals;
    if (keep >= d.count) return;
    if (keep < 0) {
        d.count = 0;
        return;
    }
    const bool up = d.digits[keep] >= '5';
    d.count = static_cast<int>(keep);
    if (up) {
        int i = d.count - 1;
        while (i >= 0 && d.digits[i] == '9') --i;
        if (i < 0) {  // 9.99 -> 10.0, and 0.5 at no places -> 1
            d.digits[0] = '1';
            d.count = 1;
            ++d.exp;
            return;
        }
        ++d.digits[i];
        d.count = i + 1;
    }
    while (d.count > 0 && d.digits[d.count - 1] == '0') --d.count;
    if (d.count == 0) d.exp = 0;
}

// The digits before the point; empty for a value below 1.
std::string IntegerDigits(const Decimal& d) {
    std::string out;
    if (d.count == 0 || d.exp <= 0) return out;
    out.assign(static_cast<size_t>(d.exp), '0');
    for (int i = 0; i < d.count && i < d.exp; ++i) out[static_cast<size_t>(i)] = d.digits[i];
    return out;
}

// `decimals` digits after the point.
std::string FractionDigits(const Decimal& d, int decimals) {
    std::string out(static_cast<size_t>(decimals), '0');
    for (int p = 0; p < decimals; ++p) {
        const long i = static_cast<long>(d.exp) + p;
        if (d.count > 0 && i >= 0 && i < d.count) out[static_cast<size_t>(p)] = d.digits[i];
    }
    return out;
}

std::string Localised(std::string s) {
    const size_t dot = s.find('.');
    if (dot != std::string::npos) s.replace(dot, 1, DecimalSep());
    return s;
}

// General for a value of at least 0: up to 11 characters, in fixed form where that keeps
// a significant digit, else in scientific form with up to 5 decimals.
std::string GeneralOfMagnitude(double a) {
    if (a == 0) return "0";
    constexpr int kWidth = 11;
    const Decimal d = ToDecimal(a);
    if (d.exp <= kWidth && d.exp >= -8) {  // 1e-9 <= a < 1e11
        const int intLen = std::max(d.exp, 1);
        Decimal r = d;
        RoundAt(r, std::clamp(kWidth - 1 - intLen, 0, 10));
        if (r.count > 0) {
            std::string s = IntegerDigits(r);
            if (s.empty()) s = "0";
            const int decimals = r.count - r.exp;
            if (decimals > 0) s += "." + FractionDigits(r, decimals);
            if (static_cast<int>(s.size()) <= kWidth) return Localised(s);
        }
    }
    // Scientific: the mantissa loses decimals to a three-digit exponent, to stay in 11.
    int exponent = d.exp - 1;
    const int expLen = std::abs(exponent) >= 100 ? 3 : 2;
    Decimal m = d;
    m.exp = 1;
    RoundAt(m, std::min(5, kWidth - 4 - expLen));
    if (m.exp > 1) {  // 9.999999 -> 10.0000
        m.exp = 1;
        ++exponent;
    }
    std::string s(1, m.count > 0 ? m.digits[0] : '0');
    if (m.count > 1) s += "." + std::string(m.digits + 1, m.digits + m.count);
    char e[8];
    const auto r = std::to_chars(e, e + sizeof e, std::abs(exponent));
    const std::string digits(e, r.ptr);
    return Localised(s) + (exponent < 0 ? "E-" : "E+") + (digits.size() < 2 ? "0" : "") + digits;
}

// ------------------------------------------------------------------ numbers

std::string Group(const std::string& digits) {
    std::string out;
    const std::string& sep = ThousandSep();
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += sep;
        out += digits[i];
    }
    return out;
}

// Integer digits into the placeholders (left to right) with the literals between them; the
// first placeholder takes any extra digits, and with no placeholder the digits come after
// the first literal.
void FillInteger(std::string& out, const std::string& digits, const format::DigitRun& run, bool grouping) {
    const auto& ph = run.placeholders;
    const auto& lits = run.literals;
    if (ph.empty()) {
        out += lits[0];
        out += digits;
        return;
    }
    if (grouping) {
        size_t zeros = 0, questions = 0;
        for (Tok k : ph) zeros += k == Tok::Zero, questions += k == Tok::Question;
        std::string padded(zeros > digits.size() ? zeros - digits.size() : 0, '0');
        padded += digits;
        out += lits[0];
        if (padded.size() < zeros + questions) out.append(zeros + questions - padded.size(), ' ');
        out += Group(padded);
        for (size_t i = 1; i < lits.size(); ++i) out += lits[i];
        return;
    }
    const long extra = static_cast<long>(digits.size()) - static_cast<long>(ph.size());
    for (size_t i = 0; i < ph.size(); ++i) {
        out += lits[i];
        const long at = extra + static_cast<long>(i);  // the digit this placeholder shows
        if (i == 0 && at > 0)
            out.append(digits, 0, static_cast<size_t>(at) + 1);
        else if (at >= 0)
            out += digits[static_cast<size_t>(at)];
        else if (ph[i] == Tok::Zero)
            out += '0';
        else if (ph[i] == Tok::Question)
            out += ' ';
    }
    out += lits.back();
}

// The decimals: trailing "#" drop zeros, trailing "?" turn them into spaces.
void FillDecimals(std::string& out, std::string digits, const format::DigitRun& run) {
    const auto& ph = run.placeholders;
    constexpr char kDropped = '\x01';
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '0' || ph[i] == Tok::Zero) break;
        digits[i] = ph[i] == Tok::Question ? ' ' : kDropped;
    }
    for (size_t i = 0; i < ph.size(); ++i) {
        out += run.literals[i];
        if (digits[i] != kDropped) out += digits[i];
    }
    out += run.literals.back();
}

std::string FormatFraction(double v, const Section& sec) {
    double whole = sec.hasWhole ? std::floor(v) : 0;
    const double frac = v - whole;
    long bestNum = 0, bestDen = 1;
    if (sec.fixedDenominator > 0) {
        bestDen = sec.fixedDenominator;
        bestNum = std::lround(frac * static_cast<double>(bestDen));
    } else {
        double bestErr = 2;
        for (long d = 1; d <= sec.maxDenominator; ++d) {
            const long n = std::lround(frac * static_cast<double>(d));
            const double err = std::fabs(frac - static_cast<double>(n) / static_cast<double>(d));
            if (err < bestErr - 1e-12) bestErr = err, bestNum = n, bestDen = d;
        }
    }
    if (sec.hasWhole && bestNum == bestDen) whole += 1, bestNum = 0;

    std::string out = sec.wholeBefore;
    if (sec.hasWhole && (whole != 0 || bestNum == 0)) {
        const std::string digits = IntegerDigits(ToDecimal(whole));
        out += digits.empty() ? "0" : digits;
    }
    out += sec.wholeAfter;
    if (bestNum == 0 && sec.hasWhole) {
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }
    out += std::to_string(bestNum) + "/" + std::to_string(bestDen);
    out += sec.fractionTail;
    return out;
}

// value in scientific form: the mantissa keeps as many integer digits as the integer
// placeholders (an exponent that is a multiple of them, for engineering forms).
std::string FormatScientific(double value, const Section& sec) {
    const int decimals = static_cast<int>(sec.decimals.placeholders.size());
    const int intPh = std::max(static_cast<int>(sec.integer.placeholders.size()), 1);
    Decimal m = ToDecimal(value);
    int exponent = 0;
    if (m.count > 0) {
        const int e10 = m.exp - 1;
        exponent = e10 >= 0 ? e10 / intPh * intPh : -((-e10 + intPh - 1) / intPh) * intPh;
        m.exp -= exponent;
        RoundAt(m, decimals);
        if (m.exp > intPh) {  // 9.99 -> 10.0 needs one more integer digit than there is room for
            m.exp -= intPh;
            exponent += intPh;
        }
    }
    std::string out;
    FillInteger(out, IntegerDigits(m), sec.integer, sec.grouping);
    if (sec.point) {
        out += DecimalSep();
        FillDecimals(out, FractionDigits(m, decimals), sec.decimals);
    }
    out += 'E';
    if (exponent < 0)
        out += '-';
    else if (sec.expPlus)
        out += '+';
    std::string e = std::to_string(std::abs(exponent));
    if (static_cast<int>(e.size()) < sec.expDigits)
        out.append(static_cast<size_t>(sec.expDigits) - e.size(), '0');
    out += e;
    out += sec.expTail;
    return out;
}

std::string FormatDigits(double value, const Section& sec) {
    const int decimals = static_cast<int>(sec.decimals.placeholders.size());
    Decimal d = ToDecimal(value);
    RoundAt(d, decimals);
    std::string out;
    FillInteger(out, IntegerDigits(d), sec.integer, sec.grouping);
    if (sec.point) {
        out += DecimalSep();
        FillDecimals(out, FractionDigits(d, decimals), sec.decimals);
    }
    return out;
}

// Literal and General sections: their tokens in order.
std::string FormatTokens(double magnitude, const Section& sec) {
    std::string out;
    for (const Token& t : sec.tokens) {
        if (t.kind == Tok::General)
            out += GeneralOfMagnitude(magnitude);
        else if (t.kind == Tok::Dot)
            out += DecimalSep();
        else
            out += format::LiteralOf(t);
    }
    return out;
}

// A value of at least 0 under a section that is no date.
std::string FormatMagnitude(double v, const Section& sec) {
    switch (sec.layout) {
        case Layout::Literal:
        case Layout::General:
            return FormatTokens(v, sec);
        case Layout::Fraction:
            return FormatFraction(v, sec);
        case Layout::Digits:
        case Layout::Scientific:
        case Layout::Date:
            break;
    }
    double value = v;
    for (int p = 0; p < sec.percent; ++p) value *= 100;
    for (int s = 0; s < sec.scaling; ++s) value /= 1000;
    // Enough "%" signs push a large value past the double range: show it as General shows
    // a value it cannot hold.
    if (!std::isfinite(value)) return FormatGeneral(value);
    return sec.layout == Layout::Scientific ? FormatScientific(value, sec) : FormatDigits(value, sec);
}

// ------------------------------------------------------------------ dates and times

std::string Pad2(long long v) {
    std::string s = std::to_string(v);
    if (s.size() < 2) s.insert(s.begin(), '0');
    return s;
}

std::string MonthName(int month, bool longName) {
    const auto& loc = platform::CurrentLocale();
    const std::string& name = longName ? loc.LongMonthNames[month - 1] : loc.ShortMonthNames[month - 1];
    if (!name.empty()) return name;
    return std::string(longName ? platform::kEnglishLongMonthNames[month - 1]
                                : platform::kEnglishShortMonthNames[month - 1]);
}

// Days of the serial's date system to a calendar date; false outside years 1900..9999
// (1904..9999 in the 1904 system). The 1900 system counts the non-existent
// 29 February 1900 as day 60.
bool SerialDayToDate(long long serialDay, bool date1904, int& year, int& month, int& day) {
    if (serialDay < 0 || serialDay > static_cast<long long>(kLastSerial) + 1) return false;
    if (!date1904 && serialDay == 60) {
        year = 1900, month = 2, day = 29;
        return true;
    }
    // platform dates count days since 30 December 1899
    const long long days = date1904 ? serialDay + 1462 : serialDay < 60 ? serialDay + 1 : serialDay;
    platform::DecodeDate(static_cast<double>(days), year, month, day);
    return year >= 1 && year <= 9999;
}

std::string FormatDate(double v, const Section& sec, bool date1904) {
    // Round once, to the unit shown, in whole milliseconds; every field comes from that.
    if (!(v >= 0 && v < kLastSerial + 2)) return "#";
    const long long units =
        std::llround(v * (static_cast<double>(kMsPerDay) / static_cast<double>(sec.roundMs)));
    const long long total = units * sec.roundMs;
    const long long serialDay = total / kMsPerDay;
    const long long ms = total % kMsPerDay;
    int y = 0, mo = 0, d = 0;
    if (!SerialDayToDate(serialDay, date1904, y, mo, d)) {
        // the spreadsheet fills the cell with "#"; as text that is one "#"
        return "#";
    }
    const int h = static_cast<int>(ms / 3600000);
    const int mi = static_cast<int>(ms / 60000 % 60);
    const int s = static_cast<int>(ms / 1000 % 60);
    // The weekday as the spreadsheet counts it: 1900 serial 1 is a Sunday (the non-existent
    // 29 February 1900 included).
    const int weekday = static_cast<int>((serialDay + (date1904 ? 1462 : 0) + 6) % 7);

    std::string out;
    for (const Token& t : sec.tokens) {
        switch (t.kind) {
            case Tok::Slash:
                out += platform::CurrentLocale().DateSeparator;
                break;
            case Tok::Year:
                if (t.n <= 2) {
                    out += Pad2(y % 100);
                } else {
                    const std::string year = std::to_string(y);
                    out.append(year.size() < 4 ? 4 - year.size() : 0, '0');
                    out += year;
                }
                break;
            case Tok::Month:
                if (t.n == 1) {
                    out += std::to_string(mo);
                } else if (t.n == 2) {
                    out += Pad2(mo);
                } else if (t.n == 3) {
                    out += MonthName(mo, false);
                } else if (t.n == 5) {
                    const std::string name = MonthName(mo, true);
                    out.append(name, 0, platform::CharLengthAt(name, 0));  // the first character
                } else {
                    out += MonthName(mo, true);
                }
                break;
            case Tok::Day:
                if (t.n == 1)
                    out += std::to_string(d);
                else if (t.n == 2)
                    out += Pad2(d);
                else if (t.n == 3)
                    out += kShortDays[weekday];
                else
                    out += kLongDays[weekday];
                break;
            case Tok::Hour: {
                const int hh = sec.hasAmPm ? (h % 12 == 0 ? 12 : h % 12) : h;
                out += t.n >= 2 ? Pad2(hh) : std::to_string(hh);
                break;
            }
            case Tok::Minute:
                out += t.n >= 2 ? Pad2(mi) : std::to_string(mi);
                break;
            case Tok::Second:
                out += t.n >= 2 ? Pad2(s) : std::to_string(s);
                break;
            case Tok::SubSecond:
                out += DecimalSep();
                if (t.n > 0) {
                    const std::string fraction = std::to_string(1000 + ms % 1000);  // "1xyz"
                    out.append(fraction, 1, static_cast<size_t>(t.n));
                }
                break;
            case Tok::AmPm: {
                // the letters as the code writes them: "AM/PM" -> AM or PM, "a/p" -> a or p
                const size_t half = t.text.size() / 2;
                out.append(t.text, h < 12 ? 0 : half + 1, half);
                break;
            }
            case Tok::ElapsedHours:
            case Tok::ElapsedMinutes:
            case Tok::ElapsedSeconds: {
                const long long unit = t.kind == Tok::ElapsedHours     ? 3600000
                                       : t.kind == Tok::ElapsedMinutes ? 60000
                                                                       : 1000;
                const std::string e = std::to_string(total / unit);
                if (static_cast<int>(e.size()) < t.n) out.append(static_cast<size_t>(t.n) - e.size(), '0');
                out += e;
                break;
            }
            case Tok::Dot:
                out += ".";
                break;
            case Tok::Zero:
                out += "0";
                break;
            default:
                out += format::LiteralOf(t);
                break;
        }
    }
    return out;
}

}  // namespace

std::string FormatGeneral(double value) {
    if (!std::isfinite(value)) return "#NUM!";
    // The minus sign is not one of the 11 characters.
    return value < 0 ? "-" + GeneralOfMagnitude(-value) : GeneralOfMagnitude(value);
}

bool DateTimeToSerial(int year, int month, int day, int hour, int minute, int second, int msec, bool date1904,
                      double& serial) {
    double days = 0, time = 0;
    if (!platform::TryEncodeDate(year, month, day, days) ||
        !platform::TryEncodeTime(hour, minute, second, msec, time))
        return false;
    // platform dates count days since 30 December 1899
    if (date1904)
        days -= 1462;
    else if (days < 61)
        days -= 1;  // before the non-existent 29 February 1900
    if (days < (date1904 ? 0 : 1)) return false;
    serial = days + time;
    return true;
}

struct TNumberFormat::Impl {
    format::Code code;
};

TNumberFormat::TNumberFormat(std::string_view code)
    : FImpl(std::make_unique<Impl>(Impl{format::Parse(code)})) {}

TNumberFormat::~TNumberFormat() = default;
TNumberFormat::TNumberFormat(TNumberFormat&&) noexcept = default;
TNumberFormat& TNumberFormat::operator=(TNumberFormat&&) noexcept = default;

namespace {

// Whether the section, as chosen by conditions, tells a value is negative, so that the
// value shows without its minus sign: "[<0]", "[<=0]", or a second section without a
// condition after a first one of "[>0]" or "[>=0]".
bool SaysNegative(const std::vector<Section>& secs, size_t at) {
    using C = format::Condition;
    const Section& s = secs[at];
    if (s.hasCondition)
        return s.condition.value == 0 && (s.condition.op == C::Less || s.condition.op == C::LessEqual);
    if (at != 1 || !secs[0].hasCondition) return false;
    const C& first = secs[0].condition;
    return first.value == 0 && (first.op == C::Greater || first.op == C::GreaterEqual);
}

}  // namespace

std::string TNumberFormat::FormatNumber(double value, bool date1904) const {
    const format::Code& code = FImpl->code;
    if (code.general || !std::isfinite(value)) return FormatGeneral(value);
    const auto& secs = code.sections;
    // The text section (the fourth, or a last one holding "@") takes no numbers; a code
    // whose only section is for text shows numbers as General.
    size_t numeric = secs.size();
    if (numeric == 4 || secs.back().isText) --numeric;
    if (numeric == 0) return FormatGeneral(value);

    size_t at = 0;
    bool minus = value < 0;
    if (secs[0].hasCondition || (numeric > 1 && secs[1].hasCondition)) {
        if (secs[0].hasCondition && secs[0].condition.Holds(value))
            at = 0;
        else if (numeric > 1 && (!secs[1].hasCondition || secs[1].condition.Holds(value)))
            at = 1;
        else if (numeric > 2)
            at = 2;
        else if (!secs[0].hasCondition)
            at = 0;
        else
            return FormatGeneral(value);  // no condition holds
        minus = minus && !SaysNegative(secs, at);
    } else if (value < 0 && numeric >= 2) {
        at = 1;
        minus = false;  // the negative section writes its own sign
    } else if (value == 0 && numeric >= 3) {
        at = 2;
    }
    const Section& sec = secs[at];
    if (sec.layout == Layout::Date) {
        if (value < 0) return "#";
        return FormatDate(value, sec, date1904);
    }
    std::string shown = FormatMagnitude(std::fabs(value), sec);
    // a value that rounds to zero still carries its minus, as the spreadsheet shows it
    if (minus) shown.insert(0, "-");
    return shown;
}

std::string TNumberFormat::FormatText(std::string_view text) const {
    const auto& secs = FImpl->code.sections;
    const Section* sec = nullptr;
    if (secs.size() == 4)
        sec = &secs[3];
    else if (secs.back().isText)
        sec = &secs.back();
    if (sec == nullptr) return std::string(text);
    std::string out;
    for (const Token& t : sec->tokens) {
        if (t.kind == Tok::At)
            out += text;
        else if (t.kind == Tok::Literal)
            out += t.text;
    }
    return out;
}

}  // namespace tessaline::workbook
