/*
 * Checks how the OFX tokenizer turns lines into tag/value pairs. Nothing is read until an
 * upper-case <OFX> or <OFC> marker, and text after the marker on its line is read. Tags are
 * upper-cased while values keep their case. Value lines are trimmed and joined without blanks, and
 * a pair becomes ready only when something follows its tag. A table of fixed inputs gives the
 * expected tokens. Randomized documents check that neither where lines break nor the piece size
 * changes the tokens or the step in which each appears. Every caller uses the same cycle: Advance,
 * take the ready token, Release.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/OFXParserTokenizer.h"
#include "tests/EngineFixture.h"

using namespace tessaline;

namespace {

using tessaline::PrintTo;  // table rows print as their names

using Tokens = std::vector<std::pair<std::string, std::string>>;

// Runs the tokenizer as the reader does: one piece per step, each complete token taken.
Tokens Tokenize(const std::vector<std::string>& lines) {
    // The views point into `lines`, which outlives the tokenizer.
    const std::vector<std::string_view> views(lines.begin(), lines.end());
    TOFXTokenizer tok(views);
    Tokens out;
    while (tok.HasInput()) {
        tok.Advance();
        if (tok.TokenReady()) {
            out.emplace_back(tok.Tag(), tok.Value());
            // Release is needed: a ready token stays ready until released, so without it the same
            // pair would be recorded again.
            tok.Release();
        }
    }
    return out;
}

struct TokenCase {
    const char* name;
    std::vector<std::string> lines;
    Tokens expected;
};

class TokenizerCases : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenizerCases, Reads) {
    EXPECT_EQ(Tokenize(GetParam().lines), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ofx, TokenizerCases,
    ::testing::Values(
        TokenCase{
            "HeaderSkipped", {"OFXHEADER:100", "DATA:OFXSGML", "<OFX>", "<CODE>0", "<X>"}, {{"<CODE>", "0"}}},
        TokenCase{"TextAfterMarkerOnItsLineIsRead", {"junk <OFX><A>1<B>2"}, {{"<A>", "1"}, {"<B>", "2"}}},
        TokenCase{"OfcMarker", {"<OFC>", "<A>1", "<B>"}, {{"<A>", "1"}}},
        TokenCase{"LowerCaseMarkerIsNoStart", {"<ofx>", "<A>1", "<B>"}, {}},
        TokenCase{"TagsUpperCasedValuesKeepCase",
                  {"<OFX>", "<name>Joe's Diner", "<memo>"},
                  {{"<NAME>", "Joe's Diner"}}},
        TokenCase{"SmallLetterAnywhereInALongTag",
                  {"<OFX>", "<BANKACCTFROm>1", "<BANKACCtFROM>2", "<STMTTRN\xC3\xA9z>3", "<B>"},
                  {{"<BANKACCTFROM>", "1"}, {"<BANKACCTFROM>", "2"}, {"<STMTTRN\xC3\xA9Z>", "3"}}},
        TokenCase{"ValueBrokenOverTwoLinesIsJoined",
                  {"<OFX>", "<NAME>AB", "C", "<MEMO>x", "</OFX>"},
                  {{"<NAME>", "ABC"}, {"<MEMO>", "x"}}},
        TokenCase{"XmlClosingTagsCarryEmptyValues",
                  {"<OFX><NAME>A B  </NAME><MEMO>m</MEMO></OFX>"},
                  {{"<NAME>", "A B"}, {"</NAME>", ""}, {"<MEMO>", "m"}, {"</MEMO>", ""}}},
        TokenCase{"TagBrokenOverTwoLines", {"<OFX>", "<NA", "ME>Joe", "<MEMO>"}, {{"<NAME>", "Joe"}}},
        TokenCase{"LowerCaseTagAndValueOverManyLines",
                  {"<OFX>", "<na", "m", "e>Jo", "e", " ", "<memo>x<", "/memo>"},
                  {{"<NAME>", "Joe"}, {"<MEMO>", "x"}}},
        TokenCase{"LinesTrimmedAndJoinedWithoutBlank",
                  {"<OFX>", "   <A>  one ", "\t two", "<B>"},
                  {{"<A>", "onetwo"}}},
        TokenCase{
            "LastTagTakesTheRest", {"<OFX>", "<A>1", "<B>tail end  "}, {{"<A>", "1"}, {"<B>", "tail end"}}},
        TokenCase{"TagWithNothingAfterItAtTheEndIsNotReady", {"<OFX>", "<A>1", "<B>"}, {{"<A>", "1"}}},
        TokenCase{"StrayCloseBracketBeforeTagDropsText", {"<OFX>x", "y>z<A>1", "<B>"}, {{"<A>", "1"}}},
        TokenCase{"EmptyTag", {"<OFX><>v<A>"}, {{"<>", "v"}}},
        TokenCase{"LoneOpenBracketAtEnd", {"<OFX><A>1<"}, {{"<A>", "1"}}},
        TokenCase{"UnclosedTagAtEnd", {"<OFX><A>1<B"}, {{"<A>", "1"}}},
        TokenCase{"OpenBracketInsideTag", {"<OFX><A<B>v<C>"}, {{"<A<B>", "v"}}},
        TokenCase{"EmptyInput", {}, {}}),
    RowName());

// The same document given one tag per line and as a single line must yield identical tokens.
TEST(Tokenizer, SingleLineDocumentReadsLikeOneTagPerLine) {
    std::vector<std::string> perLine = {"<OFX>",      "<STMTTRN>",  "<TRNAMT>-1.50",
                                        "<NAME>Shop", "</STMTTRN>", "</OFX>"};
    std::string joined;
    for (const auto& l : perLine) joined += l;
    EXPECT_EQ(Tokenize(perLine), Tokenize({joined}));
}

// Wherever the lines break (and whatever blanks pad them), the tokens are those of the
// trimmed lines joined into one: the steps taken where the text stands and those over
// text gathered from several lines agree.
TEST(Tokenizer, LineBreaksAnywhereReadLikeTheJoinedLine) {
    // The alphabet is heavy in brackets and also holds a blank and a slash. This produces closing
    // tags, empty tags, stray brackets and lone brackets.
    constexpr std::string_view kAlphabet = "<<>>aB x/1";
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        // This is a linear congruential generator with a fixed seed, so any failure can be
        // reproduced. Shifting out the low 8 bits discards its short-period low bits.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    // Bytes up to 32 count as blanks, the same rule the tokenizer uses for trimming lines.
    auto trim = [](std::string s) {
        while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.pop_back();
        size_t b = 0;
        while (b < s.size() && static_cast<unsigned char>(s[b]) <= 32) ++b;
        return s.substr(b);
    };
    for (int doc = 0; doc < 500; ++doc) {
        std::vector<std::string> lines = {"<OFX>"};
        std::string joined = "<OFX>";
        for (uint32_t n = next(12); n-- > 0;) {
            std::string piece;
            for (uint32_t k = next(8); k-- > 0;) piece += kAlphabet[next(kAlphabet.size())];
            // The joined line takes each piece trimmed and with no separator, as in
            // LinesTrimmedAndJoinedWithoutBlank.
            joined += trim(piece);
            // The piece is padded with up to two spaces before it and one tab after it.
            lines.push_back(std::string(next(3), ' ') + piece + std::string(next(2), '\t'));
        }
        SCOPED_TRACE(joined);
        EXPECT_EQ(Tokenize(lines), Tokenize({joined}));
    }
}

// Each token with the step (Advance call) in which it became ready, and the steps in all.
struct Trace {
    // Each token is paired with the 1-based number of the Advance call that made it ready.
    std::vector<std::pair<Tokens::value_type, int>> tokens;
    int steps = 0;
    bool operator==(const Trace&) const = default;
};

// This lets gtest print a Trace in failure messages, for example "[<A>|1@3] in 5 steps".
void PrintTo(const Trace& t, std::ostream* os) {
    for (const auto& [token, step] : t.tokens)
        *os << "[" << token.first << "|" << token.second << "@" << step << "]";
    *os << " in " << t.steps << " steps";
}

// Takes a LineCursor so the same text can be fed whole or in limited pieces.
Trace TraceSteps(platform::LineCursor lines) {
    TOFXTokenizer tok(lines);
    Trace trace;
    while (tok.HasInput()) {
        tok.Advance();
        ++trace.steps;
        if (tok.TokenReady()) {
            trace.tokens.push_back({{std::string(tok.Tag()), std::string(tok.Value())}, trace.steps});
            tok.Release();
        }
    }
    return trace;
}

// A long line handed out in pieces (a statement read through a small buffer) gives the same
// tokens in the same steps as the whole line, wherever the pieces end: in a tag, in a value,
// in the start marker or in blanks, in the start line as in any other.
TEST(Tokenizer, PiecesOfAnySizeReadLikeWholeLines) {
    // The third alphabet is made of fragments of the start markers, so pieces often end partway
    // through a marker.
    const std::string_view alphabets[] = {"<<>>aB x/1", "<>ab \t", "<OFX><OFC>a >"};
    uint32_t seed = 777;
    auto next = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int doc = 0; doc < 1500; ++doc) {
        const std::string_view alphabet = alphabets[doc % 3];
        std::string text;
        for (uint32_t n = next(10) + 1; n-- > 0;) {
            for (uint32_t k = next(60); k-- > 0;)
                text += alphabet[next(static_cast<uint32_t>(alphabet.size()))];
            // Only some lines get a full marker, so some documents never start and must give no
            // tokens in any piece size.
            if (next(4) == 0) text += next(2) ? "<OFX>" : "<OFC>";
            // The line endings mix LF and CRLF.
            text += next(3) ? "\n" : "\r\n";
        }
        SCOPED_TRACE(text);
        const Trace whole = TraceSteps(platform::LineCursor(text));
        // The piece limits run from one byte up to 64, so pieces end at every kind of position.
        for (size_t limit : {1, 2, 3, 5, 8, 64})
            EXPECT_EQ(TraceSteps(platform::LineCursor(text, limit)), whole) << limit;
    }
}

TEST(Tokenizer, LongValueOverManyLinesIsJoinedWhole) {
    std::vector<std::string> lines = {"<OFX>", "<MEMO>"};
    std::string expected;
    // 5000 lines of "ab" must join into one 10000-character value with nothing lost.
    for (int i = 0; i < 5000; ++i) {
        lines.push_back("ab");
        expected += "ab";
    }
    lines.push_back("<END>");
    Tokens tokens = Tokenize(lines);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0], (std::pair<std::string, std::string>{"<MEMO>", expected}));
}

TEST(Tokenizer, TokenStaysUntilReleased) {
    const std::vector<std::string_view> lines = {"<OFX><A>1<B>2<C>"};
    TOFXTokenizer tok(lines);
    while (!tok.TokenReady()) tok.Advance();
    EXPECT_EQ(tok.Tag(), "<A>");
    tok.Advance();  // a held token is kept for another dispatch
    EXPECT_EQ(tok.Tag(), "<A>");
    EXPECT_EQ(tok.Value(), "1");
    tok.Release();
    while (!tok.TokenReady()) tok.Advance();
    EXPECT_EQ(tok.Tag(), "<B>");
    EXPECT_EQ(tok.Value(), "2");
}

}  // namespace
