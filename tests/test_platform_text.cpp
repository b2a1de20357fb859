// Text helpers: clamped positions, characters, trims, case, replace, lines, numbers; the
// table keyed by short texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/ByteScan.h"
#include "platform/Encoding.h"
#include "platform/Locale.h"
#include "platform/ShortTextTable.h"
#include "platform/Text.h"

using namespace tessaline::platform;

namespace {

const std::string kE = "\xC3\xA9";              // é
const std::string kEuro = "\xE2\x82\xAC";       // €
const std::string kSmile = "\xF0\x9F\x98\x80";  // U+1F600

}  // namespace

TEST(Text, ClampedByteOperations) {
    EXPECT_EQ(Copy("abcdef", 2, 3), "bcd");
    EXPECT_EQ(Copy("abcdef", 0, 2), "ab");
    EXPECT_EQ(Copy("abcdef", -5, 2), "ab");
    EXPECT_EQ(Copy("abcdef", 5, 100), "ef");
    EXPECT_EQ(Copy("abcdef", 7, 1), "");
    EXPECT_EQ(Copy("abcdef", 2, -1), "");
    EXPECT_EQ(Copy("abcdef", 1, LLONG_MAX), "abcdef");

    EXPECT_EQ(Pos("cd", "abcdcd"), 3u);
    EXPECT_EQ(Pos("cd", "abcdcd", 4), 5u);
    EXPECT_EQ(Pos("", "abc"), 0u);
    EXPECT_EQ(Pos("x", "abc"), 0u);
    EXPECT_EQ(Pos("c", "abc", 10), 0u);

    struct Case {
        long long index, count;
        const char* result;
    };
    const Case deletes[] = {
        {2, 2, "adef"}, {0, 2, "abcdef"}, {7, 1, "abcdef"}, {5, 100, "abcd"}, {2, -3, "abcdef"}};
    for (const Case& c : deletes) {
        SCOPED_TRACE(c.result);
        std::string s = "abcdef";
        Delete(s, c.index, c.count);
        EXPECT_EQ(s, c.result);
    }
}

TEST(Text, CharactersNeverSplitASequence) {
    const std::string s = "a" + kE + kEuro + kSmile + "z";
    EXPECT_EQ(CharCount(s), 5u);
    EXPECT_EQ(LeftChars(s, 2), "a" + kE);
    EXPECT_EQ(LeftChars(s, 4), "a" + kE + kEuro + kSmile);
    EXPECT_EQ(LeftChars(s, 99), s);
    EXPECT_EQ(CopyChars(s, 3, 2), kEuro + kSmile);
    EXPECT_EQ(CopyChars(s, 0, 1), "a");
    EXPECT_EQ(CopyChars(s, 6, 1), "");
    EXPECT_EQ(CopyChars(s, 2, -1), "");
    // Invalid bytes count as one character each; a truncated sequence too.
    const std::string bad = "a\xFF\xE2\x82z";
    EXPECT_EQ(CharCount(bad), 5u);
    EXPECT_EQ(LeftChars(bad, 2), "a\xFF");
    EXPECT_EQ(ToU32(bad), U"a\uFFFD\uFFFD\uFFFDz");
    EXPECT_EQ(FromU32(U"a\u00E9\U0001F600"), "a" + kE + kSmile);
}

// The one UTF-8 decoder: well-formed sequences only, every other lead byte, overlong form,
// surrogate, code point above U+10FFFF or cut sequence starts none.
TEST(Text, DecodeUtf8AtTakesWellFormedSequencesOnly) {
    struct Case {
        const char* name;
        std::string text;
        size_t length;  // 0: no sequence starts at byte 0
        char32_t cp;
    };
    const Case cases[] = {
        {"Ascii", "A", 1, U'A'},
        {"Nul", std::string(1, '\0'), 1, 0},
        {"TwoBytes", kE, 2, U'\u00E9'},
        {"ThreeBytes", kEuro, 3, U'\u20AC'},
        {"FourBytes", kSmile, 4, U'\U0001F600'},
        {"LastCodePoint", "\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF'},
        {"StrayContinuation", "\x80", 0, 0},
        {"OverlongTwo", "\xC1\xBF", 0, 0},
        {"OverlongThree", "\xE0\x9F\xBF", 0, 0},
        {"OverlongFour", "\xF0\x8F\xBF\xBF", 0, 0},
        {"Surrogate", "\xED\xA0\x80", 0, 0},
        {"PastLastCodePoint", "\xF4\x90\x80\x80", 0, 0},
        {"LeadF5", "\xF5\x80\x80\x80", 0, 0},
        {"CutShort", "\xE2\x82", 0, 0},
        {"AsciiWhereAContinuationBelongs",
         "\xC3"
         "A",
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char32_t cp = 0;
        EXPECT_EQ(DecodeUtf8At(c.text, 0, cp), c.length);
        if (c.length != 0) {
            EXPECT_EQ(cp, c.cp);
        }
        EXPECT_EQ(CharLengthAt(c.text, 0), c.length == 0 ? 1 : c.length);
    }
    char32_t cp = 0;
    EXPECT_EQ(DecodeUtf8At("ab", 2, cp), 0u);  // at the end
}

// What a lead byte announces, and the start of the character before a position.
TEST(Text, LeadLengthsAndCharacterStarts) {
    struct Case {
        const char* name;
        unsigned char lead;
        size_t length;
    };
    const Case leads[] = {{"Ascii", 'a', 1},          {"Continuation", 0x80, 1}, {"TwoByteLead", 0xC3, 2},
                          {"ThreeByteLead", 0xE2, 3}, {"FourByteLead", 0xF0, 4}, {"InvalidLead", 0xFF, 4}};
    for (const Case& c : leads) EXPECT_EQ(Utf8LengthOfLead(c.lead), c.length) << c.name;

    const std::string s = "a" + kE + kEuro + kSmile;  // characters at 0, 1, 3, 6; ends at 10
    EXPECT_EQ(CharStartBefore(s, 1), 0u);
    EXPECT_EQ(CharStartBefore(s, 3), 1u);
    EXPECT_EQ(CharStartBefore(s, 6), 3u);
    EXPECT_EQ(CharStartBefore(s, 10), 6u);
    // Never more than three continuation bytes back, never before the start.
    EXPECT_EQ(CharStartBefore("\x80\x80", 2), 0u);
    EXPECT_EQ(CharStartBefore("a\x80\x80\x80\x80", 5), 1u);
}

// Two blanks in a row are found wherever they stand: inside a word of eight, across two,
// at either end; single blanks, other bytes with the blank's low bits and text past the end
// of a view never count.
TEST(Text, BlankPairsAreFoundWhereverTheyStand) {
    uint32_t seed = 99;
    auto next = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    const std::string pieces[] = {" ", "a", "\xA0", "\x20\xA0", "\xC2\xA0", "\t", "0"};
    for (int text = 0; text < 3000; ++text) {
        std::string s;
        for (uint32_t n = next(30); n-- > 0;) s += pieces[next(7)];
        bool expected = false;
        for (size_t i = 1; i < s.size(); ++i) expected = expected || (s[i] == ' ' && s[i - 1] == ' ');
        EXPECT_EQ(HasBlankPair(s), expected) << '"' << s << '"';
        const std::string padded = s + "  ";  // a pair just past the view
        EXPECT_EQ(HasBlankPair(std::string_view(padded).substr(0, s.size())), expected);
    }
}

// The other short scans agree with a byte-by-byte reading at every length: any of three
// bytes, and texts of ASCII only.
TEST(Text, ShortScansAgreeWithAByteByByteReading) {
    uint32_t seed = 5;
    auto next = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    const char bytes[] = {'a', '*', '!', '\'', ' ', '\x80', '\xC3', '\x7F', 'Z'};
    for (int text = 0; text < 5000; ++text) {
        std::string s;
        for (uint32_t n = next(50); n-- > 0;) s += bytes[next(text % 2 ? 9 : 5) == 0 ? next(9) : 0];
        bool any = false, ascii = true;
        for (char c : s) {
            any = any || c == '*' || c == '!' || c == '\'';
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        }
        const std::string padded = s + "*\x80";  // past the view: never read as part of it
        const std::string_view view = std::string_view(padded).substr(0, s.size());
        EXPECT_EQ(ContainsAnyOf(view, '*', '!', '\''), any) << s;
        EXPECT_EQ(IsAscii(view), ascii) << s;
    }
}

// Every length up to past the word-at-a-time spans, the byte at every position, and
// neighbours that differ from it by one bit or by the high bit only.
TEST(ByteScan, ContainsByteSeesEveryPositionAndNothingElse) {
    for (size_t n = 0; n <= 40; ++n) {
        const std::string plain(n, static_cast<char>('&' ^ 0x80));
        std::string mixed = plain;
        for (size_t i = 0; i < n; ++i) mixed[i] = static_cast<char>('&' ^ (1 << (i % 8)));
        for (const std::string& text : {plain, mixed}) {
            EXPECT_FALSE(ContainsByte(text.data(), text.data() + n, '&')) << n;
            for (size_t at = 0; at < n; ++at) {
                std::string hit = text;
                hit[at] = '&';
                EXPECT_TRUE(ContainsByte(hit.data(), hit.data() + n, '&')) << n << " at " << at;
            }
        }
    }
}

// FindByte over every length past its inline span (which hands over to memchr): the first of
// two hits at every position, and a byte just past the span never found.
TEST(ByteScan, FindByteGivesTheFirstHitAndNothingPastTheSpan) {
    for (size_t n = 0; n <= 150; ++n) {
        std::string text(n + 1, 'x');
        text[n] = '<';  // past the span
        const char* from = text.data();
        const char* to = from + n;
        EXPECT_EQ(FindByte(from, to, '<'), to) << n;
        for (size_t at = 0; at < n; ++at) {
            std::string hit = text;
            hit[at] = '<';
            if (at + 5 < n) hit[at + 5] = '<';
            EXPECT_EQ(FindByte(hit.data(), hit.data() + n, '<'), hit.data() + at) << n << " at " << at;
        }
    }
}

TEST(Text, TrimsOnlyCodesUpTo32) {
    EXPECT_EQ(Trim(" \t\r\n\x01 a b \x1F "), "a b");
    EXPECT_EQ(TrimLeft("  a  "), "a  ");
    EXPECT_EQ(TrimRight("  a  "), "  a");
    EXPECT_EQ(Trim("   "), "");
    // Bytes of multi-byte characters (and a no-break space) are never blanks.
    EXPECT_EQ(Trim("\xC2\xA0" + kE + " "), "\xC2\xA0" + kE);
    EXPECT_EQ(Trim(" \xA0\xFF "), "\xA0\xFF");
}

TEST(Text, CaseMappingIsLocaleIndependent) {
    EXPECT_EQ(UpperAscii("abc" + kE + "xyz"), "ABC" + kE + "XYZ");
    EXPECT_EQ(LowerAscii("ABC\xC3\x89"), "abc\xC3\x89");
    EXPECT_EQ(UpperUnicode("stra\xC3\x9F"
                           "e " +
                           kE + " i"),
              "STRA\xC3\x9F"
              "E \xC3\x89 I");
    EXPECT_EQ(LowerUnicode("\xC3\x89T\xC3\x89 I"), kE + "t" + kE + " i");
    EXPECT_EQ(UpperUnicode("a\xFF"), "A\xFF");  // invalid bytes pass through
    EXPECT_EQ(FoldCase("Ma\xC3\x9F"), "ma\xC3\x9F");

    EXPECT_TRUE(
        SameTextUnicode("\xC3\x89"
                        "cole",
                        kE + "COLE"));
    EXPECT_TRUE(SameTextUnicode("KELVIN \xE2\x84\xAA", "kelvin k"));  // Kelvin sign folds to k
    EXPECT_FALSE(SameTextUnicode("abc", "abd"));
    EXPECT_LT(CompareTextUnicode("abc", "ABD"), 0);
    EXPECT_GT(CompareTextUnicode("abcd", "ABC"), 0);
    EXPECT_EQ(CompareTextUnicode("", ""), 0);
    EXPECT_TRUE(SameTextAscii("Hello", "hELLO"));
    EXPECT_FALSE(SameTextAscii(kE, "\xC3\x89"));
}

TEST(Text, LettersOfEveryScript) {
    for (char32_t c : {U'A', U'z', U'\u00E9', U'\u00DF', U'\u0416', U'\u65E5'})
        EXPECT_TRUE(IsLetter(c)) << static_cast<uint32_t>(c);
    for (char32_t c : {U' ', U'1', U'-', U'\u00A0', U'\u20AC', U'\u2013', U'\u00D7'})
        EXPECT_FALSE(IsLetter(c)) << static_cast<uint32_t>(c);
}

TEST(Text, ReplaceIsOneLeftToRightPass) {
    struct Case {
        const char* name;
        std::string s, from, to;
        std::string all, first;
    };
    const Case cases[] = {
        {"replaced text not rescanned", "aaaa", "aa", "a", "aa", "aaa"},
        {"growing replacement", "abab", "a", "aa", "aabaab", "aabab"},
        {"empty from", "abc", "", "x", "abc", "abc"},
        {"absent", "abc", "z", "x", "abc", "abc"},
        {"delete", "a,b,c", ",", "", "abc", "ab,c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReplaceAll(c.s, c.from, c.to), c.all);
        EXPECT_EQ(ReplaceFirst(c.s, c.from, c.to), c.first);
        EXPECT_EQ(ReplaceAllIgnoreCase(c.s, c.from, c.to), c.all);
        EXPECT_EQ(ReplaceFirstIgnoreCase(c.s, c.from, c.to), c.first);
    }
}

TEST(Text, IgnoreCaseMatchesCharacterByCharacter) {
    EXPECT_EQ(ReplaceAllIgnoreCase("Caf\xC3\x89 caf" + kE + " CAFE", "caf" + kE, "X"), "X X CAFE");
    EXPECT_EQ(ReplaceAllIgnoreCase("AAAA", "aa", "a"), "aa");
    // The Kelvin sign (3 bytes) matches "k" (1 byte): offsets are bytes of the searched text.
    size_t offset = 0, length = 0;
    ASSERT_TRUE(FindIgnoreCase("ab\xE2\x84\xAAz", "K", offset, length));
    EXPECT_EQ(offset, 2u);
    EXPECT_EQ(length, 3u);
    EXPECT_FALSE(FindIgnoreCase("abc", "", offset, length));
    EXPECT_FALSE(FindIgnoreCase("abc", "abcd", offset, length));
    // Partial-match backtracking (KMP) finds overlapping prefixes.
    ASSERT_TRUE(FindIgnoreCase("AABAABAAC", "aabaac", offset, length));
    EXPECT_EQ(offset, 3u);
    // An invalid byte only matches itself, never U+FFFD.
    EXPECT_FALSE(FindIgnoreCase("a\xFF", "\xEF\xBF\xBD", offset, length));
    EXPECT_TRUE(FindIgnoreCase("a\xFF", "\xFF", offset, length));
}

TEST(Text, SplitLines) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"no terminator", "a", {"a"}},
        {"final terminator adds nothing", "a\r\n", {"a"}},
        {"empty line kept", "a\n\nb", {"a", "", "b"}},
        {"mixed endings", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"CR CR is two lines", "a\r\rb", {"a", "", "b"}},
        {"LF CR is two endings", "a\n\rb", {"a", "", "b"}},
        {"only terminators", "\r\n\n", {"", ""}},
        {"CR lines before a distant LF", "a\rb\rc\nd", {"a", "b", "c", "d"}},
        {"CR at the very end", "a\r", {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitLines(c.text), c.lines);
    }
}

TEST(Text, TryStrToInt) {
    struct Case {
        const char* text;
        bool ok;
        int64_t value;
    };
    const Case cases[] = {
        {"12", true, 12},
        {"  12", true, 12},
        {"\t-7", true, -7},
        {"+5", true, 5},
        {"007", true, 7},
        {"-2147483648", true, INT32_MIN},
        {"2147483647", true, INT32_MAX},
        {"2147483648", false, 0},
        {"12 ", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"0x10", false, 0},
        {"1e3", false, 0},
        {"1.0", false, 0},
        {"--1", false, 0},
        {"\xEF\xBC\x91", false, 0},  // full-width digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t v = 99;
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
    int64_t big = 0;
    EXPECT_TRUE(TryStrToInt64("-9223372036854775808", big));
    EXPECT_EQ(big, INT64_MIN);
    EXPECT_FALSE(TryStrToInt64("9223372036854775808", big));
    EXPECT_FALSE(TryStrToInt64("99999999999999999999999", big));
    EXPECT_EQ(StrToIntDef("x", -1), -1);
    EXPECT_EQ(IntToStr(-42), "-42");
}

TEST(Text, TryStrToFloat) {
    struct Case {
        const char* text;
        const char* sep;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"12.5", ".", true, 12.5},   {" 12 ", ".", true, 12},      {"-0.25", ".", true, -0.25},
        {"+3", ".", true, 3},        {".5", ".", true, 0.5},       {"5.", ".", true, 5},
        {"1e3", ".", true, 1000},    {"1.5E-2", ".", true, 0.015}, {"12,5", ",", true, 12.5},
        {"12.5", ",", false, 0},     {"1,234.5", ".", false, 0},   {".", ".", false, 0},
        {"", ".", false, 0},         {"inf", ".", false, 0},       {"nan", ".", false, 0},
        {"infinity", ".", false, 0}, {"0x10", ".", false, 0},      {"1e999", ".", false, 0},
        {"1e", ".", false, 0},       {"1e+", ".", false, 0},       {"1 2", ".", false, 0},
        {"1..2", ".", false, 0},     {"- 1", ".", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " with " + c.sep);
        double v = 99;
        EXPECT_EQ(TryStrToFloat(c.text, v, c.sep), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value);
        }
    }
}

TEST(Text, TryStrToFloatUsesTheCurrentLocale) {
    LocaleInfo german = EnglishLocale();
    german.DecimalSeparator = ",";
    SetLocale(german);
    double v = 0;
    EXPECT_TRUE(TryStrToFloat("3,25", v));
    EXPECT_EQ(v, 3.25);
    EXPECT_FALSE(TryStrToFloat("3.25", v));
    SetLocale(EnglishLocale());
    EXPECT_TRUE(TryStrToFloat("3.25", v));
}

// Tables take their slot from the hash's low bits: texts that differ only in their last
// bytes (a statement's dates) must spread over them, not crowd into a few.
TEST(ShortTextTable, TextsDifferingAtTheirEndSpreadOverTheLowBits) {
    for (const char* stem : {"12/18/", "2024-01-", "Ref 18090 card 44"}) {
        std::set<uint32_t> slots;
        for (int i = 0; i < 1000; ++i) slots.insert(HashBytes(stem + std::to_string(1000 + i)) & 4095);
        EXPECT_GT(slots.size(), 800u) << stem;  // 1000 keys in 4096 slots: about 890 apart
    }
}

// Keys that share a prefix, differ in their last byte only or in length are told apart, and
// every key stays through the table's growth.
TEST(ShortTextTable, FindsEveryKeyAddedAndNoOther) {
    ShortTextTable<int, 22> table(4);
    std::vector<std::string> keys;
    for (size_t length = 1; length <= 22; ++length)
        for (char last : {'a', 'b', '\xFF'}) keys.push_back(std::string(length - 1, 'x') + last);
    for (int i = 0; i < 500; ++i) keys.push_back("tag" + std::to_string(i));
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(table.Find(keys[i]), nullptr) << keys[i];
        table.Add(keys[i], HashBytes(keys[i]), static_cast<int>(i));
    }
    EXPECT_EQ(table.Count(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto* slot = table.Find(keys[i]);
        ASSERT_NE(slot, nullptr) << keys[i];
        EXPECT_EQ(slot->value, static_cast<int>(i));
        EXPECT_EQ(slot->Key(), keys[i]);
    }
    for (const char* absent : {"x", "xc", "tag500", "tag", "ta", "xxxxxxxxxxxxxxxxxxxxxc"})
        EXPECT_EQ(table.Find(absent), nullptr) << absent;
}

TEST(ShortTextTable, TakesKeysOfOneToKeyMaxBytes) {
    struct Case {
        const char* name;
        std::string key;
        bool fits;
    };
    const Case cases[] = {{"Empty", "", false},
                          {"OneByte", "a", true},
                          {"KeyMax", std::string(22, 'k'), true},
                          {"PastKeyMax", std::string(23, 'k'), false}};
    for (const Case& c : cases) EXPECT_EQ((ShortTextTable<int, 22>::Fits(c.key)), c.fits) << c.name;
    ShortTextTable<int, 22> table;
    EXPECT_EQ(table.Find(""), nullptr);  // no room taken yet
    table.Add("a", HashBytes("a"), 1);
    EXPECT_EQ(table.Find(""), nullptr);
    EXPECT_EQ(table.Find(std::string(23, 'k')), nullptr);
}

// Past its bound a table starts over with the key that did not fit in: it never grows
// without end.
TEST(ShortTextTable, StartsOverPastItsMostSlots) {
    ShortTextTable<int, 8> table(4, 8);  // at most half full: four keys in eight slots
    for (int i = 0; i < 4; ++i) table.Add(std::to_string(i), HashBytes(std::to_string(i)), i);
    EXPECT_EQ(table.Count(), 4u);
    EXPECT_EQ(table.SlotCount(), 8u);
    table.Add("4", HashBytes("4"), 4);
    EXPECT_EQ(table.Count(), 1u);
    EXPECT_LE(table.SlotCount(), 8u);
    EXPECT_EQ(table.Find("0"), nullptr);
    ASSERT_NE(table.Find("4"), nullptr);
    EXPECT_EQ(table.Find("4")->value, 4);
    table.Clear();
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_EQ(table.Find("4"), nullptr);
}
