// Transaction views: the default columns, the formats in force, and the Mint, POSH, QB and
// Xero layouts under the "." locale and a German one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/ParsedTransactionColumnNames.h"
#include "engine/ParsedTransactionView.h"
#include "platform/DateValue.h"
#include "platform/Locale.h"
#include "tests/EngineFixture.h"
#include "tests/TestLocales.h"

namespace tessaline {
namespace {

using tessaline::PrintTo;  // table rows print as their names

using View = TParsedTransactionView;
using Cells = std::vector<std::string>;

// The four sample transactions Make builds; Split is a parent with two parts.
enum class Kind { Bank, Card, Investment, Split };
// Picks the row builder RowOf calls: Default is Row with the output set, the others are the layout
// rows.
enum class Layout { Default, Mint, POSH, QB, Xero };

// EXPECT_TRUE marks the case failed if the date cannot be encoded.
double DateOf(int year, int month, int day) {
    double d = 0;
    EXPECT_TRUE(platform::TryEncodeDate(year, month, day, d));
    return d;
}

// Every case starts a fresh engine (the view module included) under the "." locale.
class ViewTest : public EngineTest {
  protected:
    // The locale is set before EngineStart, so every case starts from the same "." locale whatever
    // the previous case left.
    void SetUp() override {
        EngineTest::SetUp();
        platform::SetLocale(platform::EnglishLocale());
        EngineStart();
    }
    void TearDown() override {
        // The locale is restored after the engine stops, so a German case cannot leak into the
        // next one.
        EngineStop();
        platform::SetLocale(platform::EnglishLocale());
        EngineTest::TearDown();
    }

    // Accounts and their transactions (split parts too) are freed with the engine.
    static TParsedAccount* NewAccount(const std::string& name, const std::string& id,
                                      const std::string& type) {
        // Every sample account uses the same source file name; only its name, ID and raw type
        // vary.
        auto* a = new TParsedAccount("statement.ofx");
        a->SetAccountName(name);
        a->SetAccountID(id);
        a->SetAccountRawType(type);
        return a;
    }

    // Builds a sample transaction on a new account; each field set here is read back by some
    // expected cell below.
    static TParsedTransaction* Make(Kind kind) {
        switch (kind) {
            // Bank: an amount of -1234.5, so Withdrawal shows 1,234.50 and Deposit stays empty,
            // and Memo plus Reference2 join into the Notes text "Latte, large REF-9".
            case Kind::Bank: {
                auto* t = new TParsedTransaction(NewAccount("Everyday", "12345", "CHECKING"));
                t->SetRow(1);
                t->SetDate(DateOf(2018, 3, 7));
                t->SetPayee("Corner Caf\u00e9");
                t->SetMemo("Latte, large");
                t->SetAmount(-1234.5);
                t->SetCheckNum("1001");
                t->SetReference2("REF-9");
                t->SetRawCategory("Food:Coffee");
                t->SetRawClass("Personal");
                t->SetCleared("X");
                t->SetTransType("DEBIT");
                return t;
            }
            // Card: a positive amount with no payee, and a memo padded with blanks that Mint, POSH
            // and QB trim while Xero and the default row keep them.
            case Kind::Card: {
                auto* t = new TParsedTransaction(NewAccount("Visa Gold", "4111", "CREDITCARD"));
                t->SetRow(2);
                t->SetDate(DateOf(2019, 12, 31));
                t->SetMemo("  Payment - thank you  ");
                t->SetAmount(250);
                t->SetTransType("CREDIT");
                return t;
            }
            // Investment: price 12.3457 and quantity 1234.5 show with six decimals, commission
            // 9.99 with two.
            case Kind::Investment: {
                auto* t = new TParsedTransaction(NewAccount("Brokerage", "998", "INVESTMENT"));
                t->SetRow(3);
                t->SetDate(DateOf(2020, 1, 2));
                t->SetPayee("Buy ACME");
                t->SetInvestmentAction("Buy");
                t->SetSecurityID("000000001");
                t->SetSecurityName("Acme Corp");
                t->SetTicker("ACME");
                t->SetPrice(12.3457);
                t->SetQuantity(1234.5);
                t->SetCommission(9.99);
                t->SetAmount(-15250.56);
                t->SetReference2("T-77");
                return t;
            }
            // Split: the parent's -100.25 equals its parts, -60 and -40.25, and both parts share
            // the parent's account.
            case Kind::Split: {
                TParsedAccount* a = NewAccount("Everyday", "12345", "CHECKING");
                auto* t = new TParsedTransaction(a);
                t->SetRow(4);
                t->SetDate(DateOf(2021, 11, 5));
                t->SetAmount(-100.25);
                t->SetRawCategory("Fees");
                const std::pair<double, const char*> parts[] = {{-60, "Groceries"}, {-40.25, "Household"}};
                for (const auto& [amount, category] : parts) {
                    auto* part = new TParsedTransaction(a);
                    part->SetSplitAmount(amount);
                    part->SetRawCategory(category);
                    t->AddSplitTransaction(part);
                }
                return t;
            }
        }
        return nullptr;
    }

    // Maps a Layout to its row builder; the default row is built with the output format set.
    static Cells RowOf(Layout layout, TParsedTransaction* t) {
        switch (layout) {
            case Layout::Default:
                return View::Row(t, true);
            case Layout::Mint:
                return View::MintRow(t);
            case Layout::POSH:
                return View::POSHRow(t);
            case Layout::QB:
                return View::QBRow(t);
            case Layout::Xero:
                return View::XeroRow(t);
        }
        return {};
    }

    // Position of a default column.
    static int At(const char* column) {
        // std::find returns end for a name not in the header, so an unknown column gives 34, a
        // position ColumnValue answers with empty text.
        const TStrings& h = View::Header();
        return static_cast<int>(std::find(h.begin(), h.end(), column) - h.begin());
    }
};

// The default row's first 22 cells followed by the split columns: given parts, then 0 and ''.
Cells WithSplits(Cells head, std::vector<std::pair<const char*, const char*>> parts, const char* zero) {
    // Appends six (amount, category) pairs after the 22 default cells, giving 34. Parts not given
    // are filled with the locale's zero text ("0.00" or "0,00") and an empty category.
    for (size_t k = 0; k < 6; ++k) {
        head.push_back(k < parts.size() ? parts[k].first : zero);
        head.push_back(k < parts.size() ? parts[k].second : "");
    }
    return head;
}

// ------------------------------------------------------------------ lists

TEST_F(ViewTest, HeaderIsTheDefaultColumnsAndStoresTheirPositions) {
    const Cells expected = {"Row #",
                            "Date",
                            "Amount",
                            "Deposit",
                            "Withdrawal",
                            "Name",
                            "Category",
                            "Memo",
                            "Doc #",
                            "Address",
                            "Cleared",
                            "Reimburse",
                            "Investment Action",
                            "Security ID",
                            "Security Name",
                            "Ticker",
                            "Price",
                            "Quantity of Shares",
                            "Commission",
                            "DEBIT/CREDIT",
                            "Account Name",
                            "Account Type",
                            "Split 1",
                            "Split Category 1",
                            "Split 2",
                            "Split Category 2",
                            "Split 3",
                            "Split Category 3",
                            "Split 4",
                            "Split Category 4",
                            "Split 5",
                            "Split Category 5",
                            "Split 6",
                            "Split Category 6"};
    // Header hands back the same list on each call, and building it stores each default column's
    // position in its index variable.
    const TStrings& header = View::Header();
    EXPECT_EQ(header, expected);
    EXPECT_EQ(&View::Header(), &header);
    EXPECT_EQ(View::ColumnCount(), 34);
    EXPECT_EQ(idxRowNumber, 0);
    EXPECT_EQ(idxWithdrawal, 4);
    EXPECT_EQ(idxAccountType, 21);
    EXPECT_EQ(idxSplitCategory6, 33);
    EXPECT_EQ(idxEntryNo, NoColumn);  // not a default column
}

// The right columns are the 14 names flagged numeric in the attribute table plus Withdrawal and
// Deposit, 16 in all, in an order of their own.
TEST_F(ViewTest, RightColumnsAreTheNumericNamesAndTheSameListEveryCall) {
    const Cells expected = {"Row #",      "Debit",      "Credit",  "Amount",  "Price",   "Quantity of Shares",
                            "Commission", "Withdrawal", "Deposit", "Balance", "Split 1", "Split 2",
                            "Split 3",    "Split 4",    "Split 5", "Split 6"};
    const TStrings& right = View::RightColumns();
    EXPECT_EQ(right, expected);
    EXPECT_EQ(&View::RightColumns(), &right);
}

// Each layout header call returns a fresh list: the caller's edit to mint[0] does not reach the
// next call.
TEST_F(ViewTest, LayoutHeadersAreNewListsInTheirOrder) {
    TStrings mint = View::MintHeader();
    EXPECT_EQ(mint, (Cells{"Date", "Description", "Original Description", "Amount", "Transaction Type",
                           "Category", "Account Name", "Labels", "Notes"}));
    mint[0] = "changed by the caller";
    EXPECT_EQ(View::MintHeader()[0], "Date");
    EXPECT_EQ(View::POSHHeader(), (Cells{"tran_date", "tran_amount", "description"}));
    EXPECT_EQ(View::QBHeader(), (Cells{"Date", "Description", "Amount"}));
    EXPECT_EQ(View::XeroHeader(),
              (Cells{"Date", "Amount", "Payee", "Description", "Reference", "Check Number"}));
}

// Counting or making a row before any Header call makes the list first, as that call would.
TEST_F(ViewTest, CountAndRowBeforeAnyHeaderCallMakeTheList) {
    // A fresh engine leaves the positions absent; ColumnCount alone builds the header and sets
    // them.
    ASSERT_EQ(idxAmount, NoColumn);
    EXPECT_EQ(View::ColumnCount(), 34);
    EXPECT_EQ(idxAmount, 2);

    // Restarting the engine resets the positions, so the Row call below is again the first to need
    // the header.
    EngineStop();
    EngineStart();
    ASSERT_EQ(idxAmount, NoColumn);
    TStrings row = View::Row(Make(Kind::Bank), false);
    ASSERT_EQ(row.size(), 34u);
    // Row with false uses the view set, hence the grouped "-1,234.50" in cell 2, the Amount
    // column.
    EXPECT_EQ(row[2], "-1,234.50");
    EXPECT_EQ(View::Header().size(), 34u);
}

TEST_F(ViewTest, RowRefillsAnExistingList) {
    // Four stale cells: the refill must replace them, not append 34 cells after them.
    TStrings existing = {"old", "cells", "left", "over"};
    TStrings& row = View::Row(Make(Kind::Card), false, existing);
    // This overload writes into the given list and returns that same list.
    EXPECT_EQ(&row, &existing);
    ASSERT_EQ(existing.size(), 34u);
    EXPECT_EQ(existing[0], "2");
    EXPECT_EQ(existing[2], "250.00");
}

// ------------------------------------------------------------------ column positions

TEST_F(ViewTest, PositionsFollowWhoeverSetTheVariablesLast) {
    TParsedTransaction* t = Make(Kind::Bank);
    // The entry number gives the first absent column of the lookup order a value to show.
    t->SetEntry("E-1");
    // Before any list is made every variable is 255: 255 names the first column of the
    // lookup order, and other positions name nothing.
    EXPECT_EQ(View::ColumnValue(t, 255), "1");
    EXPECT_EQ(View::ColumnValue(t, 0), "");

    // The window's grid put Memo at 0 and Amount at 7; the first Header call moves them.
    idxMemo = 0;
    idxAmount = 7;
    // Before Header, position 0 reaches Memo because the grid wrote idxMemo, so ColumnValue reads
    // the variables as they stand.
    EXPECT_EQ(View::ColumnValue(t, 0), "Latte, large");
    // Header overwrites both variables with the default positions, Memo 7 and Amount 2, so
    // position 0 now means Row #.
    View::Header();
    EXPECT_EQ(idxMemo, 7);
    EXPECT_EQ(idxAmount, 2);
    EXPECT_EQ(View::ColumnValue(t, 0), "1");
    EXPECT_EQ(View::ColumnValue(t, 7), "Latte, large");
    // After Header, 255 meets the first absent column of the lookup order ("Entry No.").
    EXPECT_EQ(View::ColumnValue(t, 255), "E-1");
    // Positions outside the column range give empty text; 256 does not wrap to position 0, which
    // would give "1".
    EXPECT_EQ(View::ColumnValue(t, -1), "");
    EXPECT_EQ(View::ColumnValue(t, 256), "");
    // 34 is one past the last default column.
    EXPECT_EQ(View::ColumnValue(t, 34), "");
}

// Columns outside the default set, reached where the window's grid placed them.
struct OtherColumnRow {
    const char* name;
    // The position variable this row moves to 100.
    uint8_t* index;
    const char* expected;
};

class OtherColumns : public ViewTest, public ::testing::WithParamInterface<OtherColumnRow> {};

// Fills every field a non-default column reads, then moves one variable to 100. That value lies
// outside both the 34 default positions and the start value, so the chosen variable is the only
// one that can match.
TEST_P(OtherColumns, GiveTheirProperty) {
    TParsedTransaction* t = Make(Kind::Bank);
    t->SetEntry("E-1");
    t->SetIsAdjustment(true);
    t->SetNameType("BUSINESS");
    t->SetReference("FITID-42");
    t->SetParentClass("Household");
    t->SetInvItem("Widget");
    t->SetBalance(5000);
    t->SetSettleDate(DateOf(2018, 3, 9));
    // The mapped payee feeds Name, while Description keeps the raw payee.
    t->SetMappedPayee("Coffee");
    t->GetAccount()->SetCurrency("EUR");
    t->GetAccount()->SetBankID("021000021");
    t->GetAccount()->SetSubAccountID("S1");
    *GetParam().index = 100;
    EXPECT_EQ(View::ColumnValue(t, 100), GetParam().expected);
}

// AccountNumber joins the account ID and the sub-account ID with "-". Initiated shows the posted
// date, and a TradeDate never set shows as 1899-Dec-30 rather than empty. The parent account cells
// stay empty because the account has no parent.
const OtherColumnRow kOtherColumns[] = {
    {"EntryNo", &idxEntryNo, "E-1"},
    {"IsAdjustment", &idxIsAdjustment, "yes"},
    {"BillableUnset", &idxBillable, ""},
    {"AccountNumberJoinsSubAccount", &idxAccountNumber, "12345-S1"},
    {"Description", &idxDescription, "Corner Caf\u00e9"},
    {"NotesJoinMemoAndReference2", &idxNotes, "Latte, large REF-9"},
    {"NameIsTheMappedPayee", &idxName, "Coffee"},
    {"NameType", &idxNameType, "BUSINESS"},
    {"UniqueTransIDIsReference", &idxUniqueTransID, "FITID-42"},
    {"ReferenceIsReference2", &idxReference, "REF-9"},
    {"Currency", &idxCurrency, "EUR"},
    {"BankID", &idxBankID, "021000021"},
    {"Class", &idxClass, "Personal"},
    {"Balance", &idxBalance, "5,000.00"},
    {"InitiatedTakesThePostedDate", &idxInitiated, "2018-Mar-07"},
    {"SettleDate", &idxSettleDate, "2018-Mar-09"},
    {"TradeDateNeverSet", &idxTradeDate, "1899-Dec-30"},
    {"ParentAccountNumberWithoutParent", &idxParentAccountNumber, ""},
    {"ParentAccountNameWithoutParent", &idxParentAccountName, ""},
    {"ParentClass", &idxParentClass, "Household"},
    {"InvItem", &idxInvItem, "Widget"},
};
INSTANTIATE_TEST_SUITE_P(Rows, OtherColumns, ::testing::ValuesIn(kOtherColumns), RowName());

// ------------------------------------------------------------------ formats in force

TEST_F(ViewTest, ViewSetIsInForceUntilAnOutputRowSwitchesIt) {
    // ColumnValue formats with the set in force; after EngineStart that is the view set, so the
    // amount is grouped and the date shows a month name.
    TParsedTransaction* t = Make(Kind::Bank);
    t->SetAmount(1234.5);
    const int amount = At(colAmount), date = At(colDate);
    EXPECT_EQ(View::ColumnValue(t, amount), "1,234.50");
    EXPECT_EQ(View::ColumnValue(t, date), "2018-Mar-07");

    // Building an output row puts the output set in force, and it stays there for later
    // ColumnValue calls until a view row switches back.
    View::Row(t, true);
    EXPECT_EQ(View::CurrentAmountFormat(), "0.00;-0.00");
    EXPECT_EQ(View::ColumnValue(t, amount), "1234.50");
    EXPECT_EQ(View::ColumnValue(t, date), "03/07/2018");

    View::Row(t, false);
    EXPECT_EQ(View::ColumnValue(t, amount), "1,234.50");
}

// SetFormats(true) puts the output formats in force as they are at that moment. The Set calls
// after it change only the stored output setting: the layout rows read that at once, and
// ColumnValue sees it only after the next switch.
TEST_F(ViewTest, OutputSettingReachesRowsAtSwitchAndLayoutsAtOnce) {
    TParsedTransaction* t = Make(Kind::Bank);
    const int amount = At(colAmount);
    View::SetFormats(true);
    View::SetOutputAmountFormat("0.0;-0.0");
    View::SetOutputDateFormat("YYYY\"-\"MM\"-\"DD");
    EXPECT_EQ(View::ColumnValue(t, amount), "-1234.50");  // still the copy in force
    // QB follows both new output settings: a YYYY-MM-DD date and one decimal.
    EXPECT_EQ(View::QBRow(t), (Cells{"2018-03-07", "Latte, large REF-9", "-1234.5"}));
    EXPECT_EQ(View::XeroRow(t)[1], "-1234.5");
    // Mint takes the new amount format but drops the sign.
    EXPECT_EQ(View::MintRow(t)[3], "1234.5");
    EXPECT_EQ(View::MintRow(t)[0], "3/07/2018");  // Mint's date pattern is its own
    EXPECT_EQ(View::POSHRow(t), (Cells{"07/03/2018", "-1234.50", "Latte, large REF-9"}));  // fixed
    View::SetFormats(true);
    // The second switch picks up "0.0;-0.0", giving -1234.5.
    EXPECT_EQ(View::ColumnValue(t, amount), "-1234.5");
}

TEST_F(ViewTest, StartSetsBothSetsAndStopEmptiesThem) {
    // EngineStart fills both sets and puts the view set in force.
    EXPECT_EQ(View::ViewDateFormat(), "YYYY\"-\"MMM\"-\"DD");
    EXPECT_EQ(View::CurrentDateFormat(), View::ViewDateFormat());
    EXPECT_EQ(View::CurrentPriceFormat(), ",0.000000;-,0.000000");
    EXPECT_EQ(View::CurrentQuantityFormat(), View::ViewQuantityFormat());
    EXPECT_EQ(View::OutputQuantityFormat(), "0.000000;-0.000000");
    // Changing the stored view format leaves the copy in force unchanged.
    View::SetViewPriceFormat("0.0");
    EXPECT_EQ(View::CurrentPriceFormat(), ",0.000000;-,0.000000");
    // Stop empties every format, the ones in force included, and the next Start restores the
    // defaults rather than the "0.0" set above.
    EngineStop();
    EXPECT_EQ(View::CurrentAmountFormat(), "");
    EXPECT_EQ(View::OutputDateFormat(), "");
    EngineStart();
    EXPECT_EQ(View::ViewPriceFormat(), ",0.000000;-,0.000000");
}

// ------------------------------------------------------------------ cells of the default row

struct DefaultCellRow {
    const char* name;
    // The German locale is set after EngineStart, and the row still takes its separators, so
    // separators are read when the row is built.
    bool german;
    // true builds the row with the output set, false with the view set.
    bool output;
    Kind kind;
    // Header name; At turns it into the cell's position.
    const char* column;
    const char* expected;
};

class DefaultCells : public ViewTest, public ::testing::WithParamInterface<DefaultCellRow> {};

TEST_P(DefaultCells, FollowTheSetAndTheLocale) {
    const DefaultCellRow& p = GetParam();
    if (p.german) platform::SetLocale(testlocales::GermanLocale());
    const TStrings row = View::Row(Make(p.kind), p.output);
    EXPECT_EQ(row[static_cast<size_t>(At(p.column))], p.expected);
}

// An amount side that does not apply (Deposit of a debit, Withdrawal of a credit) is blank, but a
// missing split amount still shows 0.00. The German output date keeps slashes while the German
// view date takes the month name, and commission uses the amount format's two decimals.
const DefaultCellRow kDefaultCells[] = {
    {"ViewAmountGroups", false, false, Kind::Bank, colAmount, "-1,234.50"},
    {"OutputAmountPlain", false, true, Kind::Bank, colAmount, "-1234.50"},
    {"GermanViewAmount", true, false, Kind::Bank, colAmount, "-1.234,50"},
    {"GermanOutputAmount", true, true, Kind::Bank, colAmount, "-1234,50"},
    {"ViewDate", false, false, Kind::Bank, colDate, "2018-Mar-07"},
    {"GermanViewDateMonthName", true, false, Kind::Bank, colDate, "2018-M\u00e4r-07"},
    {"GermanOutputDateKeepsSlashes", true, true, Kind::Bank, colDate, "03/07/2018"},
    {"WithdrawalOfADebit", false, false, Kind::Bank, colWithdrawal, "1,234.50"},
    {"DepositEmptyForZeroSide", false, false, Kind::Bank, colDeposit, ""},
    {"WithdrawalEmptyForZeroSide", false, false, Kind::Card, colWithdrawal, ""},
    {"ZeroAmountIsNotEmpty", false, true, Kind::Split, colSplit3, "0.00"},
    {"ViewPriceSixDecimals", false, false, Kind::Investment, colPrice, "12.345700"},
    {"GermanViewQuantity", true, false, Kind::Investment, colQuantity, "1.234,500000"},
    {"GermanOutputQuantity", true, true, Kind::Investment, colQuantity, "1234,500000"},
    {"CommissionInAmountFormat", true, false, Kind::Investment, colCommission, "9,99"},
    {"GermanSplitAmount", true, false, Kind::Split, colSplit2, "-40,25"},
    {"MissingSplitCategory", false, false, Kind::Split, colSplitCategory3, ""},
};
INSTANTIATE_TEST_SUITE_P(Rows, DefaultCells, ::testing::ValuesIn(kDefaultCells), RowName());

// ------------------------------------------------------------------ whole rows of each layout

struct LayoutRow {
    const char* name;
    bool german;
    Layout layout;
    Kind kind;
    // Every cell of the row in order; WithSplits builds the 34-cell default rows.
    Cells expected;
};

class LayoutRows : public ViewTest, public ::testing::WithParamInterface<LayoutRow> {};

TEST_P(LayoutRows, MatchCellByCell) {
    const LayoutRow& p = GetParam();
    if (p.german) platform::SetLocale(testlocales::GermanLocale());
    const Cells row = RowOf(p.layout, Make(p.kind));
    // Sizes are checked first, so the loop below never reads past either list.
    ASSERT_EQ(row.size(), p.expected.size());
    for (size_t i = 0; i < row.size(); ++i) EXPECT_EQ(row[i], p.expected[i]) << "cell " << i;
}

// Shared cell texts: the bank payee, the bank Notes (memo plus Reference2), and the card memo with
// its blanks trimmed.
const char* const kCafe = "Corner Caf\u00e9";
const char* const kBankNotes = "Latte, large REF-9";
const char* const kCardMemo = "Payment - thank you";

// Mint cells are: date with an unpadded month, description, original description, unsigned amount,
// debit or credit, category, account name, class as the label, and Notes. POSH puts the day first;
// POSH and QB describe by Notes, and Xero gives payee, memo, Reference2 and check number. The
// investment has no memo, so its Notes is just "T-77" with no leading blank.
const LayoutRow kLayoutRows[] = {
    // Bank debit.
    {"MintBank",
     false,
     Layout::Mint,
     Kind::Bank,
     {"3/07/2018", kCafe, kCafe, "1234.50", "debit", "Food:Coffee", "Everyday", "Personal", kBankNotes}},
    {"POSHBank", false, Layout::POSH, Kind::Bank, {"07/03/2018", "-1234.50", kBankNotes}},
    {"QBBank", false, Layout::QB, Kind::Bank, {"03/07/2018", kBankNotes, "-1234.50"}},
    {"XeroBank",
     false,
     Layout::Xero,
     Kind::Bank,
     {"03/07/2018", "-1234.50", kCafe, "Latte, large", "REF-9", "1001"}},
    {"DefaultBank", false, Layout::Default, Kind::Bank,
     WithSplits({"1",
                 "03/07/2018",
                 "-1234.50",
                 "",
                 "1234.50",
                 kCafe,
                 "Food:Coffee",
                 "Latte, large",
                 "1001",
                 "",
                 "X",
                 "",
                 "",
                 "",
                 "",
                 "",
                 "0.000000",
                 "0.000000",
                 "0.00",
                 "DEBIT",
                 "Everyday",
                 "CHECKING"},
                {}, "0.00")},
    // Card payment: no payee, a memo with blanks around it.
    {"MintCard",
     false,
     Layout::Mint,
     Kind::Card,
     {"12/31/2019", kCardMemo, kCardMemo, "250.00", "credit", "", "Visa Gold", "", kCardMemo}},
    {"POSHCard", false, Layout::POSH, Kind::Card, {"31/12/2019", "250.00", kCardMemo}},
    {"QBCard", false, Layout::QB, Kind::Card, {"12/31/2019", kCardMemo, "250.00"}},
    {"XeroCard",
     false,
     Layout::Xero,
     Kind::Card,
     {"12/31/2019", "250.00", "", "  Payment - thank you  ", "", ""}},
    {"DefaultCard", false, Layout::Default, Kind::Card,
     WithSplits({"2",         "12/31/2019", "250.00", "250.00",
                 "",          "",           "",       "  Payment - thank you  ",
                 "",          "",           "",       "",
                 "",          "",           "",       "",
                 "0.000000",  "0.000000",   "0.00",   "CREDIT",
                 "Visa Gold", "CREDITCARD"},
                {}, "0.00")},
    // Investment buy.
    {"MintInvestment",
     false,
     Layout::Mint,
     Kind::Investment,
     {"1/02/2020", "Buy ACME", "Buy ACME", "15250.56", "debit", "", "Brokerage", "", "T-77"}},
    {"POSHInvestment", false, Layout::POSH, Kind::Investment, {"02/01/2020", "-15250.56", "T-77"}},
    {"QBInvestment", false, Layout::QB, Kind::Investment, {"01/02/2020", "T-77", "-15250.56"}},
    {"XeroInvestment",
     false,
     Layout::Xero,
     Kind::Investment,
     {"01/02/2020", "-15250.56", "Buy ACME", "", "T-77", ""}},
    {"DefaultInvestment", false, Layout::Default, Kind::Investment,
     WithSplits({"3",    "01/02/2020", "-15250.56", "",          "15250.56",  "Buy ACME",
                 "",     "",           "",          "",          "",          "",
                 "Buy",  "000000001",  "Acme Corp", "ACME",      "12.345700", "1234.500000",
                 "9.99", "",           "Brokerage", "INVESTMENT"},
                {}, "0.00")},
    // Split in two parts, no payee or memo: Mint describes it by its category.
    {"MintSplit",
     false,
     Layout::Mint,
     Kind::Split,
     {"11/05/2021", "Fees", "Fees", "100.25", "debit", "Fees", "Everyday", "", ""}},
    {"POSHSplit", false, Layout::POSH, Kind::Split, {"05/11/2021", "-100.25", ""}},
    {"QBSplit", false, Layout::QB, Kind::Split, {"11/05/2021", "", "-100.25"}},
    {"XeroSplit", false, Layout::Xero, Kind::Split, {"11/05/2021", "-100.25", "", "", "", ""}},
    {"DefaultSplit", false, Layout::Default, Kind::Split,
     WithSplits(
         {"4", "11/05/2021", "-100.25", "", "100.25",   "",         "Fees", "", "",         "",        "", "",
          "",  "",           "",        "", "0.000000", "0.000000", "0.00", "", "Everyday", "CHECKING"},
         {{"-60.00", "Groceries"}, {"-40.25", "Household"}}, "0.00")},
    // German locale: "," decimals, "." as the date separator of the layout patterns.
    {"GermanMintBank",
     true,
     Layout::Mint,
     Kind::Bank,
     {"3.07.2018", kCafe, kCafe, "1234,50", "debit", "Food:Coffee", "Everyday", "Personal", kBankNotes}},
    {"GermanPOSHBank", true, Layout::POSH, Kind::Bank, {"07.03.2018", "-1234,50", kBankNotes}},
    {"GermanQBBank", true, Layout::QB, Kind::Bank, {"03/07/2018", kBankNotes, "-1234,50"}},
    {"GermanXeroBank",
     true,
     Layout::Xero,
     Kind::Bank,
     {"03/07/2018", "-1234,50", kCafe, "Latte, large", "REF-9", "1001"}},
    {"GermanMintCard",
     true,
     Layout::Mint,
     Kind::Card,
     {"12.31.2019", kCardMemo, kCardMemo, "250,00", "credit", "", "Visa Gold", "", kCardMemo}},
    {"GermanXeroInvestment",
     true,
     Layout::Xero,
     Kind::Investment,
     {"01/02/2020", "-15250,56", "Buy ACME", "", "T-77", ""}},
    {"GermanDefaultInvestment", true, Layout::Default, Kind::Investment,
     WithSplits({"3",    "01/02/2020", "-15250,56", "",          "15250,56",  "Buy ACME",
                 "",     "",           "",          "",          "",          "",
                 "Buy",  "000000001",  "Acme Corp", "ACME",      "12,345700", "1234,500000",
                 "9,99", "",           "Brokerage", "INVESTMENT"},
                {}, "0,00")},
    {"GermanDefaultSplit", true, Layout::Default, Kind::Split,
     WithSplits(
         {"4", "11/05/2021", "-100,25", "", "100,25",   "",         "Fees", "", "",         "",        "", "",
          "",  "",           "",        "", "0,000000", "0,000000", "0,00", "", "Everyday", "CHECKING"},
         {{"-60,00", "Groceries"}, {"-40,25", "Household"}}, "0,00")},
};
// In the German rows the "/" of the Mint and POSH dates becomes ".", while QB, Xero and the
// default output date keep "/", and "0,00" fills the empty split amounts.
INSTANTIATE_TEST_SUITE_P(Rows, LayoutRows, ::testing::ValuesIn(kLayoutRows), RowName());

// ------------------------------------------------------------------ Mint details

struct MintAmountRow {
    const char* name;
    double amount;
    // Expected amount cell, row[3].
    const char* cell;
    // Expected transaction type, row[4].
    const char* type;
};

class MintAmounts : public ViewTest, public ::testing::WithParamInterface<MintAmountRow> {};

// Mint shows the absolute amount with two decimals and no grouping. The type is "credit" only
// above zero, so 0 and -0.001 (shown as 0.00) are both debit.
TEST_P(MintAmounts, AreAbsoluteWithCreditOnlyAboveZero) {
    TParsedTransaction* t = Make(Kind::Bank);
    t->SetAmount(GetParam().amount);
    const Cells row = View::MintRow(t);
    EXPECT_EQ(row[3], GetParam().cell);
    EXPECT_EQ(row[4], GetParam().type);
}

// 1234567.891 rounds to 1234567.89 and shows no group separators, unlike the view set's grouped
// amounts.
const MintAmountRow kMintAmounts[] = {
    {"Debit", -25, "25.00", "debit"},
    {"Zero", 0, "0.00", "debit"},
    {"RoundsToZero", -0.001, "0.00", "debit"},
    {"Credit", 0.01, "0.01", "credit"},
    {"NoGrouping", 1234567.891, "1234567.89", "credit"},
};
INSTANTIATE_TEST_SUITE_P(Rows, MintAmounts, ::testing::ValuesIn(kMintAmounts), RowName());

struct MintPayeeRow {
    const char* name;
    const char* payee;
    // nullptr leaves the mapped payee unset.
    const char* mappedPayee;
    const char* memo;
    const char* category;
    const char* expected;
};

class MintPayees : public ViewTest, public ::testing::WithParamInterface<MintPayeeRow> {};

// Both description cells come from one choice: the mapped payee first, then the trimmed payee,
// then the trimmed memo, then the category as written.
TEST_P(MintPayees, FallBackFromPayeeToMemoToCategory) {
    const MintPayeeRow& p = GetParam();
    auto* t = new TParsedTransaction(NewAccount("A", "1", "CHECKING"));
    t->SetPayee(p.payee);
    if (p.mappedPayee) t->SetMappedPayee(p.mappedPayee);
    t->SetMemo(p.memo);
    t->SetRawCategory(p.category);
    const Cells row = View::MintRow(t);
    EXPECT_EQ(row[1], p.expected);
    EXPECT_EQ(row[2], p.expected);
}

// A payee or memo made only of blanks or tabs counts as empty; the category is the one source that
// is not trimmed.
const MintPayeeRow kMintPayees[] = {
    {"PayeeTrimmed", " Grocer ", nullptr, "memo", "Food", "Grocer"},
    {"MappedPayeeWins", "GROCER #12", "Grocer", "memo", "Food", "Grocer"},
    {"BlankPayeeGivesMemo", "   ", nullptr, "\tWeekly shop ", "Food", "Weekly shop"},
    {"NoPayeeNoMemoGivesCategory", "", nullptr, "", "Fees", "Fees"},
    {"CategoryKeptAsWritten", "", nullptr, " ", " Fees ", " Fees "},
    {"NothingGivesEmpty", "", nullptr, "", "", ""},
};
INSTANTIATE_TEST_SUITE_P(Rows, MintPayees, ::testing::ValuesIn(kMintPayees), RowName());

}  // namespace
}  // namespace tessaline
