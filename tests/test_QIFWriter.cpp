// The QIF writer: target table, settings, account headers, account lists and records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/QIFParser.h"
#include "platform/DateValue.h"
#include "platform/Locale.h"
#include "platform/Text.h"
#include "tests/EngineFixture.h"

namespace tessaline {
namespace {

using Lines = std::vector<std::string>;

// Expected target names in table order; each name's index is the target id, as the table test
// checks for all 14 entries. kTargetNames[i] also labels failing targets in the loops below.
const std::vector<std::string> kTargetNames = {"Quicken 2018 for PC",
                                               "Quicken 2017 for PC",
                                               "Quicken 2015-16 for PC",
                                               "Quicken 2014 or earlier",
                                               "MS Money or other",
                                               "NetSuite",
                                               "MYOB",
                                               "Reckon",
                                               "YNAB",
                                               "Quicken 2007 for Mac",
                                               "AccountEdge",
                                               "old MS Money non US",
                                               "Quicken French 2015-16",
                                               "Quicken French before 2015-16"};

// Target ids the record tests pass by name; each equals its index in kTargetNames, so kMYOB = 6
// names "MYOB". Targets without a constant here are reached only by loop index.
constexpr uint8_t kQuicken2018 = 0, kQuicken2017 = 1, kQuicken2015 = 2, kMSMoney = 4, kNetSuite = 5,
                  kMYOB = 6;

// English settings with a decimal comma and dots as the thousand and date separators. Tests run
// output under both locales and expect the same lines, so locale separators must not leak into
// fixed date patterns or decimal-comma amounts.
platform::LocaleInfo CommaLocale() {
    platform::LocaleInfo l = platform::EnglishLocale();
    l.DecimalSeparator = ",";
    l.ThousandSeparator = ".";
    l.DateSeparator = ".";
    l.ShortDateFormat = "dd.MM.yyyy";
    return l;
}

// The parser's settings are static members (read as TQIFParser::LimitMemo and so on), so each test
// resets them and the locale on both entry and exit; otherwise a test that sets LimitMemo or a
// date format would change the lines expected by later tests.
class QIFWriterTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        platform::SetLocale(platform::EnglishLocale());
        QIFParserReset();
    }
    void TearDown() override {
        QIFParserReset();
        platform::SetLocale(platform::EnglishLocale());
        EngineTest::TearDown();
    }

    // Encodes 2018-03-07 as a platform date. EXPECT_TRUE only reports a failure, so d stays 0 and
    // the records would show the 1899 date seen in the missing-values test.
    static double March7() {
        double d = 0;
        EXPECT_TRUE(platform::TryEncodeDate(2018, 3, 7, d));
        return d;
    }

    // The bank debit every target example starts from.
    static void FillDebit(TParsedTransaction& T) {
        // Every target example is built from these values: check 101, a debit of -12.5 written as
        // "T-12.50", payee ACME, memo Lunch, category Meals.
        T.SetDate(March7());
        T.SetCheckNum("101");
        T.SetAmount(-12.5);
        T.SetPayee("ACME");
        T.SetMemo("Lunch");
        T.SetRawCategory("Meals");
    }

    // The record with the window's arguments.
    static Lines Record(TParsedTransaction& T, uint8_t target, bool decimalComma = false,
                        bool markCleared = true) {
        // Seeded with "left over" because no expected record contains it, which checks that
        // TransactionToQIF replaces the list rather than appending. The 2 and 6 match the places
        // seen in output: amounts get two ("T-12.50") and price, quantity and commission get six
        // ("I100.000000").
        Lines lines{"left over"};
        TQIFParser::TransactionToQIF(&T, lines, decimalComma, 2, 6, markCleared, target);
        return lines;
    }

    // Picks the lines of one QIF field by first character and skips empty strings. One letter can
    // cover two fields: investment records put both the check number and the action on 'N' lines
    // ("N77", "NBUY").
    static Lines LinesStartingWith(const Lines& lines, char letter) {
        Lines out;
        for (const std::string& l : lines)
            if (!l.empty() && l[0] == letter) out.push_back(l);
        return out;
    }
};

// ------------------------------------------------------------------ target table

TEST_F(QIFWriterTest, TargetListIsMadeOnceAndAssignedToEveryList) {
    // The list already holds "old line" and the result equals the table exactly, so AddQIFTargets
    // clears before filling. The nullptr call only has to return.
    Lines first{"old line"};
    AddQIFTargets(&first);
    EXPECT_EQ(first, kTargetNames);

    Lines second{"a", "b"};
    AddQIFTargets(&second);
    EXPECT_EQ(second, kTargetNames);
    AddQIFTargets(nullptr);

    const uint8_t ids[] = {QIFTargetQuicken2018PC,
                           QIFTargetQuicken2017PC,
                           QIFTargetQuicken2015_16PC,
                           QIFTargetQuicken2014OrEarlier,
                           QIFTargetMSMoneyOrOther,
                           QIFTargetNetSuite,
                           QIFTargetMYOB,
                           QIFTargetReckon,
                           QIFTargetYNAB,
                           QIFTargetQuickenMac2007,
                           QIFTargetAccountEdge,
                           QIFTargetOldMSMoneyNonUS,
                           QIFTargetQuickenFrench2015_16,
                           QIFTargetQuickenFrenchBefore2015_16};
    // Each public target id equals its position, and QIFTargetInfo(i) returns an entry whose Name
    // matches the same index in kTargetNames.
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(ids[i], i);
        ASSERT_NE(QIFTargetInfo(static_cast<uint8_t>(i)), nullptr);
        EXPECT_EQ(QIFTargetInfo(static_cast<uint8_t>(i))->Name, kTargetNames[i]);
    }
}

TEST_F(QIFWriterTest, FixedDatePatternPerTarget) {
    // An empty pattern means the target has no fixed date format; MS Money or other (4) and YNAB
    // (8) then use the DateFormat setting, as the separator test shows. MYOB alone writes a
    // two-digit year.
    const char* expected[] = {"MM/DD'YYYY", "MM/DD'YYYY", "MM/DD'YYYY", "MM/DD'YYYY", "",
                              "DD/MM/YYYY", "DD/MM/YY",   "DD/MM/YYYY", "",           "MM/DD'YYYY",
                              "DD/MM/YYYY", "DD/MM/YYYY", "MM/DD'YYYY", "MM/DD'YYYY"};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(TQIFParser::OutputDateFormatForTarget(static_cast<uint8_t>(i)), expected[i])
            << kTargetNames[i];
    // Ids past the table, including 255, give an empty pattern and a null info pointer, not an
    // error.
    EXPECT_EQ(TQIFParser::OutputDateFormatForTarget(14), "");
    EXPECT_EQ(TQIFParser::OutputDateFormatForTarget(255), "");
    EXPECT_EQ(QIFTargetInfo(14), nullptr);
    EXPECT_EQ(QIFTargetInfo(255), nullptr);
}

TEST_F(QIFWriterTest, StopDropsTheTableAndStartRestoresTheSettings) {
    TQIFParser::SetDateFormat("DD.MM.YYYY");
    TQIFParser::SetLimitMemo(true);
    TQIFParser::SetLimitCategory(true);
    TQIFParser::SetPassTransactionID(true);
    TQIFParser::SetDuplicatePayeeMemo(true);
    TQIFParser::SetUseMemoForPayee(true);
    TQIFParser::SetBuyChangeToReinvDiv(true);
    // The four remap arguments are checked in one compare by weighting them as decimal digits.
    // With PayeeAs 1, MemoAs 2, CheckAs 3 and CategoryAs 4: 1 + 20 + 300 + 4000 = 4321, so any
    // swapped field changes the sum.
    TQIFParser::SetRemap(1, 2, 3, 4);
    EXPECT_EQ(TQIFParser::DateFormat, "DD.MM.YYYY");
    EXPECT_TRUE(TQIFParser::LimitMemo && TQIFParser::LimitCategory && TQIFParser::PassTransactionID &&
                TQIFParser::DuplicatePayeeMemo && TQIFParser::UseMemoForPayee &&
                TQIFParser::BuyChangeToReinvDiv);
    EXPECT_EQ(TQIFParser::PayeeAs + 10 * TQIFParser::MemoAs + 100 * TQIFParser::CheckAs +
                  1000 * TQIFParser::CategoryAs,
              4321);

    // Stop drops the target table and clears the string settings. QIFTargetMYOB then reads 255, so
    // target ids are variables set by start, and 255 is an id QIFTargetInfo does not know.
    QIFParserStop();
    EXPECT_EQ(QIFTargetMYOB, 255);
    EXPECT_EQ(QIFTargetInfo(0), nullptr);
    EXPECT_EQ(TQIFParser::OutputDateFormatForTarget(kQuicken2017), "");
    EXPECT_EQ(TQIFParser::DateFormat, "");
    EXPECT_EQ(TQIFParser::MemorizedTypeCheck, "");

    // Start restores the defaults: the date format "MM/DD'YYYY", every flag false, and the
    // memorized-type labels below.
    QIFParserStart();
    EXPECT_EQ(QIFTargetMYOB, 6);
    EXPECT_EQ(TQIFParser::DateFormat, "MM/DD'YYYY");
    EXPECT_FALSE(TQIFParser::LimitMemo || TQIFParser::LimitCategory || TQIFParser::PassTransactionID ||
                 TQIFParser::DuplicatePayeeMemo || TQIFParser::UseMemoForPayee ||
                 TQIFParser::BuyChangeToReinvDiv);
    EXPECT_EQ(TQIFParser::PayeeAs + TQIFParser::MemoAs + TQIFParser::CheckAs + TQIFParser::CategoryAs, 0);
    EXPECT_EQ(TQIFParser::MemorizedTypeCheck, "Check transaction");
    EXPECT_EQ(TQIFParser::MemorizedTypeDeposit, "Deposit transaction");
    EXPECT_EQ(TQIFParser::MemorizedTypePayment, "Payment transaction");
    EXPECT_EQ(TQIFParser::MemorizedTypeInvestment, "Investment transaction");
    EXPECT_EQ(TQIFParser::MemorizedTypeElectronicPayee, "Electronic payee transaction");
}

// ------------------------------------------------------------------ account headers

TEST_F(QIFWriterTest, QIFAccountTypeFromRawTypeOrDefault) {
    // An empty raw type falls back to the default, which is mapped the same way ("VISA" becomes
    // "CCard"). A non-empty raw type is mapped on its own and unknown values give "Bank" even when
    // the default is Invst, as the "Oth L" row shows. Matching ignores case ("visa", "Checking").
    struct Case {
        const char *raw, *def, *expected;
    } cases[] = {
        {"", "", "Bank"},
        {"MONEYMRKT", "", "Bank"},
        {"CREDITLINE", "", "Bank"},
        {"SAVINGS", "", "Bank"},
        {"Checking", "", "Bank"},
        {"visa", "", "CCard"},
        {"Credit Card", "", "CCard"},
        {"CASH", "", "Cash"},
        {"", "Invst", "Invst"},
        {"Investment", "Bank", "Invst"},
        {"Oth A", "", "Bank"},
        {"Oth L", "Invst", "Bank"},
        {"", "VISA", "CCard"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TQIFParser::QIFAccountType(c.raw, c.def), c.expected)
            << '"' << c.raw << "\" / \"" << c.def << '"';
}

// Targets 14 and 255 are appended after the 14 table rows and must write no account entry for
// either kind.
TEST_F(QIFWriterTest, AccountEntriesPerTarget) {
    // Whether a bank and an investment account get an "!ACCOUNT" entry.
    struct Row {
        bool bank, investment;
    } rows[] = {{false, true},  {true, true},   {false, true},  {true, true},   {false, false},
                {false, false}, {false, false}, {false, false}, {false, false}, {true, true},
                {false, false}, {false, false}, {false, true},  {true, true}};

    auto* bank = new TParsedAccount("a.ofx");
    bank->SetAccountName("Main");
    bank->SetAccountRawType("CHECKING");
    auto* broker = new TParsedAccount("a.ofx");
    broker->SetAccountName("Broker");
    broker->SetAccountRawType("INVESTMENT");

    for (int i = 0; i < 16; ++i) {
        const uint8_t target = i < 14 ? static_cast<uint8_t>(i) : (i == 14 ? 14 : 255);
        const Row row = i < 14 ? rows[i] : Row{false, false};
        // qif must end as only the "!Type:" line each call, dropping "earlier" and "lines", while
        // accounts keeps "kept" and grows, so the investment entries land after any bank entries
        // from the same pass.
        Lines qif{"earlier", "lines"}, accounts{"kept"};

        TQIFParser::QIFAccountInfo(bank, qif, accounts, "Bank", "Checking", target);
        EXPECT_EQ(qif, Lines{"!Type:Bank"});
        Lines expected{"kept"};
        if (row.bank) expected.insert(expected.end(), {"!ACCOUNT", "NMain", "TBank", "^"});
        EXPECT_EQ(accounts, expected) << "bank, target " << i;

        // QIFAccountInfo returns the qif list it was given; comparing addresses checks that it is
        // a reference to that list, not a copy.
        EXPECT_EQ(&TQIFParser::QIFAccountInfo(broker, qif, accounts, "Bank", "Checking", target), &qif);
        EXPECT_EQ(qif, Lines{"!Type:Invst"});
        if (row.investment) expected.insert(expected.end(), {"!ACCOUNT", "NBroker", "TInvst", "^"});
        EXPECT_EQ(accounts, expected) << "investment, target " << i;
    }
}

// The target account name beats the account name, and with both empty the fallback name argument
// ("Checking") is used. The target raw type beats the raw type, so "Credit Card" over CHECKING
// writes CCard.
TEST_F(QIFWriterTest, AccountNameAndTypeChosenForTheOutputComeFirst) {
    struct Case {
        const char *target, *name, *targetType, *rawType, *expectedName, *expectedType;
    } cases[] = {
        {"Joint", "Main", "", "CHECKING", "Joint", "Bank"},
        {"", "Main", "", "CHECKING", "Main", "Bank"},
        {"", "", "", "", "Checking", "Bank"},
        {"", "", "", "VISA", "Checking", "CCard"},
        {"", "Card", "Credit Card", "CHECKING", "Card", "CCard"},
    };
    for (const Case& c : cases) {
        auto* a = new TParsedAccount("a.ofx");
        a->SetTargetAccountName(c.target);
        a->SetAccountName(c.name);
        a->SetTargetAccountRawType(c.targetType);
        a->SetAccountRawType(c.rawType);
        Lines qif, accounts;
        TQIFParser::QIFAccountInfo(a, qif, accounts, "Bank", "Checking", kQuicken2017);
        EXPECT_EQ(qif, Lines{std::string("!Type:") + c.expectedType}) << c.expectedName;
        EXPECT_EQ(accounts, (Lines{"!ACCOUNT", std::string("N") + c.expectedName,
                                   std::string("T") + c.expectedType, "^"}));
    }
}

TEST_F(QIFWriterTest, AccountListGoesInFrontOfTheLines) {
    Lines lines{"!Type:Bank", "^"};
    // With no accounts, only the three switch lines are put in front of the existing lines, which
    // keep their order.
    TQIFParser::QIFAccountListInfo({}, lines, "Bank", "Checking");
    EXPECT_EQ(lines,
              (Lines{"!OPTION:AUTOSWITCH", "!CLEAR:AUTOSWITCH", "!OPTION:AUTOSWITCH", "!Type:Bank", "^"}));

    auto* main = new TParsedAccount("a.ofx");
    main->SetAccountName("Main");
    main->SetAccountRawType("CHECKING");
    auto* card = new TParsedAccount("a.ofx");
    card->SetAccountRawType("VISA");
    auto* renamed = new TParsedAccount("a.ofx");
    renamed->SetAccountName("Old");
    renamed->SetTargetAccountName("New");

    // Entries follow the order given, not key order. Keys are never written: "Card" is written as
    // "NChecking" because that account has no name, a null account is skipped, and "Renamed"
    // writes its target name "New" with the default type Bank.
    Lines qif{"body"};
    TQIFParser::QIFAccountListInfo(
        {{"Main", main}, {"no account", nullptr}, {"Card", card}, {"Renamed", renamed}}, qif, "Bank",
        "Checking");
    EXPECT_EQ(qif, (Lines{"!OPTION:AUTOSWITCH", "NMain", "TBank", "^", "NChecking", "TCCard", "^", "NNew",
                          "TBank", "^", "!CLEAR:AUTOSWITCH", "!OPTION:AUTOSWITCH", "body"}));
}

// ------------------------------------------------------------------ records: targets

TEST_F(QIFWriterTest, BankDebitForQuicken2017NetSuiteAndMYOB) {
    TParsedTransaction T;
    FillDebit(T);
    // Quicken 2017 uses MM/DD'YYYY and adds "C*" after the category. NetSuite and MYOB use
    // day-first patterns and write no cleared line; MYOB's two-digit year gives "D07/03/18". The
    // bank debit keeps its minus sign for all three.
    EXPECT_EQ(Record(T, kQuicken2017),
              (Lines{"D03/07'2018", "N101", "T-12.50", "LMeals", "C*", "MLunch", "PACME", "^"}));
    EXPECT_EQ(Record(T, kNetSuite),
              (Lines{"D07/03/2018", "N101", "T-12.50", "LMeals", "MLunch", "PACME", "^"}));
    EXPECT_EQ(Record(T, kMYOB), (Lines{"D07/03/18", "N101", "T-12.50", "LMeals", "MLunch", "PACME", "^"}));
}

// Per target: the expected date line and whether a cleared line is written at all. Targets 5, 6,
// 10 and 11 never write one.
TEST_F(QIFWriterTest, DateLineAndClearedLinePerTarget) {
    struct Row {
        const char* date;
        bool cleared;
    } rows[] = {{"D03/07'2018", true}, {"D03/07'2018", true},  {"D03/07'2018", true},  {"D03/07'2018", true},
                {"D03/07'2018", true}, {"D07/03/2018", false}, {"D07/03/18", false},   {"D07/03/2018", true},
                {"D03/07'2018", true}, {"D03/07'2018", true},  {"D07/03/2018", false}, {"D07/03/2018", false},
                {"D03/07'2018", true}, {"D03/07'2018", true}};
    TParsedTransaction T;
    FillDebit(T);
    T.SetCleared("R");
    for (int i = 0; i < 16; ++i) {
        const uint8_t target = i < 14 ? static_cast<uint8_t>(i) : (i == 14 ? 14 : 255);
        const Row row = i < 14 ? rows[i] : Row{"D03/07'2018", true};  // not a target: DateFormat, "C" written
        // With markCleared the cleared line is "C*" whatever the status; without it the stored
        // status is written as is, so "R" becomes "CR".
        const Lines marked = Record(T, target);
        EXPECT_EQ(marked.front(), row.date) << "target " << i;
        EXPECT_EQ(LinesStartingWith(marked, 'C'), row.cleared ? Lines{"C*"} : Lines{}) << "target " << i;
        EXPECT_EQ(LinesStartingWith(Record(T, target, false, false), 'C'),
                  row.cleared ? Lines{"CR"} : Lines{})
            << "target " << i;
    }

    // An empty status with markCleared off gives no cleared line on any target.
    T.SetCleared("");
    for (uint8_t target = 0; target < 14; ++target)
        EXPECT_EQ(LinesStartingWith(Record(T, target, false, false), 'C'), Lines{})
            << "target " << int(target);
}

TEST_F(QIFWriterTest, DateSeparatorsAreWrittenLiterallyWhateverTheLocale) {
    TParsedTransaction T;
    FillDebit(T);
    // Fixed patterns write their "/" and "'" literally, so changing the locale's date separator to
    // ".", "-" or "/" leaves both lines unchanged.
    for (const char* sep : {".", "-", "/"}) {
        platform::LocaleInfo l = platform::EnglishLocale();
        l.DateSeparator = sep;
        platform::SetLocale(l);
        EXPECT_EQ(Record(T, kQuicken2017).front(), "D03/07'2018") << sep;
        EXPECT_EQ(Record(T, kNetSuite).front(), "D07/03/2018") << sep;
    }

    // Targets without a fixed pattern take the setting; double quotes in it are dropped.
    platform::SetLocale(CommaLocale());
    TQIFParser::SetDateFormat("DD.MM.YYYY");
    EXPECT_EQ(Record(T, kMSMoney).front(), "D07.03.2018");
    // The quoted "-" loses its quotes and the unquoted "-" is kept, so 2018-03-07 is written
    // "D2018-03-07".
    TQIFParser::SetDateFormat("YYYY\"-\"MM-DD");
    EXPECT_EQ(Record(T, kMSMoney).front(), "D2018-03-07");
    TQIFParser::SetDateFormat("DD/MM/YYYY");
    EXPECT_EQ(Record(T, kMSMoney).front(), "D07/03/2018");
}

// ------------------------------------------------------------------ records: fields

TEST_F(QIFWriterTest, MissingValuesGiveSkippedLines) {
    TParsedTransaction T;
    // An empty transaction has date 0, written as 30 December 1899, and amount 0 as "T0.00". Empty
    // check number, category, memo and payee write no lines; the "C*" line and the closing "^" are
    // still written.
    EXPECT_EQ(Record(T, kQuicken2017), (Lines{"D12/30'1899", "T0.00", "C*", "^"}));
    EXPECT_EQ(Record(T, kNetSuite), (Lines{"D30/12/1899", "T0.00", "^"}));
}

// Each split part writes its memo as E, category as S and amount as $ after the payee line. The
// empty part writes only "$0.00" because empty E and S lines are skipped. The parent keeps
// "T25.00", equal to 30 + 0 - 5.
TEST_F(QIFWriterTest, SplitsWriteMemoCategoryAndAmountPerPart) {
    TParsedTransaction parent, food, refund, empty;
    parent.SetDate(March7());
    parent.SetAmount(25);
    parent.SetPayee("Market");
    food.SetMemo("Food");
    food.SetRawCategory("Groceries");
    food.SetSplitAmount(30);
    refund.SetMemo("Refund");
    refund.SetRawCategory("Returns");
    refund.SetSplitAmount(-5);
    parent.AddSplitTransaction(&food);
    parent.AddSplitTransaction(&empty);  // zero amount: still written once the split counts
    parent.AddSplitTransaction(&refund);

    EXPECT_EQ(Record(parent, kQuicken2017),
              (Lines{"D03/07'2018", "T25.00", "C*", "PMarket", "EFood", "SGroceries", "$30.00", "$0.00",
                     "ERefund", "SReturns", "$-5.00", "^"}));
}

// Split lines are written only when at least two parts are non-zero. Both runs have at most one
// non-zero part (0 and 0, or 7 and 0), so no E or $ lines appear.
TEST_F(QIFWriterTest, FewerThanTwoNonZeroPartsWriteNoSplitLines) {
    for (double second : {0.0, 7.0}) {
        TParsedTransaction parent, a, b;
        parent.SetAmount(7);
        a.SetMemo("A");
        a.SetSplitAmount(second);  // the first part: 0 or 7
        b.SetMemo("B");
        b.SetSplitAmount(0);
        parent.AddSplitTransaction(&a);
        parent.AddSplitTransaction(&b);
        const Lines lines = Record(parent, kQuicken2017);
        EXPECT_TRUE(LinesStartingWith(lines, 'E').empty() && LinesStartingWith(lines, '$').empty()) << second;
    }
}

// Lengths are cut in characters, never inside a multi-byte character: 300 two-byte characters
// become exactly 255 whole ones.
TEST_F(QIFWriterTest, CutsCountCharactersAndKeepUtf8Whole) {
    const std::string e = "\xC3\xA9";  // é: two bytes, one character
    auto repeat = [](const std::string& s, int n) {
        std::string r;
        for (int i = 0; i < n; ++i) r += s;
        return r;
    };

    TParsedTransaction parent, a, b;
    parent.SetPayee(repeat(e, 300));
    parent.SetMemo(repeat("m", 300));
    parent.SetRawCategory(repeat(e, 40));
    a.SetMemo(repeat("*", 70));
    a.SetRawCategory(repeat(e, 45));
    a.SetSplitAmount(1);
    b.SetSplitAmount(2);
    parent.AddSplitTransaction(&a);
    parent.AddSplitTransaction(&b);

    Lines lines = Record(parent, kQuicken2017);
    // Default caps: payee and memo 255 characters, category 40, split memo 64, split category 40.
    // The 70 "*" become 64 "-": the split memo is cleaned like the payee (see Cleanup) and then
    // cut.
    EXPECT_EQ(LinesStartingWith(lines, 'P'), Lines{"P" + repeat(e, 255)});
    EXPECT_EQ(LinesStartingWith(lines, 'M'), Lines{"M" + repeat("m", 255)});
    EXPECT_EQ(LinesStartingWith(lines, 'L'), Lines{"L" + repeat(e, 40)});
    EXPECT_EQ(LinesStartingWith(lines, 'E'), Lines{"E" + repeat("-", 64)});
    EXPECT_EQ(LinesStartingWith(lines, 'S'), Lines{"S" + repeat(e, 40)});

    // The limits shorten payee and memo to 64 and the category to 32 characters.
    TQIFParser::SetLimitMemo(true);
    TQIFParser::SetLimitCategory(true);
    lines = Record(parent, kQuicken2017);
    EXPECT_EQ(LinesStartingWith(lines, 'P'), Lines{"P" + repeat(e, 64)});
    EXPECT_EQ(LinesStartingWith(lines, 'M'), Lines{"M" + repeat("m", 64)});
    EXPECT_EQ(LinesStartingWith(lines, 'L'), Lines{"L" + repeat(e, 32)});
    EXPECT_EQ(LinesStartingWith(lines, 'E'), Lines{"E" + repeat("-", 64)});  // splits ignore LimitMemo
}

// A BUY with non-zero quantity writes the absolute amount (-1000 becomes "T1000.00"), the trimmed
// security as Y, the mapped action, then price and quantity to six places. Check number 55 writes
// no N line here.
TEST_F(QIFWriterTest, InvestmentBuyWritesAbsoluteAmountAndShareLines) {
    TParsedTransaction T;
    T.SetDate(March7());
    T.SetCheckNum("55");
    T.SetInvestmentAction("BUYSTOCK");
    T.SetSecurityName(" Acme Corp ");
    T.SetQuantity(10);
    T.SetAmount(-1000);
    T.SetPrice(100);
    T.SetPayee("Broker");
    T.SetMemo("Buy shares");
    EXPECT_EQ(Record(T, kQuicken2018), (Lines{"D03/07'2018", "T1000.00", "C*", "YAcme Corp", "NBUY",
                                              "I100.000000", "Q10.000000", "MBuy shares", "PBroker", "^"}));

    // Memo equal to the payee is not repeated; a commission gets its line.
    T.SetMemo("Broker");
    T.SetCommission(2.5);
    EXPECT_EQ(Record(T, kQuicken2018), (Lines{"D03/07'2018", "T1000.00", "C*", "YAcme Corp", "NBUY",
                                              "I100.000000", "Q10.000000", "O2.500000", "PBroker", "^"}));
}

// A "buy" whose memo is "Change in market value" becomes NReinvDiv with a positive amount. Only
// the BUY row with non-zero quantity is made positive; SELLMF, BUYX and the zero-quantity BUYMF
// keep -7. With zero quantity the check number is written before the action.
TEST_F(QIFWriterTest, InvestmentActionsAsWritten) {
    struct Case {
        const char *name, *action, *memo;
        double quantity, amount;
        Lines nLines;
        const char* tLine;
    } cases[] = {
        {"market value change", "buy", "Change in market value", 2, -10, {"NReinvDiv"}, "T10.00"},
        {"interest income", " Interest Income ", "", 2, 10, {"NINTINC"}, "T10.00"},
        {"sellx stays", "SELLX", "", 2, 10, {"NSELLX"}, "T10.00"},
        {"sellmf keeps sign", "SELLMF", "", 2, -7, {"NSELL"}, "T-7.00"},
        {"buyx keeps sign", "BUYX", "", 2, -7, {"NBUYX"}, "T-7.00"},
        {"zero quantity", "BUYMF", "", 0, -7, {"N77", "NBUY"}, "T-7.00"},
    };
    for (const Case& c : cases) {
        TParsedTransaction T;
        T.SetCheckNum("77");
        T.SetInvestmentAction(c.action);
        T.SetSecurityName("Fund");
        T.SetQuantity(c.quantity);
        T.SetAmount(c.amount);
        T.SetMemo(c.memo);
        const Lines lines = Record(T, kQuicken2015);
        EXPECT_EQ(LinesStartingWith(lines, 'N'), c.nLines) << c.name;
        EXPECT_EQ(LinesStartingWith(lines, 'T'), Lines{c.tLine}) << c.name;
    }
}

// A reminder action is written upper-cased as "NREMINDER" after the cleared line, even on a record
// without a security, and the check number line is still written first.
TEST_F(QIFWriterTest, ReminderActionOnABankRecord) {
    TParsedTransaction T;
    FillDebit(T);
    T.SetInvestmentAction("reminder");
    EXPECT_EQ(Record(T, kQuicken2017),
              (Lines{"D03/07'2018", "N101", "T-12.50", "LMeals", "C*", "NREMINDER", "MLunch", "PACME", "^"}));
}

// A category equal to "transfer" in any case is replaced by the account named in the payee after
// "from" or "to", also matched in any case. A payee with no such word gives no L line at all;
// "Transfers" is not a transfer and stays as written.
TEST_F(QIFWriterTest, TransferNamesTheAccountFromThePayee) {
    struct Case {
        const char *payee, *category;
        Lines lLines;
    } cases[] = {
        {"Transfer from Savings", "Transfer", {"LSavings"}},
        {"ONLINE TRANSFER TO Visa 1234", "TRANSFER", {"LVisa 1234"}},
        {"Coffee", "transfer", {}},
        {"Transfer from Savings", "Transfers", {"LTransfers"}},  // not a transfer category
    };
    for (const Case& c : cases) {
        TParsedTransaction T;
        T.SetPayee(c.payee);
        T.SetRawCategory(c.category);
        EXPECT_EQ(LinesStartingWith(Record(T, kQuicken2017), 'L'), c.lLines) << c.payee;
    }
}

// Commas and periods are removed from the category, then each tag adds " /tag". Tags are split on
// commas, trimmed, and a leading "/" is dropped. An empty category still starts with a space, and
// the last row shows the whole line being cut mid-tag.
TEST_F(QIFWriterTest, CategoryWithTags) {
    struct Case {
        const char *category, *tags, *lLine;
    } cases[] = {
        {"Home, Garden.", "Trip", "LHome Garden /Trip"},
        {"", "Trip", "L /Trip"},
        {"Meals", " Trip, Biz ", "LMeals /Trip /Biz"},
        {"Meals", "/A,B", "LMeals /A /B"},
        {"Meals", "", "LMeals"},
        {"Meals", "Tag01, Tag02, Tag03, Tag04, Tag05", "LMeals /Tag01 /Tag02 /Tag03 /Tag04 /Ta"},
    };
    for (const Case& c : cases) {
        TParsedTransaction T;
        T.SetRawCategory(c.category);
        T.SetRawTag(c.tags);
        EXPECT_EQ(LinesStartingWith(Record(T, kQuicken2017), 'L'), Lines{c.lLine}) << c.tags;
    }
}

TEST_F(QIFWriterTest, CleanupAppliesToPayeeAndMemoOnly) {
    // Apostrophes become spaces, "*" becomes "-" and "!" becomes ".".
    EXPECT_EQ(TQIFParser::Cleanup("Joe's *Bar*!"), "Joe s -Bar-.");
    EXPECT_EQ(TQIFParser::Cleanup(""), "");

    TParsedTransaction T;
    T.SetPayee("Joe's *Bar*!");
    T.SetMemo("It's!");
    T.SetRawCategory("Food*Drink!");
    T.SetAddress("1 O'Neil St*");
    T.SetCheckNum("12*");
    // Only payee and memo are cleaned; the address, category and check number keep their
    // apostrophes, stars and exclamation marks.
    EXPECT_EQ(Record(T, kNetSuite), (Lines{"D30/12/1899", "N12*", "T0.00", "A1 O'Neil St*", "LFood*Drink!",
                                           "MIt s.", "PJoe s -Bar-.", "^"}));
}

TEST_F(QIFWriterTest, ReferenceLosesPlusAndCanStandInForTheCheckNumber) {
    TParsedTransaction T;
    // Plus signs are removed from the reference, which Reference() reads back afterwards. Without
    // PassTransactionID the reference writes no N line.
    T.SetReference("+12345");
    EXPECT_TRUE(LinesStartingWith(Record(T, kQuicken2017), 'N').empty());
    EXPECT_EQ(T.Reference(), "12345");

    // With PassTransactionID on, the reference fills the N line when there is no check number;
    // every "+" is removed, not only the first.
    TQIFParser::SetPassTransactionID(true);
    T.SetReference("+12+345");
    EXPECT_EQ(LinesStartingWith(Record(T, kQuicken2017), 'N'), Lines{"N12345"});
    EXPECT_EQ(T.Reference(), "12345");

    T.SetCheckNum("9");  // a check number wins over the reference
    EXPECT_EQ(LinesStartingWith(Record(T, kQuicken2017), 'N'), Lines{"N9"});
}

// Decimal comma is chosen by the argument alone: amount, price and quantity use "," under both
// locales, and the locale's decimal separator is the same after each call.
TEST_F(QIFWriterTest, DecimalCommaUnderEitherLocaleLeavesTheLocaleAlone) {
    for (const platform::LocaleInfo& locale : {platform::EnglishLocale(), CommaLocale()}) {
        platform::SetLocale(locale);
        TParsedTransaction T;
        FillDebit(T);
        T.SetInvestmentAction("SELL");
        T.SetSecurityName("Acme");
        T.SetQuantity(1.5);
        T.SetPrice(8.25);

        const Lines comma = Record(T, kQuicken2017, true);
        EXPECT_EQ(LinesStartingWith(comma, 'T'), Lines{"T-12,50"}) << locale.DecimalSeparator;
        EXPECT_EQ(LinesStartingWith(comma, 'I'), Lines{"I8,250000"}) << locale.DecimalSeparator;
        EXPECT_EQ(LinesStartingWith(comma, 'Q'), Lines{"Q1,500000"}) << locale.DecimalSeparator;
        EXPECT_EQ(platform::CurrentLocale().DecimalSeparator, locale.DecimalSeparator);

        const Lines dot = Record(T, kQuicken2017, false);
        EXPECT_EQ(LinesStartingWith(dot, 'T'), Lines{"T-12.50"}) << locale.DecimalSeparator;
        EXPECT_EQ(LinesStartingWith(dot, 'I'), Lines{"I8.250000"}) << locale.DecimalSeparator;
        EXPECT_EQ(platform::CurrentLocale().DecimalSeparator, locale.DecimalSeparator);
    }
}

// Amounts are rounded to the cent: 0.005 gives "T0.01", and -0.001 gives "T0.00" with no minus
// sign. Large values have no thousand separators.
TEST_F(QIFWriterTest, AmountsAreRightToTheCent) {
    struct Case {
        double amount;
        const char* tLine;
    } cases[] = {{1234.5, "T1234.50"},
                 {-12, "T-12.00"},
                 {0.005, "T0.01"},
                 {-0.001, "T0.00"},
                 {1e9 + 0.1, "T1000000000.10"},
                 {-99999999.99, "T-99999999.99"}};
    for (const Case& c : cases) {
        TParsedTransaction T;
        T.SetAmount(c.amount);
        EXPECT_EQ(LinesStartingWith(Record(T, kQuicken2017), 'T'), Lines{c.tLine}) << c.amount;
    }
}

TEST_F(QIFWriterTest, ItemLinesAndInvestmentActionNames) {
    Lines lines{"x"};
    // An item line is the prefix plus the value and is appended only when the value is non-empty,
    // so the first call adds nothing.
    TQIFParser::TransactionItemToQIF(lines, "M", "");
    TQIFParser::TransactionItemToQIF(lines, "M", "memo");
    EXPECT_EQ(lines, (Lines{"x", "Mmemo"}));

    struct Case {
        // Actions are trimmed and upper-cased. Names starting with BUY map to BUY and SELL names
        // to SELL unless the whole name is BUYX or SELLX; "BUYXY" still maps to BUY. Other names
        // pass through upper-cased.
        const char *raw, *expected;
    } cases[] = {{"BUYSTOCK", "BUY"},  {" buymf ", "BUY"}, {"BUYX", "BUYX"},         {"buyx", "BUYX"},
                 {"SELLOPT", "SELL"},  {"SELLX", "SELLX"}, {"ReinvDiv", "REINVDIV"}, {"", ""},
                 {"Income", "INCOME"}, {"BUYXY", "BUY"}};
    for (const Case& c : cases) EXPECT_EQ(TQIFParser::GetInvestmentAction(c.raw), c.expected) << c.raw;
}

}  // namespace
}  // namespace tessaline
