/*
 * Builds cell texts for transactions from module-level state: three format sets (in force, view,
 * output), two lists built on first use, and the column-index variables that Header fills. Header
 * walks kDefaultColumns and writes each column's position into its variable. ColumnValue scans
 * kColumnTexts for the first entry whose variable holds N. Row copies a format set into gCurrent,
 * then asks ColumnValue for positions 0 to 33 in turn. The layout rows skip gCurrent, formatting
 * through the output set or fixed patterns. ParsedTransactionViewStart must run before any
 * formatting so the sets hold patterns rather than empty strings.
 */
#include "engine/ParsedTransactionView.h"

#include <array>
#include <cmath>
#include <memory>

#include "engine/ParsedTransactionColumnNames.h"
#include "platform/Format.h"
#include "platform/Text.h"

namespace tessaline {

namespace {

// ---------------------------------------------------------------- settings and lists

constexpr const char* kViewDateFormat = "YYYY\"-\"MMM\"-\"DD";   // 2018-Mar-07
constexpr const char* kOutputDateFormat = "MM\"/\"DD\"/\"YYYY";  // 03/07/2018, slashes as written
// The view patterns match the output ones below except for the ',' in each section.
constexpr const char* kViewAmountFormat = ",0.00;-,0.00";
constexpr const char* kViewSixDecimalsFormat = ",0.000000;-,0.000000";
constexpr const char* kOutputAmountFormat = "0.00;-0.00";
constexpr const char* kOutputSixDecimalsFormat = "0.000000;-0.000000";
// Layout patterns: "/" is the locale's date separator here.
constexpr const char* kMintDateFormat = "m/dd/yyyy";
// Day first, unlike the month-first Mint pattern above.
constexpr const char* kPOSHDateFormat = "dd/mm/yyyy";
// Its text equals the default output amount pattern, but it stays fixed when SetOutputAmountFormat
// changes that setting.
constexpr const char* kPOSHAmountFormat = "0.00;-0.00";

// Field order is Date, Amount, Price, Quantity; the brace lists in ParsedTransactionViewStart
// depend on it.
struct TViewFormats {
    std::string Date, Amount, Price, Quantity;
};

// gCurrent is a copy, not a reference: a setter that changes gView or gOutput does not reach it
// until SetFormats copies again.
TViewFormats gCurrent, gView, gOutput;
// Null until the first Header or ColumnCount call; ParsedTransactionViewStop resets it, so the
// next Header rebuilds it and writes the positions again.
std::unique_ptr<TStrings> gHeaderList;
std::unique_ptr<TStrings> gRightColumnsList;

// The default columns, each with the variable that receives its position.
struct TDefaultColumn {
    // Copied into the header list as its text.
    const char* Name;
    // Header writes the column's position here, which is how ColumnValue later finds the column.
    uint8_t* Index;
};
// Array order is column order: colRowNumber gets 0, colDate 1, and so on to colSplitCategory6 at
// 33, all of which fit in uint8_t.
const std::array<TDefaultColumn, 34> kDefaultColumns{{
    {colRowNumber, &idxRowNumber},
    {colDate, &idxDate},
    {colAmount, &idxAmount},
    {colDeposit, &idxDeposit},
    {colWithdrawal, &idxWithdrawal},
    {colName, &idxName},
    {colCategory, &idxCategory},
    {colMemo, &idxMemo},
    {colDocNumber, &idxDocNumber},
    {colAddress, &idxAddress},
    {colCleared, &idxCleared},
    {colReimburse, &idxReimburse},
    {colInvestmentAction, &idxInvestmentAction},
    {colSecurityID, &idxSecurityID},
    {colSecurityName, &idxSecurityName},
    {colTicker, &idxTicker},
    {colPrice, &idxPrice},
    {colQuantity, &idxQuantity},
    {colCommission, &idxCommission},
    {colDebitCredit, &idxDebitCredit},
    {colAccountName, &idxAccountName},
    {colAccountType, &idxAccountType},
    {colSplit1, &idxSplit1},
    {colSplitCategory1, &idxSplitCategory1},
    {colSplit2, &idxSplit2},
    {colSplitCategory2, &idxSplitCategory2},
    {colSplit3, &idxSplit3},
    {colSplitCategory3, &idxSplitCategory3},
    {colSplit4, &idxSplit4},
    {colSplitCategory4, &idxSplitCategory4},
    {colSplit5, &idxSplit5},
    {colSplitCategory5, &idxSplitCategory5},
    {colSplit6, &idxSplit6},
    {colSplitCategory6, &idxSplitCategory6},
}};

// Sixteen names, including colDebit, colCredit and colBalance, which are not among the default
// columns.
const std::array<const char*, 16> kRightColumns{
    colRowNumber, colDebit,   colCredit, colAmount, colPrice,  colQuantity, colCommission, colWithdrawal,
    colDeposit,   colBalance, colSplit1, colSplit2, colSplit3, colSplit4,   colSplit5,     colSplit6,
};

// ---------------------------------------------------------------- cell texts

using Tx = TParsedTransaction&;

// Like Money below, reads gCurrent, so the same date gives different text depending on the last
// SetFormats call.
std::string Date(TDateTime d) {
    return platform::FormatDateTime(gCurrent.Date, d);
}
// Commission, balance and split amounts use this pattern too, so they print even when zero.
std::string Money(double v) {
    return platform::FormatFloat(gCurrent.Amount, v);
}
// A zero amount gives an empty cell, so the withdrawal and deposit columns each show only the side
// that is nonzero.
std::string MoneyOrEmpty(double v) {
    return v == 0 ? std::string() : Money(v);
}
// An empty string for false, so the cell stays blank.
std::string YesIf(bool b) {
    return b ? "yes" : "";
}

// Text holds a captureless lambda converted to a function pointer.
struct TColumnText {
    // The variable is read on each look-up, not when the table is built, so later changes to
    // positions take effect.
    const uint8_t* Index;
    std::string (*Text)(Tx);
};

// Looked up in this order; the first variable equal to N gives the text.
const std::array<TColumnText, 54> kColumnTexts{{
    {&idxRowNumber, [](Tx t) { return platform::IntToStr(t.Row()); }},
    {&idxDate, [](Tx t) { return Date(t.Date()); }},
    {&idxEntryNo, [](Tx t) { return std::string(t.Entry()); }},
    {&idxIsAdjustment, [](Tx t) { return YesIf(t.IsAdjustment()); }},
    {&idxAccountName, [](Tx t) { return t.GetAccountName(); }},
    {&idxAccountNumber, [](Tx t) { return t.GetAccountID(); }},
    {&idxAccountType, [](Tx t) { return t.GetAccountRawType(); }},
    {&idxAmount, [](Tx t) { return Money(t.GetAmount()); }},
    {&idxWithdrawal, [](Tx t) { return MoneyOrEmpty(t.AmountOut()); }},
    {&idxDeposit, [](Tx t) { return MoneyOrEmpty(t.AmountIn()); }},
    {&idxMemo, [](Tx t) { return std::string(t.Memo()); }},
    {&idxDescription, [](Tx t) { return t.GetDescription(); }},
    {&idxNotes, [](Tx t) { return t.GetNotes(); }},
    {&idxName, [](Tx t) { return std::string(t.MappedPayee()); }},
    {&idxNameType, [](Tx t) { return std::string(t.NameType()); }},
    {&idxBillable, [](Tx t) { return YesIf(t.Billable()); }},
    {&idxDocNumber, [](Tx t) { return std::string(t.CheckNum()); }},
    {&idxUniqueTransID, [](Tx t) { return std::string(t.Reference()); }},
    {&idxReference, [](Tx t) { return std::string(t.Reference2()); }},
    {&idxCurrency, [](Tx t) { return t.GetCurrency(); }},
    {&idxBankID, [](Tx t) { return t.GetBankID(); }},
    {&idxDebitCredit, [](Tx t) { return std::string(t.TransType()); }},
    {&idxCategory, [](Tx t) { return std::string(t.RawJustCategory()); }},
    {&idxClass, [](Tx t) { return std::string(t.RawClass()); }},
    {&idxAddress, [](Tx t) { return std::string(t.Address()); }},
    {&idxCleared, [](Tx t) { return std::string(t.Cleared()); }},
    {&idxReimburse, [](Tx t) { return std::string(t.Reimbursed()); }},
    {&idxInvestmentAction, [](Tx t) { return std::string(t.InvestmentAction()); }},
    {&idxSecurityID, [](Tx t) { return std::string(t.SecurityID()); }},
    {&idxSecurityName, [](Tx t) { return std::string(t.SecurityName()); }},
    {&idxTicker, [](Tx t) { return std::string(t.Ticker()); }},
    {&idxPrice, [](Tx t) { return platform::FormatFloat(gCurrent.Price, t.GetPrice()); }},
    {&idxQuantity, [](Tx t) { return platform::FormatFloat(gCurrent.Quantity, t.Quantity()); }},
    {&idxCommission, [](Tx t) { return Money(t.Commission()); }},
    {&idxSplit1, [](Tx t) { return Money(t.GetSplitAmounts(0)); }},
    {&idxSplit2, [](Tx t) { return Money(t.GetSplitAmounts(1)); }},
    {&idxSplit3, [](Tx t) { return Money(t.GetSplitAmounts(2)); }},
    {&idxSplit4, [](Tx t) { return Money(t.GetSplitAmounts(3)); }},
    {&idxSplit5, [](Tx t) { return Money(t.GetSplitAmounts(4)); }},
    {&idxSplit6, [](Tx t) { return Money(t.GetSplitAmounts(5)); }},
    {&idxSplitCategory1, [](Tx t) { return t.GetSplitCategory(0); }},
    {&idxSplitCategory2, [](Tx t) { return t.GetSplitCategory(1); }},
    {&idxSplitCategory3, [](Tx t) { return t.GetSplitCategory(2); }},
    {&idxSplitCategory4, [](Tx t) { return t.GetSplitCategory(3); }},
    {&idxSplitCategory5, [](Tx t) { return t.GetSplitCategory(4); }},
    {&idxSplitCategory6, [](Tx t) { return t.GetSplitCategory(5); }},
    {&idxBalance, [](Tx t) { return Money(t.GetBalance()); }},
    {&idxInitiated, [](Tx t) { return Date(t.InitiatedDate()); }},
    {&idxSettleDate, [](Tx t) { return Date(t.SettleDate()); }},
    {&idxTradeDate, [](Tx t) { return Date(t.TradeDate()); }},
    {&idxParentAccountNumber, [](Tx t) { return t.GetParentAccountID(); }},
    {&idxParentAccountName, [](Tx t) { return t.GetParentAccountName(); }},
    {&idxParentClass, [](Tx t) { return std::string(t.ParentClass()); }},
    {&idxInvItem, [](Tx t) { return std::string(t.InvItem()); }},
}};

// Mint's description: the mapped payee, else the memo, else the category text.
std::string MintPayee(const TParsedTransaction& t) {
    // A payee of only blanks trims to empty, so the trimmed memo is used instead; for example, "
    // " and "Coffee" give "Coffee".
    std::string payee = platform::Trim(t.MappedPayee());
    if (payee.empty()) payee = platform::Trim(t.Memo());
    // The category text is not trimmed, unlike the two texts before it.
    if (payee.empty()) payee = t.RawCategory();  // assigns a copy
    return payee;
}

// Reads gOutput directly, so the Mint, QB and Xero rows ignore whichever set SetFormats put in
// force.
std::string OutputDate(TDateTime d) {
    return platform::FormatDateTime(gOutput.Date, d);
}
std::string OutputMoney(double v) {
    return platform::FormatFloat(gOutput.Amount, v);
}

}  // namespace

// ---------------------------------------------------------------- default columns

const TStrings& TParsedTransactionView::Header() {
    // The list is built only once, so the positions are written only here until
    // ParsedTransactionViewStop drops the list.
    if (!gHeaderList) {
        gHeaderList = std::make_unique<TStrings>();
        gHeaderList->reserve(kDefaultColumns.size());
        for (const TDefaultColumn& c : kDefaultColumns) {
            gHeaderList->push_back(c.Name);
            *c.Index = static_cast<uint8_t>(gHeaderList->size() - 1);
        }
    }
    return *gHeaderList;
}

// Goes through Header so the column-index variables are filled before any ColumnValue call depends
// on them.
int TParsedTransactionView::ColumnCount() {
    return static_cast<int>(Header().size());
}

std::string TParsedTransactionView::ColumnValue(TParsedTransaction* T, int N) {
    // A null transaction gives an empty cell, whatever N is.
    if (!T) return {};
    // Compared as integers: N outside 0..255 meets no variable; 255 meets the first absent column.
    for (const TColumnText& c : kColumnTexts)
        if (static_cast<int>(*c.Index) == N) return c.Text(*T);
    return {};
}

// Delegates to the filling overload, so the formats it puts in force stay in force here too.
TStrings TParsedTransactionView::Row(TParsedTransaction* T, bool output) {
    TStrings row;
    Row(T, output, row);
    return row;
}

TStrings& TParsedTransactionView::Row(TParsedTransaction* T, bool output, TStrings& existingRow) {
    // Cleared first so a reused list ends with exactly one cell per column, never leftovers.
    existingRow.clear();
    // Must come before the cells are formatted, because Money and Date read gCurrent.
    SetFormats(output);
    const int count = ColumnCount();
    existingRow.reserve(static_cast<size_t>(count));
    // Each position from 0 to count-1 goes through the full table scan, giving 34 scans for one
    // row.
    for (int n = 0; n < count; ++n) existingRow.push_back(ColumnValue(T, n));
    return existingRow;
}

const TStrings& TParsedTransactionView::RightColumns() {
    if (!gRightColumnsList)
        gRightColumnsList = std::make_unique<TStrings>(kRightColumns.begin(), kRightColumns.end());
    return *gRightColumnsList;
}

// ---------------------------------------------------------------- layouts

TStrings TParsedTransactionView::MintHeader() {
    return {"Date",         "Description",      "Original Description",
            "Amount",       "Transaction Type", "Category",
            "Account Name", "Labels",           "Notes"};
}

// Cells follow MintHeader's nine names in the same order.
TStrings TParsedTransactionView::MintRow(TParsedTransaction* T) {
    if (!T) return {};
    const double amount = T->GetAmount();
    // Used twice, as both Description and Original Description.
    const std::string payee = MintPayee(*T);
    // The magnitude goes in Amount and the sign picks the type: -12.5 gives 12.5 and "debit". Zero
    // also gives "debit", since only a value above 0 is "credit".
    return {platform::FormatDateTime(kMintDateFormat, T->Date()),
            payee,
            payee,
            OutputMoney(std::fabs(amount)),
            amount > 0 ? "credit" : "debit",
            std::string(T->RawJustCategory()),
            T->GetAccountName(),
            std::string(T->RawClass()),
            T->GetNotes()};
}

TStrings TParsedTransactionView::POSHHeader() {
    return {"tran_date", "tran_amount", "description"};
}

TStrings TParsedTransactionView::POSHRow(TParsedTransaction* T) {
    if (!T) return {};
    // Both patterns are fixed, and the amount keeps its sign, unlike Mint's.
    return {platform::FormatDateTime(kPOSHDateFormat, T->Date()),
            platform::FormatFloat(kPOSHAmountFormat, T->GetAmount()), T->GetNotes()};
}

TStrings TParsedTransactionView::QBHeader() {
    return {"Date", "Description", "Amount"};
}

TStrings TParsedTransactionView::QBRow(TParsedTransaction* T) {
    if (!T) return {};
    // The description cell comes from the notes, not the payee or memo.
    return {OutputDate(T->Date()), T->GetNotes(), OutputMoney(T->GetAmount())};
}

TStrings TParsedTransactionView::XeroHeader() {
    return {"Date", "Amount", "Payee", "Description", "Reference", "Check Number"};
}

TStrings TParsedTransactionView::XeroRow(TParsedTransaction* T) {
    if (!T) return {};
    // Six cells in XeroHeader's order: date, amount, mapped payee, memo, reference, check number.
    return {OutputDate(T->Date()),  OutputMoney(T->GetAmount()),  std::string(T->MappedPayee()),
            std::string(T->Memo()), std::string(T->Reference2()), std::string(T->CheckNum())};
}

// ---------------------------------------------------------------- settings

void TParsedTransactionView::SetViewDateFormat(const std::string& s) {
    gView.Date = s;
}
void TParsedTransactionView::SetViewAmountFormat(const std::string& s) {
    gView.Amount = s;
}
void TParsedTransactionView::SetViewPriceFormat(const std::string& s) {
    gView.Price = s;
}
void TParsedTransactionView::SetViewQuantityFormat(const std::string& s) {
    gView.Quantity = s;
}
void TParsedTransactionView::SetOutputDateFormat(const std::string& s) {
    gOutput.Date = s;
}
void TParsedTransactionView::SetOutputAmountFormat(const std::string& s) {
    gOutput.Amount = s;
}
void TParsedTransactionView::SetOutputPriceFormat(const std::string& s) {
    gOutput.Price = s;
}
void TParsedTransactionView::SetOutputQuantityFormat(const std::string& s) {
    gOutput.Quantity = s;
}

void TParsedTransactionView::SetFormats(bool output) {
    // Copies the whole struct, so a later setter call does not change the formats in force.
    gCurrent = output ? gOutput : gView;
}

const std::string& TParsedTransactionView::CurrentDateFormat() {
    return gCurrent.Date;
}
const std::string& TParsedTransactionView::ViewDateFormat() {
    return gView.Date;
}
const std::string& TParsedTransactionView::OutputDateFormat() {
    return gOutput.Date;
}
const std::string& TParsedTransactionView::CurrentAmountFormat() {
    return gCurrent.Amount;
}
const std::string& TParsedTransactionView::ViewAmountFormat() {
    return gView.Amount;
}
const std::string& TParsedTransactionView::CurrentPriceFormat() {
    return gCurrent.Price;
}
const std::string& TParsedTransactionView::ViewPriceFormat() {
    return gView.Price;
}
const std::string& TParsedTransactionView::CurrentQuantityFormat() {
    return gCurrent.Quantity;
}
const std::string& TParsedTransactionView::ViewQuantityFormat() {
    return gView.Quantity;
}
const std::string& TParsedTransactionView::OutputAmountFormat() {
    return gOutput.Amount;
}
const std::string& TParsedTransactionView::OutputPriceFormat() {
    return gOutput.Price;
}
const std::string& TParsedTransactionView::OutputQuantityFormat() {
    return gOutput.Quantity;
}

// ---------------------------------------------------------------- start and stop

void ParsedTransactionViewStart() {
    // Dropping the lists first makes the next Header rebuild them and store the positions again.
    ParsedTransactionViewStop();  // a restart begins like a fresh program
    // Price and quantity share the six-decimal pattern in both sets.
    gView = {kViewDateFormat, kViewAmountFormat, kViewSixDecimalsFormat, kViewSixDecimalsFormat};
    gOutput = {kOutputDateFormat, kOutputAmountFormat, kOutputSixDecimalsFormat, kOutputSixDecimalsFormat};
    // The view set is in force until Row or SetFormats asks for output.
    TParsedTransactionView::SetFormats(false);
}

void ParsedTransactionViewStop() {
    // Every pattern becomes an empty string until the next Start.
    gCurrent = gView = gOutput = TViewFormats{};
    gHeaderList.reset();
    // The column-index variables keep their last positions; only a later Header call writes them
    // again.
    gRightColumnsList.reset();
}

}  // namespace tessaline
