// The OFX writer piece by piece: settings and value lists, tags, dates, account blocks,
// transaction records, generated references, split parts and the security list.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OFXWriterFixture.h"
#include "TestLocales.h"
#include "engine/utils_cmd.h"

namespace tessaline {
namespace {

using tessaline::PrintTo;  // table rows print as their names

using namespace ofxwritertest;

// Compares whole lines exactly, so a line that merely starts with the text does not count; the
// absence checks in the account test use a starts-with test instead.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// ------------------------------------------------------------------ settings and lists

TEST_F(OFXWriterTest, LoadValuesAndModuleStart) {
    // These are the writer settings as each test sees them at its start. The version ids are still
    // negative here because FillOFXVersions and FillQFXVersions, exercised in the next tests, are
    // what move them to list positions.
    const TOFXWriterSettings& S = TOFXParser::WriterSettings();
    EXPECT_EQ(S.OFXVersion, 0);
    EXPECT_EQ(S.QFXVersion, -3);
    EXPECT_EQ(S.Encoding, "Western");
    EXPECT_TRUE(S.LimitMemo);  // set by the module start
    EXPECT_EQ(S.MemoLimit, 255);
    EXPECT_TRUE(S.NonNumericChecks);
    EXPECT_TRUE(S.PayeeMemoDuplicate);
    EXPECT_TRUE(S.SplitTransactionsSeparate);
    EXPECT_EQ(OFXVersionRegular, 0);
    EXPECT_EQ(OFXVersionPeachTree, -2);
    EXPECT_EQ(QFXVersionYNAB, -2);
}

// Blank or empty ids are not stored: the getters fall back to the built-in defaults. Any other id
// is trimmed of outer blanks before it is stored.
TEST_F(OFXWriterTest, SettersTrimAndRestoreDefaults) {
    TOFXParser::SetDefaultAccountID("  ");
    TOFXParser::SetDefaultBankID("");
    EXPECT_EQ(TOFXParser::GetDefaultAccountID(), "10000001");
    EXPECT_EQ(TOFXParser::GetDefaultBankID(), "122000661");
    TOFXParser::SetDefaultAccountID(" 42 ");
    TOFXParser::SetDefaultBankID(" 7 ");
    EXPECT_EQ(TOFXParser::GetDefaultAccountID(), "42");
    EXPECT_EQ(TOFXParser::GetDefaultBankID(), "7");
    // An empty default currency is stored as given, unlike the ids. The NoCurrencyAnywhereNoLine
    // account row relies on this to drop the CURDEF line.
    TOFXParser::SetDefaultCurrency("");
    EXPECT_EQ(TOFXParser::GetDefaultCurrency(), "");
    // The currency argument becomes the default even with forcing off, so only the flag depends on
    // the first argument.
    TOFXParser::SetForceCurrency(false, "EUR");
    EXPECT_EQ(TOFXParser::GetDefaultCurrency(), "EUR");
    EXPECT_FALSE(TOFXParser::WriterSettings().ForceCurrency);
    TOFXParser::SetBranchID(" 9 ");
    EXPECT_EQ(TOFXParser::WriterSettings().BranchID, "9");
    // The type text comes back unchanged, with no upper-casing; the TypeZeroUnknownDefaultTextKept
    // row shows it written as given.
    TOFXParser::SetDefaultAccountType("savings");
    EXPECT_EQ(TOFXParser::GetDefaultAccountType(), "savings");
}

// The list is seeded with two entries, so a size of 11 shows that FillOFXVersions clears the list
// before appending rather than adding to it.
TEST_F(OFXWriterTest, VersionListsEmptyFirstAndSetIds) {
    std::vector<std::string> list = {"old", "older"};
    TOFXParser::FillOFXVersions(list);
    ASSERT_EQ(list.size(), 11u);
    EXPECT_EQ(list[7], "PeachTree");
    EXPECT_EQ(list[8], "Dom\u00ednio Cont\u00e1bil");
    // Filling the list also moves the version ids from their starting values to positions in it.
    // The PeachTreeChosenBeforeFillSelectsNothing date row shows that passing 7 before any fill
    // matches no version.
    EXPECT_EQ(OFXVersionPeachTree, 7);
    EXPECT_EQ(OFXVersionSimplyAccounting, 10);
    // The same vector is reused; six entries after the QFX fill again show that the earlier eleven
    // were cleared.
    TOFXParser::FillQFXVersions(list);
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[5], "As regular QFX");
    EXPECT_EQ(QFXVersionYNAB, 4);
    TOFXParser::FillOFXEncoding(list);
    // Encoding names in list order. Spelling matters: NormalizeASCII acts only on the exact text
    // "Western".
    EXPECT_EQ(list, (std::vector<std::string>{"Western", "UTF8", "Polish", "Hebrew", "Japanese"}));
}

// Currencies are not de-duplicated, so USD appears first and once more later, for 174 entries in
// all. The seeded XYZ is gone because the list is cleared first.
TEST_F(OFXWriterTest, CurrenciesKeepTheirDuplicates) {
    std::vector<std::string> list = {"XYZ"};
    TOFXParser::FillCurrencies(list);
    ASSERT_EQ(list.size(), 174u);
    EXPECT_EQ(list.front(), "USD");
    EXPECT_EQ(list[6], "BRL");
    EXPECT_EQ(list.back(), "ZWD");
    EXPECT_EQ(std::count(list.begin(), list.end(), "USD"), 2);
    EXPECT_EQ(std::count(list.begin(), list.end(), "XYZ"), 0);
}

// Input is trimmed and its case ignored. As the three calls show, a buy action folds to BUY, Sell
// becomes SELL, and any other text comes back upper-cased as it stands.
TEST_F(OFXWriterTest, GetInvestmentActionFoldsBuyAndSell) {
    EXPECT_EQ(TOFXParser::GetInvestmentAction("  buystock "), "BUY");
    EXPECT_EQ(TOFXParser::GetInvestmentAction("Sell"), "SELL");
    EXPECT_EQ(TOFXParser::GetInvestmentAction("reinvest"), "REINVEST");
}

// ------------------------------------------------------------------ tags and text

struct TagRow {
    const char* name;
    // Sets the global CloseAllTags switch before the call, so it affects every leaf written
    // afterwards.
    bool closeAll;
    // Asks AddOFXTag to close only this leaf. Either this flag or closeAll is enough to get the
    // closing tag.
    bool closeThis;
    std::string value;
    const char* expected;  // nullptr: no line
};

// Values are trimmed before writing (" 0 " gives "0"), and a value that is empty after trimming
// writes no line at all, not even a bare tag. CR LF becomes two blanks, one per character. The
// control-character value is built with an explicit length of 11 so the embedded NUL stays in the
// string. The literal is split after \x1b and \x7f because a hex escape would otherwise swallow
// the following hex digits e and f.
const TagRow kTagRows[] = {
    {"PlainLeaf", false, false, " 0 ", "<CODE>0"},
    {"EmptyDropsLine", false, false, "", nullptr},
    {"BlankDropsLine", false, false, " \t\r\n", nullptr},
    {"CloseAllTags", true, false, "0", "<CODE>0</CODE>"},
    {"CloseThisTag", false, true, "0", "<CODE>0</CODE>"},
    {"LineBreakBecomesBlank", false, false, "12\r\n34", "<CODE>12  34"},
    // Readers refuse them as markup (libofx: "non SGML character") and cut the value.
    {"ControlCharactersBecomeBlanks", false, false,
     std::string("a\vb\fc\0d\x1b"
                 "e\x7f"
                 "f",
                 11),
     "<CODE>a b c d e f"},
    {"MarkupBecomesEntities", false, false, "A&B<C>", "<CODE>A&amp;B&lt;C&gt;"},
};

class AddOFXTagTest : public OFXWriterTest, public ::testing::WithParamInterface<TagRow> {};

// The tag is passed with its angle brackets, and the closing tag the rows expect is built from
// that same name.
TEST_P(AddOFXTagTest, WritesOneLeaf) {
    const TagRow& r = GetParam();
    TOFXParser::SetCloseAllTags(r.closeAll);
    TOFXLines lines;
    TOFXParser::AddOFXTag(lines, "<CODE>", r.value, r.closeThis);
    // A count of zero shows that a dropped value leaves the list untouched.
    if (r.expected == nullptr)
        EXPECT_EQ(lines.Count(), 0u);
    else
        EXPECT_EQ(LinesOf(lines), std::vector<std::string>{r.expected});
}

INSTANTIATE_TEST_SUITE_P(Rows, AddOFXTagTest, ::testing::ValuesIn(kTagRows), RowName());

// Escaping is not idempotent: an existing entity has its ampersand escaped again, so raw text must
// pass through it exactly once.
TEST_F(OFXWriterTest, EscapeAndNormalize) {
    EXPECT_EQ(EscapeOFXString("A&B<C>"), "A&amp;B&lt;C&gt;");
    EXPECT_EQ(EscapeOFXString("&amp;"), "&amp;amp;");
    // Under Western the two-byte é becomes a single question mark and the tab becomes a blank. DEL
    // is left here; the record rows show it turned into a blank later, when the leaf is written.
    EXPECT_EQ(TOFXParser::NormalizeASCII("Caf\u00e9\tbar\x7f"), "Caf? bar\x7f");
    TOFXParser::SetEncoding("western");  // not exactly "Western": no normalisation
    EXPECT_EQ(TOFXParser::NormalizeASCII("Caf\u00e9\t"), "Caf\u00e9\t");
}

// ------------------------------------------------------------------ dates

struct DateRow {
    const char* name;
    int version;             // list position, -1 leaves the lists unfilled
    int setVersionUnfilled;  // with version -1: passed to SetOFXVersion anyway
    // Offset from UTC in minutes, positive east; the written zone holds whole hours only.
    int zoneMinutes;
    // Zero asks for the current moment instead of a fixed date.
    double date;
    // Selects OFXDateToStrShort, which drops the time of day and the milliseconds but keeps the
    // zone.
    bool shortForm;
    const char* expected;
};

// Zone hours are truncated toward zero, not rounded: 330 minutes gives [5] and -570 gives [-9].
// 780 minutes would give 13, but the bracket stops at 12. kPeachTree writes the bare day without a
// zone in both forms, kMSMoney99 drops milliseconds and zone, and kDominio keeps the zone but
// drops milliseconds. A zero date and the unformattable 1e12 both fall back to the current moment,
// except under kPeachTree, where zero is formatted as it stands.
const DateRow kDateRows[] = {
    {"RegularBehind5", -1, 0, -300, Moment(2024, 3, 15), false, "20240315000000.000[-5]"},
    {"ShortBehind5", -1, 0, -300, Moment(2024, 3, 15), true, "20240315[-5]"},
    {"PeachTree", kPeachTree, 0, -300, Moment(2024, 3, 15), false, "20240315"},
    {"PeachTreeShort", kPeachTree, 0, -300, Moment(2024, 3, 15), true, "20240315"},
    {"MSMoney99", kMSMoney99, 0, -300, Moment(2024, 3, 15), false, "20240315000000"},
    {"Dominio", kDominio, 0, -300, Moment(2024, 3, 15), false, "20240315000000[-5]"},
    {"Ahead530", -1, 0, 330, Moment(2024, 3, 15, 8, 9, 10), false, "20240315080910.000[5]"},
    {"Behind930", -1, 0, -570, Moment(2024, 3, 15), false, "20240315000000.000[-9]"},
    {"Ahead13CappedAt12", -1, 0, 780, Moment(2024, 3, 15), false, "20240315000000.000[12]"},
    {"ZeroDateIsNow", -1, 0, -300, 0, false, "20240315120000.000[-5]"},
    {"ZeroDateUnderPeachTreeUnchanged", kPeachTree, 0, -300, 0, false, "18991230"},
    {"PeachTreeChosenBeforeFillSelectsNothing", -1, 7, -300, Moment(2024, 3, 15), false,
     "20240315000000.000[-5]"},
    {"UnformattableFallsBackToNow", -1, 0, -300, 1e12, false, "20240315120000.000[-5]"},
};

class OFXDateTest : public OFXWriterTest, public ::testing::WithParamInterface<DateRow> {};

TEST_P(OFXDateTest, FormatsDateAndZone) {
    const DateRow& r = GetParam();
    // Rows with a list position go through ChooseOFXVersion. The others call SetOFXVersion
    // directly, which lets one row pass 7 while the ids are still unassigned.
    if (r.version >= 0)
        ChooseOFXVersion(r.version);
    else
        TOFXParser::SetOFXVersion(r.setVersionUnfilled);
    // Fixes the zone so the bracket in the expected text does not depend on the machine running
    // the test.
    platform::SetFixedUtcOffset(r.zoneMinutes);
    EXPECT_EQ(r.shortForm ? TOFXParser::OFXDateToStrShort(r.date) : TOFXParser::OFXDateToStr(r.date, ""),
              r.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, OFXDateTest, ::testing::ValuesIn(kDateRows), RowName());

// ------------------------------------------------------------------ account blocks

struct AccountRow {
    const char* name;
    // Runs before the transaction is built, to change writer settings for this row only. The
    // capture-free lambdas in the table convert to this plain function pointer.
    void (*configure)();
    // Account kind as a number. The rows show 1 written as a checking statement, 2 as a card
    // statement, 4 as an investment statement and 7 as a credit line, while 0 takes the default
    // account type.
    uint8_t type;
    const char* currency;
    const char* bankId;
    const char* accountId;
    const char* targetId;
    // Lines that must appear somewhere, matched exactly; their order is not checked.
    std::vector<std::string> present;
    // Prefixes that no written line may start with, so "<CURDEF>" rules out the tag with any
    // value.
    std::vector<std::string> absent;
};

// Configure step for rows that keep the writer settings as the test starts with them.
void NoSettings() {}

// The source bank id is replaced by the default unless KeepAsInSource is on, which keeps it
// trimmed. Commas in the lambdas run both setters in order. Currency is upper-cased, and a forced
// currency wins over the account's own. The target id replaces the account id with hyphens and
// outer blanks removed. An empty id takes the default, but one made only of hyphens ends up empty
// and its line is dropped. CloseAllTags closes leaves, never aggregates. Investment statements
// write no LEDGERBAL.
const AccountRow kAccountRows[] = {
    {"BankDefaults",
     NoSettings,
     1,
     "",
     "999",
     "1",
     "",
     {"<BANKMSGSRSV1>", "<STMTTRNRS>", "<STMTRS>", "<CURDEF>USD", "<BANKACCTFROM>", "<BANKID>122000661",
      "<ACCTID>1", "<ACCTTYPE>CHECKING", "<BANKTRANLIST>", "<LEDGERBAL>", "<BALAMT>-1234.50", "<MESSAGE>OK"},
     {"<BRANCHID>", "<BROKERID>"}},
    {"KeepAsInSourceAndBranch",
     [] { TOFXParser::SetKeepAsInSource(true), TOFXParser::SetBranchID("77"); },
     1,
     "",
     " 999 ",
     "1",
     "",
     {"<BANKID>999", "<BRANCHID>77"},
     {}},
    {"TypeZeroSavingsByDefault",
     [] { TOFXParser::SetDefaultAccountType("SAVINGS"); },
     0,
     "",
     "",
     "1",
     "",
     {"<STMTRS>", "<ACCTTYPE>SAVINGS"},
     {}},
    {"TypeZeroUnknownDefaultTextKept",
     [] { TOFXParser::SetDefaultAccountType("Brokerage"); },
     0,
     "",
     "",
     "1",
     "",
     {"<STMTRS>", "<ACCTTYPE>Brokerage"},
     {}},
    {"CreditLine", NoSettings, 7, "", "", "1", "", {"<ACCTTYPE>CREDITLINE"}, {}},
    {"Card",
     NoSettings,
     2,
     "",
     "",
     "1",
     "",
     {"<CREDITCARDMSGSRSV1>", "<CCSTMTTRNRS>", "<CCSTMTRS>", "<CCACCTFROM>", "<BANKTRANLIST>",
      "</CCACCTFROM>"},
     {"<BANKID>122000661", "<ACCTTYPE>CHECKING"}},
    {"Investment",
     NoSettings,
     4,
     "",
     "",
     "1",
     "",
     {"<INVSTMTMSGSRSV1>", "<INVSTMTTRNRS>", "<INVSTMTRS>", "<INVACCTFROM>", "<BROKERID>1", "<INVTRANLIST>",
      "<DTASOF>20240310000000.000[-5]", "</INVTRANLIST>"},
     {"<LEDGERBAL>", "<BANKID>122000661", "<ACCTTYPE>CHECKING"}},
    {"LowerCaseCurrencyUpperCased", NoSettings, 1, "cad", "", "1", "", {"<CURDEF>CAD"}, {}},
    {"ForcedCurrency",
     [] { TOFXParser::SetForceCurrency(true, "eur"); },
     1,
     "cad",
     "",
     "1",
     "",
     {"<CURDEF>EUR"},
     {}},
    {"NoCurrencyAnywhereNoLine",
     [] { TOFXParser::SetDefaultCurrency(""); },
     1,
     "",
     "",
     "1",
     "",
     {},
     {"<CURDEF>"}},
    {"TargetIdLosesHyphensAndOuterBlanks",
     NoSettings,
     1,
     "",
     "",
     "1",
     " 12-345 678 ",
     {"<ACCTID>12345 678"},
     {}},
    {"NoIdTakesDefault", NoSettings, 1, "", "", "", "", {"<ACCTID>10000001"}, {}},
    {"HyphensOnlyDropsLine", NoSettings, 1, "", "", "---", "", {"</BANKACCTFROM>"}, {"<ACCTID>"}},
    {"AmpersandInNumberEscaped", NoSettings, 1, "", "", "A&B", "", {"<ACCTID>A&amp;B"}, {}},
    {"DominioHasNoMessage",
     [] { ChooseOFXVersion(kDominio); },
     1,
     "",
     "",
     "1",
     "",
     {"<CODE>0"},
     {"<MESSAGE>OK"}},
    {"CloseAllTagsLeavesAggregatesAlone",
     [] { TOFXParser::SetCloseAllTags(true); },
     1,
     "",
     "",
     "1",
     "",
     {"<CODE>0</CODE>", "<STMTRS>", "<LEDGERBAL>", "<BALAMT>-1234.50</BALAMT>"},
     {}},
};

class AccountBlockTest : public OFXWriterTest, public ::testing::WithParamInterface<AccountRow> {};

TEST_P(AccountBlockTest, WritesTheKindsAggregates) {
    const AccountRow& r = GetParam();
    r.configure();
    auto* T = new TParsedTransaction("acct", "statement.ofx");
    // The transaction's date supplies DTASOF in the investment statement, written here at zone -5.
    T->SetDate(Moment(2024, 3, 10));
    TParsedAccount* A = T->Account();
    A->SetAccountType(r.type);
    A->SetCurrency(r.currency);
    A->SetBankID(r.bankId);
    A->SetAccountID(r.accountId);
    A->SetTargetAccountID(r.targetId);
    // Written with two decimals as -1234.50 in the bank and card ledger balance.
    A->SetBalance(-1234.5);

    TOFXLines lines;
    // Calls follow nesting order, with the type wrapper outermost, so the opening and closing
    // lines pair up into one complete block.
    TOFXParser::AddAccountTypeHeader(lines, A);
    TOFXParser::AddAccountHeader(lines, A);
    TOFXParser::AddAccountFooter(lines, A);
    TOFXParser::AddAccountTypeFooter(lines, A);
    const std::vector<std::string> written = LinesOf(lines);
    for (const std::string& line : r.present) EXPECT_TRUE(Has(written, line)) << line;
    for (const std::string& prefix : r.absent)
        for (const std::string& line : written) EXPECT_NE(line.rfind(prefix, 0), 0u) << line;
}

INSTANTIATE_TEST_SUITE_P(Rows, AccountBlockTest, ::testing::ValuesIn(kAccountRows), RowName());

TEST_F(OFXWriterTest, HeaderIsTheSameUnderEveryVersion) {
    // Three versions are tried to show the header does not vary with the chosen version; the text
    // argument also leaves these lines unchanged.
    for (int version : {kRegular, kPeachTree, kYNAB}) {
        ChooseOFXVersion(version);
        TOFXLines lines;
        TOFXParser::AddOFXHeader(lines, "ignored");
        const std::vector<std::string> written = LinesOf(lines);
        // Indices are zero-based: index 9 is the blank line that separates the header from the
        // <OFX> root at index 10.
        ASSERT_GE(written.size(), 11u);
        EXPECT_EQ(written[1], "DATA:OFXSGML");
        EXPECT_EQ(written[2], "VERSION:102");
        EXPECT_EQ(written[5], "CHARSET:1252");
        EXPECT_EQ(written[9], "");
        EXPECT_EQ(written[10], "<OFX>");
    }
}

struct CharsetRow {
    const char* name;
    const char* encoding;
    // Expected at index 4, the fifth header line, hence the field's name.
    const char* line5;
    const char* line6;
};

// Unlike NormalizeASCII, the header treats lower-case western like Western. Polish is declared as
// code page 1252 as well. Unicode, which FillOFXEncoding does not list, is declared the same way
// as UTF8.
const CharsetRow kCharsetRows[] = {
    {"Western", "Western", "ENCODING:USASCII", "CHARSET:1252"},
    {"Polish", "Polish", "ENCODING:USASCII", "CHARSET:1252"},
    {"LowerCaseWestern", "western", "ENCODING:USASCII", "CHARSET:1252"},
    {"Hebrew", "Hebrew", "ENCODING:USASCII", "CHARSET:1255"},
    {"Japanese", "Japanese", "ENCODING:USASCII", "CHARSET:932"},
    {"UTF8", "UTF8", "ENCODING:UTF-8", "CHARSET:CSUNICODE"},
    {"Unicode", "Unicode", "ENCODING:UTF-8", "CHARSET:CSUNICODE"},
};

class HeaderCharsetTest : public OFXWriterTest, public ::testing::WithParamInterface<CharsetRow> {};

TEST_P(HeaderCharsetTest, DeclaresTheEncoding) {
    TOFXParser::SetEncoding(GetParam().encoding);
    TOFXLines lines;
    TOFXParser::AddOFXHeader(lines, "");
    const std::vector<std::string> written = LinesOf(lines);
    EXPECT_EQ(written[4], GetParam().line5);
    EXPECT_EQ(written[5], GetParam().line6);
}

INSTANTIATE_TEST_SUITE_P(Rows, HeaderCharsetTest, ::testing::ValuesIn(kCharsetRows), RowName());

// ------------------------------------------------------------------ transaction records

struct RecordRow {
    const char* name;
    void (*configure)();
    uint8_t accountType;
    double amount;
    const char* payee;
    const char* memo;
    // Goes to CHECKNUM when written, and decides whether a bank record is a CHECK.
    const char* checkNum;
    // Written as the FITID.
    const char* reference;
    // Appended to the memo after a blank, as the SecondReferenceAfterTheCut row shows.
    const char* reference2;
    std::vector<std::string> expected;  // the lines between <STMTTRN> and </STMTTRN>
};

// Every record row is dated to the same day at zone -5, and this is the line that date produces.
const char* const kPosted = "<DTPOSTED>20240315000000.000[-5]";
// Forty characters, eight more than the 32-character payee limit.
const std::string k40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789WXYZ";

// A positive amount is CREDIT and zero or negative is DEBIT. A check number makes a bank record
// CHECK even at zero, and -0.001 rounds to 0.00 without a minus sign. Card accounts never write
// CHECK or CHECKNUM. With no memo, the payee is copied into MEMO, except on checks. A non-numeric
// check number is accepted by default and named "CHECK ABC" when there is no payee. Once refused,
// the record turns DEBIT, drops its number and gets the name No Payee. Payees are cut to 32
// characters, except under kYNAB in either list.
const RecordRow kRecordRows[] = {
    {"CreditWithPayeeGetsMemo",
     NoSettings,
     1,
     12.5,
     "SHOP",
     "",
     "",
     "F1",
     "",
     {"<TRNTYPE>CREDIT", kPosted, "<TRNAMT>12.50", "<FITID>F1", "<NAME>SHOP", "<MEMO>SHOP"}},
    {"ZeroAmountIsDebit",
     NoSettings,
     1,
     0,
     "SHOP",
     "M",
     "",
     "F1",
     "",
     {"<TRNTYPE>DEBIT", kPosted, "<TRNAMT>0.00", "<FITID>F1", "<NAME>SHOP", "<MEMO>M"}},
    {"ZeroAmountCheck",
     NoSettings,
     1,
     0,
     "SHOP",
     "M",
     "101",
     "F1",
     "",
     {"<TRNTYPE>CHECK", kPosted, "<TRNAMT>0.00", "<FITID>F1", "<CHECKNUM>101", "<NAME>SHOP", "<MEMO>M"}},
    {"TinyNegativeIsNoMinusZero",
     NoSettings,
     1,
     -0.001,
     "SHOP",
     "M",
     "",
     "F1",
     "",
     {"<TRNTYPE>DEBIT", kPosted, "<TRNAMT>0.00", "<FITID>F1", "<NAME>SHOP", "<MEMO>M"}},
    {"CardNeverChecks",
     NoSettings,
     2,
     -5,
     "SHOP",
     "M",
     "1001",
     "F1",
     "",
     {"<TRNTYPE>DEBIT", kPosted, "<TRNAMT>-5.00", "<FITID>F1", "<NAME>SHOP", "<MEMO>M"}},
    {"NonNumericCheckByDefault",
     NoSettings,
     1,
     -5,
     "",
     "",
     "ABC",
     "F1",
     "",
     {"<TRNTYPE>CHECK", kPosted, "<TRNAMT>-5.00", "<FITID>F1", "<CHECKNUM>ABC", "<NAME>CHECK ABC"}},
    {"NonNumericCheckRefused",
     [] { TOFXParser::SetNonNumericChecks(false); },
     1,
     -5,
     "",
     "",
     "ABC",
     "F1",
     "",
     {"<TRNTYPE>DEBIT", kPosted, "<TRNAMT>-5.00", "<FITID>F1", "<NAME>No Payee"}},
    {"CheckWithPayeeHasNoMemo",
     NoSettings,
     1,
     -5,
     "SHOP",
     "",
     "1001",
     "F1",
     "",
     {"<TRNTYPE>CHECK", kPosted, "<TRNAMT>-5.00", "<FITID>F1", "<CHECKNUM>1001", "<NAME>SHOP"}},
    {"CheckNumberCutTo12",
     NoSettings,
     1,
     -5,
     "SHOP",
     "M",
     "123456789012345",
     "F1",
     "",
     {"<TRNTYPE>CHECK", kPosted, "<TRNAMT>-5.00", "<FITID>F1", "<CHECKNUM>123456789012", "<NAME>SHOP",
      "<MEMO>M"}},
    {"XeroNeverCheck",
     [] { ChooseOFXVersion(kXero); },
     1,
     -5,
     "SHOP",
     "M",
     "7",
     "F1",
     "",
     {"<TRNTYPE>DEBIT", kPosted, "<TRNAMT>-5.00", "<FITID>F1", "<CHECKNUM>7", "<NAME>SHOP", "<MEMO>M"}},
    {"PayeeCutTo32",
     NoSettings,
     1,
     -5,
     k40.c_str(),
     "M",
     "",
     "F1",
     "",
     {"<TRNTYPE>DEBIT", kPosted, "<TRNAMT>-5.00", "<FITID>F1", "<NAME>" + k40.substr(0, 32), "<MEMO>M"}},
    {"PayeeWholeUnderYNAB",
     [] { ChooseOFXVersion(kYNAB); },
     1,
     -5,
     k40.c_str(),
     "M",
     "",
     "F1",
     "",
     {"<TRNTYPE>DEBIT", kPosted, "<TRNAMT>-5.00", "<FITID>F1", "<NAME>" + k40, "<MEMO>M"}},
    {"PayeeWholeUnderQFXYNAB",
     [] { ChooseOFXVersion(kRegular), TOFXParser::SetQFXVersion(kQFXYNAB); },
     1,
     -5,
     k40.c_str(),
     "M",
     "",
     "F1",
     "",
     {"<TRNTYPE>DEBIT", kPosted, "<TRNAMT>-5.00", "<FITID>F1", "<NAME>" + k40, "<MEMO>M"}},
    {"Utf8PayeeNeverSplitInsideACharacter",
     [] { TOFXParser::SetEncoding("UTF8"); },
     1,
     -5,
     "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
     "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
     "\u00e9",
     "M",
     "",
     "F1",
     "",
     {"<TRNTYPE>DEBIT", kPosted, "<TRNAMT>-5.00", "<FITID>F1",
      "<NAME>\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
      "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
      "<MEMO>M"}},
    {"WesternNormalisesToAscii",
     NoSettings,
     1,
     -5,
     "Caf\u00e9\tNoir",
     "cr\u00e8me",
     "",
     "F1",
     "",
     {"<TRNTYPE>DEBIT", kPosted, "<TRNAMT>-5.00", "<FITID>F1", "<NAME>Caf? Noir", "<MEMO>cr?me"}},
    {"AmpersandBecomesBlankInPayeeAndMemo",
     NoSettings,
     1,
     -5,
     "A&B",
     "C&D",
     "",
     "F1",
     "",
     {"<TRNTYPE>DEBIT", kPosted, "<TRNAMT>-5.00", "<FITID>F1", "<NAME>A B", "<MEMO>C D"}},
    {"BreakTagsAndBracketsRemoved",
     NoSettings,
     1,
     -5,
     "<b>SHOP</b>",
     "one<BR>two<bR>",
     "",
     "F1",
     "",
     {"<TRNTYPE>DEBIT", kPosted, "<TRNAMT>-5.00", "<FITID>F1", "<NAME>bSHOP/b", "<MEMO>onetwo"}},
    {"SecondReferenceAfterTheCut",
     [] { TOFXParser::SetLimitMemo(false, 5); },
     1,
     -5,
     "SHOP",
     "ABCDEFGH",
     "",
     "F1",
     "REF&2",
     {"<TRNTYPE>DEBIT", kPosted, "<TRNAMT>-5.00", "<FITID>F1", "<NAME>SHOP", "<MEMO>ABCDE REF&amp;2"}},
    {"SwitchPayeeAndMemo",
     [] { TOFXParser::SetSwitchPayeeDescription(true); },
     1,
     -5,
     "SHOP",
     "M",
     "",
     "F1",
     "",
     {"<TRNTYPE>DEBIT", kPosted, "<TRNAMT>-5.00", "<FITID>F1", "<NAME>M", "<MEMO>SHOP"}},
    {"DescriptionAppendedToPayee",
     [] { TOFXParser::SetAddDescriptionToPayee(true); },
     1,
     -5,
     "SHOP",
     "M",
     "",
     "F1",
     "",
     {"<TRNTYPE>DEBIT", kPosted, "<TRNAMT>-5.00", "<FITID>F1", "<NAME>SHOP M", "<MEMO>M"}},
    {"PayeeFromMemoCleanedUp",
     NoSettings,
     1,
     -5,
     "",
     "COFFEE SHOP 03/14/2024",
     "",
     "F1",
     "",
     {"<TRNTYPE>DEBIT", kPosted, "<TRNAMT>-5.00", "<FITID>F1", "<NAME>COFFEE SHOP",
      "<MEMO>COFFEE SHOP 03/14/2024"}},
    {"NoDuplication",
     [] { TOFXParser::SetPayeeMemoDuplicate(false); },
     1,
     -5,
     "",
     "",
     "",
     "F1",
     "",
     {"<TRNTYPE>DEBIT", kPosted, "<TRNAMT>-5.00", "<FITID>F1"}},
    {"DominioCheckNumberAndName",
     [] { ChooseOFXVersion(kDominio); },
     2,
     -5,
     "SHOP",
     "SHOP at noon",
     "",
     "F1",
     "",
     {"<TRNTYPE>DEBIT", "<DTPOSTED>20240315000000[-5]", "<TRNAMT>-5.00", "<FITID>F1", "<CHECKNUM>202403157",
      "<MEMO>SHOP at noon"}},
    {"DominioNameKeptWhenMemoDiffers",
     [] { ChooseOFXVersion(kDominio); },
     1,
     5,
     "SHOP",
     "Paid",
     "",
     "F1",
     "",
     {"<TRNTYPE>CREDIT", "<DTPOSTED>20240315000000[-5]", "<TRNAMT>5.00", "<FITID>F1", "<CHECKNUM>202403157",
      "<NAME>SHOP", "<MEMO>Paid"}},
    {"LineBreaksNeverSplitALeaf",
     [] { TOFXParser::SetEncoding("UTF8"); },
     1,
     -5,
     "SHOP\r\n<MEMO>X",
     "a\nb",
     "",
     "F\r1",
     "",
     {"<TRNTYPE>DEBIT", kPosted, "<TRNAMT>-5.00", "<FITID>F 1", "<NAME>SHOP  MEMOX", "<MEMO>a b"}},
    {"ControlCharactersBecomeBlanksUnderEveryEncoding",
     [] { TOFXParser::SetEncoding("Japanese"); },
     1,
     -5,
     "SH\x7fOP",
     "M1\vM2\fM3\x01M4",
     "",
     "F\t1",
     "",
     {"<TRNTYPE>DEBIT", kPosted, "<TRNAMT>-5.00", "<FITID>F 1", "<NAME>SH OP", "<MEMO>M1 M2 M3 M4"}},
    {"MarkupInReferenceAndCheckEscaped",
     NoSettings,
     1,
     -5,
     "SHOP",
     "M",
     "1&2",
     "A&B",
     "",
     {"<TRNTYPE>CHECK", kPosted, "<TRNAMT>-5.00", "<FITID>A&amp;B", "<CHECKNUM>1&amp;2", "<NAME>SHOP",
      "<MEMO>M"}},
    {"CloseAllTags",
     [] { TOFXParser::SetCloseAllTags(true); },
     1,
     -5,
     "SHOP",
     "M",
     "",
     "F1",
     "",
     {"<TRNTYPE>DEBIT</TRNTYPE>", "<DTPOSTED>20240315000000.000[-5]</DTPOSTED>", "<TRNAMT>-5.00</TRNAMT>",
      "<FITID>F1</FITID>", "<NAME>SHOP</NAME>", "<MEMO>M</MEMO>"}},
    {"LocaleDecimalSeparator",
     [] { platform::SetLocale(testlocales::GermanLocale()); },
     1,
     -1234.5,
     "SHOP",
     "M",
     "",
     "F1",
     "",
     {"<TRNTYPE>DEBIT", kPosted, "<TRNAMT>-1234,50", "<FITID>F1", "<NAME>SHOP", "<MEMO>M"}},
};

// In payee and memo an ampersand becomes a blank, whereas in FITID, CHECKNUM and the appended
// second reference it is escaped as &amp;. Break tags are removed whatever their case, and other
// angle brackets are dropped, leaving the text between them. Line breaks and control characters
// become one blank each, under every encoding. Under UTF8 the payee is cut by character, so 33 é
// become 32. Under kXero the record stays DEBIT but its CHECKNUM is still written.
class RecordTest : public OFXWriterTest, public ::testing::WithParamInterface<RecordRow> {};

TEST_P(RecordTest, WritesOneRecord) {
    const RecordRow& r = GetParam();
    r.configure();
    auto* T = new TParsedTransaction("acct", "statement.ofx");
    T->Account()->SetAccountType(r.accountType);
    // The row number feeds the kDominio CHECKNUM: 7 is appended to the date digits. Under kDominio
    // the NAME line is also dropped when the memo begins with the payee, and kept when the memo
    // differs.
    T->SetRow(7);
    T->SetDate(Moment(2024, 3, 15));
    T->SetAmount(r.amount);
    // With an empty payee, NAME is taken from the memo minus its trailing date, as the
    // PayeeFromMemoCleanedUp row shows. With PayeeMemoDuplicate off, neither NAME nor MEMO is
    // written.
    T->SetPayee(r.payee);
    T->SetMemo(r.memo);
    T->SetCheckNum(r.checkNum);
    T->SetReference(r.reference);
    T->SetReference2(r.reference2);

    TOFXLines lines;
    TOFXParser::AddTransaction(lines, T);
    // Rows list only the inner lines; the wrapper is added here so each row stays short.
    std::vector<std::string> expected = {"<STMTTRN>"};
    expected.insert(expected.end(), r.expected.begin(), r.expected.end());
    expected.push_back("</STMTTRN>");
    EXPECT_EQ(LinesOf(lines), expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, RecordTest, ::testing::ValuesIn(kRecordRows), RowName());

TEST_F(OFXWriterTest, CleanedCheckNumberIsStoredBack) {
    auto* T = new TParsedTransaction("acct", "statement.ofx");
    T->SetAmount(-5);
    // The break tag inside the number is removed when the record is written, leaving 1001.
    T->SetCheckNum("10<br>01");
    // Clearing the flag first is what lets the test see that writing the record set it again.
    T->SetNotTouched();
    TOFXLines lines;
    // Writing stores the cleaned number back into the transaction, so the transaction changes as a
    // side effect of output.
    TOFXParser::AddTransaction(lines, T);
    EXPECT_EQ(T->CheckNum(), "1001");
    EXPECT_TRUE(T->isTouched());
    EXPECT_TRUE(Has(LinesOf(lines), "<CHECKNUM>1001"));
}

// ------------------------------------------------------------------ generated references

std::vector<std::string> FitIds(const TOFXLines& lines) {
    std::vector<std::string> ids;
    for (std::string_view l : lines.Lines())
        if (l.rfind("<FITID>", 0) == 0) ids.emplace_back(l.substr(7));
    return ids;
}

// Each call builds a fresh transaction with the same date, amount and payee, so any difference
// between FITIDs comes from the writer, not the data.
TParsedTransaction* Coffee(const char* payee = "Coffee") {
    auto* T = new TParsedTransaction("acct", "statement.ofx");
    T->SetDate(Moment(2024, 3, 15));
    T->SetAmount(-3.2);
    T->SetPayee(payee);
    return T;
}

TEST_F(OFXWriterTest, TimeStampReferencesCarryTheRunsCounter) {
    // The first has no reference, so the writer generates one; the second keeps its own until
    // unique references are switched on.
    TParsedTransaction* first = Coffee();
    TParsedTransaction* second = Coffee();
    second->SetReference("KEPT");
    TOFXLines lines;
    TOFXParser::AddTransaction(lines, first);
    TOFXParser::AddTransaction(lines, second);
    // From here on even a transaction with its own reference gets a generated one.
    TOFXParser::SetGenerateUniqueReference(true);
    TOFXParser::AddTransaction(lines, second);
    // A generated id is R, fourteen digits of the current moment and a four-digit counter. KEPT
    // consumed no number, so the next generated id ends in 0002.
    EXPECT_EQ(FitIds(lines),
              (std::vector<std::string>{"R202403151200000001", "KEPT", "R202403151200000002"}));
}

TEST_F(OFXWriterTest, DeterministicReferencesAreDigestsKeptApartWithinADocument) {
    TOFXParser::SetDeterministicReference(true);
    // The digest input joins the DTPOSTED text, the amount with two decimals and the upper-cased
    // payee, with no separators.
    const std::string digest = "R" + FNV1aHash("20240315000000.000[-5]-3.20COFFEE");
    TOFXLines lines;
    // Writing the header starts a document, and the suffix counting below is scoped to that
    // document.
    TOFXParser::AddOFXHeader(lines, "");
    for (int i = 0; i < 3; ++i) TOFXParser::AddTransaction(lines, Coffee());
    TOFXParser::AddTransaction(lines, Coffee("Tea"));
    const std::vector<std::string> ids = FitIds(lines);
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids[0], digest);
    // Repeats within one document get -2 and -3 suffixes so FITIDs stay distinct, while a
    // different payee gives an unrelated digest without a suffix.
    EXPECT_EQ(ids[1], digest + "-2");
    EXPECT_EQ(ids[2], digest + "-3");
    EXPECT_EQ(ids[3], "R" + FNV1aHash("20240315000000.000[-5]-3.20TEA"));

    // A new document starts over: writing the statement again gives the same references.
    TOFXLines again;
    // A second header starts over, so the same transaction gets the bare digest again and
    // rewriting a statement is repeatable.
    TOFXParser::AddOFXHeader(again, "");
    TOFXParser::AddTransaction(again, Coffee());
    EXPECT_EQ(FitIds(again), std::vector<std::string>{digest});

    // The zone's offset is part of the digest.
    platform::SetFixedUtcOffset(-4 * 60);
    // A header is written again before the changed zone takes effect in the next record's date
    // text.
    TOFXParser::AddOFXHeader(again, "");
    TOFXParser::AddTransaction(again, Coffee());
    EXPECT_EQ(FitIds(again).back(), "R" + FNV1aHash("20240315000000.000[-4]-3.20COFFEE"));
}

// ------------------------------------------------------------------ split transactions

struct SplitFixture {
    // Holds the three parts added below, so the test can inspect them after writing.
    TParsedTransaction* parent;
    TParsedTransaction* food;
    TParsedTransaction* fuel;
    TParsedTransaction* plain;
};

// Parts get no date, payee or memo of their own. They carry a category, a split amount and the
// parent's reference, and AddSplitTransaction links each to the parent.
SplitFixture MakeSplit() {
    SplitFixture s{};
    s.parent = new TParsedTransaction("acct", "statement.ofx");
    s.parent->SetDate(Moment(2024, 3, 15));
    s.parent->SetAmount(-15);
    s.parent->SetPayee("SHOP");
    s.parent->SetMemo("weekly");
    s.parent->SetReference("P1");
    // Captures s by reference so each part is added to the parent being built.
    auto part = [&](const char* category, double amount) {
        auto* P = new TParsedTransaction("acct", "statement.ofx");
        P->SetRawCategory(category);
        P->SetSplitAmount(amount);
        P->SetReference("P1");
        s.parent->AddSplitTransaction(P);
        return P;
    };
    s.food = part("Food", -10);
    // A part of amount zero, used to show that such parts write no record.
    s.fuel = part("Fuel", 0);
    // An empty category, used to show the name and memo without a category prefix.
    s.plain = part("", -5);
    return s;
}

TEST_F(OFXWriterTest, SplitPartsWrittenSeparately) {
    const SplitFixture s = MakeSplit();
    TOFXLines lines;
    // The parent's own -15 is not written. Each non-zero part becomes its own record: its name is
    // the category followed by "- " and the parent's payee, and its memo is the category, " - "
    // and the parent's memo. With no category the name starts with "- " and the memo is the
    // parent's alone. Every part keeps the FITID P1.
    TOFXParser::AddTransaction(lines, s.parent);
    const std::vector<std::string> expected = {"<STMTTRN>",           "<TRNTYPE>DEBIT", kPosted,
                                               "<TRNAMT>-10.00",      "<FITID>P1",      "<NAME>Food- SHOP",
                                               "<MEMO>Food - weekly", "</STMTTRN>",     "<STMTTRN>",
                                               "<TRNTYPE>DEBIT",      kPosted,          "<TRNAMT>-5.00",
                                               "<FITID>P1",           "<NAME>- SHOP",   "<MEMO>weekly",
                                               "</STMTTRN>"};
    EXPECT_EQ(LinesOf(lines), expected);
    // The part of amount 0 wrote nothing but was changed like the others.
    EXPECT_EQ(s.fuel->Date(), Moment(2024, 3, 15));
    // The mapped payee and the memo are filled in on the part itself, so writing changes the split
    // parts.
    EXPECT_EQ(s.fuel->MappedPayee(), "Fuel- SHOP");
    EXPECT_EQ(s.fuel->Memo(), "Fuel - weekly");
}

TEST_F(OFXWriterTest, SplitParentWrittenWholeWhenAsked) {
    // Switched before the split is built; the parent is then written whole at -15 and its parts
    // produce nothing.
    TOFXParser::MakeSplitTransactionsSeparate(false);
    const SplitFixture s = MakeSplit();
    TOFXLines lines;
    TOFXParser::AddTransaction(lines, s.parent);
    const std::vector<std::string> expected = {"<STMTTRN>",      "<TRNTYPE>DEBIT", kPosted,
                                               "<TRNAMT>-15.00", "<FITID>P1",      "<NAME>SHOP",
                                               "<MEMO>weekly",   "</STMTTRN>"};
    EXPECT_EQ(LinesOf(lines), expected);
}

// ------------------------------------------------------------------ securities

TEST_F(OFXWriterTest, EmptySecurityListHasOnlyItsWrapper) {
    TOFXLines lines;
    // The wrapper is written even when no security exists.
    TOFXParser::OFXSecurities(lines, Securities());
    EXPECT_EQ(LinesOf(lines), (std::vector<std::string>{"<SECLISTMSGSRSV1>", "<SECLIST>", "</SECLIST>",
                                                        "</SECLISTMSGSRSV1>"}));
}

// Every security as a mutual fund of type OTHER, its text escaped and without control
// characters, empty leaves kept; under CloseAllTags every leaf is closed, the empty ones too
// (a parser that needs closed leaves refuses the whole document otherwise).
struct SecurityListRow {
    const char* name;
    bool closeAll;
    // The whole output, from the message wrapper to its close.
    std::vector<std::string> expected;
};

const SecurityListRow kSecurityListRows[] = {
    {"SgmlLeaves",
     false,
     {"<SECLISTMSGSRSV1>",
      "<SECLIST>",
      "<MFINFO>",
      "<SECINFO>",
      "<SECID>",
      "<UNIQUEID>123",
      "<UNIQUEIDTYPE>CUSIP",
      "</SECID>",
      "<SECNAME>R&amp;D Fund",
      "</SECINFO>",
      "<MFTYPE>OTHER",
      "</MFINFO>",
      "<MFINFO>",
      "<SECINFO>",
      "<SECID>",
      "<UNIQUEID>",
      "<UNIQUEIDTYPE>A&lt;B&gt;",
      "</SECID>",
      "<SECNAME>Line one two",
      "<TICKER>T&amp;T",
      "</SECINFO>",
      "<MFTYPE>OTHER",
      "</MFINFO>",
      "</SECLIST>",
      "</SECLISTMSGSRSV1>"}},
    {"CloseAllTags",
     true,
     {"<SECLISTMSGSRSV1>",
      "<SECLIST>",
      "<MFINFO>",
      "<SECINFO>",
      "<SECID>",
      "<UNIQUEID>123</UNIQUEID>",
      "<UNIQUEIDTYPE>CUSIP</UNIQUEIDTYPE>",
      "</SECID>",
      "<SECNAME>R&amp;D Fund</SECNAME>",
      "</SECINFO>",
      "<MFTYPE>OTHER</MFTYPE>",
      "</MFINFO>",
      "<MFINFO>",
      "<SECINFO>",
      "<SECID>",
      "<UNIQUEID></UNIQUEID>",
      "<UNIQUEIDTYPE>A&lt;B&gt;</UNIQUEIDTYPE>",
      "</SECID>",
      "<SECNAME>Line one two</SECNAME>",
      "<TICKER>T&amp;T</TICKER>",
      "</SECINFO>",
      "<MFTYPE>OTHER</MFTYPE>",
      "</MFINFO>",
      "</SECLIST>",
      "</SECLISTMSGSRSV1>"}},
};

class SecurityListTest : public OFXWriterTest, public ::testing::WithParamInterface<SecurityListRow> {};

TEST_P(SecurityListTest, SecuritiesAreMutualFundsWithEscapedText) {
    TOFXParser::SetCloseAllTags(GetParam().closeAll);
    // Add returns the new entry, whose fields are then set directly.
    TSecurity* fund = Securities().Add("fund");
    fund->ID = "123";
    fund->TypeID = "CUSIP";
    fund->Name = "R&D Fund";
    // The second security has no ID, so UNIQUEID is written with an empty value. The first has no
    // ticker and writes no TICKER line, so an empty ticker is dropped but an empty id is kept.
    TSecurity* odd = Securities().Add("odd");
    odd->TypeID = "A<B>";
    // The newline and the \x01 each become one blank, giving "Line one two".
    odd->Name = "Line\none\x01two";
    odd->Ticker = "T&T";
    TOFXLines lines;
    TOFXParser::OFXSecurities(lines, Securities());
    EXPECT_EQ(LinesOf(lines), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, SecurityListTest, ::testing::ValuesIn(kSecurityListRows), RowName());

// ------------------------------------------------------------------ investment accounts

// OFX allows no bare <STMTTRN> in an investment account's list: each record (each part of a
// split one too) is a bank transaction of the cash sub-account. Bank and card records stay
// bare (the record rows above).
struct InvestmentRow {
    const char* name;
    void (*configure)();
    uint8_t accountType;
    // When true, two parts are added and the parent itself writes nothing.
    bool split;
    std::vector<std::string> expected;
};

// The record of FUND (or of a part of it, named "- FUND"), wrapped.
std::vector<std::string> Wrapped(const std::string& name, int times = 1) {
    std::vector<std::string> lines;
    for (int i = 0; i < times; ++i)
        lines.insert(lines.end(),
                     {"<INVBANKTRAN>", "<STMTTRN>", "<TRNTYPE>DEBIT", kPosted, "<TRNAMT>-5.00", "<FITID>I1",
                      "<NAME>" + name, "<MEMO>M", "</STMTTRN>", "<SUBACCTFUND>CASH", "</INVBANKTRAN>"});
    return lines;
}

// Type 0 counts as investment when the default account type is Investment. Split parts have no
// category, so each is named "- FUND", and each gets its own wrapper. Under CloseAllTags the
// leaves and SUBACCTFUND are closed, while the aggregates already carry their closing lines.
const InvestmentRow kInvestmentRows[] = {
    {"InvestmentAccount", NoSettings, 4, false, Wrapped("FUND")},
    {"KindFromTheDefaultAccountType", [] { TOFXParser::SetDefaultAccountType("Investment"); }, 0, false,
     Wrapped("FUND")},
    {"EachSplitPart", NoSettings, 4, true, Wrapped("- FUND", 2)},
    {"CloseAllTags",
     [] { TOFXParser::SetCloseAllTags(true); },
     4,
     false,
     {"<INVBANKTRAN>", "<STMTTRN>", "<TRNTYPE>DEBIT</TRNTYPE>", "<DTPOSTED>20240315000000.000[-5]</DTPOSTED>",
      "<TRNAMT>-5.00</TRNAMT>", "<FITID>I1</FITID>", "<NAME>FUND</NAME>", "<MEMO>M</MEMO>", "</STMTTRN>",
      "<SUBACCTFUND>CASH</SUBACCTFUND>", "</INVBANKTRAN>"}},
};

class InvestmentRecordTest : public OFXWriterTest, public ::testing::WithParamInterface<InvestmentRow> {};

TEST_P(InvestmentRecordTest, IsABankTransactionOfTheCashSubaccount) {
    const InvestmentRow& r = GetParam();
    r.configure();
    auto* T = new TParsedTransaction("broker", "statement.ofx");
    T->Account()->SetAccountType(r.accountType);
    T->SetDate(Moment(2024, 3, 15));
    T->SetAmount(-5);
    T->SetPayee("FUND");
    T->SetMemo("M");
    T->SetReference("I1");
    if (r.split) {
        for (int i = 0; i < 2; ++i) {
            auto* P = new TParsedTransaction("broker", "statement.ofx");
            // Each part carries -5, and that is the amount written for it.
            P->SetSplitAmount(-5);
            P->SetReference("I1");
            T->AddSplitTransaction(P);
        }
    }
    TOFXLines lines;
    // The account type alone decides whether the record is wrapped as an investment bank
    // transaction.
    TOFXParser::AddTransaction(lines, T);
    EXPECT_EQ(LinesOf(lines), r.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, InvestmentRecordTest, ::testing::ValuesIn(kInvestmentRows), RowName());

}  // namespace
}  // namespace tessaline
