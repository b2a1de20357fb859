// Dates inside longer text: the date a memo ends with, a statement period written as two
// dates joined by a range word, and two short dates side by side. Everything goes through
// the recogniser (ConvertDate) in the preferred order; nothing here keeps state.
// Cost: linear in the text; each candidate text is read by the recogniser once, and the
// range words are a fixed table of five.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "engine/DateHelper.h"
#include "engine/MatchHelper.h"
#include "platform/Text.h"

namespace tessaline {

namespace {

namespace pt = platform;

// Words that can begin a date: the English month abbreviations and the Spanish "DIC".
const std::string kMonthStarts =
    "\"JAN\",\"FEB\",\"MAR\",\"APR\",\"MAY\",\"JUN\",\"JUL\",\"AUG\",\"SEP\",\"OCT\",\"NOV\","
    "\"DEC\",\"DIC\"";

bool CanBeginDate(std::string_view word) {
    if (word.empty()) return false;
    if (word[0] >= '0' && word[0] <= '9') return true;
    return TMatchHelper::Match(std::string(word), kMonthStarts, false, true, "");
}

struct RangeWord {
    std::string_view word;
    int skip;  // characters from the word's start to the second date
};

// Tried in this order; the first that yields a date wins.
constexpr RangeWord kRangeWords[] = {
    {"TO", 3}, {"THROUGH", 8}, {"THRU", 5}, {"-", 1}, {"AU", 3},
};

// A word of letters is bounded by the text's ends or by characters that are not letters
// (blanks, the no-break space, digits, punctuation, "€"); invalid bytes bound it too.
bool IsLetterChar(std::string_view s, size_t at, size_t& length) {
    char32_t c = 0;
    length = pt::DecodeUtf8At(s, at, c);
    return length != 0 && pt::IsLetter(c);
}

bool LetterBefore(std::string_view s, size_t at) {
    if (at == 0) return false;
    const size_t start = pt::CharStartBefore(s, at);
    size_t length = 0;
    return IsLetterChar(s, start, length) && start + length == at;
}

bool LetterAt(std::string_view s, size_t at) {
    size_t length = 0;
    return at < s.size() && IsLetterChar(s, at, length);
}

// Byte offset of the range word in s, npos when absent. A word of letters counts only
// where it stands on its own, so the "TO" of "OCTOBER" and the "AU" of "AUGUST" do not
// split a period. A dash alone between blanks is preferred to a dash inside a date
// ("2020-01-01 - 2020-01-31"); otherwise the first dash counts.
size_t FindRangeWord(std::string_view s, std::string_view word) {
    if (word == "-") {
        const size_t alone = s.find(" - ");
        return alone != std::string_view::npos ? alone + 1 : s.find('-');
    }
    for (size_t at = s.find(word); at != std::string_view::npos; at = s.find(word, at + 1))
        if (!LetterBefore(s, at) && !LetterAt(s, at + word.size())) return at;
    return std::string_view::npos;
}

// The text from `count` characters after byte offset `at` to the end.
std::string_view SkipChars(std::string_view s, size_t at, int count) {
    for (int k = 0; k < count && at < s.size(); ++k) at += pt::CharLengthAt(s, at);
    return s.substr(at);
}

}  // namespace

bool TDateHelper::FindDate(const std::string& s, TDateTime& d1) {
    std::string_view rest = s;
    for (;;) {
        const size_t blank = rest.find(' ');
        if (blank == std::string_view::npos || CanBeginDate(rest.substr(0, blank)))
            return ConvertDate(std::string(rest), d1, -1);
        rest.remove_prefix(blank + 1);
    }
}

bool TDateHelper::FindDateRange(const std::string& s, TDateTime& d1, TDateTime& d2) {
    std::string text = pt::UpperAscii(s);
    const size_t from = text.find("FROM");
    if (from != std::string::npos) text = pt::Trim(std::string_view(text).substr(from + 4));
    const std::string_view view = text;
    d1 = 0;
    d2 = 0;
    for (const RangeWord& range : kRangeWords) {
        const size_t at = FindRangeWord(view, range.word);
        if (at == std::string_view::npos || at == 0) continue;
        FindDate(std::string(view.substr(0, at)), d1);
        FindDate(std::string(SkipChars(view, at, range.skip)), d2);
        if (d1 > 0 || d2 > 0) {
            // One date alone is a period of one day.
            if (d1 == 0 && d2 > 0) d1 = d2;
            if (d2 == 0 && d1 > 0) d2 = d1;
            return true;
        }
    }
    return false;
}

bool TDateHelper::TwoDatesTogether(const std::string& s, std::string& d1, std::string& d2) {
    std::string_view words[4];
    size_t count = 0;
    const std::string_view view = s;
    for (size_t i = 0; i < view.size();) {
        if (view[i] == ' ') {
            ++i;
            continue;
        }
        const size_t end = std::min(view.find(' ', i), view.size());
        if (count == 4) return false;  // a fifth word
        words[count++] = view.substr(i, end - i);
        i = end;
    }
    if (count != 4) return false;
    auto wholeAboveZero = [](std::string_view w) {
        int32_t n = 0;
        return pt::TryStrToInt(w, n) && n > 0;
    };
    if (!wholeAboveZero(words[0]) || !wholeAboveZero(words[2])) return false;
    std::string first = std::string(words[0]) + " " + std::string(words[1]);
    std::string second = std::string(words[2]) + " " + std::string(words[3]);
    if (!IsDate(first, false) || !IsDate(second, false)) return false;
    d1 = std::move(first);
    d2 = std::move(second);
    return true;
}

}  // namespace tessaline
