// Column names of transaction views and the window's grid, the column-index variables
// and the display attributes of the columns a grid may show.
//
// Naming: one prefix per group of names, then the column in CamelCase:
//   col...       transaction columns ("Row #" is colRowNumber, "Doc #" colDocNumber,
//                "Split 1" colSplit1, "Split Category 1" colSplitCategory1)
//   splitCol...  split summary columns
//   catCol...    category-list columns
//   qifCol...    QIF-field columns
// Equal texts in several groups are separate constants; lookups compare texts.
// A transaction column with a column-index variable has the variable idx + its col suffix
// (colAmount -> idxAmount): the 0-based position of that column in the column list most
// recently built by the window or a view, 255 when absent. Only the user-interface thread uses them.
#pragma once

#include <cstdint>
#include <string>

namespace tessaline {

// ---- transaction columns (69)
inline constexpr const char* colRowNumber = "Row #";
inline constexpr const char* colAccountType = "Account Type";
inline constexpr const char* colAccountName = "Account Name";
inline constexpr const char* colAccountNumber = "Account #";
inline constexpr const char* colParentAccountName = "Parent Acc. Name";
inline constexpr const char* colParentAccountNumber = "Parent Acc. #";
inline constexpr const char* colDate = "Date";
inline constexpr const char* colSettleDate = "Settle Date";
inline constexpr const char* colTradeDate = "Trade Date";
inline constexpr const char* colSellType = "Sell Type";
inline constexpr const char* colBuyType = "Buy Type";
inline constexpr const char* colInitiated = "Initiated";
inline constexpr const char* colName = "Name";
inline constexpr const char* colNameType = "Name Type";
inline constexpr const char* colMemo = "Memo";
inline constexpr const char* colDescription = "Description";
inline constexpr const char* colOriginalDescription = "Original Description";
inline constexpr const char* colEntryNo = "Entry No.";
inline constexpr const char* colIsAdjustment = "Is adjustment?";
inline constexpr const char* colBillable = "Billable?";
inline constexpr const char* colIn = "In";
inline constexpr const char* colOut = "Out";
inline constexpr const char* colDebit = "Debit";
inline constexpr const char* colCredit = "Credit";
inline constexpr const char* colAmount = "Amount";
inline constexpr const char* colWithdrawal = "Withdrawal";
inline constexpr const char* colDeposit = "Deposit";
inline constexpr const char* colNotes = "Notes";
inline constexpr const char* colBalance = "Balance";
inline constexpr const char* colCurrency = "Currency";
inline constexpr const char* colDocNumber = "Doc #";
inline constexpr const char* colUniqueTransID = "Unique Trans. ID";
inline constexpr const char* colReference = "Reference";
inline constexpr const char* colDebitCredit = "DEBIT/CREDIT";
inline constexpr const char* colBankID = "Bank ID";
inline constexpr const char* colBranchID = "Branch ID";
inline constexpr const char* colFileName = "FileName";
inline constexpr const char* colCleared = "Cleared";
inline constexpr const char* colAddress = "Address";
inline constexpr const char* colCategory = "Category";
inline constexpr const char* colTags = "Tags";
inline constexpr const char* colClass = "Class";
inline constexpr const char* colParentClass = "Parent Class";
inline constexpr const char* colTransType = "TransType";
inline constexpr const char* colReimburse = "Reimburse";
inline constexpr const char* colInvestmentAction = "Investment Action";
inline constexpr const char* colSecurityName = "Security Name";
inline constexpr const char* colPrice = "Price";
inline constexpr const char* colQuantity = "Quantity of Shares";
inline constexpr const char* colCommission = "Commission";
inline constexpr const char* colTransferred = "Transferred";
inline constexpr const char* colFIOrg = "FI_ORG";
inline constexpr const char* colFIID = "FI_ID";
inline constexpr const char* colIntuBID = "Intu_BID";
inline constexpr const char* colInvItem = "Inv.Item";
inline constexpr const char* colTicker = "Ticker";
inline constexpr const char* colSecurityID = "Security ID";
inline constexpr const char* colSplit1 = "Split 1";
inline constexpr const char* colSplit2 = "Split 2";
inline constexpr const char* colSplit3 = "Split 3";
inline constexpr const char* colSplit4 = "Split 4";
inline constexpr const char* colSplit5 = "Split 5";
inline constexpr const char* colSplit6 = "Split 6";
inline constexpr const char* colSplitCategory1 = "Split Category 1";
inline constexpr const char* colSplitCategory2 = "Split Category 2";
inline constexpr const char* colSplitCategory3 = "Split Category 3";
inline constexpr const char* colSplitCategory4 = "Split Category 4";
inline constexpr const char* colSplitCategory5 = "Split Category 5";
inline constexpr const char* colSplitCategory6 = "Split Category 6";

// ---- split summary columns (3)
inline constexpr const char* splitColSplit = "Split";
inline constexpr const char* splitColIn = "Split In";
inline constexpr const char* splitColOut = "Split Out";

// ---- category-list columns (7)
inline constexpr const char* catColRow = "Row";
inline constexpr const char* catColName = "Name";
inline constexpr const char* catColDescription = "Description";
inline constexpr const char* catColType = "Type";
inline constexpr const char* catColBudget = "Budget";
inline constexpr const char* catColTax = "Tax";
inline constexpr const char* catColTaxSchedule = "Tax Schedule";

// ---- QIF-field columns (22)
inline constexpr const char* qifColRow = "Row";
inline constexpr const char* qifColDate = "Date";
inline constexpr const char* qifColSettleDate = "Settle Date";
inline constexpr const char* qifColTradeDate = "Trade Date";
inline constexpr const char* qifColType = "Type";
inline constexpr const char* qifColAmount = "Amount";
inline constexpr const char* qifColSplit = "Split";
inline constexpr const char* qifColSplitIn = "Split In";
inline constexpr const char* qifColSplitOut = "Split Out";
inline constexpr const char* qifColCleared = "Cleared status";
inline constexpr const char* qifColPayee = "Payee";
inline constexpr const char* qifColMemo = "Memo";
inline constexpr const char* qifColAddress = "Address";
inline constexpr const char* qifColCategory = "Category or Transfer/Class";
inline constexpr const char* qifColSplitAmount = "Dollar amount of split";
inline constexpr const char* qifColAmortFirstPaymentDate = "Amortization: First payment date";
inline constexpr const char* qifColAmortTotalYears = "Amortization: Total years for loan";
inline constexpr const char* qifColAmortPaymentsMade = "Amortization: Number of payments already made";
inline constexpr const char* qifColAmortPeriodsPerYear = "Amortization: Number of periods per year";
inline constexpr const char* qifColAmortInterestRate = "Amortization: Interest rate";
inline constexpr const char* qifColAmortCurrentBalance = "Amortization: Current loan balance";
inline constexpr const char* qifColAmortOriginalAmount = "Amortization: Original loan amount";

// ---- column-index variables (54); 255 = no column
inline constexpr uint8_t NoColumn = 255;
extern uint8_t idxRowNumber, idxAccountType, idxAccountName, idxAccountNumber, idxParentAccountName,
    idxParentAccountNumber, idxDate, idxSettleDate, idxTradeDate, idxInitiated, idxName, idxNameType, idxMemo,
    idxDescription, idxEntryNo, idxIsAdjustment, idxBillable, idxAmount, idxWithdrawal, idxDeposit, idxNotes,
    idxBalance, idxCurrency, idxDocNumber, idxUniqueTransID, idxReference, idxDebitCredit, idxBankID,
    idxCleared, idxAddress, idxCategory, idxClass, idxParentClass, idxReimburse, idxInvestmentAction,
    idxSecurityName, idxPrice, idxQuantity, idxCommission, idxInvItem, idxTicker, idxSecurityID, idxSplit1,
    idxSplit2, idxSplit3, idxSplit4, idxSplit5, idxSplit6, idxSplitCategory1, idxSplitCategory2,
    idxSplitCategory3, idxSplitCategory4, idxSplitCategory5, idxSplitCategory6;

// Sets every column-index variable back to 255 (the state at program start).
void ResetColumnIndexes();

// Display attributes: a numeric column is right-aligned; Width is in units of 13 pixels.
struct TParsedColumnAttributes {
    bool Numeric = false;
    int32_t Width = 0;
};

TParsedColumnAttributes ParsedColumnAttributes(int32_t width, bool numeric);
// Fills `attrs` when `name` is exactly (case-sensitive) a name of the attribute table;
// leaves it as it was for any other name.
void GetParsedColumnAttributes(const std::string& name, TParsedColumnAttributes& attrs);

}  // namespace tessaline
