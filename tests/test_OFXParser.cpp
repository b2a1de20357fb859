/*
 * Drives TOFXParser over OFX statements built in memory, written to files and streamed through
 * small buffers. It checks what reaches the engine: the accounts in Accounts(), the transactions
 * handed to the view callback, the (mode, progress) pairs sent to the load callback, and the
 * optional TReadReport. Read splits a text into lines and records every callback, while BankSgml
 * and Trn build a one-tag-per-line bank statement around chosen transactions. Tests that read
 * twice call ParsedTransactionStop and then ParsedTransactionStart between the reads, so the
 * second read starts from no accounts. Later sections check the tag table, date and entity
 * conversion, and input that must still give a consistent result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/OFXParser.h"
#include "engine/OFXTagTable.h"
#include "platform/DateValue.h"
#include "platform/Locale.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "tests/EngineFixture.h"

using namespace tessaline;

namespace {

using tessaline::PrintTo;  // table rows print as their names

using Calls = std::vector<std::pair<int, int>>;

// Holds what one read produced: the returned count, the transactions in delivery order, and every
// (mode, progress) pair the load callback got.
struct Reading {
    int result = 0;
    std::vector<TParsedTransaction*> items;
    Calls calls;
};

// Reads `text` (split into lines) and records every callback. `answer` decides what the
// load callback returns (true when not given).
Reading Read(const std::string& text, const std::function<bool(int, int)>& answer = nullptr,
             const std::string& filename = "/home/u/Downloads/stmt.ofx", TReadReport* report = nullptr) {
    // Returns only after ParseStrings has finished, so items holds everything delivered. When
    // answer is empty the callback answers true and reading runs to the end. report goes to the
    // parser as given and may be null.
    Reading r;
    const auto lines = platform::SplitLines(text);
    r.result = TOFXParser::ParseStrings(
        lines, filename,
        [&](int mode, int progress) {
            r.calls.emplace_back(mode, progress);
            return answer ? answer(mode, progress) : true;
        },
        [&](TParsedTransaction* t) { r.items.push_back(t); }, report);
    return r;
}

// Gives the serial the reader should produce for a date and time, milliseconds included. An
// impossible date fails the calling test and yields 0, the same value OFXStrToDate gives for text
// it cannot read.
double Day(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0, int ms = 0) {
    double v = 0;
    EXPECT_TRUE(platform::TryEncodeDateTime(y, m, d, hh, mm, ss, ms, v));
    return v;
}

// A bank statement in SGML, one tag per line, around `transactions`.
std::string BankSgml(const std::string& transactions, const std::string& acctId = "222") {
    // One tag per line in SGML, with acctId defaulting to 222 and a ledger balance of 100.00. The
    // sign-on block's ORG and FID sit outside the statement, so a test can check that the account
    // did not take them. AVAILBAL carries 55.00, so a wrong choice of balance would show.
    return "OFXHEADER:100\nDATA:OFXSGML\n\n<OFX>\n<SIGNONMSGSRSV1><SONRS><FI>\n<ORG>SignOnBank\n<FID>999\n</"
           "FI></SONRS>"
           "</"
           "SIGNONMSGSRSV1>\n<BANKMSGSRSV1><STMTTRNRS><STMTRS>\n<CURDEF>USD\n<BANKACCTFROM>\n<BANKID>111\n<"
           "ACCTID>" +
           acctId + "\n<ACCTTYPE>CHECKING\n</BANKACCTFROM>\n<BANKTRANLIST>\n<DTSTART>20240101\n" +
           transactions +
           "\n</BANKTRANLIST>\n<LEDGERBAL>\n<BALAMT>100.00\n<DTASOF>20240131\n</LEDGERBAL>\n"
           "<AVAILBAL>\n<BALAMT>55.00\n</AVAILBAL>\n</STMTRS></STMTTRNRS></BANKMSGSRSV1>\n</OFX>\n";
}

// Every transaction is a DEBIT, whatever the sign of its amount. extra goes just before the
// closing tag, so each of its tags needs its own trailing newline.
std::string Trn(const std::string& date, const std::string& amount, const std::string& extra = "") {
    return "<STMTTRN>\n<TRNTYPE>DEBIT\n<DTPOSTED>" + date + "\n<TRNAMT>" + amount + "\n" + extra +
           "</STMTTRN>\n";
}

class LocaleGuard {
  public:
    // Sets the decimal separator for one scope and makes the thousands separator the other of
    // comma and dot, so the two never coincide. The destructor puts the whole saved locale back
    // even when an assertion ends the test early.
    explicit LocaleGuard(const std::string& decimalSep) : FSaved(platform::CurrentLocale()) {
        platform::LocaleInfo l = FSaved;
        l.DecimalSeparator = decimalSep;
        l.ThousandSeparator = decimalSep == "," ? "." : ",";
        platform::SetLocale(l);
    }
    ~LocaleGuard() { platform::SetLocale(FSaved); }

  private:
    platform::LocaleInfo FSaved;
};

// ------------------------------------------------------------------ statements and accounts

using OFXStatements = EngineTest;

TEST_F(OFXStatements, BankStatementAccountFields) {
    Reading r = Read(BankSgml(Trn("20240105", "-12.50", "<NAME>Shop\n")));
    ASSERT_EQ(r.result, 1);
    ASSERT_EQ(Accounts().size(), 1u);
    const TParsedAccount* a = Accounts()[0];
    EXPECT_EQ(a->AccountID(), "222");
    EXPECT_EQ(a->BankID(), "111");
    EXPECT_EQ(a->AccountName(), "CHECKING");
    EXPECT_EQ(a->AccountRawType(), "CHECKING");
    EXPECT_EQ(a->AccountType(), 1);
    EXPECT_EQ(a->Currency(), "USD");
    EXPECT_EQ(a->RawBalance(), "100.00");  // <AVAILBAL> is not the ledger balance
    // Only the last part of the path Read passes is kept as the file name.
    EXPECT_EQ(a->FileName(), "stmt.ofx");
    // The sign-on block stands outside every statement.
    EXPECT_EQ(a->FinancialOrganization(), "");
    EXPECT_EQ(a->FinancialOrganizationID(), "");
    ASSERT_EQ(r.items.size(), 1u);
    // The delivered transaction points to the same account object that Accounts() lists.
    EXPECT_EQ(r.items[0]->Account(), a);
}

TEST_F(OFXStatements, SgmlAndXmlReadAlike) {
    // Both texts hold the same two transactions: the SGML one with one tag per line, the XML one
    // on a single line with closing tags. An "&amp;" in the payee and a date that carries a time
    // must come out alike from both.
    const std::string sgml =
        BankSgml(Trn("20240105", "-12.50", "<FITID>A1\n<NAME>Shop &amp; Co\n<MEMO>card\n") +
                 Trn("20240106120000", "200", "<FITID>A2\n<CHECKNUM>101\n"));
    const std::string xml =
        "<?xml version=\"1.0\"?><?OFX "
        "OFXHEADER=\"200\"?><OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD</CURDEF>"
        "<BANKACCTFROM><BANKID>111</BANKID><ACCTID>222</ACCTID><ACCTTYPE>CHECKING</ACCTTYPE></BANKACCTFROM>"
        "<BANKTRANLIST><STMTTRN><TRNTYPE>DEBIT</TRNTYPE><DTPOSTED>20240105</DTPOSTED><TRNAMT>-12.50</TRNAMT>"
        "<FITID>A1</FITID><NAME>Shop &amp; "
        "Co</NAME><MEMO>card</MEMO></STMTTRN><STMTTRN><TRNTYPE>DEBIT</TRNTYPE>"
        "<DTPOSTED>20240106120000</DTPOSTED><TRNAMT>200</TRNAMT><FITID>A2</FITID><CHECKNUM>101</CHECKNUM></"
        "STMTTRN>"
        "</BANKTRANLIST><LEDGERBAL><BALAMT>100.00</BALAMT></LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1></"
        "OFX>";
    // Joins the account and transaction fields into one string per transaction, so a single vector
    // comparison shows which transaction differs.
    auto describe = [](const Reading& r) {
        std::vector<std::string> out;
        for (const TParsedTransaction* t : r.items)
            out.push_back(t->GetAccountID() + "|" + t->GetBankID() + "|" + t->GetAccountRawType() + "|" +
                          std::to_string(t->Date()) + "|" + std::to_string(t->Amount()) + "|" +
                          std::string(t->Payee()) + "|" + std::string(t->Memo()) + "|" +
                          std::string(t->Reference()) + "|" + std::string(t->CheckNum()) + "|" +
                          std::string(t->TransType()) + "|" + std::to_string(t->Balance()));
        return out;
    };
    const auto fromSgml = describe(Read(sgml));
    // Resets the engine between the two reads, so the XML read starts from no accounts.
    ParsedTransactionStop();
    ParsedTransactionStart();
    const auto fromXml = describe(Read(xml));
    ASSERT_EQ(fromSgml.size(), 2u);
    EXPECT_EQ(fromSgml, fromXml);
}

// Read from a kept statement (as the window reads), a transaction's texts are referred to
// where they stand in it; a text the reader had to change ("&amp;" decoded) or to gather from
// two lines is a copy of its own. Either way each reads as the statement meant it.
TEST_F(OFXStatements, TextsOfAKeptStatementAreReferredToWhereTheyStand) {
    auto text = std::make_shared<std::string>(
        "<OFX><STMTRS><STMTTRN><TRNAMT>-12.50<NAME>Corner Grocery and Sons\n<MEMO>Salt &amp; pepper, "
        "two\n<FITID>REF-2024-0001-\nLONG</STMTTRN></STMTRS></OFX>");
    // ParseLines runs between KeepSourceText and EndSourceText. text itself stays alive in this
    // scope, so views into it can still be read by the checks below.
    KeepSourceText(text, *text);
    std::vector<TParsedTransaction*> items;
    TOFXParser::ParseLines(platform::LineCursor(std::string_view(*text)), "kept.ofx",
                           {.LoadCallback = [](int, int) { return true; },
                            .ViewCallback = [&](TParsedTransaction* t) { items.push_back(t); }});
    EndSourceText();
    ASSERT_EQ(items.size(), 1u);
    // True when all of a view's bytes lie inside the kept string, meaning the reader referred to
    // the string rather than copying from it.
    const auto within = [&](std::string_view v) {
        return v.data() >= text->data() && v.data() + v.size() <= text->data() + text->size();
    };
    EXPECT_EQ(items[0]->Payee(), "Corner Grocery and Sons");
    EXPECT_TRUE(within(items[0]->Payee()));
    EXPECT_EQ(items[0]->Memo(), "Salt & pepper, two");
    EXPECT_FALSE(within(items[0]->Memo()));
    // The FITID value runs on into the next line, which starts with no tag, and the two parts join
    // with no blank between them.
    EXPECT_EQ(items[0]->Reference(), "REF-2024-0001-LONG");
    EXPECT_FALSE(within(items[0]->Reference()));
    EXPECT_EQ(items[0]->AmountOut(), 12.5);
}

TEST_F(OFXStatements, TwoStatementsGiveTwoAccountsInFileOrder) {
    std::string text = BankSgml(Trn("20240105", "-1", "<NAME>first\n"), "A");
    // The credit-card statement is spliced in just before the closing OFX tag, after the bank
    // statement's own closing tags.
    text.replace(
        text.find("</OFX>"), 6,
        "<CREDITCARDMSGSRSV1><CCSTMTTRNRS><CCSTMTRS><CCACCTFROM><ACCTID>B</CCACCTFROM><BANKTRANLIST>" +
            Trn("20240107", "-2", "<NAME>second\n") + Trn("20240108", "-3", "<NAME>third\n") +
            "</BANKTRANLIST></CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1></OFX>");
    Reading r = Read(text);
    EXPECT_EQ(r.result, 3);
    ASSERT_EQ(Accounts().size(), 2u);
    EXPECT_EQ(Accounts()[0]->AccountID(), "A");
    EXPECT_EQ(Accounts()[1]->AccountID(), "B");
    // A CCSTMTRS statement gives type 2 and the raw type Credit Card, although no ACCTTYPE is
    // read.
    EXPECT_EQ(Accounts()[1]->AccountType(), 2);
    EXPECT_EQ(Accounts()[1]->AccountRawType(), "Credit Card");
    ASSERT_EQ(r.items.size(), 3u);
    EXPECT_EQ(r.items[0]->Account(), Accounts()[0]);
    EXPECT_EQ(r.items[1]->Account(), Accounts()[1]);
    // Rows number the file's transactions 1 to 3 across both accounts, not within each account.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.items[i]->Row(), i + 1);
    EXPECT_EQ(r.items[2]->Payee(), "third");
}

struct StructureCase {
    const char* name;
    std::string text;
    std::vector<std::string> accountIds;  // accounts left, in order
    // result is both the count returned and the number of transactions delivered.
    int result;
};

class OFXStructure : public EngineTest, public ::testing::WithParamInterface<StructureCase> {};

TEST_P(OFXStructure, AccountsAndCount) {
    Reading r = Read(GetParam().text);
    std::vector<std::string> ids;
    for (const TParsedAccount* a : Accounts()) ids.push_back(a->AccountID());
    EXPECT_EQ(ids, GetParam().accountIds);
    EXPECT_EQ(r.result, GetParam().result);
    EXPECT_EQ(static_cast<int>(r.items.size()), GetParam().result);
}

// The OFX marker must be upper case, but later tags may be in any case. A statement that ends
// without transactions leaves no account, and a new STMTRS closes the one before it. A
// BANKTRANLIST with no statement around it opens one with an empty id, while an INVTRANLIST alone
// opens none. A stray closing STMTRS keeps the last account for what follows, or creates one when
// none exists yet.
INSTANTIATE_TEST_SUITE_P(
    Ofx, OFXStructure,
    ::testing::Values(
        StructureCase{
            "NoMarkerReadsNothing", "<STMTRS><ACCTID>1<STMTTRN><TRNAMT>1</STMTTRN></STMTRS>", {}, 0},
        StructureCase{"LowerCaseMarkerReadsNothing",
                      "<ofx>\n<STMTRS><ACCTID>1<STMTTRN><TRNAMT>1</STMTTRN></STMTRS>",
                      {},
                      0},
        StructureCase{"LowerCaseTagsRead",
                      "<OFX>\n<stmtrs><acctid>1<stmttrn><trnamt>1</stmttrn></stmtrs></ofx>",
                      {"1"},
                      1},
        StructureCase{"StatementWithoutTransactionsLeavesNoAccount",
                      "<OFX><STMTRS><ACCTID>1<LEDGERBAL><BALAMT>5</LEDGERBAL></STMTRS>"
                      "<STMTRS><ACCTID>2<STMTTRN><TRNAMT>1</STMTTRN></STMTRS></OFX>",
                      {"2"},
                      1},
        StructureCase{
            "EmptyStatementAtTheEndIsDropped", "<OFX><STMTRS><ACCTID>1<BANKTRANLIST><DTSTART>1", {}, 0},
        StructureCase{"BankTranListOpensAStatement",
                      "<OFX><BANKTRANLIST><STMTTRN><TRNAMT>1</STMTTRN></BANKTRANLIST></OFX>",
                      {""},
                      1},
        StructureCase{
            "InvTranListOpensNothing",
            "<OFX><INVTRANLIST><BUYSTOCK><TOTAL>1</BUYSTOCK><STMTTRN><TRNAMT>1</STMTTRN></INVTRANLIST></OFX>",
            {},
            0},
        StructureCase{"SecondStatementStartClosesTheFirst",
                      "<OFX><STMTRS><ACCTID>1<STMTTRN><TRNAMT>1<STMTRS><ACCTID>2<STMTTRN><TRNAMT>2</"
                      "STMTTRN></STMTRS></OFX>",
                      {"1", "2"},
                      2},
        StructureCase{"TransactionOpenAtTheEndIsLost",
                      "<OFX><STMTRS><ACCTID>1<STMTTRN><TRNAMT>1</STMTTRN><STMTTRN>"
                      "<TRNAMT>2<NAME>x",
                      {"1"},
                      1},
        StructureCase{"StrayEndTagKeepsTheLastAccount",
                      "<OFX><STMTRS><ACCTID>1<STMTTRN><TRNAMT>1</STMTTRN></STMTRS></"
                      "STMTRS><STMTTRN><TRNAMT>2</STMTTRN></OFX>",
                      {"1"},
                      2},
        StructureCase{"StrayEndTagWithoutAccountCreatesOneForItsFields",
                      "<OFX></STMTRS><ACCTID>9<STMTTRN><TRNAMT>2</STMTTRN></OFX>",
                      {"9"},
                      1},
        StructureCase{"OnlyHeader", "OFXHEADER:100\nDATA:OFXSGML\n<OFX>", {}, 0},
        // Opening and closing tags are found by a plain substring test against the list
        // of investment aggregates, so parts of those names act like the names (the last
        // transaction is kept only because "</STOCK>" closes it before the input ends).
        StructureCase{"PartsOfInvestmentNamesOpenAndCloseTransactions",
                      "<OFX><STMTRS><ACCTID>1<BUY><TOTAL>-4<STOCK><TOTAL>2</STOCK><X>",
                      {"1"},
                      2}),
    RowName());

TEST_F(OFXStatements, SecondStatementStartCompletesOpenTransactionIntoFirstAccount) {
    // The second STMTRS finishes transaction one, still open, into account 1 before account 2
    // starts.
    Reading r = Read(
        "<OFX><STMTRS><ACCTID>1<STMTTRN><TRNAMT>1<NAME>one<STMTRS><ACCTID>2<STMTTRN><TRNAMT>2</STMTTRN></"
        "OFX>");
    ASSERT_EQ(r.items.size(), 2u);
    EXPECT_EQ(r.items[0]->Payee(), "one");
    EXPECT_EQ(r.items[0]->GetAccountID(), "1");
    EXPECT_EQ(r.items[1]->GetAccountID(), "2");
}

TEST_F(OFXStatements, LedgerBalanceFollowsTheLocaleSeparator) {
    LocaleGuard comma(",");
    // With comma as the decimal separator, the raw balance text is rewritten from 100.00 to
    // 100,00, so RawBalance follows the locale rather than the file.
    Read(BankSgml(Trn("20240105", "-12.50")));
    ASSERT_EQ(Accounts().size(), 1u);
    EXPECT_EQ(Accounts()[0]->RawBalance(), "100,00");
}

TEST_F(OFXStatements, BalanceWithoutAccountCreatesOne) {
    // The closing STMTRS comes with no statement open. The balance still creates an account, of
    // type 0 since no ACCTTYPE was read, and the transaction that follows joins it.
    Reading r =
        Read("<OFX></STMTRS><LEDGERBAL><BALAMT>1234.56</LEDGERBAL><STMTTRN><TRNAMT>1</STMTTRN></OFX>");
    ASSERT_EQ(Accounts().size(), 1u);
    EXPECT_EQ(Accounts()[0]->RawBalance(), "1234.56");
    EXPECT_EQ(Accounts()[0]->AccountType(), 0);
    EXPECT_EQ(r.result, 1);
}

TEST_F(OFXStatements, OrgAndFidInsideAStatementAreRecorded) {
    // Unlike in the sign-on block, ORG and FID inside a statement belong to its account, and so do
    // INTU.BID and BRANCHID.
    Read("<OFX><STMTRS><ORG>Bank<FID>12<INTU.BID>34<BRANCHID>5<STMTTRN><TRNAMT>1</STMTTRN></STMTRS></OFX>");
    ASSERT_EQ(Accounts().size(), 1u);
    EXPECT_EQ(Accounts()[0]->FinancialOrganization(), "Bank");
    EXPECT_EQ(Accounts()[0]->FinancialOrganizationID(), "12");
    EXPECT_EQ(Accounts()[0]->IntuBID(), "34");
    EXPECT_EQ(Accounts()[0]->BranchID(), "5");
}

// A transfer's destination names another account: the statement's account keeps its own.
TEST_F(OFXStatements, TransferDestinationLeavesTheStatementAccountAlone) {
    Reading r = Read(BankSgml(Trn("20240105", "-50",
                                  "<BANKACCTTO>\n<BANKID>777\n<BRANCHID>8\n<ACCTID>999\n<ACCTTYPE>SAVINGS\n"
                                  "</BANKACCTTO>\n<NAME>To savings\n") +
                              Trn("20240106", "-1", "<NAME>after\n")));
    ASSERT_EQ(Accounts().size(), 1u);
    const TParsedAccount* a = Accounts()[0];
    EXPECT_EQ(a->AccountID(), "222");
    EXPECT_EQ(a->BankID(), "111");
    // The BRANCHID 8 belonged to the destination block, so the account's branch stays empty.
    EXPECT_EQ(a->BranchID(), "");
    EXPECT_EQ(a->AccountName(), "CHECKING");
    EXPECT_EQ(a->AccountType(), 1);
    ASSERT_EQ(r.items.size(), 2u);
    // The transfer is delivered with its own payee, and the next transaction stays in the single
    // account.
    EXPECT_EQ(r.items[0]->Payee(), "To savings");
}

TEST_F(OFXStatements, CardDestinationNumbersSplitTheAccount) {
    // Four card transactions that name A, A, B and A as their destination.
    const std::string card = [] {
        std::string t = "<OFX><CCSTMTRS><CURDEF>EUR<CCACCTFROM><ACCTID>MAIN</CCACCTFROM><BANKTRANLIST>";
        for (const char* n : {"A", "A", "B", "A"})
            t += std::string("<STMTTRN><TRNAMT>-1<CCACCTTO><ACCTID>") + n + "</CCACCTTO></STMTTRN>";
        return t + "</BANKTRANLIST></CCSTMTRS></OFX>";
    }();
    Reading r = Read(card);
    EXPECT_EQ(r.result, 4);
    // Each change of destination number opens a new account, so A, A, B, A gives three accounts
    // holding 2, 1 and 1 transactions; the last A is not merged back into the first. All three
    // keep MAIN as number, along with the statement's currency and type.
    ASSERT_EQ(Accounts().size(), 3u);
    const char* subs[] = {"A", "B", "A"};
    const size_t counts[] = {2, 1, 1};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Accounts()[i]->AccountID(), "MAIN");
        EXPECT_EQ(Accounts()[i]->SubAccountID(), subs[i]);
        EXPECT_EQ(Accounts()[i]->Currency(), "EUR");
        EXPECT_EQ(Accounts()[i]->AccountType(), 2);
        EXPECT_EQ(Accounts()[i]->TransactionCount(), counts[i]);
    }
}

// ------------------------------------------------------------------ transactions

struct TxnCase {
    const char* name;
    std::string body;  // between <STMTTRN> and </STMTTRN>
    // Runs on the one transaction read, after the checks every row shares.
    std::function<void(const TParsedTransaction&)> check;
};

class OFXTransactionFields : public EngineTest, public ::testing::WithParamInterface<TxnCase> {};

TEST_P(OFXTransactionFields, Read) {
    // Each body is wrapped in one statement of account 1 inside a BANKTRANLIST, with no dates or
    // amounts besides the body's own.
    Reading r =
        Read("<OFX><STMTRS><ACCTID>1<BANKTRANLIST><STMTTRN>" + GetParam().body + "</STMTTRN></STMTRS></OFX>");
    ASSERT_EQ(r.items.size(), 1u);
    // Every delivered transaction is marked touched, even one read from an empty body.
    EXPECT_TRUE(r.items[0]->isTouched());
    GetParam().check(*r.items[0]);
}

// Date and the settle and trade dates come from DTPOSTED, falling back to DTUSER when it is
// absent; when both are present, DTUSER sets only the initiated date. An unreadable DTPOSTED gives
// date 0 without that fallback. -0.00 still counts as an amount and gives a zero out without a
// minus sign. The later of two amount or FITID tags wins, with TOTAL counting as an amount, so 5
// followed by -7 leaves 7 out.
INSTANTIATE_TEST_SUITE_P(
    Ofx, OFXTransactionFields,
    ::testing::Values(TxnCase{"Empty", "",
                              [](const TParsedTransaction& t) {
                                  EXPECT_EQ(t.Date(), 0);
                                  EXPECT_FALSE(t.HasAmount());
                                  EXPECT_EQ(t.Payee(), "");
                                  EXPECT_EQ(t.Row(), 1);
                              }},
                      TxnCase{"PostedAndUserDates", "<DTPOSTED>20240105<DTUSER>20240103",
                              [](const TParsedTransaction& t) {
                                  EXPECT_EQ(t.Date(), Day(2024, 1, 5));
                                  EXPECT_EQ(t.InitiatedDate(), Day(2024, 1, 3));
                                  EXPECT_EQ(t.SettleDate(), Day(2024, 1, 5));
                                  EXPECT_EQ(t.TradeDate(), Day(2024, 1, 5));
                              }},
                      TxnCase{"OnlyUserDate", "<DTUSER>20240103",
                              [](const TParsedTransaction& t) {
                                  EXPECT_EQ(t.Date(), Day(2024, 1, 3));
                                  EXPECT_EQ(t.InitiatedDate(), Day(2024, 1, 3));
                                  EXPECT_EQ(t.SettleDate(), Day(2024, 1, 3));
                                  EXPECT_EQ(t.TradeDate(), Day(2024, 1, 3));
                              }},
                      TxnCase{"NegativeAmountIsMoneyOut", "<TRNAMT>-12.50",
                              [](const TParsedTransaction& t) {
                                  EXPECT_EQ(t.AmountOut(), 12.5);
                                  EXPECT_EQ(t.AmountIn(), 0);
                              }},
                      TxnCase{"PositiveAmountIsMoneyIn", "<TRNAMT>12.50",
                              [](const TParsedTransaction& t) { EXPECT_EQ(t.AmountIn(), 12.5); }},
                      TxnCase{"ZeroAmountIsAPlainZeroOut", "<TRNAMT>-0.00",
                              [](const TParsedTransaction& t) {
                                  EXPECT_TRUE(t.HasAmount());
                                  EXPECT_EQ(t.AmountOut(), 0);
                                  EXPECT_FALSE(std::signbit(t.AmountOut()));
                              }},
                      TxnCase{"AmpersandInAnyCase", "<NAME>A &AMP; B<MEMO>1 &lt; 2 &amp; 3",
                              [](const TParsedTransaction& t) {
                                  EXPECT_EQ(t.Payee(), "A & B");
                                  EXPECT_EQ(t.Memo(), "1 &lt; 2 & 3");
                              }},
                      TxnCase{"LaterFieldWins", "<TRNAMT>5<TOTAL>-7<FITID>x<FITID>y",
                              [](const TParsedTransaction& t) {
                                  EXPECT_EQ(t.AmountOut(), 7);
                                  EXPECT_EQ(t.Reference(), "y");
                              }},
                      TxnCase{"TextFields", "<TRNTYPE>CHECK<CHECKNUM>1001<FITID>F1<NAME>Payee<MEMO>Memo",
                              [](const TParsedTransaction& t) {
                                  EXPECT_EQ(t.TransType(), "CHECK");
                                  EXPECT_EQ(t.CheckNum(), "1001");
                                  EXPECT_EQ(t.Reference(), "F1");
                                  EXPECT_EQ(t.InvestmentAction(), "");
                              }},
                      TxnCase{"UnreadableDateGivesZero", "<DTPOSTED>2024-01-05<DTUSER>20240103",
                              [](const TParsedTransaction& t) {
                                  EXPECT_EQ(t.Date(), 0);
                                  EXPECT_EQ(t.InitiatedDate(), Day(2024, 1, 3));
                              }}),
    RowName());

// Every value kept is taken as the bank wrote it: "&amp;" in any letter case decoded once,
// "&lt;" kept; in account fields, transaction fields and the security list alike (a
// security's identifier then matches between its trades and its list entry).
TEST_F(OFXStatements, AmpersandIsDecodedInEveryValueKept) {
    Reading r = Read(
        "<OFX><INVSTMTMSGSRSV1><INVSTMTTRNRS><INVSTMTRS><CURDEF>U&amp;D<INVACCTFROM><BROKERID>b.com"
        "<ACCTID>X&AMP;Y-1</INVACCTFROM><ORG>Broker &amp; Co<FID>F&amp;1<INVTRANLIST>"
        "<BUYSTOCK><INVBUY><INVTRAN><FITID>T&amp;1<DTTRADE>20240110</INVTRAN><SECID><UNIQUEID>S&amp;P1"
        "<UNIQUEIDTYPE>CU&amp;SIP</SECID><UNITS>1<UNITPRICE>2<TOTAL>-2</INVBUY><BUYTYPE>BUY</BUYSTOCK>"
        "<INVBANKTRAN><STMTTRN><TRNTYPE>CHECK<DTPOSTED>20240111<TRNAMT>-5<FITID>T&amp;2<CHECKNUM>10&amp;1"
        "<NAME>A &amp;amp; B<MEMO>1 &lt; 2</STMTTRN><SUBACCTFUND>CASH</INVBANKTRAN></INVTRANLIST>"
        "</INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1><SECLISTMSGSRSV1><SECLIST><STOCKINFO><SECINFO><SECID>"
        "<UNIQUEID>S&amp;P1<UNIQUEIDTYPE>CU&amp;SIP</SECID><SECNAME>SPDR S&amp;P 500<TICKER>S&amp;P"
        "</SECINFO></STOCKINFO></SECLIST></SECLISTMSGSRSV1></OFX>");
    ASSERT_EQ(r.items.size(), 2u);
    const TParsedAccount* a = Accounts()[0];
    // Upper-case &AMP; decodes just like the lower-case form.
    EXPECT_EQ(a->AccountID(), "X&Y-1");
    EXPECT_EQ(a->Currency(), "U&D");
    EXPECT_EQ(a->FinancialOrganization(), "Broker & Co");
    EXPECT_EQ(a->FinancialOrganizationID(), "F&1");

    const TParsedTransaction& buy = *r.items[0];
    EXPECT_EQ(buy.Reference(), "T&1");
    EXPECT_EQ(buy.SecurityID(), "S&P1");
    EXPECT_EQ(buy.SecurityType(), "CU&SIP");
    EXPECT_EQ(buy.SecurityName(), "SPDR S&P 500");
    EXPECT_EQ(buy.Ticker(), "S&P");

    const TParsedTransaction& check = *r.items[1];
    EXPECT_EQ(check.Reference(), "T&2");
    EXPECT_EQ(check.CheckNum(), "10&1");
    EXPECT_EQ(check.Payee(), "A &amp; B");  // decoded once
    EXPECT_EQ(check.Memo(), "1 &lt; 2");
}

// A file that ends inside a statement (an interrupted download) is reported, so the host
// can say that transactions may be missing; a complete file, also one without
// transactions, is not. The last tag of a file is never dispatched, but it was seen.
struct CutCase {
    const char* name;
    std::string text;
    bool cutShort;
    int result;
};

// Returns text up to, but not including, the given occurrence of before. Each search starts one
// past the last hit, and when an occurrence is missing the whole text comes back.
// Cut(kTwoTransactions, "<TRNAMT>", 2) ends just before the second amount.
std::string Cut(const std::string& text, const std::string& before, size_t occurrence = 1) {
    size_t at = std::string::npos;
    for (size_t i = 0; i < occurrence; ++i) at = text.find(before, at == std::string::npos ? 0 : at + 1);
    return text.substr(0, at);
}

// Two debits, of 1 and 2, in a full bank statement; every cut below starts from this text.
const std::string kTwoTransactions = BankSgml(Trn("20240105", "-1") + Trn("20240106", "-2"));

class OFXCutShort : public EngineTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(OFXCutShort, IsReported) {
    TReadReport report;
    report.StatementCutShort = !GetParam().cutShort;  // the reader must set it either way
    // cut.ofx is only a name here; nothing is read from disk.
    Reading r = Read(GetParam().text, nullptr, "cut.ofx", &report);
    EXPECT_EQ(report.StatementCutShort, GetParam().cutShort);
    EXPECT_EQ(r.result, GetParam().result);
}

// A cut inside the second transaction keeps only the first. A cut after the list keeps both and is
// still reported, and so is a cut inside a tag name on a single XML line. Nothing is reported for
// a file cut before any statement opened, for one that reaches the statement's or the file's
// closing tag (even with text after it), or for one with no OFX marker.
INSTANTIATE_TEST_SUITE_P(
    Ofx, OFXCutShort,
    ::testing::Values(
        CutCase{"CutInsideTheSecondTransaction", Cut(kTwoTransactions, "<TRNAMT>", 2), true, 1},
        CutCase{"CutAfterTheTransactionList", Cut(kTwoTransactions, "<BALAMT>"), true, 2},
        CutCase{"CutInsideTheStatementHeader", Cut(kTwoTransactions, "<BANKTRANLIST>"), true, 0},
        CutCase{"XmlCutOnItsOneLine",
                "<OFX><CREDITCARDMSGSRSV1><CCSTMTTRNRS><CCSTMTRS><BANKTRANLIST><STMTTRN><TRNAMT>1</TRNAMT>"
                "</STMTTRN><STMTTRN><TRNAMT>2</TRNAMT></STMTTRN><STM",
                true, 2},
        CutCase{"Complete", kTwoTransactions, false, 2},
        CutCase{"CompleteWithoutTransactions", BankSgml(""), false, 0},
        CutCase{"CutInTheSignOn", Cut(kTwoTransactions, "<BANKMSGSRSV1>"), false, 0},
        CutCase{"EndsAtTheStatementsClosingTag", "<OFX><STMTRS><STMTTRN><TRNAMT>1</STMTTRN></STMTRS>", false,
                1},
        CutCase{"FileClosedWithoutTheStatementsClosingTag", "<OFX><STMTRS><STMTTRN><TRNAMT>1</STMTTRN></OFX>",
                false, 1},
        CutCase{"FileClosedAndTextAfterIt", "<OFX><STMTRS><STMTTRN><TRNAMT>1</STMTTRN></OFX>trailer", false,
                1},
        CutCase{"ListWithoutStatementClosedByItsEnd",
                "<OFX><BANKTRANLIST><STMTTRN><TRNAMT>1</STMTTRN></BANKTRANLIST>", false, 1},
        CutCase{"NoStartMarker", "<STMTRS><STMTTRN><TRNAMT>1</STMTTRN>", false, 0}),
    RowName());

// Reading stopped by the host is not a file cut short.
TEST_F(OFXStatements, ReadingStoppedByTheHostIsNotReportedAsCutShort) {
    TReadReport report;
    Reading r = Read(
        kTwoTransactions, [](int mode, int progress) { return !(mode == 1 && progress == 1); }, "cut.ofx",
        &report);
    EXPECT_EQ(r.result, 1);
    EXPECT_FALSE(report.StatementCutShort);
}

TEST_F(OFXStatements, InitiatedDateDoesNotLeakToTheNextTransaction) {
    Reading r = Read(BankSgml(Trn("20240105", "1", "<DTUSER>20240101\n") + Trn("20240107", "1")));
    ASSERT_EQ(r.items.size(), 2u);
    // The first transaction's DTUSER is not carried over; the second's initiated date falls back
    // to its own DTPOSTED.
    EXPECT_EQ(r.items[1]->InitiatedDate(), Day(2024, 1, 7));
}

// One investment statement holding a stock buy with a commission, an option sold to open with
// fees, and a bank line. A security list follows with the stock, the option (whose own SECID names
// the stock as underlying) and an entry without any id.
const char* kInvestment =
    "<OFX><INVSTMTMSGSRSV1><INVSTMTTRNRS><INVSTMTRS><CURDEF>USD<INVACCTFROM><BROKERID>b.com<ACCTID>INV1"
    "</INVACCTFROM><INVTRANLIST>"
    "<BUYSTOCK><INVBUY><INVTRAN><FITID>1<DTTRADE>20240110<DTSETTLE>20240112</"
    "INVTRAN><SECID><UNIQUEID>123456789"
    "<UNIQUEIDTYPE>CUSIP</SECID><UNITS>100<UNITPRICE>12.5<COMMISSION>9.95<TOTAL>-1259.95</INVBUY><BUYTYPE>BUY"
    "</BUYSTOCK>"
    "<SELLOPT><INVSELL><INVTRAN><FITID>2<DTTRADE>20240111</INVTRAN><SECID><UNIQUEID>OPT1<UNIQUEIDTYPE>CUSIP</"
    "SECID>"
    "<UNITS>-2<UNITPRICE>1.5<FEES>0.1<TOTAL>299.9</INVSELL><OPTSELLTYPE>SELLTOOPEN<SHPERCTRCT>100"
    "<INVBANKTRAN><STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240113<TRNAMT>50<NAME>Interest</"
    "STMTTRN><SUBACCTFUND>CASH"
    "</INVBANKTRAN></INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1>"
    "<SECLISTMSGSRSV1><SECLIST>"
    "<STOCKINFO><SECINFO><SECID><UNIQUEID>123456789<UNIQUEIDTYPE>CUSIP</SECID><SECNAME>Acme Corp<TICKER>ACME"
    "</SECINFO></STOCKINFO>"
    "<OPTINFO><SECINFO><SECID><UNIQUEID>OPT1<UNIQUEIDTYPE>CUSIP</SECID><SECNAME>Acme "
    "Call<TICKER>ACMEC</SECINFO>"
    "<OPTTYPE>CALL<STRIKEPRICE>10<DTEXPIRE>20240301<SHPERCTRCT>100<SECID><UNIQUEID>123456789<UNIQUEIDTYPE>"
    "CUSIP"
    "</SECID></OPTINFO>"
    "<STOCKINFO><SECINFO><SECNAME>No id</SECINFO></STOCKINFO>"
    "</SECLIST></SECLISTMSGSRSV1></OFX>";

TEST_F(OFXStatements, InvestmentTransactions) {
    Reading r = Read(kInvestment);
    // Three transactions come from one account of type 4, raw type Investment; the security list
    // adds no transactions.
    EXPECT_EQ(r.result, 3);
    ASSERT_EQ(Accounts().size(), 1u);
    EXPECT_EQ(Accounts()[0]->AccountType(), 4);
    EXPECT_EQ(Accounts()[0]->AccountRawType(), "Investment");
    ASSERT_EQ(r.items.size(), 3u);

    const TParsedTransaction& buy = *r.items[0];
    EXPECT_EQ(buy.InvestmentAction(), "BUYSTOCK");
    EXPECT_EQ(buy.Quantity(), 100);
    EXPECT_EQ(buy.Price(), 12.5);
    EXPECT_EQ(buy.Commission(), 9.95);
    // TOTAL -1259.95 gives the money out, which here equals 100 times 12.5 plus the 9.95
    // commission.
    EXPECT_EQ(buy.AmountOut(), 1259.95);
    EXPECT_EQ(buy.SecurityID(), "123456789");
    EXPECT_EQ(buy.SecurityType(), "CUSIP");
    EXPECT_EQ(buy.Date(), Day(2024, 1, 12));  // settle date before trade date
    EXPECT_EQ(buy.TradeDate(), Day(2024, 1, 10));
    // The security list, read after the statement, completes the transaction.
    EXPECT_EQ(buy.SecurityName(), "Acme Corp");
    EXPECT_EQ(buy.Ticker(), "ACME");

    const TParsedTransaction& sell = *r.items[1];
    EXPECT_EQ(sell.InvestmentAction(), "SELLOPT");
    EXPECT_EQ(sell.OptionSellType(), "SELLTOOPEN");
    EXPECT_EQ(sell.Fees(), 0.1);
    // UNITS -2 keeps its sign, while TOTAL 299.9 becomes money in.
    EXPECT_EQ(sell.Quantity(), -2);
    EXPECT_EQ(sell.AmountIn(), 299.9);
    EXPECT_EQ(sell.SecurityName(), "Acme Call");

    const TParsedTransaction& bank = *r.items[2];
    EXPECT_EQ(bank.InvestmentAction(), "");
    EXPECT_EQ(bank.AmountIn(), 50);
    // The bank line inside INVBANKTRAN belongs to the same investment account.
    EXPECT_EQ(bank.Account(), Accounts()[0]);
}

// A transfer of shares names the broker account they came from; the statement's account
// keeps its own number, so two statements of one account carry one label.
TEST_F(OFXStatements, InvestmentTransferSourceLeavesTheStatementAccountAlone) {
    const std::string statement =
        "<INVSTMTTRNRS><INVSTMTRS><CURDEF>USD<INVACCTFROM><BROKERID>b.com<ACCTID>INV1</INVACCTFROM>"
        "<INVTRANLIST><TRANSFER><INVTRAN><FITID>T1<DTTRADE>20240110</INVTRAN><SECID><UNIQUEID>123456789"
        "<UNIQUEIDTYPE>CUSIP</SECID><SUBACCTSEC>CASH<UNITS>10<TFERACTION>IN<POSTYPE>LONG"
        "<INVACCTFROM><BROKERID>other.com<ACCTID>OTHER9</INVACCTFROM></TRANSFER>"
        "<INVBANKTRAN><STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240113<TRNAMT>5<NAME>After</STMTTRN>"
        "<SUBACCTFUND>CASH</INVBANKTRAN></INVTRANLIST></INVSTMTRS></INVSTMTTRNRS>";
    // The same statement twice gives two accounts, both INV1 and of type 4.
    Reading r = Read("<OFX><INVSTMTMSGSRSV1>" + statement + statement + "</INVSTMTMSGSRSV1></OFX>");
    ASSERT_EQ(r.items.size(), 4u);
    ASSERT_EQ(Accounts().size(), 2u);
    for (const TParsedAccount* a : Accounts()) {
        EXPECT_EQ(a->AccountID(), "INV1");
        EXPECT_EQ(a->AccountType(), 4);
    }
    EXPECT_EQ(r.items[0]->InvestmentAction(), "TRANSFER");
    EXPECT_EQ(r.items[0]->Quantity(), 10);
    // The bank line after the TRANSFER shares its account, so the nested INVACCTFROM opened no new
    // one.
    EXPECT_EQ(r.items[1]->Account(), r.items[0]->Account());
    // Both statements carry the same label, since the transfer's source did not replace INV1.
    EXPECT_EQ(Accounts()[0]->AccountLabel(), Accounts()[1]->AccountLabel());
}

// An option's underlying <SECID> stands outside <SECINFO>: it must not rename the
// underlying's entry, and a block without identifier registers nothing.
TEST_F(OFXStatements, SecurityListRegistersEachSecInfoOnce) {
    Read(kInvestment);
    ASSERT_TRUE(SecuritiesExist());
    EXPECT_EQ(Securities().Count(), 2u);
    // Entries are keyed as the id type, a colon and the id.
    const TSecurity* stock = Securities().Find("CUSIP:123456789");
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->Name, "Acme Corp");
    EXPECT_EQ(stock->Ticker, "ACME");
    const TSecurity* option = Securities().Find("CUSIP:OPT1");
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->Ticker, "ACMEC");
}

TEST_F(OFXStatements, SecurityBlockWithoutClosingTagRegistersAtListEnd) {
    Read(
        "<OFX><SECLIST><SECINFO><UNIQUEID>X1<UNIQUEIDTYPE>TICKER<SECNAME>Unclosed<TICKER>UNC</SECLIST></"
        "OFX>");
    // No closing SECINFO: the entry is registered when SECLIST closes, under TICKER:X1 built from
    // its id type and id.
    const TSecurity* s = Securities().Find("TICKER:X1");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Name, "Unclosed");
}

TEST_F(OFXStatements, InvestmentActionsWithoutClosingTags) {
    Reading r = Read(
        "<OFX><INVSTMTRS><INVTRANLIST><BUYSTOCK><TOTAL>-1<SELLSTOCK><TOTAL>2</INVTRANLIST></INVSTMTRS></"
        "OFX>");
    // With no closing tags, a new action tag ends the previous transaction. BUYSTOCK with TOTAL -1
    // gives 1 out; SELLSTOCK starts the next transaction, whose TOTAL 2 is 2 in, and the list's
    // closing tag ends it.
    ASSERT_EQ(r.items.size(), 2u);
    EXPECT_EQ(r.items[0]->InvestmentAction(), "BUYSTOCK");
    EXPECT_EQ(r.items[0]->AmountOut(), 1);
    EXPECT_EQ(r.items[1]->InvestmentAction(), "SELLSTOCK");
    EXPECT_EQ(r.items[1]->AmountIn(), 2);
}

// Either order of the statement gives every transaction the same running balance.
TEST_F(OFXStatements, RunningBalanceFollowsTheStatementOrder) {
    const std::string newestFirst = Trn("20240103", "10") + Trn("20240102", "-5") + Trn("20240101", "1");
    const std::string oldestFirst = Trn("20240101", "1") + Trn("20240102", "-5") + Trn("20240103", "10");
    for (const std::string& body : {newestFirst, oldestFirst}) {
        Reading r = Read(BankSgml(body));
        ASSERT_EQ(r.items.size(), 3u);
        for (const TParsedTransaction* t : r.items) {
            // In either order, 100 is the balance after the newest day. Going back, the balance is
            // 100 − 10 = 90 after the middle day and 90 + 5 = 95 after the oldest.
            if (t->Date() == Day(2024, 1, 3)) {
                EXPECT_EQ(t->Balance(), 100);
            }
            if (t->Date() == Day(2024, 1, 2)) {
                EXPECT_EQ(t->Balance(), 90);
            }
            if (t->Date() == Day(2024, 1, 1)) {
                EXPECT_EQ(t->Balance(), 95);
            }
        }
        // Resets the engine, so the second order is read starting from no accounts.
        ParsedTransactionStop();
        ParsedTransactionStart();
    }
}

// ------------------------------------------------------------------ callbacks

TEST_F(OFXStatements, LoadCallbackStartsStepsAndEnds) {
    Reading r = Read(BankSgml(Trn("20240105", "1") + Trn("20240106", "2")));
    // At least the opening pair, two delivery steps and the closing pair.
    ASSERT_GE(r.calls.size(), 4u);
    EXPECT_EQ(r.calls.front(), std::make_pair(0, 0));
    EXPECT_EQ(r.calls.back(), std::make_pair(2, 0));
    // Steps report the kept count, delivery the index within the account.
    EXPECT_EQ(r.calls[r.calls.size() - 3], std::make_pair(1, 0));
    EXPECT_EQ(r.calls[r.calls.size() - 2], std::make_pair(1, 1));
    int maxProgress = 0;
    // The calls between the opening pair and the last three are reading steps; their highest kept
    // count is 2, one for each transaction.
    for (size_t i = 1; i + 3 < r.calls.size(); ++i) maxProgress = std::max(maxProgress, r.calls[i].second);
    EXPECT_EQ(maxProgress, 2);
}

TEST_F(OFXStatements, FalseWhileReadingStopsButDelivers) {
    int steps = 0;
    // The callback decides only on reading steps, and only until it has stopped once. After that
    // every call, the delivery ones included, answers true, so the one kept transaction is still
    // delivered.
    bool reading = true;
    Reading r = Read(BankSgml(Trn("20240105", "1") + Trn("20240106", "2") + Trn("20240107", "3")),
                     [&](int mode, int progress) {
                         if (mode != 1 || !reading) return true;
                         ++steps;
                         if (progress == 1) {
                             reading = false;  // stop once the first transaction is kept
                             return false;
                         }
                         return true;
                     });
    EXPECT_EQ(r.result, 1);
    ASSERT_EQ(r.items.size(), 1u);
    // The closing pair still comes after the host has stopped reading.
    EXPECT_EQ(r.calls.back(), std::make_pair(2, 0));
}

TEST_F(OFXStatements, FalseWhileDeliveringSkipsTheRestOfThatAccount) {
    const std::string text =
        "<OFX><STMTRS><ACCTID>1<STMTTRN><NAME>a</STMTTRN><STMTTRN><NAME>b</STMTTRN><STMTTRN><NAME>c"
        "</STMTTRN></STMTRS><STMTRS><ACCTID>2<STMTTRN><NAME>d</STMTTRN><STMTTRN><NAME>e</STMTTRN>"
        "</STMTRS></OFX>";
    std::vector<TParsedTransaction*> delivered;
    bool first = true;
    const auto lines = platform::SplitLines(text);
    // Answers false on the first mode 1 call once something has been delivered. Account 1 delivers
    // a and then stops, so b and c are skipped, while account 2 still delivers d and e. The
    // returned 5 counts every transaction read, delivered or not.
    int result = TOFXParser::ParseStrings(
        lines, "x.ofx",
        [&](int mode, int) {
            if (mode == 1 && !delivered.empty() && first) {
                first = false;
                return false;
            }
            return true;
        },
        [&](TParsedTransaction* t) { delivered.push_back(t); });
    EXPECT_EQ(result, 5);
    std::string payees;
    for (const TParsedTransaction* t : delivered) payees += t->Payee();
    EXPECT_EQ(payees, "ade");
}

TEST_F(OFXStatements, ErrorFromCallbackRunsFinalStepsThenPasses) {
    Calls calls;
    const auto lines = platform::SplitLines(BankSgml(Trn("20240105", "1") + Trn("20240106", "2")));
    int delivered = 0;
    EXPECT_THROW(TOFXParser::ParseStrings(
                     lines, "x.ofx",
                     [&](int mode, int progress) {
                         calls.emplace_back(mode, progress);
                         return true;
                     },
                     [&](TParsedTransaction*) {
                         // Throws on the first delivery. The parser still sends the closing (2,0)
                         // before the exception leaves ParseStrings, and no second delivery
                         // follows.
                         if (++delivered == 1) throw std::runtime_error("host failed");
                     }),
                 std::runtime_error);
    EXPECT_EQ(delivered, 1);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), std::make_pair(2, 0));
}

TEST_F(OFXStatements, ErrorWhileReadingDropsTheEmptyCurrentAccount) {
    const auto lines = platform::SplitLines("<OFX><STMTRS><ACCTID>1<BANKTRANLIST><DTSTART>1<DTEND>2<X>3");
    int steps = 0;
    EXPECT_THROW(TOFXParser::ParseStrings(
                     lines, "x.ofx",
                     [&](int mode, int) {
                         // Throws at the eighth reading step, after account 1 has opened but
                         // before it has any transaction; the check below shows that such an
                         // account is dropped on the way out.
                         if (mode == 1 && ++steps == 8) throw std::runtime_error("stop");
                         return true;
                     },
                     [](TParsedTransaction*) {}),
                 std::runtime_error);
    EXPECT_TRUE(Accounts().empty());
}

TEST_F(OFXStatements, UnassignedCallbacksAreRefused) {
    const auto lines = platform::SplitLines(BankSgml(Trn("20240105", "1")));
    bool called = false;
    TLoadCallback load = [&](int, int) {
        called = true;
        return true;
    };
    TImportItemCallback view = [&](TParsedTransaction*) { called = true; };
    // An empty load or view callback is refused with invalid_argument before any callback runs or
    // any account exists. ParseFile refuses it before opening the file: the path does not exist,
    // yet the error is not the runtime_error a missing file gives.
    EXPECT_THROW(TOFXParser::ParseStrings(lines, "x.ofx", nullptr, view), std::invalid_argument);
    EXPECT_THROW(TOFXParser::ParseStrings(lines, "x.ofx", load, nullptr), std::invalid_argument);
    EXPECT_THROW(TOFXParser::ParseFile("/nonexistent/x.ofx", load, nullptr), std::invalid_argument);
    EXPECT_FALSE(called);
    EXPECT_TRUE(Accounts().empty());
}

// ------------------------------------------------------------------ tag table

// The table of a reading gives every tag the meaning worked out for it alone: known tags,
// closing and investment tags, tags met in a repeating order (tried first) or out of it,
// a tag of each case and length, and tags beyond what the table keeps.
TEST(OFXTagTable, GivesEachTagTheMeaningWorkedOutForIt) {
    using namespace ofx_tags;
    const std::vector<std::string> common = {"<STMTTRN>",
                                             "<TRNTYPE>",
                                             "<DTPOSTED>",
                                             "<TRNAMT>",
                                             "<FITID>",
                                             "<NAME>",
                                             "<MEMO>",
                                             "</STMTTRN>",
                                             "<UNIQUEID>",
                                             "<BUYSTOCK>",
                                             "</SELLMF>",
                                             "<BALAMT>",
                                             "</STMTRS>",
                                             "<>",
                                             "<X>",
                                             "<STOCK>",
                                             "<A VERY LONG TAG THAT IS KEPT OUTSIDE THE SLOT ITSELF>"};
    TagClassifier table;
    // A fixed seed makes the pseudo-random picks the same on every run, so a failure repeats.
    uint32_t seed = 3;
    auto next = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    // Of every three tags, the first walks common in order, the second is a random member of
    // common, and the third is a numbered tag from T0 to T8999 with 0 to 79 trailing Qs.
    for (int i = 0; i < 20000; ++i) {
        std::string tag;
        if (i % 3 == 0)
            tag = common[static_cast<size_t>(i / 3) % common.size()];  // a repeating order
        else if (i % 3 == 1)
            tag = common[next(static_cast<uint32_t>(common.size()))];
        else
            tag = "<T" + std::to_string(next(9000)) + std::string(next(80), 'Q') + ">";  // past the cap too
        // The table's answer must equal the one ClassifyTag gives for the same tag on its own,
        // whether the table is seeing the tag for the first time or again.
        ASSERT_EQ(table.Classify(tag), ClassifyTag(tag)) << tag;
    }
}

// ------------------------------------------------------------------ files

std::string WriteTemp(const std::string& name, const std::string& bytes) {
    // The ofstream is a temporary, so it is flushed and closed at the end of the statement, before
    // the path is returned; binary mode writes the bytes unchanged.
    std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST_F(OFXStatements, ParseFileReadsUtf8AndFallsBackToTheAnsiCodePage) {
    const std::string body = "<OFX><STMTRS><ACCTID>1<STMTTRN><NAME>Caf\xC3\xA9</STMTTRN></STMTRS></OFX>";
    std::vector<std::string> payees;
    auto load = [](int, int) { return true; };
    auto view = [&](TParsedTransaction* t) { payees.emplace_back(t->Payee()); };
    EXPECT_EQ(TOFXParser::ParseFile(WriteTemp("ofx_utf8.ofx", body), load, view), 1);
    std::string latin1 = body;
    // Replaces é's two UTF-8 bytes with a single byte that is not valid UTF-8, so the reader has
    // to fall back to the code page; both payees are still expected in UTF-8.
    latin1.replace(latin1.find("\xC3\xA9"), 2, "\xE9");
    EXPECT_EQ(TOFXParser::ParseFile(WriteTemp("ofx_latin1.ofx", latin1), load, view), 1);
    EXPECT_EQ(payees, (std::vector<std::string>{"Caf\xC3\xA9", "Caf\xC3\xA9"}));
    // No reset runs between the two files, so account 0 is the one from the first file.
    EXPECT_EQ(Accounts()[0]->FileName(), "ofx_utf8.ofx");
}

// Records of one day in a row, a bad day twice, and days around them: each date reads as
// OFXStrToDate reads its text alone.
TEST_F(OFXStatements, DatesInARowReadAsEachAlone) {
    // A good stamp, one with a fraction and a zone, an impossible month and day twice (without and
    // then with a time), then good ones again: a bad date must not take the previous good value.
    const std::vector<std::string> dates = {
        "20240115120000", "20240115130000.5[-5:EST]", "20241332", "20241332120000", "20240116",
        "20240115",       "19991231235959.999"};
    std::string transactions;
    for (const std::string& d : dates) transactions += Trn(d, "-1");
    const Reading r = Read(BankSgml(transactions));
    ASSERT_EQ(r.items.size(), dates.size());
    for (size_t i = 0; i < dates.size(); ++i)
        EXPECT_EQ(r.items[i]->Date(), TOFXParser::OFXStrToDate(dates[i])) << dates[i];
}

// Read through a stream of small buffers, a transaction's fields outlive the buffers their
// lines (or, on one long XML line, pieces) came in: every field reads as when the statement
// is read whole, a memo longer than a buffer too.
TEST_F(OFXStatements, FieldsReadThroughAStreamOutliveTheirBuffers) {
    std::string sgml, xml;
    for (int i = 0; i < 60; ++i) {
        const std::string n = std::to_string(i);
        // Transaction 30's memo is over 300 characters, longer than every buffer tried.
        const std::string memo = i == 30 ? std::string(300, 'm') + " long" : "memo text " + n;
        sgml += Trn("20240115", "-" + n + ".25",
                    "<FITID>ref-" + n + "\n<NAME>payee number " + n + "\n<MEMO>" + memo + "\n");
        xml += "<STMTTRN><TRNTYPE>DEBIT</TRNTYPE><DTPOSTED>20240115</DTPOSTED><TRNAMT>-" + n +
               ".25</TRNAMT><FITID>ref-" + n + "</FITID><NAME>payee number " + n + "</NAME><MEMO>" + memo +
               "</MEMO></STMTTRN>";
    }
    xml =
        "<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD</CURDEF><BANKACCTFROM><BANKID>111</"
        "BANKID><ACCTID>222"
        "</ACCTID><ACCTTYPE>CHECKING</ACCTTYPE></BANKACCTFROM><BANKTRANLIST>" +
        xml + "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
    const auto describe = [](const std::vector<TParsedTransaction*>& items) {
        std::vector<std::string> out;
        for (const TParsedTransaction* t : items)
            out.push_back(std::string(t->Payee()) + "|" + std::string(t->Memo()) + "|" +
                          std::string(t->Reference()) + "|" + std::string(t->TransType()) + "|" +
                          std::to_string(t->Date()) + "|" + std::to_string(t->Amount()));
        return out;
    };
    for (const std::string& text : {BankSgml(sgml), xml}) {
        // The whole text read at once is the reference that each buffered read must equal.
        const auto whole = describe(Read(text).items);
        ASSERT_EQ(whole.size(), 60u);
        const std::string path = WriteTemp("ofx_streamed.ofx", text);
        // Buffers of 16, 64 and 200 bytes split the SGML lines and, in the XML text, which is a
        // single line, its tags.
        for (size_t buffer : {16, 64, 200}) {
            platform::TextStream stream;
            ASSERT_EQ(stream.Open(path, buffer), platform::TextStream::Opened::Ok);
            std::vector<TParsedTransaction*> items;
            TOFXParser::ParseLines(stream.Lines(), path,
                                   {.LoadCallback = [](int, int) { return true; },
                                    .ViewCallback = [&](TParsedTransaction* t) { items.push_back(t); }});
            EXPECT_EQ(describe(items), whole) << buffer << " " << text.substr(0, 20);
        }
    }
}

TEST_F(OFXStatements, ParseFileOfAMissingFileFails) {
    // A missing file throws runtime_error once both callbacks are set.
    EXPECT_THROW(TOFXParser::ParseFile(
                     "/nonexistent/x.ofx", [](int, int) { return true; }, [](TParsedTransaction*) {}),
                 std::runtime_error);
}

// ------------------------------------------------------------------ conversions

struct DateCase {
    const char* name;
    const char* text;
    // An expected value of 0 marks text that must not read as a date.
    double expected;
};

class OFXDates : public ::testing::TestWithParam<DateCase> {};

TEST_P(OFXDates, Read) {
    EXPECT_EQ(TOFXParser::OFXStrToDate(GetParam().text), GetParam().expected);
}

// Digits are read in fixed fields: four for the year, then two each for month, day, hour, minute
// and second, and a time may stop after the minutes. The first three digits after a dot are
// milliseconds and a shorter fraction is scaled, so .5 is 500. A bracketed zone ends the fraction
// and is not applied. A letter inside a field counts that field as 0, digits past the seconds are
// skipped, and an impossible date or hour makes the whole result 0.
INSTANTIATE_TEST_SUITE_P(
    Ofx, OFXDates,
    ::testing::Values(
        DateCase{"DateOnly", "20240115", Day(2024, 1, 15)},
        DateCase{"WithTimeMillisAndZone", "20240115123045.500[-5:EST]", Day(2024, 1, 15, 12, 30, 45, 500)},
        DateCase{"MillisAreTheFractionDigits", "20240115123045.999", Day(2024, 1, 15, 12, 30, 45, 999)},
        DateCase{"ShortFraction", "20240115123045.5", Day(2024, 1, 15, 12, 30, 45, 500)},
        DateCase{"LongFractionIsCut", "20240115123045.9999", Day(2024, 1, 15, 12, 30, 45, 999)},
        DateCase{"ZoneWithoutFraction", "20240115120000[+1]", Day(2024, 1, 15, 12)},
        DateCase{"MinutesOnly", "202401151230", Day(2024, 1, 15, 12, 30)},
        DateCase{"IsoDashes", "2024-01-15", 0}, DateCase{"BadMonth", "20241315", 0},
        DateCase{"BadDay", "20230229", 0}, DateCase{"BadHour", "20240115250000", 0}, DateCase{"Empty", "", 0},
        DateCase{"TooShort", "2024", 0}, DateCase{"OnlyZone", "[0:GMT]", 0},
        DateCase{"Letters", "2024ab15", 0}, DateCase{"LeapDay", "20240229", Day(2024, 2, 29)},
        DateCase{"LastSecondOfTheYear", "20241231235959", Day(2024, 12, 31, 23, 59, 59)},
        DateCase{"EveryPartOutOfRange", "99999999999999", 0},
        DateCase{"LetterInThePartCountsZero", "2024011512304x", Day(2024, 1, 15, 12, 30)},
        DateCase{"DateWithZone", "20240115[-5:EST]", Day(2024, 1, 15)},
        DateCase{"DateWithFraction", "20240115.5", Day(2024, 1, 15, 0, 0, 0, 500)},
        DateCase{"DotInTheZoneIsNoFraction", "20240115[1.5]", Day(2024, 1, 15)},
        DateCase{"FractionEndsAtTheZone", "20240115123045.25[-5.5:X]", Day(2024, 1, 15, 12, 30, 45, 250)},
        DateCase{"LetterBeforeTheFraction", "2024011512304x.5", Day(2024, 1, 15, 12, 30, 0, 500)},
        DateCase{"DigitsPastTheTimeAreLeft", "2024011512304512.5", Day(2024, 1, 15, 12, 30, 45, 500)}),
    RowName());

TEST(OFXDates, MillisecondsIgnoreTheLocale) {
    LocaleGuard comma(",");
    // The fraction is read with a dot even though the locale's decimal separator is a comma here.
    EXPECT_EQ(TOFXParser::OFXStrToDate("20240115123045.250"), Day(2024, 1, 15, 12, 30, 45, 250));
}

TEST(OFXText, ConvertSpecialCharacters) {
    EXPECT_EQ(ConvertSpecialCharacters("A &amp; B"), "A & B");
    EXPECT_EQ(ConvertSpecialCharacters("A &AmP; B"), "A & B");
    EXPECT_EQ(ConvertSpecialCharacters("&amp;amp;"), "&amp;");  // one pass
    // Other entities, a bare & and a cut-off &am stay as written.
    EXPECT_EQ(ConvertSpecialCharacters("1 &lt; 2 & 3 &am"), "1 &lt; 2 & 3 &am");
    EXPECT_EQ(ConvertSpecialCharacters(""), "");
}

// ------------------------------------------------------------------ bad input

struct HostileCase {
    const char* name;
    std::string text;
};

class OFXHostile : public EngineTest, public ::testing::WithParamInterface<HostileCase> {};

// A consistent result means the count equals the deliveries, each delivered transaction has an
// account, and the closing (2,0) is still sent.
TEST_P(OFXHostile, GivesAConsistentResult) {
    Reading r = Read(GetParam().text);
    EXPECT_EQ(r.result, static_cast<int>(r.items.size()));
    for (const TParsedTransaction* t : r.items) EXPECT_NE(t->Account(), nullptr);
    EXPECT_EQ(r.calls.back(), std::make_pair(2, 0));
}

// Sizes go far past ordinary input: 100000 brackets each way, a 4 MiB value, a 1 MiB tag name,
// 20000 distinct tags and 20000 empty statements. The last row mixes a NUL with bytes that are not
// valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Ofx, OFXHostile,
    ::testing::Values(
        HostileCase{"LoneOpenBracketAtTheEnd", "<OFX><STMTRS><STMTTRN><TRNAMT>1</STMTTRN><"},
        HostileCase{"EmptyTags", "<OFX><><></><STMTRS><><STMTTRN><></STMTTRN><>"},
        HostileCase{"ShortDates",
                    "<OFX><STMTRS><STMTTRN><DTPOSTED>2<DTUSER>202<DTSETTLE>.<DTTRADE>[</STMTTRN></OFX>"},
        HostileCase{"TruncatedInsideATag", "<OFX><STMTRS><STMTTRN><TRNAMT>1</STMTTRN><STMTTRN><TRNAM"},
        HostileCase{"OnlyBrackets", "<OFX>" + std::string(100000, '<') + std::string(100000, '>')},
        HostileCase{"LongValue",
                    "<OFX><STMTRS><STMTTRN><NAME>" + std::string(4 << 20, 'x') + "</STMTTRN></OFX>"},
        HostileCase{"LongTag", "<OFX><STMTRS><STMTTRN><" + std::string(1 << 20, 'B') + ">1</STMTTRN></OFX>"},
        HostileCase{"ManyDistinctTags",
                    [] {
                        std::string t = "<OFX><STMTRS><STMTTRN>";
                        // Tags T0 to T19999, each with the value v, none of them known to the
                        // reader.
                        for (int i = 0; i < 20000; ++i) t += "<T" + std::to_string(i) + ">v";
                        return t + "</STMTTRN></OFX>";
                    }()},
        HostileCase{"ManyEmptyStatements",
                    [] {
                        std::string t = "<OFX>";
                        // Each STMTRS closes the one before it, which never got a transaction.
                        for (int i = 0; i < 20000; ++i) t += "<STMTRS><ACCTID>1";
                        return t + "</OFX>";
                    }()},
        HostileCase{"NulAndHighBytes",
                    std::string("<OFX>\0<STMTRS>\xff\xfe<STMTTRN><NAME>\xc3</STMTTRN></OFX>", 44)}),
    RowName());

TEST_F(OFXStatements, ManyEmptyStatementsLeaveNoAccount) {
    std::string t = "<OFX>";
    // A thousand statements, each holding only an account id, leave no account, since a statement
    // without transactions is dropped.
    for (int i = 0; i < 1000; ++i) t += "<STMTRS><ACCTID>1";
    Read(t + "</OFX>");
    EXPECT_TRUE(Accounts().empty());
}

}  // namespace
