#include "engine/DateHelper.h"

#include <array>
#include <cstring>
#include <string_view>

#include "engine/MatchHelper.h"
#include "platform/Clock.h"
#include "platform/DateValue.h"
#include "platform/Locale.h"
#include "platform/ShortTextTable.h"
#include "platform/Text.h"

namespace tessaline {

int DefaultYear = 0;

namespace {

namespace pt = platform;

// ---------------------------------------------------------------------------------------
// Module state: one date context per process.

struct DateState {
    bool started = false;
    int currentYear = 0;
    std::string preferred;  // canonical lower-case order
    std::string confirmed;
    bool dotIsSeparator = true;
    bool ordersMade = false;
    std::vector<std::string> orders;
    bool separatorsMade = false;
    std::vector<std::string> separators;
    // Bumped by every change that can change what a date text reads as (the confirmed
    // order is not one: the recogniser only writes it).
    uint64_t generation = 0;
};

DateState& RawState() {
    static DateState state;
    return state;
}

void StopModule(DateState& st) {
    ++st.generation;
    st.orders.clear();
    st.ordersMade = false;
    st.separators.clear();
    st.separatorsMade = false;
    st.preferred.clear();
    st.confirmed.clear();
}

void StartModule(DateState& st, bool setDefaultYear) {
    ++st.generation;
    st.started = true;
    st.ordersMade = false;
    st.separatorsMade = false;
    st.dotIsSeparator = true;
    TDateHelper::InitCurrentYear();
    if (setDefaultYear || DefaultYear == 0) DefaultYear = st.currentYear;
    const std::string& fmt = pt::CurrentLocale().ShortDateFormat;
    if (!fmt.empty() && (fmt[0] == 'y' || fmt[0] == 'Y'))
        TDateHelper::SetPreferredDateFormat("M/D/Y");
    else
        TDateHelper::SetPreferredDateFormat(fmt);
}

// The state, started on first use when nobody started the module explicitly.
DateState& State() {
    DateState& st = RawState();
    if (!st.started) StartModule(st, false);
    return st;
}

// ---------------------------------------------------------------------------------------
// Fixed tables.

struct MonthWord {
    std::string_view word;
    std::string_view english;
    std::string_view unlessPresent;  // skip the row when the text already holds this
};

// Month words of other languages, replaced one occurrence each, in this order.
constexpr MonthWord kMonthWords[] = {
    // Afrikaans
    {"Januarie", "January", {}},
    {"Februarie", "February", {}},
    {"Maart", "March", {}},
    {"Mei", "May", {}},
    {"Junie", "June", {}},
    {"Julie", "July", {}},
    {"Augustus", "August", {}},
    {"Desember", "December", {}},
    // Portuguese
    {"janeiro", "January", {}},
    {"fevereiro", "February", {}},
    {"mar\u00e7o", "March", {}},
    {"abril", "April", {}},
    {"maio", "May", {}},
    {"junho", "June", {}},
    {"julho", "July", {}},
    {"agosto", "August", {}},
    {"setembro", "September", {}},
    {"outubro", "October", {}},
    {"novembro", "November", {}},
    {"dezembro", "December", {}},
    // Spanish
    {"enero", "January", {}},
    {"febrero", "February", {}},
    {"marzo", "March", {}},
    {"abril", "April", {}},
    {"mayo", "May", {}},
    {"junio", "June", {}},
    {"julio", "July", {}},
    {"agosto", "August", {}},
    {"septiembre", "September", {}},
    {"octubre", "October", {}},
    {"noviembre", "November", {}},
    {"diciembre", "December", {}},
    // French
    {"janvier", "January", {}},
    {"f\u00e9vrier", "February", {}},
    {"mars", "March", {}},
    {"avril", "April", {}},
    {"mai", "May", {}},
    {"juin", "June", {}},
    {"juillet", "July", {}},
    {"ao\u00fbt", "August", {}},
    {"septembre", "September", {}},
    {"octobre", "October", {}},
    {"novembre", "November", {}},
    {"d\u00e9cembre", "December", {}},
    // short forms
    {"f\u00e9v", "Feb", {}},
    {"fev", "Feb", {}},
    {"avr", "Apr", {}},
    {"ao\u00fb", "Aug", {}},
    {"aou", "Aug", {}},
    {"ago", "Aug", {}},
    {"d\u00e9c", "Dec", {}},
    {"dic", "Dec", {}},
    {"juin", "Jun", {}},
    {"juil", "Jul", {}},
    // German
    {"Januar", "January", "JANUARY"},
    {"Februar", "February", "FEBRUARY"},
    {"M\u00e4rz", "March", {}},
    {"MYE", "May", {}},
    {"Juni", "June", {}},
    {"Juli", "July", {}},
    {"Oktober", "October", {}},
    {"Dezember", "December", {}},
};
static_assert(std::size(kMonthWords) == 62);

constexpr std::string_view kDayNames[] = {"MONDAY", "TUESDAY",  "WEDNESDAY", "THURSDAY",
                                          "FRIDAY", "SATURDAY", "SUNDAY"};
constexpr std::string_view kDayShortNames[] = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};

struct Cleaning {
    std::string_view from;
    std::string_view to;
    bool all;
};

// Noise and ordinal suffixes removed before the fields are read, in this order.
constexpr Cleaning kCleanings[] = {
    {"#", "", true},      {" - ", "/", false},     {"-", "/", false},   {"/ ", "/", false},
    {"ST", "", false},    {"DE C", "DEC", true},   {"DE ", "", false},  {"ND", "", false},
    {"RD", "", false},    {"THURSDAY", "", false}, {"THUR", "", false}, {"THU", "", false},
    {"TH", "", false},    {"' ", "/", false},      {"'", "/", false},   {"'", "/", false},
    {"\u00C2", "", true}, {"\u00A0", "", true},    {"*", "", true},     {", ", ",", true},
};

const std::string kShortMonthList =
    "\"JAN\",\"FEB\",\"MAR\",\"APR\",\"MAY\",\"JUN\",\"JUL\",\"AUG\",\"SEP\",\"OCT\",\"NOV\","
    "\"DEC\"";

constexpr double kRecognisedTime = 780.0 / pt::kMinutesPerDay;  // 13:00

// ---------------------------------------------------------------------------------------
// Small text helpers.

bool Contains(std::string_view s, std::string_view sub) {
    return s.find(sub) != std::string_view::npos;
}

void ReplaceFirstIn(std::string& s, std::string_view from, std::string_view to) {
    size_t at = s.find(from);
    if (at != std::string::npos) s.replace(at, from.size(), to);
}

void ReplaceAllIn(std::string& s, std::string_view from, std::string_view to) {
    if (!from.empty() && Contains(s, from)) s = pt::ReplaceAll(s, from, to);
}

// The integer value of the whole text (blanks before, sign, decimal digits), else `def`.
int NumberOf(std::string_view s, int def) {
    int32_t v = 0;
    return pt::TryStrToInt(s, v) ? v : def;
}

bool HasLetters(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80 || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) return true;
    return false;
}

bool ContainsIgnoreAsciiCase(std::string_view text, std::string_view upperWord) {
    return Contains(pt::UpperAscii(text), upperWord);
}

char32_t FoldChar(char32_t c) {
    if (c < 0x80) return (c >= U'A' && c <= U'Z') ? c + 32 : c;
    return pt::FoldCodePoint(c);
}

// A text as case-folded code points, with the byte offset of each (and of the end), so a
// word found among the keys can be replaced in the text. An invalid byte gets a key no
// month word holds.
struct FoldedText {
    std::u32string keys;
    std::vector<size_t> offsets;
    uint32_t letters = 0;  // LetterMask of the keys
};

// Bits 0-25: the ASCII letters a-z present; bit 26: any other character above 127. A word
// can only occur in a text whose mask holds all of the word's bits.
uint32_t LetterBit(char32_t key) {
    if (key >= U'a' && key <= U'z') return 1u << (key - U'a');
    return key >= 0x80 ? 1u << 26 : 0;
}

FoldedText FoldText(std::string_view s) {
    FoldedText out;
    out.keys.reserve(s.size());
    out.offsets.reserve(s.size() + 1);
    for (size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        size_t length = pt::DecodeUtf8At(s, i, cp);
        out.offsets.push_back(i);
        if (length == 0) {
            out.keys.push_back(0x110000u + static_cast<unsigned char>(s[i]));
            length = 1;
        } else {
            out.keys.push_back(FoldChar(cp));
        }
        out.letters |= LetterBit(out.keys.back());
        i += length;
    }
    out.offsets.push_back(s.size());
    return out;
}

struct FoldedMonthWord {
    std::u32string word;
    uint32_t letters;
    std::string_view english;
    std::string_view unlessPresent;
    std::u32string englishKeys;
    uint32_t englishLetters;
};

const std::vector<FoldedMonthWord>& FoldedMonthWords() {
    static const std::vector<FoldedMonthWord> rows = [] {
        std::vector<FoldedMonthWord> out;
        for (const MonthWord& row : kMonthWords) {
            FoldedText word = FoldText(row.word);
            FoldedText english = FoldText(row.english);
            out.push_back(
                {word.keys, word.letters, row.english, row.unlessPresent, english.keys, english.letters});
        }
        return out;
    }();
    return rows;
}

// Per month: the English short and long names, then the locale's short and long names,
// folded. Made again when the locale changes.
using MonthNames = std::array<std::array<std::string, 4>, 12>;

const MonthNames& FoldedMonthNames() {
    struct Cache {
        bool made = false;
        uint64_t generation = 0;
        MonthNames names;
    };
    static Cache cache;
    const uint64_t generation = pt::LocaleGeneration();
    if (!cache.made || cache.generation != generation) {
        const pt::LocaleInfo& locale = pt::CurrentLocale();
        for (size_t i = 0; i < 12; ++i)
            cache.names[i] = {
                pt::FoldCase(pt::kEnglishShortMonthNames[i]), pt::FoldCase(pt::kEnglishLongMonthNames[i]),
                pt::FoldCase(locale.ShortMonthNames[i]), pt::FoldCase(locale.LongMonthNames[i])};
        cache.made = true;
        cache.generation = generation;
    }
    return cache.names;
}

// Matching a short month word is exact on the text without blanks and punctuation, which
// then holds three letters. Month words shorten the text by at most three characters each
// ("juillet" to "July"), and ASCII letters and digits always stay: a text with more of them
// than that can never match, whatever its length.
constexpr size_t kMostShortMonthLetters = 3 + 3 * std::size(kMonthWords);

bool IsShortMonthWord(const std::string& s) {
    if (!HasLetters(s)) return false;  // no month word without letters
    size_t alphanumerics = 0;
    for (unsigned char c : s) {
        const bool kept = (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
        if (kept && ++alphanumerics > kMostShortMonthLetters) return false;
    }
    return TMatchHelper::Match(TDateHelper::MonthToEnglish(s), kShortMonthList, true, true, "");
}

bool IsMonthLike(const std::string& s) {
    return IsShortMonthWord(s) || NumberOf(s, 99) < 13;
}

bool IsSignificantDigit(char c) {
    return c >= '1' && c <= '9';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsNeutral(char c) {
    return c == ' ' || c == ',' || c == '-' || c == '.' || c == '/';
}

// ---------------------------------------------------------------------------------------
// Steps of the recogniser.

// "10:30", "T10:30" and "9:30 AM" after the date go; a text that starts with a time empties.
void CutTimeOfDay(std::string& w) {
    const size_t colon = w.find(':');
    if (colon == std::string::npos) return;
    const size_t mark = colon == 0 ? std::string::npos : w.find_last_of(" T", colon - 1);
    const size_t from = mark == std::string::npos ? 0 : mark;
    size_t distance = pt::CharCount(std::string_view(w).substr(from, colon - from));
    if (mark == std::string::npos) ++distance;  // measured from position 0
    if (distance <= 3) w.resize(mark == std::string::npos ? 0 : mark);
}

// Where a bracketed zone cuts the text. At the "(" keeps a date written with blanks
// ("15 Oct 2020 (UTC+1)"); at the first blank drops a zone word before the bracket
// ("2020-10-15 CET (UTC+01:00)"). The recogniser tries the bracket first.
enum class ZoneCut { AtBracket, AtFirstBlank };

// True when the text has the zone shape (a blank, then "(", then "UTC") and was cut.
bool CutTimeZone(std::string& w, ZoneCut where) {
    const size_t blank = w.find(' ');
    if (blank == std::string::npos) return false;
    const size_t open = w.find('(');
    if (open == std::string::npos || open < blank) return false;
    const size_t utc = w.find("UTC");
    if (utc == std::string::npos || utc < open) return false;
    w.resize(where == ZoneCut::AtBracket ? open : blank);
    return true;
}

void RemoveWeekdays(std::string& w) {
    for (size_t i = 0; i < std::size(kDayNames); ++i) {
        ReplaceFirstIn(w, kDayNames[i], "");
        ReplaceFirstIn(w, kDayShortNames[i], "");
    }
}

void ApplyCleanings(std::string& w) {
    for (const Cleaning& c : kCleanings) {
        if (c.all)
            ReplaceAllIn(w, c.from, c.to);
        else
            ReplaceFirstIn(w, c.from, c.to);
    }
}

struct HeadTail {
    bool split = false;  // a blank at position 2 or later
    std::string head, tail;
};

HeadTail SplitAtBlank(const std::string& w) {
    HeadTail ht;
    const size_t b = w.find(' ');
    if (b == std::string::npos || b == 0) return ht;
    ht.split = true;
    ht.head = w.substr(0, b);
    ht.tail = w.substr(b + 1);
    return ht;
}

// Blanks and dots that separate the fields become "/".
void SettleBlanksAndDots(std::string& w) {
    const size_t dot = w.find('.');
    if (dot != std::string::npos && dot > 0 && !Contains(w, "/") && !Contains(w, ",")) {
        size_t rest = dot + 1;
        if (rest < w.size()) rest += pt::Utf8LengthOfLead(static_cast<unsigned char>(w[rest]));
        const std::string after = rest < w.size() ? pt::Trim(w.substr(rest)) : std::string();
        if (IsMonthLike(w.substr(0, dot)) && NumberOf(after, 0) < 32) ReplaceAllIn(w, ".", "/");
    }

    HeadTail ht = SplitAtBlank(w);
    if (ht.split && !Contains(w, "/") && !Contains(w, ",")) {
        const size_t tailBlank = ht.tail.find(' ');
        if (IsMonthLike(ht.tail) &&
            ((tailBlank != std::string::npos && tailBlank >= 1) || NumberOf(ht.head, 99) < 32))
            ReplaceAllIn(w, " ", "/");
    }

    ht = SplitAtBlank(w);
    if (ht.split && IsMonthLike(ht.head)) {
        const size_t tailBlank = ht.tail.find(' ');
        if (tailBlank != std::string::npos && NumberOf(ht.tail.substr(tailBlank + 1), 0) > 0)
            ReplaceAllIn(w, " ", "/");
    }

    ht = SplitAtBlank(w);
    if (ht.split && ((IsMonthLike(ht.head) && NumberOf(ht.tail, 99) < 32) ||
                     (IsMonthLike(ht.tail) && NumberOf(ht.head, 99) < 32)))
        ReplaceAllIn(w, " ", "/");

    ReplaceAllIn(w, " ", "");
}

// 'DEC12/DEC15' keeps 'DEC12'.
void CutRepeatedMonth(std::string& w) {
    const size_t slash = w.find('/');
    if (slash == std::string::npos) return;
    const size_t position = pt::CharCount(std::string_view(w).substr(0, slash)) + 1;
    if (position < 5 || position > 7) return;
    const std::string first = pt::LeftChars(w, 3);
    if (first != pt::LeftChars(std::string_view(w).substr(slash + 1), 3)) return;
    if (IsShortMonthWord(first)) w.resize(slash);
}

// A currency mark before the first significant digit, or no such digit: no date.
bool PassesDigitCheck(std::string_view w) {
    static constexpr std::string_view kMarks[] = {"$", "+", "\u00A3", "\u00A4", "\u00A5"};
    for (size_t i = 0; i < w.size(); ++i) {
        if (IsSignificantDigit(w[i])) return true;
        for (std::string_view mark : kMarks)
            if (w.compare(i, mark.size(), mark) == 0) return false;
    }
    return false;
}

// '15JAN2020' -> '15/JAN/2020': digits and other characters meet at a "/".
std::string SeparateDigits(std::string_view w) {
    std::string out;
    out.reserve(w.size() + 4);
    for (size_t i = 0; i < w.size(); ++i) {
        if (i > 0) {
            const char a = w[i - 1], b = w[i];
            const bool otherA = !IsDigit(a) && !IsNeutral(a);
            const bool otherB = !IsDigit(b) && !IsNeutral(b);
            if ((IsDigit(a) && otherB) || (otherA && IsDigit(b))) out.push_back('/');
        }
        out.push_back(w[i]);
    }
    return out;
}

std::vector<std::string> SplitFields(std::string_view w) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t slash = w.find('/', start);
        if (slash == std::string_view::npos) {
            fields.emplace_back(w.substr(start));
            return fields;
        }
        fields.emplace_back(w.substr(start, slash - start));
        start = slash + 1;
    }
}

struct ReadDate {
    int day = 0, month = 0, year = 0;
    int yearAsWritten = 0;
};

// One date order over the three fields; false when the fields do not fit it.
bool ReadInOrder(const std::string& order, const std::vector<std::string>& fields, int currentYear,
                 ReadDate& out) {
    std::string dayField, monthField, yearField;
    for (size_t part = 0; part < 3; ++part) {
        const std::string field = pt::Trim(fields[part]);
        switch (order[part * 2]) {
            case 'd':
                dayField = field;
                break;
            case 'm':
                monthField = field;
                break;
            default:
                yearField = field;
                break;
        }
    }

    if (pt::CharCount(dayField) > 2) return false;
    const int day = NumberOf(dayField, 0);
    if (day <= 0) return false;

    int32_t year = 0;
    if (yearField.empty() || !pt::TryStrToInt(yearField, year) || year < 0) return false;
    const int written = year;
    if (year <= 1901) {
        const int reading = year < 70 ? year + 2000 : year + 1900;
        if (reading >= currentYear + 30) return false;
    }
    if (year < 100) year += year < 50 ? 2000 : 1900;

    if (monthField.empty()) return false;
    int month = NumberOf(monthField, 0);
    if (month == 0) month = TDateHelper::LocateMonth(monthField);
    if (month <= 0) return false;

    // An impossible day (31 April, 29 February of a common year) fails like any other.
    if (!pt::IsValidDate(year, month, day)) return false;
    out = {day, month, year, written};
    return true;
}

// A date that could only be read in one order proves the order of the data. The proof has
// a part fixed by the texts and a part that depends on the clock's year.
bool MayProveOrder(const ReadDate& d, const std::string& work) {
    if (d.day < 13 || d.day > 31) return false;
    return NumberOf(work, 0) == 0;  // a bare run of digits proves nothing
}

bool YearProvesOrder(int yearAsWritten, bool separated) {
    const int thisYear = pt::CurrentYear();  // the clock's year, not the module's
    const int y = yearAsWritten;
    if (!separated && !(y > 2000 && y < thisYear + 100)) return false;
    const int shortYear = thisYear % 100;
    return y > 2000 || (y >= shortYear - 4 && y <= shortYear);
}

bool IsSeparated(std::string_view given) {
    return given.find_first_of("/.-") != std::string_view::npos;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Orders, separators, years.

const std::vector<std::string>& TDateHelper::GetDefaultDateFormats() {
    DateState& st = State();
    if (!st.ordersMade) {
        st.orders = {"m/d/y", "d/m/y", "y/m/d"};
        st.ordersMade = true;
    }
    return st.orders;
}

const std::vector<std::string>& TDateHelper::GetDateSeparators() {
    DateState& st = State();
    if (!st.separatorsMade) {
        std::vector<std::string>& list = st.separators;
        list.clear();
        auto add = [&list](const std::string& sep) {
            if (sep.empty()) return;
            for (const std::string& have : list)
                if (have == sep) return;
            list.push_back(sep);
        };
        add(pt::CurrentLocale().DateSeparator);
        add("/");
        add("-");
        if (st.dotIsSeparator) add(".");
        add("'");
        st.separatorsMade = true;
    }
    return st.separators;
}

int TDateHelper::GetDateFormatIndex(const std::string& aShortDateFormat) {
    const std::string text = aShortDateFormat.empty() ? pt::Trim(State().preferred) : aShortDateFormat;
    if (text.empty()) return -1;
    char first = text[0];
    if (first >= 'A' && first <= 'Z') first = static_cast<char>(first + 32);
    const std::vector<std::string>& orders = GetDefaultDateFormats();
    for (size_t i = 0; i < orders.size(); ++i)
        if (orders[i][0] == first) return static_cast<int>(i);
    return -1;
}

std::string TDateHelper::GetDateFormatByIndex(int i, const std::vector<std::string>* list) {
    if (i < 0) i = 0;
    const std::vector<std::string>& from = list ? *list : GetDefaultDateFormats();
    return static_cast<size_t>(i) < from.size() ? from[i] : std::string();
}

std::string TDateHelper::GetCurrentDateFormat() {
    return GetDateFormatByIndex(GetDateFormatIndex(""), nullptr);
}

std::string TDateHelper::PreferredDateFormat() {
    return State().preferred;
}
std::string TDateHelper::ConfirmedDateFormat() {
    return State().confirmed;
}

void TDateHelper::SetPreferredDateFormat(const std::string& s) {
    std::string order = GetDateFormatByIndex(GetDateFormatIndex(s), nullptr);
    DateState& st = State();
    ++st.generation;
    st.preferred = order;
    st.confirmed = std::move(order);
}

void TDateHelper::SetConfirmedDateFormat(const std::string& s) {
    State().confirmed = s;
}

void TDateHelper::SetConfirmedAsPreferredDateFormat() {
    DateState& st = State();
    ++st.generation;
    st.preferred = st.confirmed;
}

bool TDateHelper::RescanNeeded() {
    const DateState& st = State();
    return GetDateFormatIndex(st.preferred) != GetDateFormatIndex(st.confirmed);
}

int TDateHelper::CurrentYear() {
    return State().currentYear;
}
void TDateHelper::SetCurrentYear(int y) {
    DateState& st = State();
    ++st.generation;
    st.currentYear = y;
}
void TDateHelper::InitCurrentYear() {
    DateState& st = RawState();
    ++st.generation;
    st.currentYear = pt::CurrentYear();
}

void TDateHelper::ConsiderDotAsSeparator(bool value) {
    DateState& st = State();
    ++st.generation;
    st.dotIsSeparator = value;
    st.separators.clear();
    st.separatorsMade = false;
}

bool TDateHelper::IsDotConsideredAsSeparator() {
    return State().dotIsSeparator;
}

std::string TDateHelper::NormalizeDateFormat(const std::string& s) {
    std::string out;
    for (char32_t c : pt::ToU32(pt::ReplaceAll(s, "\"", ""))) {
        const bool field = c == U'D' || c == U'd' || c == U'M' || c == U'm' || c == U'Y' || c == U'y';
        if (field) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('"');
            pt::AppendUtf8(out, c);
            out.push_back('"');
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Month names.

std::string TDateHelper::MonthToEnglish(const std::string& s) {
    if (!HasLetters(s)) return s;  // every month word has letters
    std::string text = s;
    FoldedText folded = FoldText(text);
    for (const FoldedMonthWord& row : FoldedMonthWords()) {
        if ((row.letters & folded.letters) != row.letters) continue;
        const size_t at = folded.keys.find(row.word);
        if (at == std::u32string::npos) continue;
        if (!row.unlessPresent.empty() && ContainsIgnoreAsciiCase(text, row.unlessPresent)) continue;
        const size_t from = folded.offsets[at];
        const size_t to = folded.offsets[at + row.word.size()];
        text.replace(from, to - from, row.english);
        // The English words are ASCII, one key per byte: splice their keys in and move the
        // offsets after them, instead of folding the whole text again.
        folded.keys.replace(at, row.word.size(), row.englishKeys);
        std::vector<size_t> offsets;
        offsets.reserve(folded.offsets.size() + row.english.size());
        offsets.insert(offsets.end(), folded.offsets.begin(), folded.offsets.begin() + at);
        for (size_t k = 0; k < row.english.size(); ++k) offsets.push_back(from + k);
        for (size_t k = at + row.word.size(); k < folded.offsets.size(); ++k)
            offsets.push_back(folded.offsets[k] - (to - from) + row.english.size());
        folded.offsets = std::move(offsets);
        folded.letters |= row.englishLetters;
    }
    return text;
}

int TDateHelper::LocateMonth(const std::string& s) {
    // Both sides folded alike, so month names with letters outside ASCII match too.
    const std::string month = pt::Trim(pt::FoldCase(MonthToEnglish(s)));
    if (pt::CharCount(month) < 3) return 0;
    const MonthNames& names = FoldedMonthNames();
    for (size_t i = 0; i < 12; ++i)
        for (const std::string& name : names[i])
            if (name.starts_with(month)) return static_cast<int>(i) + 1;
    return 0;
}

bool TDateHelper::HasMonth(const std::string& s) {
    const int m = LocateMonth(s);
    return m >= 1 && m <= 12;
}

// ---------------------------------------------------------------------------------------
// The recogniser.

namespace {

// What a reading needs to confirm its order again: the order's index among the date
// orders (-1: the texts prove nothing), the year as written and whether the text had
// separators (with the clock's year, these two decide).
struct OrderProof {
    int order = -1;
    int yearAsWritten = 0;
    bool separated = false;
};

// One reading of s with the given zone cut; zoneFound tells whether the zone shape was cut.
bool ReadDateText(const std::string& s, TDateTime& aDate, const std::string& aDateFormat, int YearToUse,
                  ZoneCut zone, bool& zoneFound, OrderProof& proof) {
    aDate = 0;
    DateState& st = State();
    // Most date lines are digits and separators only: no case mapping, weekday or month
    // word can apply to them, so those steps are skipped.
    const bool letters = HasLetters(s);
    std::string w = letters ? pt::UpperUnicode(s) : s;

    if (letters && Contains(w, "BALANCE")) return false;
    if (YearToUse == 0) YearToUse = DefaultYear;
    const std::string format = aDateFormat.empty() ? st.preferred : aDateFormat;
    const std::vector<std::string>& orders = TDateHelper::GetDefaultDateFormats();
    const std::vector<std::string>& separators = TDateHelper::GetDateSeparators();

    CutTimeOfDay(w);
    zoneFound = CutTimeZone(w, zone);
    if (letters) RemoveWeekdays(w);
    w = pt::Trim(w);
    ApplyCleanings(w);
    SettleBlanksAndDots(w);
    if (letters) CutRepeatedMonth(w);

    if (!PassesDigitCheck(w)) return false;
    if (w.starts_with("BALANCE")) return false;

    w = SeparateDigits(letters ? TDateHelper::MonthToEnglish(w) : w);
    if (Contains(w, ".") && !st.dotIsSeparator) return false;
    ReplaceAllIn(w, ",", "/");
    for (const std::string& sep : separators)
        if (sep != "/") ReplaceAllIn(w, sep, "/");

    if (!Contains(w, "/") && pt::CharCount(w) == 8 && NumberOf(pt::LeftChars(w, 4), -1) > 1900)
        w = pt::CopyChars(w, 1, 4) + "/" + pt::CopyChars(w, 5, 2) + "/" + pt::CopyChars(w, 7, 2);

    std::vector<std::string> fields = SplitFields(w);
    if (fields.size() == 2) {
        if (YearToUse <= 0) return false;
        fields.push_back(std::to_string(YearToUse));
    }
    if (fields.size() != 3) {
        const size_t length = pt::CharCount(w);
        if (length == 6) {
            fields = {pt::CopyChars(w, 1, 2), pt::CopyChars(w, 3, 2), pt::CopyChars(w, 5, 2)};
        } else if (length == 8 && !format.empty() && format[0] == 'Y') {
            fields = {pt::CopyChars(w, 1, 4), pt::CopyChars(w, 5, 2), pt::CopyChars(w, 7, 2)};
        } else if (length == 8) {
            fields = {pt::CopyChars(w, 1, 2), pt::CopyChars(w, 3, 2), pt::CopyChars(w, 5, 4)};
        } else {
            return false;
        }
    }

    size_t start = 0;
    for (size_t i = 0; i < orders.size(); ++i)
        if (pt::SameTextAscii(orders[i], format)) {
            start = i;
            break;
        }

    for (size_t k = 0; k < orders.size(); ++k) {
        const std::string& order = orders[(start + k) % orders.size()];
        ReadDate d;
        if (!ReadInOrder(order, fields, st.currentYear, d)) continue;
        double value = 0;
        if (!pt::TryEncodeDate(d.year, d.month, d.day, value)) continue;
        proof = {};
        if (MayProveOrder(d, w))
            proof = {static_cast<int>((start + k) % orders.size()), d.yearAsWritten, IsSeparated(s)};
        if (proof.order >= 0 && YearProvesOrder(proof.yearAsWritten, proof.separated))
            TDateHelper::SetConfirmedDateFormat(order);
        aDate = value > 0 ? value + kRecognisedTime : value;
        return true;
    }
    return false;
}

bool ConvertDateText(const std::string& s, TDateTime& aDate, const std::string& aDateFormat, int YearToUse,
                     OrderProof& proof) {
    bool zoneFound = false;
    if (ReadDateText(s, aDate, aDateFormat, YearToUse, ZoneCut::AtBracket, zoneFound, proof)) return true;
    // A word between the date and the bracketed zone ("CET (UTC+01:00)") spoils the cut at
    // the bracket; the date then stands before the first blank.
    return zoneFound &&
           ReadDateText(s, aDate, aDateFormat, YearToUse, ZoneCut::AtFirstBlank, zoneFound, proof);
}

}  // namespace

bool TDateHelper::ConvertDate(const std::string& s, TDateTime& aDate, const std::string& aDateFormat,
                              int YearToUse) {
    OrderProof proof;
    return ConvertDateText(s, aDate, aDateFormat, YearToUse, proof);
}

bool TDateHelper::ConvertDate(const std::string& s, TDateTime& aDate, int YearToUse) {
    return ConvertDate(s, aDate, GetCurrentDateFormat(), YearToUse);
}

bool TDateHelper::IsDate(const std::string& s, bool /*ignorealphas*/) {
    TDateTime date = 0;
    return ConvertDate(s, date, 0);
}

// ---------------------------------------------------------------------------------------
// Remembered readings.

struct TDateTextCache::Impl {
    // A remembered reading; the text is kept in the table's slot, so a look-up touches one
    // slot. Longer texts are read every time.
    struct Reading {
        int8_t order = -1;  // the reading's proof (OrderProof)
        bool separated = false;
        int32_t yearAsWritten = 0;
        TDateTime date = 0;
    };
    // At most half full; enough for every day of several decades, and a file with more
    // distinct dates starts over.
    using Table = pt::ShortTextTable<Reading, 22>;
    Table readings{256, size_t{1} << 17};

    // What the remembered readings were made under.
    bool made = false;
    uint64_t generation = 0, localeGeneration = 0;
    int year = 0;
    std::string format;

    void Follow(const DateState& st, int resolvedYear, const std::string& aDateFormat) {
        const uint64_t locale = pt::LocaleGeneration();
        if (made && generation == st.generation && localeGeneration == locale && year == resolvedYear &&
            format == aDateFormat)
            return;
        readings.Clear();
        made = true;
        generation = st.generation;
        localeGeneration = locale;
        year = resolvedYear;
        format = aDateFormat;
    }

    void Remember(std::string_view s, uint32_t hash, TDateTime date, const OrderProof& proof) {
        if (!Table::Fits(s)) return;
        readings.Add(s, hash,
                     Reading{static_cast<int8_t>(proof.order), proof.separated, proof.yearAsWritten, date});
    }
};

TDateTextCache::TDateTextCache() : FImpl(std::make_unique<Impl>()) {}
TDateTextCache::~TDateTextCache() = default;

void TDateTextCache::Prefetch(std::string_view s) const {
#if defined(__GNUC__) || defined(__clang__)
    const Impl::Table& table = FImpl->readings;
    if (table.SlotCount() != 0)
        __builtin_prefetch(&const_cast<Impl::Table&>(table).At(pt::HashBytes(s) & (table.SlotCount() - 1)));
#else
    (void)s;
#endif
}

bool TDateTextCache::ConvertDate(std::string_view s, TDateTime& aDate, const std::string& aDateFormat,
                                 int YearToUse) {
    Impl& im = *FImpl;
    const DateState& st = State();
    im.Follow(st, YearToUse == 0 ? DefaultYear : YearToUse, aDateFormat);
    const uint32_t hash = pt::HashBytes(s);
    if (const Impl::Table::Slot* slot = im.readings.Find(s, hash)) {
        const Impl::Reading* hit = &slot->value;
        // Confirming the order it already has changes nothing: the clock is only asked
        // when the proof could change the confirmed order.
        if (hit->order >= 0) {
            const std::vector<std::string>& orders =
                st.ordersMade ? st.orders : TDateHelper::GetDefaultDateFormats();
            const std::string& order = orders[static_cast<size_t>(hit->order)];
            if (st.confirmed != order && YearProvesOrder(hit->yearAsWritten, hit->separated))
                TDateHelper::SetConfirmedDateFormat(order);
        }
        aDate = hit->date;
        return true;
    }
    OrderProof proof;
    if (!ConvertDateText(std::string(s), aDate, aDateFormat, YearToUse, proof)) return false;
    im.Remember(s, hash, aDate, proof);
    return true;
}

void DateHelperStart() {
    StartModule(RawState(), true);
}

void DateHelperReset() {
    DateState& st = RawState();
    StopModule(st);
    StartModule(st, true);
}

}  // namespace tessaline
