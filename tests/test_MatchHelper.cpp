/*
 * Checks TMatchHelper's phrase matching against quoted, comma-separated phrase lists. Each
 * MatchTable row calls Match twice, once with the raw list string and once with a TPhraseList
 * parsed from it, and both calls must give the row's answer. The row's Mode becomes Match's exact
 * and starts-with flags. The MatchList tests then pick one item out of several, covering the
 * longest match, an exclude list that grows with each pick, a negative list, and lengths counted
 * in characters.
 */
#include <gtest/gtest.h>

#include "engine/MatchHelper.h"
#include "platform/Locale.h"
#include "tests/EngineFixture.h"

using namespace tessaline;

namespace {

using tessaline::PrintTo;  // table rows print as their names

// The generic-payee list the memo clean-up uses.
const std::string kGeneric =
    "\"DEBIT PURCHASE\",\"DEBIT CARD PURCHASE\",\"Mobile Purchase Sign Based\","
    "\"DEBIT PIN PURCHASE\",\"POS PURCHASE\",\"BILL PAYMENT\",\"ACH ELECTRONIC CREDIT\","
    "\"OTHER DECREASE\",\"INCOMING WIRE TRANSFER\"";

// Contains is the mode that sets neither of Match's flags; Exact sets the first flag and
// StartsWith the second.
enum Mode { Exact, Contains, StartsWith };

// extra is one more phrase passed beside the list; the rows show it matching whatever its letter
// case, but never when it holds a blank or a dot.
struct MatchCase {
    const char* name;
    std::string s;
    std::string list;
    Mode mode;
    std::string extra;
    bool expected;
};

class MatchTable : public ::testing::TestWithParam<MatchCase> {
  protected:
    // Each row starts from the English locale, whatever an earlier test left set, since the rows
    // depend on how letters outside ASCII are upper-cased.
    void SetUp() override { platform::SetLocale(platform::EnglishLocale()); }
};

TEST_P(MatchTable, Matches) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(TMatchHelper::Match(c.s, c.list, c.mode == Exact, c.mode == StartsWith, c.extra), c.expected);
    // A list parsed once matches alike.
    EXPECT_EQ(TMatchHelper::Match(c.s, TPhraseList(c.list), c.mode == Exact, c.mode == StartsWith, c.extra),
              c.expected);
}

// Before comparing, letters are upper-cased and blanks plus some punctuation and symbols are
// dropped from the text, so "(Payment): Thank/You*" becomes PAYMENTTHANKYOU, which contains
// PAYMENTTHANK. Hyphens, tabs and the small a with circumflex survive. "&" is dropped from the
// text but not from a phrase, so a phrase holding it never matches. "Payment Sent" reads as
// PAYMENT_SENT and therefore does not contain PAYMENTS. An empty phrase in the list matches only
// an empty text, and only in exact mode.
const MatchCase kMatchCases[] = {
    {"EmptyTextContains", "", "\"A\"", Contains, "", false},
    {"EmptyTextStartsWith", "", "\"A\"", StartsWith, "", false},
    {"EmptyTextExactNoEmptyPhrase", "", "\"A\",\"B\"", Exact, "", false},
    {"EmptyTextExactEmptyPhrase", "", "\"A\",,\"B\"", Exact, "", true},
    {"EmptyPhraseNeverContained", "ANYTHING", "\"X\",,\"Q\"", Contains, "", false},
    {"EmptyPhraseNeverStarts", "ANYTHING", "\"X\",\"\"", StartsWith, "", false},
    {"TrailingCommaEmptyPhraseExact", "", "\"X\",", Exact, "", true},
    {"PaymentSentKeptApart", "Payment Sent", "\"PAYMENTS\"", Contains, "", false},
    {"PaymentsExact", "Payments", "\"PAYMENTS\"", Exact, "", true},
    {"PaymentSentMixedCase", "pAyMeNt sent", "\"PAYMENT_SENT\"", Exact, "", true},
    {"SlashAndBlanksIgnored", "Shell Oil 12/03", "\"SHELLOIL\"", StartsWith, "", true},
    {"RemovedCharInPhrase", "A&B", "\"A&B\"", Contains, "", false},
    {"DotInPhraseRemoved", "A.B. Corp", "\"A.B.\"", StartsWith, "", true},
    {"ExtraWithBlankNever", "Bill Pay 123", "\"ZZZ\"", Contains, "BILL PAY", false},
    {"ExtraWithoutBlank", "Bill Pay 123", "\"ZZZ\"", Contains, "billpay", true},
    {"ExtraWithDotNever", "A.B", "\"ZZZ\"", Contains, "A.B", false},
    {"PosPurchase", "POS Purchase - ACME #12", kGeneric, StartsWith, "", true},
    {"DebitCardPurchaseStarts", "Debit Card Purchase", kGeneric, StartsWith, "", true},
    {"DebitCardPurchaseExact", "Debit Card Purchase", kGeneric, Exact, "", true},
    {"NotAtStart", "ACME Debit Purchase", kGeneric, StartsWith, "", false},
    {"ContainsAnywhere", "ACME Debit Purchase", kGeneric, Contains, "", true},
    {"ExactIgnoresStartFlag", "POS PURCHASE X", kGeneric, Exact, "", false},
    {"HyphenNotRemoved", "PAYMENT - THANK YOU", "\"PAYMENTTHANK\"", Contains, "", false},
    {"PunctuationRemoved", "(Payment): Thank/You*", "\"PAYMENTTHANK\"", Contains, "", true},
    {"EuroPoundYenTrademark", "\u20AC\u00A3\u00A5AC\u2122ME\u00AE", "\"ACME\"", Exact, "", true},
    {"CapitalACircumflexRemoved", "\u00C2ACME", "\"ACME\"", Exact, "", true},
    {"SmallACircumflexKept", "\u00E2ACME", "\"ACME\"", Exact, "", false},
    {"UnicodeUpperCase", "caf\u00e9 du march\u00e9", "\"CAF\u00c9DUMARCH\u00c9\"", Exact, "", true},
    {"UnicodeUpperCaseOfList", "CAF\u00c9", "\"caf\u00e9\"", Exact, "", true},
    {"TabIsNotABlank", "A\tB", "\"AB\"", Exact, "", false},
    {"QuotedCommaAndDoubledQuote", "A,B\"C", "\"A,B\"\"C\"", Exact, "", true},
    {"UnquotedPhrases", "JAN", "FEB,JAN", Exact, "", true},
    {"MonthListExact", "Jan.", "\"JAN\",\"FEB\"", Exact, "", true},
    {"InvalidUtf8", "\xff\xfe\xc3", "\"A\"", Contains, "", false},
    // The start of the kept text decides, whatever blanks and ignored characters precede it.
    {"IgnoredCharactersBeforeStart", " (*Pos) purchase 12", kGeneric, StartsWith, "", true},
    {"SmallFirstLetterStarts", "bill payment 5", kGeneric, StartsWith, "", true},
    {"NonAsciiTextStarts", "\u00C2POS PURCHASE caf\u00e9", kGeneric, StartsWith, "", true},
    {"ExtraStartsWithOtherLetter", "Zeta 1", "\"ABC\"", StartsWith, "zeta", true},
    {"OtherFirstLetterNoMatch", "Xpos purchase", kGeneric, StartsWith, "", false},
    {"OtherSecondLetterNoMatch", "Dxbit purchase", kGeneric, StartsWith, "", false},
    {"ShorterThanEveryPhrase", "Debit", kGeneric, StartsWith, "", false},
    {"PaymentSAfterTheFirstSevenLetters", "Payment Sent", "\"PAYMENT_S\"", StartsWith, "", true},
    // Letters outside ASCII may upper-case into ASCII ones ("\u0131" into "I").
    {"NonAsciiFirstLetterUpperCasesIntoPhrase", "\u0131tem 1", "\"ITEM\"", StartsWith, "", true},
    {"NonAsciiLetterInsideTheStart", "Deb\u0131t Purchase", kGeneric, StartsWith, "", true},
};

INSTANTIATE_TEST_SUITE_P(Match, MatchTable, ::testing::ValuesIn(kMatchCases), RowName());

TEST(MatchHelper, RepeatedCallsWithManyListsStayCorrect) {
    // More distinct lists than the parsed-list cache keeps: results must not change.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 600; ++i) {
            // Each list holds its own phrase, so an answer taken from another list's parse would
            // flip one of the two checks; the second round comes back to each list after 599
            // others.
            const std::string phrase = "P" + std::to_string(i);
            const std::string list = "\"" + phrase + "\",\"Q\"";
            ASSERT_TRUE(TMatchHelper::Match(phrase + " tail", list, false, true, ""));
            // The leading x moves the phrase off the start, so the starts-with test must fail.
            ASSERT_FALSE(TMatchHelper::Match("x" + phrase, list, false, true, ""));
        }
}

TEST(MatchList, LongestMatchWinsEarliestOfEquals) {
    // As these calls use it, MatchList takes the items, the list, the exact and starts-with flags,
    // an extra phrase, an exclude vector or null, a negative list, a starts-with flag for that
    // list and a dry-run flag, and returns the winner's index or -1. All three items here contain
    // the phrase, so the longest one, index 2, wins. ABC and XYZ tie at three letters, so the
    // earlier one, 0, wins.
    EXPECT_EQ(TMatchHelper::MatchList({"SHELL", "SHELL OIL", "SHELL OIL CO"}, "\"SHELL\"", false, false, "",
                                      nullptr, "", false, false),
              2);
    EXPECT_EQ(TMatchHelper::MatchList({"ABC", "XYZ"}, "\"ABC\",\"XYZ\"", false, false, "", nullptr, "", false,
                                      false),
              0);
    EXPECT_EQ(TMatchHelper::MatchList({"A", "B"}, "\"C\"", false, false, "", nullptr, "", false, false), -1);
    EXPECT_EQ(TMatchHelper::MatchList({}, "\"C\"", false, false, "", nullptr, "", false, false), -1);
}

TEST(MatchList, ExcludeListGrowsUnlessDry) {
    const std::vector<std::string> items = {"shell", "Shell Oil", "Shell Oil Co"};
    std::vector<std::string> exclude;

    // A dry run leaves exclude empty. Each later call appends the winner upper-cased and skips
    // items already excluded, so the picks go 2, 1, 0 and then -1 once all three are in the list.
    EXPECT_EQ(TMatchHelper::MatchList(items, "\"SHELL\"", false, false, "", &exclude, "", false, true), 2);
    EXPECT_TRUE(exclude.empty());

    EXPECT_EQ(TMatchHelper::MatchList(items, "\"SHELL\"", false, false, "", &exclude, "", false, false), 2);
    ASSERT_EQ(exclude, std::vector<std::string>{"SHELL OIL CO"});
    EXPECT_EQ(TMatchHelper::MatchList(items, "\"SHELL\"", false, false, "", &exclude, "", false, false), 1);
    EXPECT_EQ(TMatchHelper::MatchList(items, "\"SHELL\"", false, false, "", &exclude, "", false, false), 0);
    EXPECT_EQ(TMatchHelper::MatchList(items, "\"SHELL\"", false, false, "", &exclude, "", false, false), -1);
    EXPECT_EQ(exclude.size(), 3u);
}

TEST(MatchList, ExcludeListIgnoresCase) {
    // The lower-case entry still excludes the upper-case item, leaving only the shorter item 0.
    std::vector<std::string> exclude = {"shell oil"};
    EXPECT_EQ(TMatchHelper::MatchList({"SHELL", "SHELL OIL"}, "\"SHELL\"", false, false, "", &exclude, "",
                                      false, false),
              0);
}

TEST(MatchList, NegativeMatchDisqualifies) {
    // Item 1 holds REFUND after its start, so the plain negative list rules it out and item 0
    // wins; the starts-with negative list lets item 1 through, and as the longer item it wins.
    const std::vector<std::string> items = {"SHELL", "SHELL REFUND"};
    EXPECT_EQ(
        TMatchHelper::MatchList(items, "\"SHELL\"", false, false, "", nullptr, "\"REFUND\"", false, false),
        0);
    // In starts-with mode the negative list only looks at the beginning.
    EXPECT_EQ(
        TMatchHelper::MatchList(items, "\"SHELL\"", false, false, "", nullptr, "\"REFUND\"", true, false), 1);
}

// X followed by two É is 5 bytes but only 3 characters, so ABCX, which is 4 of each, is the longer
// item whichever order the two come in: index 0 here, then index 1 below.
TEST(MatchList, LengthCountsCharactersNotBytes) {
    // An item with letters outside ASCII is shorter in characters than in bytes.
    EXPECT_EQ(TMatchHelper::MatchList({"ABCX", "X\u00c9\u00c9"}, "\"X\"", false, false, "", nullptr, "",
                                      false, false),
              0);
    EXPECT_EQ(TMatchHelper::MatchList({"\u00c9\u00c9X", "ABCX"}, "\"X\"", false, false, "", nullptr, "",
                                      false, false),
              1);
}

}  // namespace
