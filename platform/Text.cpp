/*
 * UTF-8 text helpers. It offers byte-indexed Copy/Pos/Delete with 1-based clamping, and code-point
 * operations built on DecodeUtf8At, where each invalid byte counts as one character. Case mapping
 * and folding go through ICU. Replacement makes one left-to-right pass, by bytes or by
 * case-insensitive KMP over folded code points. Lines are split through LineCursor, and integers
 * and floats are parsed with strict decimal syntax. The float parser without a separator argument
 * reads the current locale's decimal separator on every call.
 */
#include "platform/Text.h"

#include <unicode/uchar.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/Locale.h"
#include "platform/TextFile.h"

namespace tessaline::platform {

namespace {

bool IsBlank(char c) {
    // Every byte up to 32, control bytes included, is blank; bytes of 128 and above never are, so
    // UTF-8 spaces are not trimmed.
    return static_cast<unsigned char>(c) <= 32;
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Byte offset of the 1-based, clamped start `index`, or s.size() when past the end.
size_t ClampedStart(size_t size, long long index) {
    // For a size of 5, index 1 gives 0, index 5 gives 4 and index 6 gives 5, so the copy is empty.
    if (index < 1) return 0;
    if (static_cast<unsigned long long>(index) > size) return size;
    return static_cast<size_t>(index - 1);
}

size_t ClampedCount(size_t available, long long count) {
    // For example, an available count of 3 and a count of 10 give 3.
    if (count <= 0) return 0;
    return static_cast<unsigned long long>(count) < available ? static_cast<size_t>(count) : available;
}

// Byte offset after the first `n` characters starting at byte `from`.
size_t AdvanceChars(std::string_view s, size_t from, size_t n) {
    size_t i = from;
    // Stops at the end, so asking for more characters than remain returns s.size().
    while (n > 0 && i < s.size()) {
        i += CharLengthAt(s, i);
        --n;
    }
    return i;
}

// Applies a code point mapping; invalid bytes pass through unchanged.
template <typename Map>
std::string MapChars(std::string_view s, Map map) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        size_t len = DecodeUtf8At(s, i, cp);
        // An invalid byte is copied unchanged and the scan moves on by one byte.
        if (len == 0) {
            out += s[i];
            i += 1;
        } else {
            // ICU simple mappings turn one code point into exactly one code point, so the
            // character count is kept.
            AppendUtf8(out, static_cast<char32_t>(map(static_cast<UChar32>(cp))));
            i += len;
        }
    }
    return out;
}

UChar32 Fold(UChar32 c) {
    return u_foldCase(c, U_FOLD_CASE_DEFAULT);
}

// One character as a comparison key: the folded code point, or a value above U+10FFFF
// for an invalid byte so that it only equals the same invalid byte.
struct FoldedChar {
    char32_t key;
    size_t offset;
    size_t length;
};

FoldedChar FoldedAt(std::string_view s, size_t i) {
    char32_t cp;
    size_t len = DecodeUtf8At(s, i, cp);
    // Keys from 0x110000 upward lie above every folded code point, and each invalid byte value
    // gets its own key.
    if (len == 0) return {0x110000u + static_cast<unsigned char>(s[i]), i, 1};
    return {static_cast<char32_t>(Fold(static_cast<UChar32>(cp))), i, len};
}

std::vector<FoldedChar> FoldedChars(std::string_view s) {
    std::vector<FoldedChar> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        out.push_back(FoldedAt(s, i));
        i += out.back().length;
    }
    return out;
}

struct Match {
    size_t offset;
    size_t length;
};

// Non-overlapping case-insensitive matches, left to right, at most `limit` (KMP: linear).
std::vector<Match> FindMatchesIgnoreCase(std::string_view s, std::string_view sub, size_t limit) {
    std::vector<Match> matches;
    if (sub.empty() || s.empty() || limit == 0) return matches;
    // fail[i] is the length of the longest proper prefix of pattern[0..i] that is also its suffix:
    // the keys "aab" give 0, 1, 0.
    std::vector<FoldedChar> pattern = FoldedChars(sub);
    const size_t m = pattern.size();
    std::vector<size_t> fail(m, 0);
    for (size_t i = 1, k = 0; i < m; ++i) {
        while (k > 0 && pattern[i].key != pattern[k].key) k = fail[k - 1];
        if (pattern[i].key == pattern[k].key) ++k;
        fail[i] = k;
    }
    // The text is folded as it is scanned; a ring keeps the start offsets of the last m
    // characters, so memory stays proportional to the pattern.
    std::vector<size_t> starts(m);
    size_t k = 0;
    for (size_t i = 0, index = 0; i < s.size(); ++index) {
        FoldedChar c = FoldedAt(s, i);
        starts[index % m] = c.offset;
        i += c.length;
        while (k > 0 && c.key != pattern[k].key) k = fail[k - 1];
        if (c.key == pattern[k].key) ++k;
        if (k == m) {
            // index + 1 >= m here, because m characters have matched. The match length is taken
            // from s, which can differ from sub's byte length: the three-byte Kelvin sign folds to
            // "k".
            size_t first = starts[(index + 1 - m) % m];
            matches.push_back({first, i - first});
            if (matches.size() == limit) break;
            // Restarting at 0 instead of fail[m-1] keeps matches apart: "aa" in "aaaa" matches at
            // offsets 0 and 2.
            k = 0;  // replaced text is never scanned again
        }
    }
    return matches;
}

std::string ReplaceMatches(std::string_view s, const std::vector<Match>& matches, std::string_view to) {
    std::string out;
    out.reserve(s.size());
    size_t last = 0;
    for (const Match& m : matches) {
        // The matches arrive in increasing order and never overlap, so each gap is non-negative.
        out.append(s.substr(last, m.offset - last));
        out.append(to);
        last = m.offset + m.length;
    }
    out.append(s.substr(last));
    return out;
}

std::string ReplaceBytes(std::string_view s, std::string_view from, std::string_view to, bool all) {
    // An empty `from` would match everywhere; the text is returned unchanged.
    if (from.empty()) return std::string(s);
    std::string out;
    out.reserve(s.size());
    size_t last = 0;
    // The search resumes after the replaced text, so `to` is never rescanned.
    for (size_t hit = s.find(from); hit != std::string_view::npos; hit = s.find(from, last)) {
        out.append(s.substr(last, hit - last));
        out.append(to);
        last = hit + from.size();
        if (!all) break;
    }
    out.append(s.substr(last));
    return out;
}

}  // namespace

// ---------------------------------------------------------------- bytes

std::string Copy(std::string_view s, long long index, long long count) {
    // Copy("hello", 2, 3) gives "ell"; a start past the end gives "".
    size_t start = ClampedStart(s.size(), index);
    return std::string(s.substr(start, ClampedCount(s.size() - start, count)));
}

size_t Pos(std::string_view sub, std::string_view s, size_t from) {
    // For example, Pos("l", "hello") is 3. A `from` of 0 is read as 1, and one past the size gives
    // 0.
    if (sub.empty()) return 0;
    if (from < 1) from = 1;
    if (from > s.size()) return 0;
    size_t hit = s.find(sub, from - 1);
    return hit == std::string_view::npos ? 0 : hit + 1;
}

void Delete(std::string& s, long long index, long long count) {
    // An index outside 1..size, or a count of zero or less, leaves s untouched.
    if (index < 1 || static_cast<unsigned long long>(index) > s.size() || count <= 0) return;
    size_t start = static_cast<size_t>(index - 1);
    s.erase(start, ClampedCount(s.size() - start, count));
}

// ---------------------------------------------------------------- characters

size_t CharLengthAt(std::string_view s, size_t i) {
    if (i >= s.size()) return 0;
    char32_t cp;
    size_t len = DecodeUtf8At(s, i, cp);
    // An invalid byte counts as length 1, so the loops that call this always advance.
    return len == 0 ? 1 : len;
}

size_t CharCount(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); i += CharLengthAt(s, i)) ++n;
    return n;
}

std::string LeftChars(std::string_view s, size_t n) {
    return std::string(LeftCharsView(s, n));
}

std::string_view LeftCharsView(std::string_view s, size_t n) {
    // With no more bytes than n there cannot be more than n characters.
    if (s.size() <= n) return s;  // a character takes at least one byte
    return s.substr(0, AdvanceChars(s, 0, n));
}

std::string CopyChars(std::string_view s, long long index, long long count) {
    if (count <= 0) return {};
    size_t skip = index < 1 ? 0 : static_cast<size_t>(index - 1);
    size_t start = AdvanceChars(s, 0, skip);
    // The byte size bounds the character count, so this cap changes no result.
    size_t want = static_cast<unsigned long long>(count) < s.size() ? static_cast<size_t>(count) : s.size();
    return std::string(s.substr(start, AdvanceChars(s, start, want) - start));
}

std::string ReplaceInvalidUtf8(std::string_view s, std::string_view replacement) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        size_t len = DecodeUtf8At(s, i, cp);
        // Each invalid byte is replaced on its own: E2 82 followed by "A" gives two replacements,
        // then "A".
        if (len == 0)
            out.append(replacement);
        else
            out.append(s.substr(i, len));
        i += len == 0 ? 1 : len;
    }
    return out;
}

std::u32string ToU32(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        size_t len = DecodeUtf8At(s, i, cp);
        out += len == 0 ? U'\uFFFD' : cp;
        i += len == 0 ? 1 : len;
    }
    return out;
}

std::string FromU32(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t cp : s) AppendUtf8(out, cp);
    return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
    // Code points above U+10FFFF and surrogates become U+FFFD. For example, U+00E9 encodes as C3
    // A9.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// ---------------------------------------------------------------- trims

std::string Trim(std::string_view s) {
    return std::string(TrimView(s));
}

std::string TrimLeft(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1])) --n;
    return std::string(s.substr(0, n));
}

// ---------------------------------------------------------------- case

std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string UpperUnicode(std::string_view s) {
    // Simple mapping, so "ß" stays "ß" instead of becoming "SS".
    return MapChars(s, u_toupper);
}
std::string LowerUnicode(std::string_view s) {
    return MapChars(s, u_tolower);
}
std::string FoldCase(std::string_view s) {
    return MapChars(s, Fold);
}
char32_t FoldCodePoint(char32_t c) {
    return static_cast<char32_t>(Fold(static_cast<UChar32>(c)));
}

bool SameTextUnicode(std::string_view a, std::string_view b) {
    return CompareTextUnicode(a, b) == 0;
}

int CompareTextUnicode(std::string_view a, std::string_view b) {
    // Orders by folded code point values, not by any language's rules. Invalid bytes sort after
    // every valid character, and a proper prefix sorts first.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        FoldedChar x = FoldedAt(a, i), y = FoldedAt(b, j);
        if (x.key != y.key) return x.key < y.key ? -1 : 1;
        i += x.length;
        j += y.length;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
    // Lowering ASCII keeps byte lengths, so unequal sizes can never match.
    return a.size() == b.size() && LowerAscii(a) == LowerAscii(b);
}

bool IsLetter(char32_t c) {
    return u_isUAlphabetic(static_cast<UChar32>(c));
}

// ---------------------------------------------------------------- replace

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
    return ReplaceBytes(s, from, to, true);
}

std::string ReplaceFirst(std::string_view s, std::string_view from, std::string_view to) {
    return ReplaceBytes(s, from, to, false);
}

std::string ReplaceAllIgnoreCase(std::string_view s, std::string_view from, std::string_view to) {
    return ReplaceMatches(s, FindMatchesIgnoreCase(s, from, std::numeric_limits<size_t>::max()), to);
}

std::string ReplaceFirstIgnoreCase(std::string_view s, std::string_view from, std::string_view to) {
    return ReplaceMatches(s, FindMatchesIgnoreCase(s, from, 1), to);
}

bool FindIgnoreCase(std::string_view s, std::string_view sub, size_t& offset, size_t& length) {
    std::vector<Match> hit = FindMatchesIgnoreCase(s, sub, 1);
    if (hit.empty()) return false;
    offset = hit[0].offset;
    length = hit[0].length;
    return true;
}

// ---------------------------------------------------------------- lines

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    LineCursor cursor(text);
    // LineCursor applies the line-ending rules; each line is copied out of the view.
    for (std::string_view line; cursor.Next(line);) lines.emplace_back(line);
    return lines;
}

// ---------------------------------------------------------------- numbers

bool TryStrToInt64(std::string_view s, int64_t& value) {
    // Leading blanks are allowed but trailing ones are not; "", "+" and "-" fail.
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == s.size()) return false;
    // The negative limit is 2^63 so that INT64_MIN parses. For a positive number,
    // 922337203685477580 followed by 7 passes, and followed by 8 fails, since (limit - 8) / 10 is
    // 922337203685477579.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        if (!IsDigit(s[i])) return false;
        unsigned digit = static_cast<unsigned>(s[i] - '0');
        if (magnitude > (limit - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    // Negating in unsigned arithmetic wraps, so a magnitude of 2^63 converts to INT64_MIN.
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

bool TryStrToInt(std::string_view s, int32_t& value) {
    int64_t wide;
    if (!TryStrToInt64(s, wide) || wide < std::numeric_limits<int32_t>::min() ||
        wide > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(wide);
    return true;
}

int32_t StrToIntDef(std::string_view s, int32_t def) {
    int32_t v;
    return TryStrToInt(s, v) ? v : def;
}

bool TryStrToFloat(std::string_view s, double& value, std::string_view decimalSep) {
    // An empty separator is read as ".".
    if (decimalSep.empty()) decimalSep = ".";
    size_t i = 0, end = s.size();
    while (i < end && IsBlank(s[i])) ++i;
    while (end > i && IsBlank(s[end - 1])) --end;
    bool negative = false;
    if (i < end && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';

    // Normalised copy for from_chars: digits, ".", digits, "e", sign, digits.
    std::string norm;
    size_t digits = 0;
    // Digits are counted on both sides of the separator, so ".5" and "5." parse but a lone
    // separator fails.
    for (; i < end && IsDigit(s[i]); ++i, ++digits) norm += s[i];
    // A separator of any length is accepted: "1,5" with "," becomes "1.5". Thousands separators
    // are not, so "1,000.5" fails at the end check.
    if (s.substr(i, end - i).starts_with(decimalSep)) {
        i += decimalSep.size();
        norm += '.';
        for (; i < end && IsDigit(s[i]); ++i, ++digits) norm += s[i];
    }
    if (digits == 0) return false;
    if (i < end && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        norm += 'e';
        if (i < end && (s[i] == '+' || s[i] == '-')) norm += s[i++];
        size_t expDigits = 0;
        for (; i < end && IsDigit(s[i]); ++i, ++expDigits) norm += s[i];
        // An exponent marker needs digits: "1e" and "1e+" fail.
        if (expDigits == 0) return false;
    }
    if (i != end) return false;

    double parsed = 0;
    auto [ptr, ec] = std::from_chars(norm.data(), norm.data() + norm.size(), parsed);
    // from_chars reports out-of-range values such as "1e999" as an error; isfinite rejects any
    // non-finite result.
    if (ec != std::errc{} || ptr != norm.data() + norm.size() || !std::isfinite(parsed)) return false;
    // The sign is applied after parsing, so "-0" gives negative zero.
    value = negative ? -parsed : parsed;
    return true;
}

bool TryStrToFloat(std::string_view s, double& value) {
    return TryStrToFloat(s, value, CurrentLocale().DecimalSeparator);
}

std::string IntToStr(long long v) {
    return std::to_string(v);
}

}  // namespace tessaline::platform
