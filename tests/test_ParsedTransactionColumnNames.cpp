/*
 * Checks the engine's column tables. It tests the lookup that gives a column's numeric flag and
 * width by exact name, and the record that lookup fills. It also tests the 54 global
 * column-position variables with their reset, and the column-name constants. kExpected drives the
 * lookup test row by row. AllIndexVariables gives the position test every variable's address, and
 * that test relies on no earlier test having written any of them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/ParsedTransactionColumnNames.h"

namespace tessaline {
namespace {

// One expected result of the attribute lookup: the exact column name, its numeric flag and its
// width.
struct AttributeRow {
    const char* name;
    bool numeric;
    int32_t width;
};

// Every column a grid may size, written out from the column list by hand.
const std::vector<AttributeRow> kExpected = {
    {"Row #", true, 5},
    {"Account Type", false, 12},
    {"Account Name", false, 12},
    {"Account #", false, 12},
    {"Date", false, 7},
    {"Settle Date", false, 6},
    {"Trade Date", false, 6},
    {"Initiated", false, 6},
    {"Name", false, 11},
    {"Name Type", false, 11},
    {"Memo", false, 12},
    {"Description", false, 12},
    {"Debit", true, 7},
    {"Credit", true, 7},
    {"Amount", true, 7},
    {"Notes", false, 12},
    {"Balance", true, 8},
    {"Currency", false, 7},
    {"Doc #", false, 4},
    {"Unique Trans. ID", false, 8},
    {"DEBIT/CREDIT", false, 5},
    {"Bank ID", false, 6},
    {"Cleared", false, 4},
    {"Address", false, 10},
    {"Category", false, 6},
    {"Reimburse", false, 4},
    {"Investment Action", false, 4},
    {"Security Name", false, 4},
    {"Price", true, 6},
    {"Quantity of Shares", true, 10},
    {"Commission", true, 10},
    {"Ticker", false, 4},
    {"Security ID", false, 4},
    {"Split 1", true, 10},
    {"Split 2", true, 10},
    {"Split 3", true, 10},
    {"Split 4", true, 10},
    {"Split 5", true, 10},
    {"Split 6", true, 10},
};

TEST(ParsedColumnAttributes, TableHasEveryRowWithItsAttributes) {
    // Pins the table at 39 rows, so a row dropped from kExpected fails here instead of going
    // unchecked.
    ASSERT_EQ(kExpected.size(), 39u);
    for (const AttributeRow& row : kExpected) {
        // Start from the opposite of the expected values so a missed row cannot pass.
        TParsedColumnAttributes a = ParsedColumnAttributes(-1, !row.numeric);
        GetParsedColumnAttributes(row.name, a);
        // The streamed name labels each failure, since one loop covers all 39 rows.
        EXPECT_EQ(a.Numeric, row.numeric) << row.name;
        EXPECT_EQ(a.Width, row.width) << row.name;
    }
}

// Matching is exact. A different case, a leading or trailing blank, the empty string, or a real
// column name absent from the table (Withdrawal, Split Category 1, Parent Acc. Name) must leave
// both fields untouched.
TEST(ParsedColumnAttributes, OtherNamesLeaveTheRecordAsItWas) {
    const std::vector<std::string> others = {"amount",           "Amount ",   " Amount", "Withdrawal",
                                             "Deposit",          "Reference", "Split",   "Split Category 1",
                                             "Parent Acc. Name", "Tags",      "",        "Payee"};
    for (const std::string& name : others) {
        // Width 99 appears in no table row, so any write by the lookup would change it.
        TParsedColumnAttributes a = ParsedColumnAttributes(99, true);
        GetParsedColumnAttributes(name, a);
        EXPECT_TRUE(a.Numeric) << '"' << name << '"';
        EXPECT_EQ(a.Width, 99) << '"' << name << '"';
    }
}

// ParsedColumnAttributes takes the width first and the numeric flag second; (0, true) checks the
// flag survives a zero width.
TEST(ParsedColumnAttributes, RecordHoldsWidthAndFlagInArgumentOrder) {
    const TParsedColumnAttributes a = ParsedColumnAttributes(12, false);
    EXPECT_FALSE(a.Numeric);
    EXPECT_EQ(a.Width, 12);
    EXPECT_TRUE(ParsedColumnAttributes(0, true).Numeric);
}

// Addresses of all 54 column-position variables, so one loop can read and write each of them.
std::vector<uint8_t*> AllIndexVariables() {
    return {&idxRowNumber,
            &idxAccountType,
            &idxAccountName,
            &idxAccountNumber,
            &idxParentAccountName,
            &idxParentAccountNumber,
            &idxDate,
            &idxSettleDate,
            &idxTradeDate,
            &idxInitiated,
            &idxName,
            &idxNameType,
            &idxMemo,
            &idxDescription,
            &idxEntryNo,
            &idxIsAdjustment,
            &idxBillable,
            &idxAmount,
            &idxWithdrawal,
            &idxDeposit,
            &idxNotes,
            &idxBalance,
            &idxCurrency,
            &idxDocNumber,
            &idxUniqueTransID,
            &idxReference,
            &idxDebitCredit,
            &idxBankID,
            &idxCleared,
            &idxAddress,
            &idxCategory,
            &idxClass,
            &idxParentClass,
            &idxReimburse,
            &idxInvestmentAction,
            &idxSecurityName,
            &idxPrice,
            &idxQuantity,
            &idxCommission,
            &idxInvItem,
            &idxTicker,
            &idxSecurityID,
            &idxSplit1,
            &idxSplit2,
            &idxSplit3,
            &idxSplit4,
            &idxSplit5,
            &idxSplit6,
            &idxSplitCategory1,
            &idxSplitCategory2,
            &idxSplitCategory3,
            &idxSplitCategory4,
            &idxSplitCategory5,
            &idxSplitCategory6};
}

// No test before this one writes a variable.
TEST(ColumnIndexes, AllAreAbsentAtStartAndAfterReset) {
    const std::vector<uint8_t*> vars = AllIndexVariables();
    ASSERT_EQ(vars.size(), 54u);
    // A set drops repeated addresses, so a size of 54 proves no variable is listed twice.
    ASSERT_EQ(std::set<uint8_t*>(vars.begin(), vars.end()).size(), 54u);
    for (size_t i = 0; i < vars.size(); ++i) EXPECT_EQ(*vars[i], 255) << "variable " << i;

    // Each variable gets its own index, 0 to 53, none of them 255, so a variable the reset skipped
    // would keep a value that fails the check below.
    for (size_t i = 0; i < vars.size(); ++i) *vars[i] = static_cast<uint8_t>(i);
    ResetColumnIndexes();
    for (size_t i = 0; i < vars.size(); ++i) EXPECT_EQ(*vars[i], NoColumn) << "variable " << i;
}

TEST(ColumnNames, GroupsHoldTheirOwnTexts) {
    // Equal texts in several groups are separate constants with the same text.
    EXPECT_STREQ(colName, catColName);
    EXPECT_STREQ(colDate, qifColDate);
    EXPECT_STREQ(splitColSplit, qifColSplit);
    // Constants that live in one group, checked against their literal text, the longest one
    // included.
    EXPECT_STREQ(colRowNumber, "Row #");
    EXPECT_STREQ(catColRow, "Row");
    EXPECT_STREQ(colQuantity, "Quantity of Shares");
    EXPECT_STREQ(colSplitCategory6, "Split Category 6");
    EXPECT_STREQ(qifColCategory, "Category or Transfer/Class");
    EXPECT_STREQ(qifColAmortPaymentsMade, "Amortization: Number of payments already made");
}

}  // namespace
}  // namespace tessaline
