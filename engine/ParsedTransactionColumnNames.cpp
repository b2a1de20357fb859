/*
 * Defines the column-index variables declared in the header, a table of their addresses so that
 * one loop can reset them all, and a fixed table of display attributes looked up by column text.
 * Code here only ever sets an index to 255; other code writes the positions. The attribute lookup
 * walks its table in order and writes the caller's struct only on a match, so callers keep their
 * own defaults for columns the table lacks.
 */
#include "engine/ParsedTransactionColumnNames.h"

#include <array>

namespace tessaline {

// Each variable starts at NoColumn, so before any column list is built every index reads as
// absent; ResetColumnIndexes returns them to this state.
uint8_t idxRowNumber = NoColumn, idxAccountType = NoColumn, idxAccountName = NoColumn,
        idxAccountNumber = NoColumn, idxParentAccountName = NoColumn, idxParentAccountNumber = NoColumn,
        idxDate = NoColumn, idxSettleDate = NoColumn, idxTradeDate = NoColumn, idxInitiated = NoColumn,
        idxName = NoColumn, idxNameType = NoColumn, idxMemo = NoColumn, idxDescription = NoColumn,
        idxEntryNo = NoColumn, idxIsAdjustment = NoColumn, idxBillable = NoColumn, idxAmount = NoColumn,
        idxWithdrawal = NoColumn, idxDeposit = NoColumn, idxNotes = NoColumn, idxBalance = NoColumn,
        idxCurrency = NoColumn, idxDocNumber = NoColumn, idxUniqueTransID = NoColumn, idxReference = NoColumn,
        idxDebitCredit = NoColumn, idxBankID = NoColumn, idxCleared = NoColumn, idxAddress = NoColumn,
        idxCategory = NoColumn, idxClass = NoColumn, idxParentClass = NoColumn, idxReimburse = NoColumn,
        idxInvestmentAction = NoColumn, idxSecurityName = NoColumn, idxPrice = NoColumn,
        idxQuantity = NoColumn, idxCommission = NoColumn, idxInvItem = NoColumn, idxTicker = NoColumn,
        idxSecurityID = NoColumn, idxSplit1 = NoColumn, idxSplit2 = NoColumn, idxSplit3 = NoColumn,
        idxSplit4 = NoColumn, idxSplit5 = NoColumn, idxSplit6 = NoColumn, idxSplitCategory1 = NoColumn,
        idxSplitCategory2 = NoColumn, idxSplitCategory3 = NoColumn, idxSplitCategory4 = NoColumn,
        idxSplitCategory5 = NoColumn, idxSplitCategory6 = NoColumn;

namespace {

// The addresses of all 54 variables, so ResetColumnIndexes needs no per-name code. The array size
// must equal the number of entries: a variable left out here keeps its value through a reset, and
// a larger size would leave null entries that the reset writes through.
const std::array<uint8_t*, 54> kColumnIndexes{&idxRowNumber,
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

// One row of kAttributes: the column text to match, whether the column is right-aligned, and its
// width in the header's units.
struct TAttributeRow {
    const char* Name;
    bool Numeric;
    int32_t Width;
};

// Searched front to back by text, and the first row that matches wins. Columns such as
// colWithdrawal or colReference have no row, so their attributes stay as the caller set them.
const std::array<TAttributeRow, 39> kAttributes{{
    {colRowNumber, true, 5},       {colAccountType, false, 12},  {colAccountName, false, 12},
    {colAccountNumber, false, 12}, {colDate, false, 7},          {colSettleDate, false, 6},
    {colTradeDate, false, 6},      {colInitiated, false, 6},     {colName, false, 11},
    {colNameType, false, 11},      {colMemo, false, 12},         {colDescription, false, 12},
    {colDebit, true, 7},           {colCredit, true, 7},         {colAmount, true, 7},
    {colNotes, false, 12},         {colBalance, true, 8},        {colCurrency, false, 7},
    {colDocNumber, false, 4},      {colUniqueTransID, false, 8}, {colDebitCredit, false, 5},
    {colBankID, false, 6},         {colCleared, false, 4},       {colAddress, false, 10},
    {colCategory, false, 6},       {colReimburse, false, 4},     {colInvestmentAction, false, 4},
    {colSecurityName, false, 4},   {colPrice, true, 6},          {colQuantity, true, 10},
    {colCommission, true, 10},     {colTicker, false, 4},        {colSecurityID, false, 4},
    {colSplit1, true, 10},         {colSplit2, true, 10},        {colSplit3, true, 10},
    {colSplit4, true, 10},         {colSplit5, true, 10},        {colSplit6, true, 10},
}};

}  // namespace

// Writes 255 through each stored pointer, covering exactly the variables listed in kColumnIndexes.
void ResetColumnIndexes() {
    for (uint8_t* v : kColumnIndexes) *v = NoColumn;
}

// The parameters come in the order width, numeric, but the struct's fields are numeric, width. The
// brace initializer follows the field order, so the arguments are swapped to match it.
TParsedColumnAttributes ParsedColumnAttributes(int32_t width, bool numeric) {
    return TParsedColumnAttributes{numeric, width};
}

// The comparison is by characters, so any constant with the same text gets the same row. For
// example, qifColAmount and colAmount are both "Amount", and either yields Numeric true, Width 7.
// A name that matches no row leaves `attrs` untouched. At most 39 comparisons are made.
void GetParsedColumnAttributes(const std::string& name, TParsedColumnAttributes& attrs) {
    for (const TAttributeRow& row : kAttributes) {
        if (name == row.Name) {
            // Copies the row's values through ParsedColumnAttributes, so both fields are
            // overwritten together and no earlier value in `attrs` survives a match.
            attrs = ParsedColumnAttributes(row.Width, row.Numeric);
            return;
        }
    }
}

}  // namespace tessaline
