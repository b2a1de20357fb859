/*
 * Parses spreadsheet number-format codes into sections of tokens, and maps built-in format ids to
 * codes. Parse splits a code at semicolons outside quotes, brackets and backslash escapes, keeps
 * at most four sections, and passes each to ParseSection. ParseSection tokenizes, then picks one
 * layout in order of priority: any date or time token means Date, a General token means General,
 * no digit placeholder means literals only, a placeholder followed by a slash means Fraction, and
 * anything else means Digits or Scientific. Each layout pass fills the Section fields for its
 * layout. BuiltInFormatCode builds its short-date code from the current locale.
 */
#include "app/core/workbook/FormatCode.h"

#include <algorithm>
#include <charconv>

#include "app/core/workbook/NumberFormat.h"
#include "platform/Locale.h"
#include "platform/Text.h"

namespace tessaline::workbook {
namespace format {
namespace {

// Caps a fixed denominator written in the code, so "/12345678" keeps 999999.
constexpr long kLargestFixedDenominator = 999999;

// ASCII only, so the bytes of UTF-8 sequences pass through unchanged.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Callers pass at < s.size(), so the subtraction does not wrap.
bool StartsWithNoCase(std::string_view s, size_t at, std::string_view word) {
    if (s.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (Lower(s[at + i]) != Lower(word[i])) return false;
    return true;
}

void AddLiteral(Section& sec, std::string_view text) {
    // Merges adjacent literals: "a" followed by "bc" becomes one token "abc".
    if (!sec.tokens.empty() && sec.tokens.back().kind == Tok::Literal)
        sec.tokens.back().text += text;
    else
        sec.tokens.push_back({Tok::Literal, 0, std::string(text)});
}

// Counts consecutive characters equal to lower, ignoring case. "HHmm" from 0 with 'h' gives 2.
size_t RunLength(std::string_view s, size_t i, char lower) {
    size_t n = 0;
    while (i + n < s.size() && Lower(s[i + n]) == lower) ++n;
    return n;
}

// "[<=-10.5]" without its brackets; a number that cannot be read counts as 0.
void ParseCondition(Section& sec, std::string_view inner) {
    // The operator is the first character plus an optional '=' or '>'. "<=-10.5" gives "<=" and
    // "-10.5". Other pairs, such as "==", fall to Equal.
    size_t k = 1;
    if (k < inner.size() && (inner[k] == '=' || inner[k] == '>')) ++k;
    const std::string_view op = inner.substr(0, k);
    sec.hasCondition = true;
    sec.condition.op = op == "<"    ? Condition::Less
                       : op == "<=" ? Condition::LessEqual
                       : op == "<>" ? Condition::NotEqual
                       : op == ">"  ? Condition::Greater
                       : op == ">=" ? Condition::GreaterEqual
                                    : Condition::Equal;
    std::string_view number = platform::TrimView(inner.substr(k));
    // std::from_chars rejects a leading '+', so it is stripped first.
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    double value = 0;
    const auto r = std::from_chars(number.data(), number.data() + number.size(), value);
    // from_chars reads only a prefix, so text after the number, as in "5x", is ignored.
    sec.condition.value = r.ec == std::errc() ? value : 0;
}

// A bracket's content: elapsed time, condition, locale/currency tag or colour.
void ParseBracket(Section& sec, std::string_view inner) {
    if (inner.empty()) return;
    const char c0 = Lower(inner[0]);
    if (c0 == 'h' || c0 == 'm' || c0 == 's') {
        // Elapsed time requires the whole bracket to be one letter repeated. "[hh]" gives
        // ElapsedHours with n=2; "[hm]" falls through and prints nothing.
        if (RunLength(inner, 0, c0) == inner.size()) {
            const Tok kind = c0 == 'h'   ? Tok::ElapsedHours
                             : c0 == 'm' ? Tok::ElapsedMinutes
                                         : Tok::ElapsedSeconds;
            sec.tokens.push_back({kind, static_cast<int>(inner.size()), {}});
            return;
        }
    }
    if (c0 == '<' || c0 == '>' || c0 == '=') {
        ParseCondition(sec, inner);
        return;
    }
    if (inner[0] == '$') {
        // Only the text between '$' and the first dash is printed. "[$kr-41D]" gives "kr", and
        // without a dash everything after '$' is printed.
        const size_t dash = inner.find('-');
        AddLiteral(sec, inner.substr(1, dash == std::string_view::npos ? std::string_view::npos : dash - 1));
    }
    // colours and anything else print nothing
}

// The characters of one section as tokens.
void Tokenize(Section& sec, std::string_view s) {
    size_t i = 0;
    // the character after `at`, whole (a literal is never cut inside a UTF-8 sequence)
    const auto nextChar = [&s](size_t at) {
        // Returns 0 at the end of the section, so a trailing escape character consumes only
        // itself.
        return at + 1 < s.size() ? platform::CharLengthAt(s, at + 1) : 0;
    };
    while (i < s.size()) {
        const char c = s[i];
        const char lc = Lower(c);
        if (c == '"') {
            // An unclosed quote runs to the end of the section. stop + 1 then exceeds the size and
            // the loop ends.
            const size_t end = s.find('"', i + 1);
            const size_t stop = end == std::string_view::npos ? s.size() : end;
            AddLiteral(sec, s.substr(i + 1, stop - i - 1));
            i = stop + 1;
        } else if (c == '\\' || c == '!') {
            const size_t len = nextChar(i);
            if (len > 0) AddLiteral(sec, s.substr(i + 1, len));
            i += 1 + len;
        } else if (c == '_') {
            AddLiteral(sec, " ");
            i += 1 + nextChar(i);
        } else if (c == '*') {
            // A repeat-fill mark and its fill character print nothing.
            i += 1 + nextChar(i);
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
            // After a numerator, digits that do not start with 0 are a fixed denominator.
            ++i;
            long denominator = 0;
            // "# ?/16" gives Slash with n=16. With "?/?" or "/0" no digits are taken, so n=0 means
            // no fixed denominator.
            if (!sec.tokens.empty() && IsDigitTok(sec.tokens.back().kind) && i < s.size() && s[i] >= '1' &&
                s[i] <= '9') {
                for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
                    denominator = std::min(denominator * 10 + (s[i] - '0'), kLargestFixedDenominator);
            }
            sec.tokens.push_back({Tok::Slash, static_cast<int>(denominator), {}});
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
            // Keeps the text as written, so "AM/PM" and "am/pm" remain distinguishable.
            sec.tokens.push_back({Tok::AmPm, 0, std::string(s.substr(i, 5))});
            i += 5;
        } else if (StartsWithNoCase(s, i, "a/p")) {
            sec.tokens.push_back({Tok::AmPm, 0, std::string(s.substr(i, 3))});
            i += 3;
        } else if (lc == 'y' || lc == 'm' || lc == 'd' || lc == 'h' || lc == 's') {
            // A run of one letter is one token: "yyyy" gives Year with n=4. "m" stays Month until
            // LayOutDate decides whether it means minutes.
            const size_t n = RunLength(s, i, lc);
            const Tok kind = lc == 'y'   ? Tok::Year
                             : lc == 'm' ? Tok::Month
                             : lc == 'd' ? Tok::Day
                             : lc == 'h' ? Tok::Hour
                                         : Tok::Second;
            sec.tokens.push_back({kind, static_cast<int>(n), {}});
            i += n;
        } else {
            // Any other character becomes a literal as a whole UTF-8 sequence.
            const size_t len = platform::CharLengthAt(s, i);
            AddLiteral(sec, s.substr(i, len));
            i += len;
        }
    }
}

bool IsDateTok(Tok kind) {
    switch (kind) {
        case Tok::Year:
        case Tok::Month:
        case Tok::Day:
        case Tok::Hour:
        case Tok::Second:
        case Tok::AmPm:
        case Tok::ElapsedHours:
        case Tok::ElapsedMinutes:
        case Tok::ElapsedSeconds:
            return true;
        default:
            return false;
    }
}

// Dates and times: "m" next to hours or seconds is minutes; ".0" after seconds is a
// fraction of a second. The time is rounded to the finest unit shown.
void LayOutDate(Section& sec) {
    sec.layout = Layout::Date;
    auto& t = sec.tokens;
    int lastTime = -1;  // index of the previous date/time token
    int subDigits = 0;
    for (size_t k = 0; k < t.size(); ++k) {
        Token& tk = t[k];
        if (tk.kind == Tok::Month) {
            // "m" is minutes when the previous date/time token is hours, or when the first
            // non-literal token after it is seconds. "h:mm" and "mm:ss" give Minute; "mmm-yy"
            // stays Month.
            bool minute =
                lastTime >= 0 && (t[lastTime].kind == Tok::Hour || t[lastTime].kind == Tok::ElapsedHours);
            for (size_t j = k + 1; !minute && j < t.size(); ++j) {
                const Tok nk = t[j].kind;
                if (nk == Tok::Second || nk == Tok::ElapsedSeconds) minute = true;
                if (nk != Tok::Literal && nk != Tok::Second && nk != Tok::ElapsedSeconds) break;
            }
            if (minute) tk.kind = Tok::Minute;
        }
        // "ss.00" absorbs at most three zeros into one SubSecond token with n=2, which gives
        // roundMs 10.
        if (tk.kind == Tok::Dot && lastTime >= 0 &&
            (t[lastTime].kind == Tok::Second || t[lastTime].kind == Tok::ElapsedSeconds)) {
            int zeros = 0;
            while (k + 1 < t.size() && t[k + 1].kind == Tok::Zero && zeros < 3) {
                t.erase(t.begin() + static_cast<long>(k) + 1);
                ++zeros;
            }
            tk.kind = Tok::SubSecond;
            tk.n = zeros;
            subDigits = std::max(subDigits, zeros);
        }
        sec.hasAmPm = sec.hasAmPm || tk.kind == Tok::AmPm;
        // Literals, slashes and commas do not break adjacency, so the ":" in "h:mm" still leaves
        // hours as the previous token.
        if (tk.kind != Tok::Literal && tk.kind != Tok::Slash && tk.kind != Tok::Comma)
            lastTime = static_cast<int>(k);
    }
    sec.roundMs = subDigits == 3 ? 1 : subDigits == 2 ? 10 : subDigits == 1 ? 100 : 1000;
}

// A run of placeholders and literals: a placeholder opens a new literal after it.
void AddTo(DigitRun& run, const Token& tk, std::string_view literal) {
    // Tokens Zero, Literal "-", Zero give placeholders [Zero, Zero]. The "-" is appended to the
    // literal slot opened by the first Zero.
    if (IsDigitTok(tk.kind)) {
        run.placeholders.push_back(tk.kind);
        run.literals.emplace_back();
    } else {
        run.literals.back() += literal;
    }
}

void LayOutFraction(Section& sec, size_t slashAt) {
    sec.layout = Layout::Fraction;
    const auto& t = sec.tokens;
    // Denominator: placeholders (largest denominator by their count) or a fixed number.
    size_t k = slashAt + 1;
    int denDigits = 0;
    while (k < t.size() && IsDigitTok(t[k].kind)) ++denDigits, ++k;
    sec.fixedDenominator = t[slashAt].n;
    sec.maxDenominator = denDigits >= 3 ? 999 : denDigits == 2 ? 99 : 9;
    // Numerator: the placeholder run right before the bar; the whole part before that.
    size_t numStart = slashAt;
    while (numStart > 0 && IsDigitTok(t[numStart - 1].kind)) --numStart;
    // In "# ?/?" the numerator run starts at the second placeholder. The Hash before it, with the
    // space between, sets hasWhole. A placeholder directly before the numerator run counts as part
    // of that run.
    for (size_t j = 0; j + 1 < numStart; ++j) sec.hasWhole = sec.hasWhole || IsDigitTok(t[j].kind);
    bool afterWhole = false;
    // For "# ?/?" the space after the Hash goes to wholeAfter. Literals before the first whole
    // placeholder go to wholeBefore.
    for (size_t j = 0; j < numStart; ++j) {
        if (t[j].kind == Tok::Literal)
            (afterWhole ? sec.wholeAfter : sec.wholeBefore) += t[j].text;
        else if (IsDigitTok(t[j].kind) && sec.hasWhole)
            afterWhole = true;
    }
    for (size_t j = k; j < t.size(); ++j)
        if (t[j].kind == Tok::Literal) sec.fractionTail += t[j].text;
}

void LayOutNumber(Section& sec) {
    const auto& t = sec.tokens;
    const size_t none = t.size();
    size_t expAt = none, dotAt = none, firstDigit = none, lastDigit = none;
    for (size_t k = 0; k < t.size(); ++k) {
        // Only the first exponent counts, and only a dot before it counts as the decimal point.
        if (t[k].kind == Tok::Exp && expAt == none) expAt = k;
        if (t[k].kind == Tok::Dot && dotAt == none && expAt == none) dotAt = k;
        if (IsDigitTok(t[k].kind)) {
            if (firstDigit == none) firstDigit = k;
            lastDigit = k;
        }
        if (t[k].kind == Tok::Percent) ++sec.percent;
    }
    // The integer part ends at the decimal point or at the exponent, whichever comes first.
    const size_t intEnd = std::min(dotAt, expAt);
    size_t lastIntDigit = none;
    for (size_t k = 0; k < intEnd; ++k)
        if (IsDigitTok(t[k].kind)) lastIntDigit = k;

    sec.layout = expAt < none ? Layout::Scientific : Layout::Digits;
    // Commas: between integer placeholders they group; after the last placeholder they scale.
    for (size_t k = 0; k < intEnd; ++k) {
        const Token& tk = t[k];
        // "#,##0" groups because the comma lies before the last integer placeholder. In "0,," both
        // commas follow it and set scaling 2. A comma before the first placeholder prints as ",".
        if (tk.kind == Tok::Comma && firstDigit < k) {
            if (lastIntDigit != none && k < lastIntDigit) {
                sec.grouping = true;
                continue;
            }
            if ((k > lastDigit && k < expAt) || (lastIntDigit != none && k > lastIntDigit)) {
                ++sec.scaling;
                continue;
            }
        }
        AddTo(sec.integer, tk, LiteralOf(tk));
    }
    sec.point = dotAt < none;
    // Dot and exponent positions default to the token count, so with no dot this loop does not
    // run.
    for (size_t k = dotAt + 1; sec.point && k < expAt; ++k) {
        const Token& tk = t[k];
        if (tk.kind == Tok::Comma) {
            if (k > lastDigit) ++sec.scaling;  // scaling commas after the decimals print nothing
            continue;
        }
        if (tk.kind == Tok::Slash) continue;
        AddTo(sec.decimals, tk, LiteralOf(tk));
    }
    if (expAt < none) {
        sec.expPlus = t[expAt].n == 1;
        size_t k = expAt + 1;
        for (; k < t.size() && IsDigitTok(t[k].kind); ++k)
            if (t[k].kind == Tok::Zero) ++sec.expDigits;
        for (; k < t.size(); ++k)
            if (t[k].kind == Tok::Literal || t[k].kind == Tok::Percent) sec.expTail += LiteralOf(t[k]);
    }
}

Section ParseSection(std::string_view s) {
    Section sec;
    Tokenize(sec, s);
    bool date = false, general = false, digits = false;
    for (const Token& tk : sec.tokens) {
        date = date || IsDateTok(tk.kind);
        general = general || tk.kind == Tok::General;
        digits = digits || IsDigitTok(tk.kind);
    }
    // A single date or time token makes the whole section a date, even when it also has digit
    // placeholders.
    if (date) {
        LayOutDate(sec);
        return sec;
    }
    if (general) {
        sec.layout = Layout::General;
        return sec;
    }
    // The layout stays as constructed and the section holds only literals.
    if (!digits) return sec;  // literals only
    // Starts at 1 because a fraction needs a placeholder right before the slash.
    for (size_t k = 1; k < sec.tokens.size(); ++k) {
        if (sec.tokens[k].kind == Tok::Slash && IsDigitTok(sec.tokens[k - 1].kind)) {
            LayOutFraction(sec, k);
            return sec;
        }
    }
    LayOutNumber(sec);
    return sec;
}

}  // namespace

// The text that a non-placeholder token prints; every other token kind prints nothing here.
std::string_view LiteralOf(const Token& tk) {
    switch (tk.kind) {
        case Tok::Literal:
            return tk.text;
        case Tok::Percent:
            return "%";
        case Tok::Comma:
            return ",";
        case Tok::Slash:
            return "/";
        default:
            return {};
    }
}

bool Condition::Holds(double v) const {
    switch (op) {
        case Less:
            return v < value;
        case LessEqual:
            return v <= value;
        case Greater:
            return v > value;
        case GreaterEqual:
            return v >= value;
        case NotEqual:
            return v != value;
        case Equal:
            break;
    }
    // Equal, and any value outside the enumerators, compare for equality.
    return v == value;
}

Code Parse(std::string_view code) {
    Code out;
    size_t start = 0;
    bool quoted = false, bracket = false;
    // Runs to i == size to close the last section, so "" yields one empty section.
    for (size_t i = 0; i <= code.size(); ++i) {
        if (i < code.size()) {
            const char c = code[i];
            // Quotes toggle only outside brackets. An unquoted, unbracketed backslash skips the
            // next character, so "\;" does not split.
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
        // A fifth or later section is not parsed, but start still advances past it.
        if (out.sections.size() < 4) out.sections.push_back(ParseSection(code.substr(start, i - start)));
        start = i + 1;
    }
    if (out.sections.empty()) out.sections.push_back(ParseSection(""));
    const auto& first = out.sections.front().tokens;
    // A code is general only as one section that is empty or exactly "General" in any case.
    // "General " has a trailing literal and does not qualify.
    out.general =
        out.sections.size() == 1 && (first.empty() || (first.size() == 1 && first[0].kind == Tok::General));
    return out;
}

}  // namespace format

std::string BuiltInFormatCode(int id) {
    auto shortDate = [] {
        // "M/d/yyyy" -> "m/d/yyyy"; "/" already means the locale's date separator
        std::string code;
        const std::string& sep = platform::CurrentLocale().DateSeparator;
        // ShortDateFormat "dd.MM.yyyy" with separator "." gives "dd/mm/yyyy". A '-' in a format
        // whose separator is '.' becomes "\-".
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
            // Ids 37 to 40 put negatives in parentheses as a second section. "[Red]" is a colour
            // bracket, which ParseBracket prints as nothing.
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
            // The "m" comes before "ss", so it becomes Minute, and ".0" gives SubSecond with one
            // digit.
            return "mmss.0";
        case 48:
            return "##0.0E+0";
        case 49:
            return "@";
        default:
            // Any id not listed, including 0, falls back to "General".
            return "General";
    }
}

}  // namespace tessaline::workbook
