#include "app/core/workbook/NumberFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/Locale.h"

namespace tessaline::workbook {
namespace {

enum class Tok {
    Literal,   // text as it stands
    Zero,      // "0": a digit, always written
    Hash,      // "#": a digit, only when significant
    Question,  // "?": a digit or a space
    Dot,       // decimal separator
    Comma,     // thousands grouping or scaling, decided by position
    Percent,
    Exp,    // E+ / E-; `n` 1 when the plus sign is written
    Slash,  // fraction bar (number sections), date separator (date sections)
    At,     // the cell's text
    General,
    Year,
    Month,
    Day,
    Hour,
    Minute,
    Second,
    AmPm,
    SubSecond,
    ElapsedHours,
    ElapsedMinutes,
    ElapsedSeconds,
};

struct Token {
    Tok kind;
    int n = 0;         // run length, or AM/PM's form (0 "AM/PM", 1 "A/P")
    std::string text;  // literals
};

struct Condition {
    char op[3] = {0, 0, 0};
    double value = 0;
    bool Holds(double v) const {
        const std::string_view o(op);
        if (o == "<") return v < value;
        if (o == "<=") return v <= value;
        if (o == ">") return v > value;
        if (o == ">=") return v >= value;
        if (o == "<>") return v != value;
        return v == value;
    }
};

struct Section {
    std::vector<Token> tokens;
    bool hasCondition = false;
    Condition condition;
    bool isDate = false;
    bool isText = false;  // holds "@"
};

constexpr const char* kEnglishShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kEnglishLongMonths[12] = {"January",   "February", "March",    "April",
                                                "May",       "June",     "July",     "August",
                                                "September", "October",  "November", "December"};
constexpr const char* kShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kLongDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view s, size_t at, std::string_view word) {
    if (s.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (Lower(s[at + i]) != Lower(word[i])) return false;
    return true;
}

// The bytes of the UTF-8 character at `i` (1 for a broken sequence).
size_t CharLen(std::string_view s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    return std::min(len, s.size() - i);
}

void AddLiteral(Section& sec, std::string_view text) {
    if (!sec.tokens.empty() && sec.tokens.back().kind == Tok::Literal)
        sec.tokens.back().text += text;
    else
        sec.tokens.push_back({Tok::Literal, 0, std::string(text)});
}

size_t RunLength(std::string_view s, size_t i, char lower) {
    size_t n = 0;
    while (i + n < s.size() && Lower(s[i + n]) == lower) ++n;
    return n;
}

// A bracket's content: elapsed time, condition, locale/currency tag or colour.
void ParseBracket(Section& sec, std::string_view inner) {
    if (inner.empty()) return;
    const char c0 = Lower(inner[0]);
    if (c0 == 'h' || c0 == 'm' || c0 == 's') {
        if (RunLength(inner, 0, c0) == inner.size()) {
            const Tok kind = c0 == 'h'   ? Tok::ElapsedHours
                             : c0 == 'm' ? Tok::ElapsedMinutes
                                         : Tok::ElapsedSeconds;
            sec.tokens.push_back({kind, static_cast<int>(inner.size()), {}});
            return;
        }
    }
    if (c0 == '<' || c0 == '>' || c0 == '=') {
        size_t k = 1;
        if (k < inner.size() && (inner[k] == '=' || inner[k] == '>')) ++k;
        sec.hasCondition = true;
        for (size_t i = 0; i < k && i < 2; ++i) sec.condition.op[i] = inner[i];
        const std::string number(inner.substr(k));
        sec.condition.value = std::strtod(number.c_str(), nullptr);
        return;
    }
    if (inner[0] == '$') {
        const size_t dash = inner.find('-');
        AddLiteral(sec, inner.substr(1, dash == std::string_view::npos ? std::string_view::npos : dash - 1));
    }
    // colours and anything else print nothing
}

Section ParseSection(std::string_view s) {
    Section sec;
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        const char lc = Lower(c);
        if (c == '"') {
            const size_t end = s.find('"', i + 1);
            const size_t stop = end == std::string_view::npos ? s.size() : end;
            AddLiteral(sec, s.substr(i + 1, stop - i - 1));
            i = stop + 1;
        } else if (c == '\\' || c == '!') {
            if (i + 1 < s.size()) {
                const size_t len = CharLen(s, i + 1);
                AddLiteral(sec, s.substr(i + 1, len));
                i += 1 + len;
            } else {
                ++i;
            }
        } else if (c == '_') {
            AddLiteral(sec, " ");
            i += i + 1 < s.size() ? 1 + CharLen(s, i + 1) : 1;
        } else if (c == '*') {
            i += i + 1 < s.size() ? 1 + CharLen(s, i + 1) : 1;
        } else if (c == '[') {
            const size_t end = s.find(']', i + 1);
            const size_t stop = end == std::string_view::npos ? s.size() : end;
            ParseBracket(sec, s.substr(i + 1, stop - i - 1));
            i = stop + 1;
        } else if (c == '0' || c == '#' || c == '?') {
            sec.tokens.push_back({c == '0' ? Tok::Zero : c == '#' ? Tok::Hash : Tok::Question, 1, {}});
            ++i;
        } else if (c == '.') {
            sec.tokens.push_back({Tok::Dot, 1, {}});
            ++i;
        } else if (c == ',') {
            sec.tokens.push_back({Tok::Comma, 1, {}});
            ++i;
        } else if (c == '%') {
            sec.tokens.push_back({Tok::Percent, 1, {}});
            ++i;
        } else if (c == '/') {
            sec.tokens.push_back({Tok::Slash, 1, {}});
            ++i;
        } else if (c == '@') {
            sec.tokens.push_back({Tok::At, 1, {}});
            sec.isText = true;
            ++i;
        } else if (lc == 'e' && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
            sec.tokens.push_back({Tok::Exp, s[i + 1] == '+' ? 1 : 0, {}});
            i += 2;
        } else if (StartsWithNoCase(s, i, "general")) {
            sec.tokens.push_back({Tok::General, 1, {}});
            i += 7;
        } else if (StartsWithNoCase(s, i, "am/pm")) {
            sec.tokens.push_back({Tok::AmPm, 0, {}});
            i += 5;
        } else if (StartsWithNoCase(s, i, "a/p")) {
            sec.tokens.push_back({Tok::AmPm, 1, {}});
            i += 3;
        } else if (lc == 'y' || lc == 'm' || lc == 'd' || lc == 'h' || lc == 's') {
            const size_t n = RunLength(s, i, lc);
            const Tok kind = lc == 'y'   ? Tok::Year
                             : lc == 'm' ? Tok::Month
                             : lc == 'd' ? Tok::Day
                             : lc == 'h' ? Tok::Hour
                                         : Tok::Second;
            sec.tokens.push_back({kind, static_cast<int>(n), {}});
            i += n;
        } else {
            const size_t len = CharLen(s, i);
            AddLiteral(sec, s.substr(i, len));
            i += len;
        }
    }

    // Dates and times: "m" next to hours or seconds is minutes; ".0" after seconds is a
    // fraction of a second.
    for (size_t k = 0; k < sec.tokens.size(); ++k) {
        const Tok kind = sec.tokens[k].kind;
        if (kind == Tok::Year || kind == Tok::Day || kind == Tok::Hour || kind == Tok::Second ||
            kind == Tok::AmPm || kind == Tok::ElapsedHours || kind == Tok::ElapsedMinutes ||
            kind == Tok::ElapsedSeconds)
            sec.isDate = true;
        if (kind == Tok::Month) sec.isDate = true;
    }
    if (sec.isDate) {
        int lastTime = -1;  // index of the previous date/time token
        for (size_t k = 0; k < sec.tokens.size(); ++k) {
            Token& t = sec.tokens[k];
            if (t.kind == Tok::Month) {
                bool minute = lastTime >= 0 && (sec.tokens[lastTime].kind == Tok::Hour ||
                                                sec.tokens[lastTime].kind == Tok::ElapsedHours);
                for (size_t j = k + 1; !minute && j < sec.tokens.size(); ++j) {
                    const Tok nk = sec.tokens[j].kind;
                    if (nk == Tok::Second || nk == Tok::ElapsedSeconds) minute = true;
                    if (nk != Tok::Literal && nk != Tok::Second && nk != Tok::ElapsedSeconds) break;
                }
                if (minute) t.kind = Tok::Minute;
            }
            if (t.kind == Tok::Dot && lastTime >= 0 &&
                (sec.tokens[lastTime].kind == Tok::Second ||
                 sec.tokens[lastTime].kind == Tok::ElapsedSeconds)) {
                int zeros = 0;
                while (k + 1 < sec.tokens.size() && sec.tokens[k + 1].kind == Tok::Zero && zeros < 3) {
                    sec.tokens.erase(sec.tokens.begin() + static_cast<long>(k) + 1);
                    ++zeros;
                }
                t.kind = Tok::SubSecond;
                t.n = zeros;
            }
            if (t.kind != Tok::Literal && t.kind != Tok::Slash && t.kind != Tok::Comma)
                lastTime = static_cast<int>(k);
        }
    }
    return sec;
}

bool IsDigitTok(Tok k) {
    return k == Tok::Zero || k == Tok::Hash || k == Tok::Question;
}

const std::string& DecimalSep() {
    return platform::CurrentLocale().DecimalSeparator;
}
const std::string& ThousandSep() {
    return platform::CurrentLocale().ThousandSeparator;
}

std::string Pad2(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

std::string MonthName(int month, bool longName) {
    const auto& loc = platform::CurrentLocale();
    const std::string& name = longName ? loc.LongMonthNames[month - 1] : loc.ShortMonthNames[month - 1];
    if (!name.empty()) return name;
    return longName ? kEnglishLongMonths[month - 1] : kEnglishShortMonths[month - 1];
}

// Round half away from zero to `decimals` places, as the spreadsheet shows values.
double RoundAway(double v, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double r = std::round(v * scale) / scale;
    return std::isfinite(r) ? r : v;
}

// The digits of a non-negative value with `decimals` places: integer part and fraction part.
void SplitDigits(double v, int decimals, std::string& intDigits, std::string& fracDigits) {
    std::vector<char> buf(400);
    std::snprintf(buf.data(), buf.size(), "%.*f", decimals, RoundAway(v, decimals));
    const std::string s(buf.data());
    const size_t dot = s.find('.');
    intDigits = s.substr(0, dot);
    fracDigits = dot == std::string::npos ? "" : s.substr(dot + 1);
    if (intDigits == "0") intDigits.clear();
}

std::string Group(const std::string& digits) {
    std::string out;
    const std::string& sep = ThousandSep();
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += sep;
        out += digits[i];
    }
    return out;
}

// Integer digits into the placeholders `ph` (left to right) with the literals between them
// (`lits[i]` comes before placeholder i); the first placeholder takes any extra digits.
std::string FillInteger(const std::string& digits, const std::vector<Tok>& ph,
                        const std::vector<std::string>& lits, bool grouping) {
    if (ph.empty()) return digits;
    if (grouping) {
        std::string padded = digits;
        size_t zeros = 0;
        for (Tok k : ph) zeros += k == Tok::Zero;
        while (padded.size() < zeros) padded.insert(padded.begin(), '0');
        std::string out = lits[0] + Group(padded);
        size_t questions = 0;
        for (Tok k : ph) questions += k == Tok::Question;
        if (padded.size() < zeros + questions)
            out.insert(lits[0].size(), zeros + questions - padded.size(), ' ');
        for (size_t i = 1; i < lits.size(); ++i) out += lits[i];
        return out;
    }
    std::vector<std::string> slots(ph.size());
    long pos = static_cast<long>(digits.size()) - 1;
    for (long i = static_cast<long>(ph.size()) - 1; i >= 0; --i) {
        if (pos >= 0) {
            if (i == 0) {
                slots[0] = digits.substr(0, static_cast<size_t>(pos) + 1);
            } else {
                slots[static_cast<size_t>(i)] = std::string(1, digits[static_cast<size_t>(pos)]);
            }
            --pos;
        } else {
            const Tok k = ph[static_cast<size_t>(i)];
            slots[static_cast<size_t>(i)] = k == Tok::Zero ? "0" : k == Tok::Question ? " " : "";
        }
    }
    std::string out;
    for (size_t i = 0; i < ph.size(); ++i) out += lits[i] + slots[i];
    for (size_t i = ph.size(); i < lits.size(); ++i) out += lits[i];
    return out;
}

std::string FormatFraction(double v, const Section& sec, size_t slashAt) {
    const auto& t = sec.tokens;
    // Denominator: placeholders (largest denominator by their count) or a fixed number.
    size_t k = slashAt + 1;
    int denDigits = 0;
    std::string fixedDen;
    while (k < t.size() && IsDigitTok(t[k].kind)) ++denDigits, ++k;
    if (denDigits == 0 && k < t.size() && t[k].kind == Tok::Literal) {
        for (char c : t[k].text) {
            if (c < '0' || c > '9') break;
            fixedDen += c;
        }
    }
    // Numerator: the placeholder run right before the bar; the whole part before that.
    size_t numStart = slashAt;
    while (numStart > 0 && IsDigitTok(t[numStart - 1].kind)) --numStart;
    bool hasWhole = false;
    for (size_t j = 0; j + 1 < numStart; ++j) hasWhole = hasWhole || IsDigitTok(t[j].kind);

    double whole = hasWhole ? std::floor(v) : 0;
    double frac = v - whole;
    long bestNum = 0, bestDen = 1;
    if (!fixedDen.empty()) {
        bestDen = std::max(1L, std::atol(fixedDen.substr(0, 6).c_str()));
        bestNum = std::lround(frac * static_cast<double>(bestDen));
    } else {
        const long maxDen = denDigits >= 3 ? 999 : denDigits == 2 ? 99 : 9;
        double bestErr = 2;
        for (long d = 1; d <= maxDen; ++d) {
            const long n = std::lround(frac * static_cast<double>(d));
            const double err = std::fabs(frac - static_cast<double>(n) / static_cast<double>(d));
            if (err < bestErr - 1e-12) bestErr = err, bestNum = n, bestDen = d;
        }
    }
    if (hasWhole && bestNum == bestDen) whole += 1, bestNum = 0;

    std::string out;
    char buf[64];
    for (size_t j = 0; j < numStart; ++j) {
        if (t[j].kind == Tok::Literal)
            out += t[j].text;
        else if (IsDigitTok(t[j].kind) && hasWhole) {
            // the whole part is written once, at its first placeholder
            size_t first = 0;
            while (!IsDigitTok(t[first].kind)) ++first;
            if (j == first) {
                if (whole != 0 || bestNum == 0) {
                    std::snprintf(buf, sizeof buf, "%.0f", whole);
                    out += buf;
                }
            }
        }
    }
    if (bestNum == 0 && hasWhole) {
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }
    std::snprintf(buf, sizeof buf, "%ld/%ld", bestNum, bestDen);
    out += buf;
    for (size_t j = k; j < t.size(); ++j)
        if (t[j].kind == Tok::Literal)
            out += j == k && !fixedDen.empty() ? t[j].text.substr(fixedDen.size()) : t[j].text;
    return out;
}

// value / 10^exponent; in two steps where 10^exponent itself leaves the double range
// (a denormal value has an exponent near -324, a huge one near 308).
double DivideByPowerOfTen(double value, int exponent) {
    const double divisor = std::pow(10.0, exponent);
    if (divisor != 0 && std::isfinite(divisor)) return value / divisor;
    const int half = exponent / 2;
    return value / std::pow(10.0, half) / std::pow(10.0, exponent - half);
}

std::string FormatNumeric(double v, const Section& sec) {
    const auto& t = sec.tokens;
    for (size_t k = 0; k < t.size(); ++k)
        if (t[k].kind == Tok::Slash) {
            bool digitsBefore = k > 0 && IsDigitTok(t[k - 1].kind);
            if (digitsBefore) return FormatFraction(v, sec, k);
        }

    int percent = 0;
    size_t expAt = t.size(), dotAt = t.size();
    for (size_t k = 0; k < t.size(); ++k) {
        if (t[k].kind == Tok::Percent) ++percent;
        if (t[k].kind == Tok::Exp && expAt == t.size()) expAt = k;
        if (t[k].kind == Tok::Dot && dotAt == t.size() && k < expAt) dotAt = k;
    }
    const size_t intEnd = std::min(dotAt, expAt);
    size_t lastIntDigit = t.size();
    for (size_t k = 0; k < intEnd; ++k)
        if (IsDigitTok(t[k].kind)) lastIntDigit = k;
    bool anyDigit = false;
    for (const Token& tk : t) anyDigit = anyDigit || IsDigitTok(tk.kind);

    // Commas: between integer placeholders they group; after the last placeholder they scale.
    size_t lastDigit = t.size();
    for (size_t k = 0; k < t.size(); ++k)
        if (IsDigitTok(t[k].kind)) lastDigit = k;
    bool grouping = false;
    int scaling = 0;
    std::vector<bool> commaIsLiteral(t.size(), false);
    for (size_t k = 0; k < t.size(); ++k) {
        if (t[k].kind != Tok::Comma) continue;
        bool digitBefore = false;
        for (size_t j = 0; j < k && !digitBefore; ++j) digitBefore = IsDigitTok(t[j].kind);
        if (digitBefore && lastIntDigit != t.size() && k < lastIntDigit)
            grouping = true;
        else if (digitBefore && lastDigit != t.size() && k > lastDigit && k < expAt)
            ++scaling;
        else if (digitBefore && lastIntDigit != t.size() && k > lastIntDigit && k < intEnd)
            ++scaling;
        else
            commaIsLiteral[k] = true;
    }

    double value = v;
    for (int p = 0; p < percent; ++p) value *= 100;
    for (int s = 0; s < scaling; ++s) value /= 1000;
    // Enough "%" signs push a large value past the double range: show it as General shows
    // a value it cannot hold.
    if (!std::isfinite(value)) return FormatGeneral(value);

    int decimals = 0;
    for (size_t k = dotAt + (dotAt < t.size() ? 1 : 0); dotAt < t.size() && k < expAt; ++k)
        if (IsDigitTok(t[k].kind)) ++decimals;

    // Scientific: the mantissa keeps as many integer digits as the integer placeholders
    // (an exponent that is a multiple of them, for engineering forms).
    int exponent = 0;
    if (expAt < t.size() && value != 0) {
        int intPh = 0;
        for (size_t k = 0; k < intEnd; ++k) intPh += IsDigitTok(t[k].kind);
        intPh = std::max(intPh, 1);
        exponent = static_cast<int>(std::floor(std::log10(value)));
        if (intPh > 1) exponent = static_cast<int>(std::floor(static_cast<double>(exponent) / intPh)) * intPh;
        const double mant = RoundAway(DivideByPowerOfTen(value, exponent), decimals);
        if (mant >= std::pow(10.0, intPh)) exponent += intPh;
        value = DivideByPowerOfTen(value, exponent);
    }

    std::string intDigits, fracDigits;
    SplitDigits(value, decimals, intDigits, fracDigits);

    std::vector<Tok> ph;
    std::vector<std::string> lits(1);
    std::string out;
    for (size_t k = 0; k < intEnd; ++k) {
        const Token& tk = t[k];
        if (IsDigitTok(tk.kind)) {
            ph.push_back(tk.kind);
            lits.emplace_back();
        } else if (tk.kind == Tok::Literal) {
            lits.back() += tk.text;
        } else if (tk.kind == Tok::Percent) {
            lits.back() += "%";
        } else if (tk.kind == Tok::Comma && commaIsLiteral[k]) {
            lits.back() += ",";
        } else if (tk.kind == Tok::Slash) {
            lits.back() += "/";
        } else if (tk.kind == Tok::General) {
            lits.back() += FormatGeneral(value);
        }
    }
    if (!anyDigit) {
        // no placeholders at all: only literals (and "General" handled above)
        for (size_t i = 0; i < lits.size(); ++i) out += lits[i];
        return out;
    }
    if (ph.empty()) intDigits.clear();  // ".00" shows no integer digits
    out = FillInteger(intDigits, ph, lits, grouping);

    if (dotAt < t.size()) {
        out += DecimalSep();
        // trailing "#" drop zeros, trailing "?" turn them into spaces
        std::vector<Tok> fph;
        for (size_t k = dotAt + 1; k < expAt; ++k)
            if (IsDigitTok(t[k].kind)) fph.push_back(t[k].kind);
        std::string frac = fracDigits;
        for (long i = static_cast<long>(frac.size()) - 1; i >= 0; --i) {
            const Tok k = fph[static_cast<size_t>(i)];
            if (frac[static_cast<size_t>(i)] != '0' || k == Tok::Zero) break;
            frac[static_cast<size_t>(i)] = k == Tok::Question ? ' ' : '\x01';
        }
        size_t fi = 0;
        for (size_t k = dotAt + 1; k < expAt; ++k) {
            const Token& tk = t[k];
            if (IsDigitTok(tk.kind)) {
                if (fi < frac.size() && frac[fi] != '\x01') out += frac[fi];
                ++fi;
            } else if (tk.kind == Tok::Literal) {
                out += tk.text;
            } else if (tk.kind == Tok::Percent) {
                out += "%";
            } else if (tk.kind == Tok::Comma) {
                // scaling commas after the decimals print nothing
            }
        }
    }
    if (expAt < t.size()) {
        out += 'E';
        if (exponent < 0)
            out += '-';
        else if (t[expAt].n == 1)
            out += '+';
        int expDigits = 0;
        size_t k = expAt + 1;
        for (; k < t.size() && IsDigitTok(t[k].kind); ++k)
            if (t[k].kind == Tok::Zero) ++expDigits;
        std::string e = std::to_string(std::abs(exponent));
        while (static_cast<int>(e.size()) < expDigits) e.insert(e.begin(), '0');
        out += e;
        for (; k < t.size(); ++k) {
            if (t[k].kind == Tok::Literal)
                out += t[k].text;
            else if (t[k].kind == Tok::Percent)
                out += "%";
        }
    }
    return out;
}

std::string FormatDate(double v, const Section& sec, bool date1904) {
    bool hasAmPm = false;
    int subDigits = 0;
    for (const Token& t : sec.tokens) {
        hasAmPm = hasAmPm || t.kind == Tok::AmPm;
        if (t.kind == Tok::SubSecond) subDigits = std::max(subDigits, t.n);
    }
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    double sf = 0;
    // Round to the shown fraction of a second.
    const double unit = std::pow(10.0, subDigits) * 86400.0;
    const double rounded = std::round(v * unit) / unit;
    if (!SerialToDateTime(rounded, date1904, y, mo, d, h, mi, s, sf)) {
        // the spreadsheet fills the cell with "#"; as text that is one "#"
        return "#";
    }
    const double totalSeconds =
        std::round(rounded * 86400.0 * std::pow(10.0, subDigits)) / std::pow(10.0, subDigits);

    // Weekday of the shown date (1900 serial 1 is a Sunday; serial 60 is not a real day).
    long serialDay = static_cast<long>(std::floor(rounded)) + (date1904 ? 1462 : 0);
    if (!date1904 && serialDay < 60) serialDay += 1;
    const int weekday = static_cast<int>(((serialDay - 1) % 7 + 7) % 7);  // 0 Sunday... for serial 1 = Sunday

    std::string out;
    char buf[64];
    for (const Token& t : sec.tokens) {
        switch (t.kind) {
            case Tok::Literal:
                out += t.text;
                break;
            case Tok::Slash:
                out += platform::CurrentLocale().DateSeparator;
                break;
            case Tok::Year:
                if (t.n <= 2)
                    out += Pad2(y % 100);
                else {
                    std::snprintf(buf, sizeof buf, "%04d", y);
                    out += buf;
                }
                break;
            case Tok::Month:
                if (t.n == 1)
                    out += std::to_string(mo);
                else if (t.n == 2)
                    out += Pad2(mo);
                else if (t.n == 3)
                    out += MonthName(mo, false);
                else if (t.n == 5)
                    out += MonthName(mo, true).substr(0, 1);
                else
                    out += MonthName(mo, true);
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
                int hh = h;
                if (hasAmPm) hh = h % 12 == 0 ? 12 : h % 12;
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
                if (t.n > 0) {
                    std::snprintf(buf, sizeof buf, "%.*f", t.n, sf);
                    out += DecimalSep() + std::string(buf + 2);
                } else {
                    out += DecimalSep();
                }
                break;
            case Tok::AmPm:
                if (t.n == 1)
                    out += h < 12 ? "A" : "P";
                else
                    out += h < 12 ? "AM" : "PM";
                break;
            case Tok::ElapsedHours:
            case Tok::ElapsedMinutes:
            case Tok::ElapsedSeconds: {
                const double div = t.kind == Tok::ElapsedHours     ? 3600
                                   : t.kind == Tok::ElapsedMinutes ? 60
                                                                   : 1;
                std::snprintf(buf, sizeof buf, "%.0f", std::floor(totalSeconds / div));
                std::string e = buf;
                while (static_cast<int>(e.size()) < t.n) e.insert(e.begin(), '0');
                out += e;
                break;
            }
            case Tok::Percent:
                out += "%";
                break;
            case Tok::Comma:
                out += ",";
                break;
            case Tok::Dot:
                out += ".";
                break;
            case Tok::Zero:
                out += "0";
                break;
            default:
                break;
        }
    }
    return out;
}

}  // namespace

std::string BuiltInFormatCode(int id) {
    auto shortDate = [] {
        // "M/d/yyyy" -> "m/d/yyyy"; "/" already means the locale's date separator
        std::string code;
        const std::string& sep = platform::CurrentLocale().DateSeparator;
        for (char c : platform::CurrentLocale().ShortDateFormat) {
            if (c == 'M')
                code += 'm';
            else if (c == 'd' || c == 'y' || c == 'm')
                code += c;
            else if (std::string(1, c) == sep)
                code += '/';
            else if (c == '/' || c == '.' || c == '-' || c == ' ')
                code += std::string("\\") + c;
            else
                code += c;
        }
        return code.empty() ? std::string("m/d/yyyy") : code;
    };
    switch (id) {
        case 1:
            return "0";
        case 2:
            return "0.00";
        case 3:
            return "#,##0";
        case 4:
            return "#,##0.00";
        case 9:
            return "0%";
        case 10:
            return "0.00%";
        case 11:
            return "0.00E+00";
        case 12:
            return "# ?/?";
        case 13:
            return "# ?\?/?\?";
        case 14:
            return shortDate();
        case 15:
            return "d-mmm-yy";
        case 16:
            return "d-mmm";
        case 17:
            return "mmm-yy";
        case 18:
            return "h:mm AM/PM";
        case 19:
            return "h:mm:ss AM/PM";
        case 20:
            return "h:mm";
        case 21:
            return "h:mm:ss";
        case 22:
            return shortDate() + " h:mm";
        case 37:
            return "#,##0 ;(#,##0)";
        case 38:
            return "#,##0 ;[Red](#,##0)";
        case 39:
            return "#,##0.00;(#,##0.00)";
        case 40:
            return "#,##0.00;[Red](#,##0.00)";
        case 45:
            return "mm:ss";
        case 46:
            return "[h]:mm:ss";
        case 47:
            return "mmss.0";
        case 48:
            return "##0.0E+0";
        case 49:
            return "@";
        default:
            return "General";
    }
}

std::string FormatGeneral(double value) {
    if (!std::isfinite(value)) return "#NUM!";
    if (value == 0) return "0";
    const double a = std::fabs(value);
    char buf[64];
    auto trim = [](std::string s) {
        const size_t e = s.find('E');
        std::string mant = e == std::string::npos ? s : s.substr(0, e);
        const std::string exp = e == std::string::npos ? "" : s.substr(e);
        if (mant.find('.') != std::string::npos) {
            while (!mant.empty() && mant.back() == '0') mant.pop_back();
            if (!mant.empty() && mant.back() == '.') mant.pop_back();
        }
        return mant + exp;
    };
    auto localise = [](std::string s) {
        const size_t dot = s.find('.');
        if (dot != std::string::npos) s.replace(dot, 1, DecimalSep());
        return s;
    };
    if (a < 1e11 && a >= 1e-9) {
        for (int decimals = 10; decimals >= 0; --decimals) {
            std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
            std::string s = trim(buf);
            if (s.size() <= 11) {
                if (s == "0" || s == "-0") break;  // too small for fixed form
                return localise(s);
            }
        }
    }
    // Scientific: up to 5 decimals in the mantissa, at least two exponent digits.
    std::snprintf(buf, sizeof buf, "%.5E", value);
    std::string s = buf;  // "1.23457E+11"
    const size_t e = s.find('E');
    std::string mant = trim(s.substr(0, e));
    std::string exp = s.substr(e);  // "E+11" or "E+011"
    return localise(mant) + exp;
}

bool SerialToDateTime(double serial, bool date1904, int& year, int& month, int& day, int& hour, int& minute,
                      int& second, double& secondFraction) {
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466.0) return false;
    double whole = std::floor(serial);
    const double fraction = serial - whole;
    long days = static_cast<long>(whole);
    if (date1904) {
        days += 1462;
    } else if (days == 60) {
        year = 1900, month = 2, day = 29;
        days = -1;
    } else if (days < 60) {
        days += 1;
    }
    if (days >= 0) {
        // days since 30 December 1899 -> civil date
        long z = days - 25569 + 719468;  // to days since 0000-03-01 via the Unix epoch
        const long era = (z >= 0 ? z : z - 146096) / 146097;
        const long doe = z - era * 146097;
        const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const long mp = (5 * doy + 2) / 153;
        day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
        month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
        year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    }
    if (year < 1 || year > 9999) return false;
    double secs = fraction * 86400.0;
    long whole_s = static_cast<long>(std::floor(secs + 1e-7));
    secondFraction = std::max(0.0, secs - static_cast<double>(whole_s));
    if (whole_s >= 86400) whole_s = 86399;
    hour = static_cast<int>(whole_s / 3600);
    minute = static_cast<int>((whole_s / 60) % 60);
    second = static_cast<int>(whole_s % 60);
    return true;
}

struct TNumberFormat::Impl {
    std::vector<Section> sections;
    bool general = false;
};

TNumberFormat::TNumberFormat(std::string_view code) : impl_(std::make_unique<Impl>()) {
    size_t start = 0;
    bool quoted = false, bracket = false;
    for (size_t i = 0; i <= code.size(); ++i) {
        if (i < code.size()) {
            const char c = code[i];
            if (c == '"' && !bracket)
                quoted = !quoted;
            else if (!quoted && c == '[')
                bracket = true;
            else if (!quoted && c == ']')
                bracket = false;
            else if (!quoted && !bracket && c == '\\') {
                ++i;
                continue;
            }
            if (quoted || bracket || c != ';') continue;
        }
        if (impl_->sections.size() < 4)
            impl_->sections.push_back(ParseSection(code.substr(start, i - start)));
        start = i + 1;
    }
    if (impl_->sections.empty()) impl_->sections.push_back(ParseSection(""));
    const auto& first = impl_->sections.front().tokens;
    impl_->general = impl_->sections.size() == 1 &&
                     (first.empty() || (first.size() == 1 && first[0].kind == Tok::General));
}

TNumberFormat::~TNumberFormat() = default;
TNumberFormat::TNumberFormat(TNumberFormat&&) noexcept = default;
TNumberFormat& TNumberFormat::operator=(TNumberFormat&&) noexcept = default;

bool TNumberFormat::IsDateTime() const {
    for (const Section& s : impl_->sections)
        if (s.isDate) return true;
    return false;
}

std::string TNumberFormat::FormatNumber(double value, bool date1904) const {
    if (impl_->general || !std::isfinite(value)) return FormatGeneral(value);
    const auto& secs = impl_->sections;
    // A text section takes no numbers.
    size_t numeric = secs.size();
    if (numeric == 4 || (numeric > 1 && secs.back().isText)) --numeric;
    if (numeric == 0) return FormatGeneral(value);

    const Section* sec = &secs[0];
    bool negativeSection = false;
    if (secs[0].hasCondition || (numeric > 1 && secs[1].hasCondition)) {
        if (secs[0].hasCondition && secs[0].condition.Holds(value))
            sec = &secs[0];
        else if (numeric > 1 && (!secs[1].hasCondition || secs[1].condition.Holds(value)))
            sec = &secs[1];
        else if (numeric > 2)
            sec = &secs[2];
        else if (!secs[0].hasCondition)
            sec = &secs[0];
        else
            return std::string(11, '#').substr(0, 1);
        // conditional sections show the magnitude; a minus is written only by the default rule
        negativeSection = sec != &secs[0] || value < 0;
    } else if (value < 0 && numeric >= 2) {
        sec = &secs[1];
        negativeSection = true;
    } else if (value == 0 && numeric >= 3) {
        sec = &secs[2];
    }

    if (sec->isDate) {
        if (value < 0) return "#";
        return FormatDate(value, *sec, date1904);
    }
    bool onlyGeneral = sec->tokens.size() == 1 && sec->tokens[0].kind == Tok::General;
    const double magnitude = std::fabs(value);
    std::string shown = onlyGeneral ? FormatGeneral(magnitude) : FormatNumeric(magnitude, *sec);
    if (value < 0 && !negativeSection) {
        // a value that rounds to zero still carries its minus, as the spreadsheet shows it
        shown.insert(0, "-");
    }
    return shown;
}

std::string TNumberFormat::FormatText(std::string_view text) const {
    const auto& secs = impl_->sections;
    const Section* sec = nullptr;
    if (secs.size() == 4)
        sec = &secs[3];
    else if (secs.size() >= 1 && secs.back().isText)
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
