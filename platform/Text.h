// Text helpers shared by every module. Strings are UTF-8; "character" means code point.
// Positions and lengths follow the 1-based, clamping style of the statement rules:
// a position outside the text never throws, a negative length counts as 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline::platform {

// --- bytes (safe for ASCII markers inside UTF-8, which never occur inside a sequence) ---

// Copy(s, index, count): up to `count` bytes from 1-based `index`; clamps, never throws.
std::string Copy(std::string_view s, long long index, long long count);
// 1-based byte position of the first `sub` in `s` at or after `from`; 0 when absent or `sub` empty.
size_t Pos(std::string_view sub, std::string_view s, size_t from = 1);
// Delete(s, index, count) in place, clamped like Copy.
void Delete(std::string& s, long long index, long long count);

// --- characters (code points) ---

size_t CharCount(std::string_view s);
// The first `n` characters; never splits a UTF-8 sequence.
std::string LeftChars(std::string_view s, size_t n);
std::string_view LeftCharsView(std::string_view s, size_t n);
// Copy counted in characters, 1-based and clamped.
std::string CopyChars(std::string_view s, long long index, long long count);
// Decode the code points (invalid bytes come out as U+FFFD, one per byte).
std::u32string ToU32(std::string_view s);
std::string FromU32(std::u32string_view s);
void AppendUtf8(std::string& out, char32_t cp);
// Decodes one strict UTF-8 sequence at byte `i`: its length and code point, or 0 when the
// byte at `i` starts no valid sequence (invalid bytes then count as one character each).
// The one decoder of the code base; inline, as the readers and recognisers decode as they
// scan.
inline size_t DecodeUtf8At(std::string_view s, size_t i, char32_t& cp) {
    if (i >= s.size()) return 0;
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len;
    char32_t value;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        value = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        value = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;  // overlong
        if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        value = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;  // overlong
        if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    if (s.size() - i < len) return 0;
    for (size_t k = 1; k < len; ++k) {
        const unsigned char b = byte(i + k);
        if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return 0;
        value = (value << 6) | (b & 0x3F);
    }
    cp = value;
    return len;
}
// The byte length a lead byte announces, without looking further: 1 below 0xC0 (ASCII or a
// stray continuation byte), then 2, 3 or 4. For cutting text where a sequence may be
// incomplete; DecodeUtf8At says whether it is valid.
inline size_t Utf8LengthOfLead(unsigned char lead) {
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}
// Where the character that ends at byte `at` begins: back over at most three continuation
// bytes (never before 0). `at` is 1..s.size().
inline size_t CharStartBefore(std::string_view s, size_t at) {
    size_t start = at - 1;
    for (int k = 0; k < 3 && start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80; ++k) --start;
    return start;
}
// Byte length of the character at `i` (1 for an invalid byte, 0 at the end).
size_t CharLengthAt(std::string_view s, size_t i);
// The text with every invalid byte replaced by `replacement` (valid sequences kept as they are).
std::string ReplaceInvalidUtf8(std::string_view s, std::string_view replacement);

// --- trims: every character whose code is 32 or less ---
std::string Trim(std::string_view s);
// Without a copy; inline, as the readers trim every line and value.
inline std::string_view TrimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
    return s.substr(b, e - b);
}
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// --- case ---
std::string UpperAscii(std::string_view s);  // a..z only
std::string LowerAscii(std::string_view s);
// Unicode simple case mapping, independent of the user's locale (a Turkish locale
// cannot turn "i" into a dotted capital).
std::string UpperUnicode(std::string_view s);
std::string LowerUnicode(std::string_view s);
// Simple case folding: the key for comparisons that ignore case.
std::string FoldCase(std::string_view s);
// The same folding for one code point.
char32_t FoldCodePoint(char32_t c);
bool SameTextUnicode(std::string_view a, std::string_view b);
// <0, 0, >0 comparing without regard to case.
int CompareTextUnicode(std::string_view a, std::string_view b);
bool SameTextAscii(std::string_view a, std::string_view b);
// A letter of any script (Unicode alphabetic), as the bound of a word.
bool IsLetter(char32_t c);

// --- replace: one left-to-right pass; replaced text is never scanned again ---
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);
std::string ReplaceFirst(std::string_view s, std::string_view from, std::string_view to);
// Case-insensitive (Unicode simple folding, character by character) variants.
std::string ReplaceAllIgnoreCase(std::string_view s, std::string_view from, std::string_view to);
std::string ReplaceFirstIgnoreCase(std::string_view s, std::string_view from, std::string_view to);
// Byte offset of the first case-insensitive match of `sub` in `s` and its length in `s`
// (bytes); returns false when absent or `sub` is empty.
bool FindIgnoreCase(std::string_view s, std::string_view sub, size_t& offset, size_t& length);

// --- lines: CR LF, LF and CR all end a line; a final line ending adds no empty line ---
// All lines at once, copied (for tests and tools); readers take them one by one from a
// LineCursor (platform/TextFile.h), which holds the rule.
std::vector<std::string> SplitLines(std::string_view text);

// --- numbers read from text: decimal only, never inf/nan/hex; overflow fails ---
// Optional blanks before, optional sign, digits, nothing after.
bool TryStrToInt(std::string_view s, int32_t& value);
bool TryStrToInt64(std::string_view s, int64_t& value);
int32_t StrToIntDef(std::string_view s, int32_t def);
// Optional surrounding blanks, optional sign, digits with at most one `decimalSep`,
// optional exponent (E/e, optional sign, digits). Finite results only.
bool TryStrToFloat(std::string_view s, double& value, std::string_view decimalSep);
// The same with the current locale's decimal separator.
bool TryStrToFloat(std::string_view s, double& value);

std::string IntToStr(long long v);

}  // namespace tessaline::platform
