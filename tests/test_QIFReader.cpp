/*
 * Tests the QIF reader through the fixture's Read and ReadFile helpers and through TQIFParser
 * directly, from the tokenizer getQIFValue up to whole files. The fixture collects delivered
 * items, memorized items, categories and progress pairs, and tests steer it through answer,
 * withCategoryCallback and withMemorizedCallback. Tests that loop over a case table call
 * ParsedTransactionStart and clear the vectors they check before each case, so every case begins
 * with no accounts and no earlier results. Some tests hand a vector the reader may edit and then
 * check the edited list as well as the records read from it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>

#include "engine/ParsedTransaction.h"
#include "engine/QIFParser.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "tests/QIFReaderFixture.h"

namespace tessaline {
namespace {

// ---------------------------------------------------------------- the line tokenizer

struct LineCase {
    const char* name;
    // The raw line as given to getQIFValue, before any trimming.
    const char* line;
    // Tag is the leading code; SubTag is the part before a colon where a colon counts; Value is
    // the rest, trimmed; FullValue is everything after the tag, subtag included.
    const char *tag, *subTag, *value, *fullValue;
};

// Blanks, tabs and CR are trimmed first and enclosing quotes are removed. A tag is one character,
// except "K" plus the next one, and a non-ASCII lead character is taken with all its UTF-8 bytes.
// A colon splits off a subtag only after "!" or "M", a lone quote stays as the tag, and case is
// kept.
TEST(QIFLine, GetQIFValue) {
    const LineCase cases[] = {
        {"Field", "PACME", "P", "", "ACME", "ACME"},
        {"TrimmedFirst", "  \tT-12.50 \r", "T", "", "-12.50", "-12.50"},
        {"MemorizedKind", "KC", "KC", "", "", ""},
        {"KindWithText", "KCx", "KC", "", "x", "x"},
        {"LoneK", "K", "K", "", "", ""},
        {"TypeHeader", "!Type:Bank", "!", "Type", "Bank", "Type:Bank"},
        {"HeaderBlanks", "!Type : Oth A ", "!", "Type", "Oth A", "Type : Oth A"},
        {"AccountHeader", "!Account", "!", "", "Account", "Account"},
        {"MemoColonSplitsValueOnly", "MRef: 12", "M", "Ref", "12", "Ref: 12"},
        {"ColonOnlySplitsMAndBang", "PRef: 12", "P", "", "Ref: 12", "Ref: 12"},
        {"QuotedLine", "\"PQuoted\"", "P", "", "Quoted", "Quoted"},
        {"OpeningQuoteOnly", "\"PQuoted", "P", "", "Quoted", "Quoted"},
        {"TwoQuotes", "\"\"", "", "", "", ""},
        {"LoneQuote", "\"", "\"", "", "", ""},
        {"Empty", "", "", "", "", ""},
        {"Blanks", " \t ", "", "", "", ""},
        {"NonAsciiTagIsWhole", "\xC3\xA9x", "\xC3\xA9", "", "x", "x"},
        {"KWithNonAscii", "K\xC3\xA9x", "K\xC3\xA9", "", "x", "x"},
        {"LowerCaseStaysLowerCase", "pacme", "p", "", "acme", "acme"},
    };
    for (const LineCase& c : cases) {
        const TagValue tv = getQIFValue(c.line);
        EXPECT_EQ(tv.Tag, c.tag) << c.name;
        EXPECT_EQ(tv.SubTag, c.subTag) << c.name;
        EXPECT_EQ(tv.Value, c.value) << c.name;
        EXPECT_EQ(tv.FullValue, c.fullValue) << c.name;
    }
}

// ---------------------------------------------------------------- accounts and headers

TEST_F(QIFReaderTest, NoHeaderGivesOneUnnamedAccount) {
    // Records before any header go to one account with an empty name and type code 0, which
    // carries the file name and the currency given to the read.
    EXPECT_EQ(Read({"D01/02/2020", "T5", "^", "D01/03/2020", "T6", "^"}), 2);
    ASSERT_EQ(items.size(), 2u);
    ASSERT_EQ(Accounts().size(), 1u);
    const TParsedAccount* A = Accounts()[0];
    EXPECT_EQ(A->AccountName(), "");
    EXPECT_EQ(A->AccountRawType(), "");
    EXPECT_EQ(A->AccountType(), 0);
    EXPECT_EQ(A->FileName(), "statement.qif");
    EXPECT_EQ(A->Currency(), "USD");
    EXPECT_EQ(items[0]->Account(), A);
    EXPECT_EQ(items[1]->Account(), A);
}

struct HeaderCase {
    const char* name;
    std::vector<std::string> lines;
    const char *accountName, *rawType;
    // The numeric code the reader assigns: the cases show Bank 1, CCard 2, Cash 3, Oth A 5, Oth L
    // 6, and 0 for a type it does not know.
    uint8_t type;
};

// A "!Type:" header names a new account after its type. An "!Account" block with a known type
// keeps its own name, while one with an unknown type ("CreditLine") takes the header's name and
// type. A second type header changes nothing.
TEST_F(QIFReaderTest, AccountNameAndType) {
    const HeaderCase cases[] = {
        {"TypeHeaderNamesAccount", {"!Type:Bank", "T1", "^"}, "Bank", "Bank", 1},
        {"UnknownTypeKeepsCodeZero", {"!Type:Savings", "T1", "^"}, "Savings", "Savings", 0},
        {"AccountBlockKeepsItsName",
         {"!Account", "NMy Checking", "TBank", "^", "!Type:Bank", "T1", "^"},
         "My Checking",
         "Bank",
         1},
        {"TypeHeaderRenamesUntypedAccount",
         {"!Account", "NMy Visa", "TCreditLine", "^", "!Type:CCard", "T1", "^"},
         "CCard",
         "CCard",
         2},
        {"OtherAsset", {"!Type:Oth A", "T1", "^"}, "Oth A", "Oth A", 5},
        {"OtherLiabilityLowerCase", {"!type:oth l", "T1", "^"}, "oth l", "oth l", 6},
        {"LaterTypeHeaderChangesNothing",
         {"!Type:Cash", "T1", "^", "!Type:Invst", "T2", "^"},
         "Cash",
         "Cash",
         3},
    };
    for (const HeaderCase& c : cases) {
        // Each case starts with no accounts, so the one account checked is the one this case made.
        ParsedTransactionStart();
        // Read takes a mutable list because the reader may insert lines into it; the copy keeps
        // the case table const.
        std::vector<std::string> lines = c.lines;
        Read(lines);
        ASSERT_EQ(Accounts().size(), 1u) << c.name;
        const TParsedAccount* A = Accounts()[0];
        EXPECT_EQ(A->AccountName(), c.accountName) << c.name;
        EXPECT_EQ(A->AccountRawType(), c.rawType) << c.name;
        EXPECT_EQ(A->AccountType(), c.type) << c.name;
    }
}

TEST_F(QIFReaderTest, AccountListAloneLeavesNoAccount) {
    // A list of accounts inside an AutoSwitch block only describes accounts; with no records after
    // it, no account is left.
    EXPECT_EQ(Read({"!Option:AutoSwitch", "!Account", "NChecking", "TBank", "^", "NSavings", "TBank", "^",
                    "!Clear:AutoSwitch"}),
              0);
    EXPECT_TRUE(Accounts().empty());
    EXPECT_TRUE(items.empty());
}

TEST_F(QIFReaderTest, AutoSwitchReadsOnlyFirstListedAccount) {
    // Only the first listed account, "Checking", takes the records that follow; "Savings" leaves
    // no account behind.
    Read({"!Option:AutoSwitch", "!Account", "NChecking", "TBank", "^", "NSavings", "TCCard", "^",
          "!Clear:AutoSwitch", "!Type:Bank", "D01/02/2020", "T5", "^"});
    ASSERT_EQ(Accounts().size(), 1u);
    EXPECT_EQ(Accounts()[0]->AccountName(), "Checking");
    EXPECT_EQ(Accounts()[0]->AccountType(), 1);
}

TEST_F(QIFReaderTest, EmptyAccountDroppedAtNextAccount) {
    // "Empty" gets no record before the next "!Account", so it is removed and only "Full" remains.
    Read({"!Account", "NEmpty", "TBank", "^", "!Account", "NFull", "TBank", "^", "!Type:Bank", "T1", "^"});
    ASSERT_EQ(Accounts().size(), 1u);
    EXPECT_EQ(Accounts()[0]->AccountName(), "Full");
}

// ---------------------------------------------------------------- the line list

TEST_F(QIFReaderTest, CaretWithTextIsSplitInTheCallersList) {
    // A "^" followed by text is cut into "^" and the rest inside the caller's vector, so "^^PX"
    // becomes three lines; " ^" with a leading blank is not cut, but after trimming it still
    // closes the record.
    std::vector<std::string> lines = {"D01/02/2020", "T5", "^D01/03/2020", "T6", "^^PX", "T7", " ^"};
    EXPECT_EQ(Read(lines), 3);
    const std::vector<std::string> expected = {"D01/02/2020", "T5", "^",  "D01/03/2020", "T6",
                                               "^",           "^",  "PX", "T7",          " ^"};
    EXPECT_EQ(lines, expected);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(Day(items[1]), Ymd(2020, 1, 3));
    EXPECT_EQ(items[2]->Payee(), "X");
    EXPECT_EQ(items[2]->AmountIn(), 7);
    // One progress call per line, inserted lines included.
    EXPECT_EQ(std::count_if(loads.begin(), loads.end(), [](auto l) { return l.first == 1; }), 10);
}

TEST_F(QIFReaderTest, CaretSplitOnLastLineReadsTheRest) {
    std::vector<std::string> lines = {"T5", "^PLast"};
    // The text after the caret on the last line becomes a record that only the end of the list
    // closes, and it is still delivered.
    EXPECT_EQ(Read(lines), 2);  // the rest is a record closed by the end of the list
    EXPECT_EQ(lines, (std::vector<std::string>{"T5", "^", "PLast"}));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]->Payee(), "Last");
}

// A run of "^" comes apart one caret at a time, blanks after a caret dropped; a long run
// is read in one pass over it.
TEST_F(QIFReaderTest, CaretRunSplitsIntoOneCaretPerLine) {
    std::vector<std::string> lines = {"T5", "^^ ^PX", "T6"};
    EXPECT_EQ(Read(lines), 2);
    EXPECT_EQ(lines, (std::vector<std::string>{"T5", "^", "^", "^", "PX", "T6"}));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]->Payee(), "X");

    const size_t run = 100000;
    lines = {"T5", std::string(run, '^') + "PY"};
    EXPECT_EQ(Read(lines), 2);  // the carets between close untouched records
    // The line holding the run becomes one line per caret plus "PY", so the list ends with run + 2
    // lines.
    ASSERT_EQ(lines.size(), run + 2);
    EXPECT_EQ(lines[run], "^");
    EXPECT_EQ(lines.back(), "PY");
}

// The caller's list shows the split even when the walk ends before the rest is read.
TEST_F(QIFReaderTest, CaretSplitKeptWhenReadingStops) {
    int calls = 0;
    // After the split the list is T5, ^, PNext, T6; the third mode-1 call comes at "PNext" and
    // stops the walk with no record open, so only the first record counts.
    answer = [&](int mode, int) { return mode != 1 || ++calls < 3; };
    std::vector<std::string> lines = {"T5", "^PNext", "T6"};
    EXPECT_EQ(Read(lines), 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"T5", "^", "PNext", "T6"}));

    // Reset because the new lambda captures the same counter.
    calls = 0;
    // Same stopping point, but the walk ends with an exception from the callback; the split must
    // still show in the list afterwards.
    answer = [&](int mode, int) -> bool {
        if (mode == 1 && ++calls == 3) throw std::runtime_error("stop");
        return true;
    };
    lines = {"T5", "^PNext", "T6"};
    EXPECT_THROW(Read(lines), std::runtime_error);
    EXPECT_EQ(lines, (std::vector<std::string>{"T5", "^", "PNext", "T6"}));
}

TEST_F(QIFReaderTest, LineEndingsAndBlanksAroundLinesAreTrimmed) {
    // CR, tabs and blanks at either end of a line go before the tag is read, so the header and the
    // payee come out clean.
    Read({"!Type:Bank\r", "  D01/02/2020\r", "T-3.25\t", "PShop  \r", "^\r"});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->Payee(), "Shop");
    EXPECT_EQ(items[0]->AmountOut(), 3.25);
    EXPECT_EQ(Accounts()[0]->AccountType(), 1);
}

// A NUL byte in a field is read as a blank, so it never reaches a file written from the
// value; at either end of a line it goes with the other blanks.
TEST_F(QIFReaderTest, NulBytesAreReadAsBlanks) {
    using namespace std::string_literals;
    // The "s" literals keep the embedded NULs; a plain C string would end at the first one.
    Read({"!Type:Bank"s, "D01/02/2020"s, "PAC\0ME\0\0Corp"s, "MLine\0two"s, "T-3.25\0"s, "\0LFood"s,
          "SRent\0"s, "$-3.25"s, "^"s});
    ASSERT_EQ(items.size(), 1u);
    const TParsedTransaction* T = items[0];
    // Each NUL inside a value becomes one blank, so "\0\0" gives two blanks; the NULs in
    // "T-3.25\0" and "\0LFood" go with the trimmed blanks.
    EXPECT_EQ(T->Payee(), "AC ME  Corp");
    EXPECT_EQ(T->Memo(), "Line two");
    EXPECT_EQ(T->AmountOut(), 3.25);
    EXPECT_EQ(T->RawCategory(), "Food");
    ASSERT_EQ(T->GetSplit().size(), 1u);
    EXPECT_EQ(T->GetSplit()[0]->RawCategory(), "Rent");
}

// ---------------------------------------------------------------- transaction fields

TEST_F(QIFReaderTest, DatesBlanksRemovedAndUnrecognisedGiveToday) {
    // Fixes the clock at 18:00 on 6 May 2024; the unreadable "D" value then gets that day without
    // the 0.75, so the fallback drops the time of day.
    platform::SetFixedNow(Ymd(2024, 5, 6) + 0.75);
    Read({"D 1/ 2/2020", "^", "D31/12/2019", "^", "DSome rubbish", "^"});
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->RawDate(), " 1/ 2/2020");  // the value as written after "D"
    EXPECT_EQ(Day(items[0]), Ymd(2020, 1, 2));
    EXPECT_EQ(Day(items[1]), Ymd(2019, 12, 31));  // no 31st month: the other order
    EXPECT_EQ(items[2]->RawDate(), "Some rubbish");
    EXPECT_EQ(items[2]->Date(), Ymd(2024, 5, 6));
}

TEST_F(QIFReaderTest, DateOrderIsTheCallers) {
    // With d/m/y, "01/02/2020" is 1 February, against 2 January in the default order.
    Read({"D01/02/2020", "^"}, "d/m/y");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(Day(items[0]), Ymd(2020, 2, 1));
}

struct AmountCase {
    const char* name;
    std::vector<std::string> lines;
    // Expected amounts after the record: a positive total goes to in, a negative total goes to out
    // as a positive number, and transferred comes only from "$".
    double in, out, transferred;
};

// "U" sets the amount only while it is still zero and a later "T" overwrites it; "$" sets the
// amount when it is zero and is otherwise the transferred amount.
TEST_F(QIFReaderTest, Amounts) {
    const AmountCase cases[] = {
        {"Negative", {"T-12.50"}, 0, 12.5, 0},
        {"Positive", {"T12.50"}, 12.5, 0, 0},
        {"ULaterTWins", {"U5", "T7"}, 7, 0, 0},
        {"UWhenStillZero", {"T0", "U5"}, 5, 0, 0},
        {"UIgnoredOnceSet", {"T3", "U5"}, 3, 0, 0},
        {"Thousands", {"T-1,000.00"}, 0, 1000, 0},
        {"DollarSetsAmountWhenZero", {"$-4"}, 0, 4, 0},
        {"DollarAfterTotalIsTransfer", {"T-4", "$4"}, 0, 4, 4},
    };
    for (const AmountCase& c : cases) {
        ParsedTransactionStart();
        items.clear();
        std::vector<std::string> lines = c.lines;
        // Each case gets its own closing "^", so exactly one item is delivered.
        lines.push_back("^");
        Read(lines);
        ASSERT_EQ(items.size(), 1u) << c.name;
        EXPECT_EQ(items[0]->AmountIn(), c.in) << c.name;
        EXPECT_EQ(items[0]->AmountOut(), c.out) << c.name;
        EXPECT_EQ(items[0]->AmountTransferred(), c.transferred) << c.name;
    }
}

TEST_F(QIFReaderTest, ZeroAmountIsNoNegativeZero) {
    Read({"T0", "^", "T-0", "^"});
    ASSERT_EQ(items.size(), 2u);
    for (const TParsedTransaction* T : items) {
        EXPECT_FALSE(std::signbit(T->AmountOut()));
        EXPECT_FALSE(std::signbit(T->AmountIn()));
        EXPECT_FALSE(std::signbit(T->Balance()));
    }
}

TEST_F(QIFReaderTest, TextFields) {
    // The "A" lines are joined with no separator, "X" and lowercase "p" are not recognised and
    // leave the payee alone, and "N" is the check number outside investment accounts.
    Read({"D01/02/2020", "PACME Corp", "MRef: 12", "N1001", "A1 Main St", "ASuite 2", "ATown",
          "LFood:Groceries", "C*", "FX", "YAlpha Fund", "I12.5", "Q3", "O1.25", "XUnknown", "pLowercase",
          "^"});
    ASSERT_EQ(items.size(), 1u);
    const TParsedTransaction* T = items[0];
    EXPECT_EQ(T->Payee(), "ACME Corp");
    EXPECT_EQ(T->Memo(), "Ref: 12");
    EXPECT_EQ(T->CheckNum(), "1001");
    EXPECT_EQ(T->InvestmentAction(), "");
    EXPECT_EQ(T->Address(), "1 Main StSuite 2Town");
    EXPECT_EQ(T->RawCategory(), "Food:Groceries");
    EXPECT_EQ(T->Cleared(), "*");
    EXPECT_EQ(T->Reimbursed(), "X");
    EXPECT_EQ(T->SecurityName(), "Alpha Fund");
    EXPECT_EQ(T->Price(), 12.5);
    EXPECT_EQ(T->Quantity(), 3);
    EXPECT_EQ(T->Commission(), 1.25);
    // Rows count delivered records from 1.
    EXPECT_EQ(T->Row(), 1);
}

TEST_F(QIFReaderTest, NumberIsActionInInvestmentAccount) {
    // In an "!Type:Invst" section an "N" line is the investment action; in the bank section after
    // it, the same line is the check number.
    Read({"!Type:Invst", "NBuy", "^", "!Account", "NChecking", "TBank", "^", "!Type:Bank", "NBuy", "^"});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->InvestmentAction(), "Buy");
    EXPECT_EQ(items[0]->RawInvestmentAction(), "Buy");
    EXPECT_EQ(items[0]->CheckNum(), "");
    EXPECT_EQ(items[1]->CheckNum(), "Buy");
    EXPECT_EQ(items[1]->InvestmentAction(), "");
}

// ---------------------------------------------------------------- splits

TEST_F(QIFReaderTest, SplitParts) {
    // A total of -15 split into parts of 10 and 5; the "E" after a part's "$" sets that part's
    // memo.
    Read({"D01/02/2020", "PFuel Stop", "T-15", "SFood", "$10", "SFuel", "$5", "EDiesel", "^"});
    ASSERT_EQ(items.size(), 1u);
    const TParsedTransaction* T = items[0];
    ASSERT_TRUE(T->SplitParent());
    auto& parts = items[0]->GetSplit();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0]->RawCategory(), "Food");
    EXPECT_EQ(parts[0]->SplitAmount(), 10);
    EXPECT_EQ(parts[1]->RawCategory(), "Fuel");
    EXPECT_EQ(parts[1]->SplitAmount(), 5);
    EXPECT_EQ(parts[1]->Memo(), "Diesel");
    for (const TParsedTransaction* p : parts) {
        EXPECT_TRUE(p->SplitPart());
        EXPECT_EQ(p->Payee(), "Fuel Stop");
        EXPECT_EQ(p->Date(), T->Date());
        EXPECT_EQ(p->Account(), T->Account());
        // Parts share the payee, date and account of their parent but have row 0, because only the
        // parent is delivered.
        EXPECT_EQ(p->Row(), 0);
    }
    // Parts are listed in the account; they are not delivered and take no running balance.
    EXPECT_EQ(T->Account()->TransactionCount(), 3u);
    EXPECT_EQ(T->Balance(), -15);
    EXPECT_EQ(T->Account()->Balance(), -15);
}

TEST_F(QIFReaderTest, SplitMemoFirstThenCategory) {
    // An "E" before any "S" starts a part with its memo and the next "S" gives that part its
    // category; "EB" after "$1" starts a second part that gets an amount but no category.
    Read({"T3", "EA", "SX", "$1", "EB", "$2", "^"});
    ASSERT_EQ(items.size(), 1u);
    auto& parts = items[0]->GetSplit();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0]->Memo(), "A");
    EXPECT_EQ(parts[0]->RawCategory(), "X");
    EXPECT_EQ(parts[1]->Memo(), "B");
    EXPECT_FALSE(parts[1]->HasCategory());
}

// When every part amount is zero or missing, the record is not a split parent, whether "^" or the
// end of the list closes it.
TEST_F(QIFReaderTest, SplitWithoutAmountsIsNoSplit) {
    const std::vector<std::vector<std::string>> cases = {
        {"T3", "SFood", "SFuel", "$0", "^"},  // closed by "^"
        {"T3", "SFood", "SFuel", "$0"},       // closed by the end of the list
    };
    for (const auto& c : cases) {
        ParsedTransactionStart();
        items.clear();
        std::vector<std::string> lines = c;
        Read(lines);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_FALSE(items[0]->SplitParent());
        EXPECT_TRUE(items[0]->GetSplit().empty());
        EXPECT_EQ(items[0]->Account()->TransactionCount(), 3u);  // parts stay in the account
    }
}

TEST_F(QIFReaderTest, SplitCategoryAloneTouchesTheRecord) {
    // An "S" line alone is enough to mark the record touched, so it is delivered.
    EXPECT_EQ(Read({"SFood", "^"}), 1);
    ASSERT_EQ(items.size(), 1u);
}

// ---------------------------------------------------------------- end of record

TEST_F(QIFReaderTest, UntouchedRecordsAreFreedNotDelivered) {
    // Records made only of unknown lines ("XNothing", the trailing "ZZ") or of blank lines are
    // untouched, so they are freed and not counted; only the "T1" record is delivered.
    EXPECT_EQ(Read({"^", "XNothing", "^", "", "^", "T1", "^", "ZZ"}), 1);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->Row(), 1);
    ASSERT_EQ(Accounts().size(), 1u);
    EXPECT_EQ(Accounts()[0]->TransactionCount(), 1u);  // the dropped ones left the account
}

TEST_F(QIFReaderTest, NothingTouchedLeavesNoAccount) {
    // When every record is untouched, the account made for them is removed too.
    EXPECT_EQ(Read({"^", "XNothing", "^"}), 0);
    EXPECT_TRUE(Accounts().empty());
}

TEST_F(QIFReaderTest, BlankLineBeforeClearedMarkEndsTouchedRecord) {
    // After a touched record, a blank line followed by a "C" line ends that record, so "C*"
    // belongs to the second record.
    EXPECT_EQ(Read({"T1", "", "C*", "PSecond", "^"}), 2);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->AmountIn(), 1);
    EXPECT_EQ(items[1]->Cleared(), "*");
    EXPECT_EQ(items[1]->Payee(), "Second");

    items.clear();
    ParsedTransactionStart();
    EXPECT_EQ(Read({"T1", "", "PSame", "^"}), 1);  // any other next line: no effect
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->Payee(), "Same");

    items.clear();
    ParsedTransactionStart();
    EXPECT_EQ(Read({"^", "", "C*", "^"}), 1);  // nothing open: the blank line is no end
}

TEST_F(QIFReaderTest, RunningBalancesInLastAccount) {
    // Each item's balance is the running sum in delivery order, and the account's balance is the
    // last of those sums.
    Read({"!Type:Bank", "T10", "^", "T-3", "^", "T5", "^"});
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->Balance(), 10);
    EXPECT_EQ(items[1]->Balance(), 7);
    EXPECT_EQ(items[2]->Balance(), 12);
    EXPECT_EQ(Accounts()[0]->Balance(), 12);
}

// An account closed by a later "!Account" keeps the balances after each record (a walk
// starting from the final total would give 7 and 17).
TEST_F(QIFReaderTest, RunningBalancesKeptWhenAnotherAccountFollows) {
    Read({"!Account", "NFirst", "TBank", "^", "!Type:Bank", "T10", "^", "T-3", "^", "!Account", "NSecond",
          "TBank", "^", "!Type:Bank", "T5", "^"});
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->Balance(), 10);
    EXPECT_EQ(items[1]->Balance(), 7);
    EXPECT_EQ(items[2]->Balance(), 5);
    // Each account's own balance is its final running sum.
    EXPECT_EQ(items[0]->Account()->Balance(), 7);
    EXPECT_EQ(items[2]->Account()->Balance(), 5);
}

TEST_F(QIFReaderTest, RemapAppliedBeforeDelivery) {
    // With these selectors the memo and payee swap places; the callback already sees "INV 77", so
    // the remap runs before delivery.
    TQIFParser::SetRemap(2, 3, 0, 0);
    std::string payeeSeen;
    auto view = [&](TParsedTransaction* T) { payeeSeen = T->Payee(); };
    std::vector<std::string> lines = {"PACME", "MINV 77", "^"};
    TQIFParser::ParseStrings(lines, "x.qif", Load(), view, nullptr, nullptr, nullptr, "m/d/y", "");
    EXPECT_EQ(payeeSeen, "INV 77");
}

// A record left open before a header belongs to the account and section before it.
TEST_F(QIFReaderTest, OpenRecordFinishedAtAccountAndTypeHeaders) {
    // The "!Account" line finishes the open "First's" record and "!Type:Cat" finishes "Second's",
    // each in the account that was current; "NFood" after that is a category.
    EXPECT_EQ(Read({"!Account", "NFirst", "TBank", "^", "!Type:Bank", "PFirst's", "T1", "!Account", "NSecond",
                    "TCCard", "^", "!Type:CCard", "PSecond's", "T-2", "!Type:Cat", "NFood", "^"}),
              2);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->Payee(), "First's");
    EXPECT_EQ(items[0]->Account()->AccountName(), "First");
    EXPECT_EQ(items[0]->Row(), 1);
    EXPECT_EQ(items[1]->Payee(), "Second's");
    EXPECT_EQ(items[1]->Account()->AccountName(), "Second");
    EXPECT_EQ(items[1]->AmountOut(), 2);
    ASSERT_EQ(categories.size(), 1u);
    EXPECT_EQ(categories[0]->Name(), "Food");
}

TEST_F(QIFReaderTest, UntouchedOpenRecordDroppedAtHeader) {
    // "XJunk" leaves an untouched record open; the header drops it, so the account keeps only the
    // "T1" record.
    EXPECT_EQ(Read({"!Type:Bank", "T1", "^", "XJunk", "!Account", "NOther", "TBank", "^"}), 1);
    ASSERT_EQ(Accounts().size(), 1u);
    EXPECT_EQ(Accounts()[0]->TransactionCount(), 1u);
}

TEST_F(QIFReaderTest, OpenRecordGetsSecurityDetailsAtEnd) {
    // Two entries in the security list give one counted security; the open Invst record at the end
    // names "Alpha Fund", and when it is finished it gets the ticker, type and ID from the list.
    Read({"!Type:Security", "NAlpha Fund", "SALF", "TMutual Fund", "^", "NBeta Fund", "^", "!Type:Invst",
          "NBuy", "YAlpha Fund", "Q10"});
    EXPECT_EQ(Securities().Count(), 1u);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->Ticker(), "ALF");
    EXPECT_EQ(items[0]->SecurityType(), "Mutual Fund");
    EXPECT_EQ(items[0]->SecurityID(), "1");
}

// ---------------------------------------------------------------- other sections

TEST_F(QIFReaderTest, CategoryList) {
    // In the category list, "D" sets the description, "E" or "I" the category type, "B" the
    // budget, "T" the tax flag and "R" the tax schedule; no account or item results.
    Read({"!Type:Cat", "NFood", "DEating", "E", "B120.50", "^", "NSalary", "I", "T", "RW-2", "^"});
    ASSERT_EQ(categories.size(), 2u);
    EXPECT_EQ(categories[0]->Name(), "Food");
    EXPECT_EQ(categories[0]->Description(), "Eating");
    EXPECT_EQ(categories[0]->CategoryType(), "E");
    EXPECT_EQ(categories[0]->Budget(), 120.5);
    EXPECT_EQ(categories[0]->Row(), 1);
    EXPECT_EQ(categories[1]->Name(), "Salary");
    EXPECT_EQ(categories[1]->CategoryType(), "I");
    EXPECT_TRUE(categories[1]->Tax());
    EXPECT_EQ(categories[1]->TaxSchedule(), "W-2");
    EXPECT_EQ(categories[1]->Row(), 2);
    EXPECT_TRUE(items.empty());
    EXPECT_TRUE(Accounts().empty());
}

struct CategoryBeginCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> names;  // of the delivered entries, in row order
};

// In the category list every line other than "^" begins an entry when none is open,
// also a blank line or a header that changes nothing.
TEST_F(QIFReaderTest, CategoryEntryBegunByAnyLine) {
    // A trailing blank line, or a header line before "^", begins an entry with an empty name that
    // is still delivered in row order.
    const CategoryBeginCase cases[] = {
        {"BlankLineBeforeName", {"!Type:Cat", "NFood", "^", "", "NSalary", "^"}, {"Food", "Salary"}},
        {"TrailingBlankLine", {"!Type:Cat", "NFood", "^", ""}, {"Food", ""}},
        {"UnknownHeader", {"!Type:Cat", "!Option:Other", "^", "NFood", "^"}, {"", "Food"}},
        {"CaretAloneBeginsNothing", {"!Type:Cat", "^", "^", "NFood", "^"}, {"Food"}},
    };
    for (const CategoryBeginCase& c : cases) {
        categories.clear();
        std::vector<std::string> lines = c.lines;
        Read(lines);
        ASSERT_EQ(categories.size(), c.names.size()) << c.name;
        for (size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(categories[i]->Name(), c.names[i]) << c.name;
            EXPECT_EQ(categories[i]->Row(), static_cast<int>(i + 1)) << c.name;
        }
    }
}

TEST_F(QIFReaderTest, OpenCategoryDeliveredByLineOfOtherSection) {
    // The bank header finishes the open category, so it is delivered before the bank record is
    // read.
    Read({"!Type:Cat", "NFood", "!Type:Bank", "T1", "^"});
    ASSERT_EQ(categories.size(), 1u);
    EXPECT_EQ(categories[0]->Name(), "Food");
    EXPECT_EQ(items.size(), 1u);
}

TEST_F(QIFReaderTest, CategoriesWithoutCallbackAreDiscarded) {
    // With no category callback nothing is delivered, yet both the finished entry and the open one
    // must still be freed.
    withCategoryCallback = false;
    Read({"!Type:Cat", "NFood", "^", "NOpen"});  // the sanitizer checks nothing leaks
    EXPECT_TRUE(categories.empty());
}

TEST_F(QIFReaderTest, MemorizedTransactions) {
    // The kinds C, D and E give the listed type names; "KX", with an unknown kind and no other
    // field, is not delivered. Memorized records go to an account with the file name
    // "Memorized(Internal)", never to the item callback.
    EXPECT_EQ(Read({"!Type:Memorized", "KC", "PRent", "T-900", "^", "KD", "PPay", "^", "KE", "^", "KX", "^"}),
              3);
    EXPECT_TRUE(items.empty());
    ASSERT_EQ(memorized.size(), 3u);
    EXPECT_EQ(memorized[0]->TransType(), "Check transaction");
    EXPECT_EQ(memorized[1]->TransType(), "Deposit transaction");
    EXPECT_EQ(memorized[2]->TransType(), "Electronic payee transaction");
    EXPECT_EQ(memorized[2]->Row(), 3);
    EXPECT_EQ(memorized[0]->Account()->FileName(), "Memorized(Internal)");
}

TEST_F(QIFReaderTest, MemorizedWithoutCallbackStayInAccount) {
    // With no memorized callback the record still counts in the result and stays in its account.
    withMemorizedCallback = false;
    EXPECT_EQ(Read({"!Type:Memorized", "KP", "PRent", "^"}), 1);
    EXPECT_TRUE(items.empty());
    ASSERT_EQ(Accounts().size(), 1u);
    EXPECT_EQ(Accounts()[0]->TransactionCount(), 1u);
}

TEST_F(QIFReaderTest, IgnoredSections) {
    EXPECT_EQ(
        Read({"!Type:Class", "NHome", "^", "!Type:Prices", "\"ALF\",12.5,\"1/2/20\"", "^", "!Type:Budget",
              "T5", "^", "!Type:Tag", "NX", "^", "!Type:Invitem", "NY", "^", "!Type:Template", "T1", "^"}),
        0);
    EXPECT_TRUE(Accounts().empty());
}

// ---------------------------------------------------------------- callbacks

TEST_F(QIFReaderTest, LoadCallbackCadence) {
    Read({"T1", "^", "T2", "^"});
    // One (0,0) at the start, one (2,0) at the end, and one mode-1 call per line, whose second
    // number is the count of records finished before that line.
    const std::vector<std::pair<int, int>> expected = {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {1, 1}, {2, 0}};
    EXPECT_EQ(loads, expected);
}

TEST_F(QIFReaderTest, StopFromLoadCallbackFinishesOpenRecord) {
    int calls = 0;
    // The second mode-1 call answers false before "T1" is read; the open record, holding only its
    // payee, is still finished and delivered, and the closing (2,0) call still comes.
    answer = [&](int mode, int) { return mode != 1 || ++calls < 2; };
    EXPECT_EQ(Read({"PFirst", "T1", "^", "T2", "^"}), 1);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->Payee(), "First");
    EXPECT_EQ(items[0]->AmountIn(), 0);
    EXPECT_EQ(loads.back(), std::make_pair(2, 0));
}

TEST_F(QIFReaderTest, ExceptionFromHostPassesThroughAfterClosingSteps) {
    // The callback throws on the first record; the exception reaches the caller only after the
    // closing (2,0) progress call.
    auto view = [](TParsedTransaction*) { throw std::runtime_error("host failed"); };
    std::vector<std::string> lines = {"!Type:Bank", "T1", "^", "T2"};
    EXPECT_THROW(
        TQIFParser::ParseStrings(lines, "x.qif", Load(), view, nullptr, nullptr, nullptr, "m/d/y", ""),
        std::runtime_error);
    EXPECT_EQ(loads.back(), std::make_pair(2, 0));
}

TEST_F(QIFReaderTest, ExceptionBeforeAnyRecordDropsTheEmptyAccount) {
    int calls = 0;
    // The throw comes at the second line while the "T1" record is open, and the account made for
    // it must not survive the failure.
    answer = [&](int mode, int) -> bool {
        if (mode == 1 && ++calls == 2) throw std::runtime_error("stop");
        return true;
    };
    std::vector<std::string> lines = {"T1", "^"};  // the record is open when the walk fails
    EXPECT_THROW(Read(lines), std::runtime_error);
    EXPECT_TRUE(Accounts().empty());
}

// ---------------------------------------------------------------- files

TEST_F(QIFReaderTest, FileWithCarriageReturnsOnly) {
    // The lines of this file end in CR only and are still split; the account's file name is the
    // bare file name, without its folder.
    EXPECT_EQ(ReadFile(TESSALINE_TEST_DATA "/qif_cr_only_line_ends.qif", "d/m/y"), 1);
    ASSERT_EQ(items.size(), 1u);
    const TParsedTransaction* T = items[0];
    EXPECT_EQ(T->Account()->AccountName(), "Suspense Account");
    EXPECT_EQ(T->Account()->FileName(), "qif_cr_only_line_ends.qif");
    EXPECT_EQ(T->Payee(), "RBS Cash ISA {G}");
    EXPECT_EQ(T->AmountIn(), 17036.59);
    EXPECT_EQ(T->RawCategory(), "[IF Cash ISA {G}]");
    EXPECT_EQ(Day(T), Ymd(2007, 2, 27));
}

TEST_F(QIFReaderTest, FileNotUtf8IsReadInTheCodePage) {
    // With code page 1252 set, a file that is not valid UTF-8 is decoded through it, and the payee
    // comes back as UTF-8.
    platform::SetAnsiCodePage(1252);
    EXPECT_EQ(ReadFile(TESSALINE_TEST_DATA "/qif_latin1_payee.qif"), 1);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->Payee(), "Caf\xC3\xA9 M\xC3\xBCller");
}

TEST_F(QIFReaderTest, MissingFileGivesZeroWithoutCallbacks) {
    // A file that cannot be opened gives zero before any progress call.
    EXPECT_EQ(ReadFile(TESSALINE_TEST_DATA "/no_such_file.qif"), 0);
    EXPECT_TRUE(loads.empty());
}

TEST_F(QIFReaderTest, FileThatCannotBeDecodedGivesZero) {
    // Not UTF-8, and 0xFF is no character of the Greek code page.
    platform::SetAnsiCodePage(1253);
    const std::string path = ::testing::TempDir() + "qif_reader_undecodable.qif";
    {
        // Binary mode writes the 0xFF byte exactly as given.
        std::ofstream out(path, std::ios::binary);
        out << "!Type:Bank\nP\xFF\n";
    }
    // Neither UTF-8 nor the code page can decode the file, so nothing is read and progress is
    // never called.
    EXPECT_EQ(ReadFile(path), 0);
    EXPECT_TRUE(loads.empty());
    // Removes the temporary file so later runs start without it.
    std::remove(path.c_str());
}

TEST_F(QIFReaderTest, FailuresWhileReadingReachTheCaller) {
    // Neither a host error nor running out of memory may read as "no transactions".
    struct Case {
        const char* Name;
        std::function<void()> Fail;
    };
    const Case cases[] = {
        {"HostError", [] { throw std::runtime_error("host failed"); }},
        {"OutOfMemory", [] { throw std::bad_alloc(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Keeps the delivered item and then fails; EXPECT_ANY_THROW accepts either exception type,
        // and both must leave ParseFile instead of turning into a zero result.
        auto view = [&](TParsedTransaction* T) {
            items.push_back(T);
            c.Fail();
        };
        EXPECT_ANY_THROW(TQIFParser::ParseFile(TESSALINE_TEST_DATA "/qif_cr_only_line_ends.qif", Load(), view,
                                               nullptr, nullptr, nullptr, "d/m/y", ""));
    }
}

}  // namespace
}  // namespace tessaline
