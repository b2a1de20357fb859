// Strict UTF-8, byte-order marks, UTF-16 and the ANSI code pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Encoding.h"
#include "platform/Locale.h"

using namespace tessaline::platform;

TEST(Encoding, StrictUtf8) {
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"ASCII", "abc", true},
        {"empty", "", true},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
        {"last code point", "\xF4\x8F\xBF\xBF", true},
        {"NUL is a character", std::string("a\0b", 3), true},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"overlong four bytes", "\xF0\x80\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"F5 lead", "\xF5\x80\x80\x80", false},
        {"lone continuation", "\x80", false},
        {"truncated", "\xE2\x82", false},
        {"truncated at end", "ok\xF0\x9F\x98", false},
        {"Latin-1 byte", "caf\xE9", false},
        {"long ASCII runs around characters", "statement of 2026\xC3\xA9 balance \xE2\x82\xAC 12.50 end",
         true},
        {"Latin-1 byte after a long ASCII run", "statement of 2026 caf\xE9 balance", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
    }
}

TEST(Encoding, ByteOrderMarks) {
    EXPECT_EQ(DetectBom("\xEF\xBB\xBFx"), Bom::Utf8);
    EXPECT_EQ(DetectBom("\xFF\xFEx\0"), Bom::Utf16LE);
    EXPECT_EQ(DetectBom("\xFE\xFF\0x"), Bom::Utf16BE);
    EXPECT_EQ(DetectBom("\xEF\xBB"), Bom::None);
    EXPECT_EQ(DetectBom(""), Bom::None);
    EXPECT_EQ(BomLength(Bom::Utf8), 3u);
    EXPECT_EQ(BomLength(Bom::Utf16BE), 2u);
    EXPECT_EQ(BomLength(Bom::None), 0u);
}

TEST(Encoding, UnmarkedUtf16IsToldByItsZeroBytes) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string bytes;
        Bom expected;
    };
    const std::string nonLatinLe = "\x1F\x04\x40\x04 \0\x38\x04"s;  // "Пр и": one zero in four units
    const Case cases[] = {
        {"little endian ASCII", "<\0O\0F\0X\0>\0"s, Bom::Utf16LE},
        {"big endian ASCII", "\0<\0O\0F\0X\0>"s, Bom::Utf16BE},
        {"little endian, mostly Cyrillic", nonLatinLe, Bom::Utf16LE},
        {"one character", "A\0"s, Bom::Utf16LE},
        {"UTF-8", "caf\xC3\xA9\r\n", Bom::None},
        {"one stray NUL in ASCII", "!Type:Bank\nD01/02/2024\0\nT-1.00\n"s, Bom::None},
        {"zeros on both sides", std::string(16, '\0'), Bom::None},
        {"empty", "", Bom::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DetectUnmarkedUtf16(c.bytes), c.expected);
    }
    // Only the first 512 bytes count: zeros further on do not make ASCII into UTF-16.
    EXPECT_EQ(DetectUnmarkedUtf16(std::string(512, 'a') + std::string(512, '\0')), Bom::None);
}

// Damaged UTF-16 reads as far as it is sound: a surrogate without its pair becomes U+FFFD
// (the unit after it is read on its own), a last odd byte is dropped.
TEST(Encoding, Utf16) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string bytes;
        bool littleEndian;
        std::string utf8;
        bool damaged;
    };
    const Case cases[] = {
        {"BMP", "a\0\xE9\0\xAC\x20"s, true, "a\xC3\xA9\xE2\x82\xAC", false},
        {"pair, big endian", "\0a\xD8\x3D\xDE\x00"s, false, "a\xF0\x9F\x98\x80", false},
        {"empty", ""s, true, "", false},
        {"odd length", "a\0b"s, true, "a", true},
        {"high surrogate at end", "a\0\x3D\xD8"s, true, "a\xEF\xBF\xBD", true},
        {"high without low",
         "\x3D\xD8"
         "a\0"s,
         true,
         "\xEF\xBF\xBD"
         "a",
         true},
        {"lone low surrogate", "\x00\xDEx\0"s, true, "\xEF\xBF\xBDx", true},
        {"two highs, then a pair", "\xD8\x3D\xD8\x3D\xDE\x00"s, false, "\xEF\xBF\xBD\xF0\x9F\x98\x80", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool damaged = !c.damaged;
        EXPECT_EQ(Utf16ToUtf8(c.bytes, c.littleEndian, &damaged), c.utf8);
        EXPECT_EQ(damaged, c.damaged);
    }
}

TEST(Encoding, Cp1252) {
    // "€é" and the five undefined bytes round-trip.
    const std::string ansi = "\x80\xE9\x81\x8D\x8F\x90\x9D";
    auto utf8 = DecodeAnsi(ansi, 1252);
    ASSERT_TRUE(utf8);
    EXPECT_EQ(*utf8, "\xE2\x82\xAC\xC3\xA9\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
    EXPECT_EQ(EncodeAnsi(*utf8, 1252), ansi);
    // Long ASCII runs between, before and after them come through whole.
    EXPECT_EQ(DecodeAnsi("statement \x80 12.50 and caf\xE9 ok, a long ASCII tail", 1252),
              "statement \xE2\x82\xAC 12.50 and caf\xC3\xA9 ok, a long ASCII tail");
    EXPECT_EQ(DecodeAnsi("0123456789\x9F", 1252), "0123456789\xC5\xB8");
    // Characters the code page lacks: one "?" per character, also for invalid bytes.
    EXPECT_EQ(EncodeAnsi("a\xE6\xBC\xA2"
                         "b\xF0\x9F\x98\x80\xFF",
                         1252),
              "a?b??");
    EXPECT_EQ(EncodeAnsi("\xC2\x80", 1252), "?");                     // U+0080 is no 1252 character
    EXPECT_EQ(EncodeAnsi("\xC5\xB8\xE2\x84\xA2", 1252), "\x9F\x99");  // Ÿ ™
}

TEST(Encoding, OtherCodePages) {
    auto cyr = DecodeAnsi("\xCF\xF0\xE8\xE2\xE5\xF2", 1251);
    ASSERT_TRUE(cyr);
    EXPECT_EQ(*cyr, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");  // Привет
    EXPECT_EQ(EncodeAnsi(*cyr + "\xC3\xA9", 1251), "\xCF\xF0\xE8\xE2\xE5\xF2?");
    auto polish = DecodeAnsi("\xB3\xF3", 1250);
    ASSERT_TRUE(polish);
    EXPECT_EQ(*polish, "\xC5\x82\xC3\xB3");  // łó
    // A byte the code page leaves undefined fails the decoding instead of guessing.
    EXPECT_EQ(DecodeAnsi("ok\xFF", 1253), std::nullopt);
    // Shift-JIS: one double-byte character, and a truncated one.
    EXPECT_EQ(DecodeAnsi("\x8A\xBF", 932), "\xE6\xBC\xA2");
    EXPECT_EQ(DecodeAnsi("\x8A", 932), std::nullopt);
    EXPECT_EQ(EncodeAnsi("\xE6\xBC\xA2\xC3\xA9", 932), "\x8A\xBF?");
    // 65001 is UTF-8 itself: strict on decoding, "?" for invalid bytes on encoding.
    EXPECT_EQ(DecodeAnsi("\xC3\xA9", 65001), "\xC3\xA9");
    EXPECT_EQ(DecodeAnsi("\xC0\xAF", 65001), std::nullopt);
    EXPECT_EQ(EncodeAnsi("a\xFF\xC3\xA9", 65001), "a?\xC3\xA9");
    EXPECT_EQ(DecodeAnsi("x", 12345), std::nullopt);
    EXPECT_EQ(EncodeAnsi("a\xC3\xA9", 12345), "a?");
}

// A file is encoded a value at a time: pieces split between characters give the bytes the
// whole text gives, after what the buffer held.
TEST(Encoding, EncoderAppendsPiecesAsTheWholeTextEncodes) {
    struct Case {
        const char* name;
        int codePage;
    };
    const Case cases[] = {{"Western", 1252}, {"Cyrillic", 1251}, {"Shift-JIS", 932},
                          {"UTF-8", 65001},  {"EBCDIC", 37},     {"unknown", 12345}};
    // ASCII, é, Привет, 漢, €, an emoji, a stray byte and a truncated sequence.
    const std::vector<std::string> pieces = {"Caf",
                                             "\xC3\xA9 ",
                                             "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
                                             "\n",
                                             "\xE6\xBC\xA2",
                                             "\xE2\x82\xAC",
                                             "\xF0\x9F\x98\x80",
                                             "bad \xFF",
                                             "\xE2\x82",
                                             "",
                                             "end\n"};
    std::string whole;
    for (const std::string& piece : pieces) whole += piece;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AnsiEncoder encoder(c.codePage);
        std::string out = "kept";
        for (const std::string& piece : pieces) encoder.Append(out, piece);
        EXPECT_EQ(out, "kept" + EncodeAnsi(whole, c.codePage));
    }
    EXPECT_EQ(EncodeAnsi("A1", 37), "\xC1\xF1");  // a code page that moves ASCII too
}

TEST(Encoding, AnsiCodePageFollowsTheLocaleUnlessOverridden) {
    LocaleInfo russian = EnglishLocale();
    russian.AnsiCodePage = 1251;
    SetLocale(russian);
    EXPECT_EQ(AnsiCodePage(), 1251);
    SetAnsiCodePage(1250);
    EXPECT_EQ(AnsiCodePage(), 1250);
    SetAnsiCodePage(0);
    EXPECT_EQ(AnsiCodePage(), 1251);
    SetLocale(EnglishLocale());
    EXPECT_EQ(AnsiCodePage(), 1252);
}

TEST(Encoding, ToAscii7CountsCharactersNotBytes) {
    EXPECT_EQ(ToAscii7("Caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80 !"), "Caf? ?? !");
    EXPECT_EQ(ToAscii7("\xFF\xFE"), "??");
    EXPECT_EQ(ToAscii7("plain"), "plain");
}

TEST(Encoding, DecodeCharset) {
    EXPECT_EQ(DecodeCharset("M\xE4rz", "ISO-8859-1"), "M\xC3\xA4rz");
    EXPECT_EQ(DecodeCharset("x", "no-such-charset"), std::nullopt);
}
