/*
 * Turns one column of a transaction into cell text. GetTransactionValue builds one set of formats,
 * then walks a static table that pairs column-number variables with lambdas reading and formatting
 * the matching field. Dates, amounts and prices go through the platform formatting helpers with
 * those patterns.
 */
#include "app/core/TransactionValues.h"

#include <functional>
#include <vector>

#include "engine/ParsedTransaction.h"
#include "engine/ParsedTransactionColumnNames.h"
#include "platform/Format.h"
#include "platform/Text.h"

namespace tessaline {

namespace {

// The date pattern, the pattern for money amounts, and the one shared by price and quantity.
struct TFormats {
    std::string Date, Amount, Price;
};

using TValue = std::function<std::string(TParsedTransaction&, const TFormats&)>;

// Index points at the column-number variable rather than copying it, so the static table compares
// against whatever value the variable holds at each lookup.
struct TColumnValue {
    const uint8_t* Index;
    TValue Value;
};

std::string Date(TDateTime d, const TFormats& f) {
    return platform::FormatDateTime(f.Date, d);
}
std::string Money(double v, const TFormats& f) {
    return platform::FormatFloat(f.Amount, v);
}
// False gives an empty cell, not "no".
std::string YesIf(bool b) {
    return b ? "yes" : "";
}

// Looked up in this order; the first variable equal to the column number gives the text.
const std::vector<TColumnValue>& ColumnValues() {
    using T = TParsedTransaction&;
    using F = const TFormats&;
    // Built on the first call and kept. Withdrawal and deposit give empty text for a zero amount,
    // while Amount, Commission, the splits and Balance always format their number. Price and
    // Quantity use the six-decimal price pattern, and every date column uses the date pattern.
    static const std::vector<TColumnValue> table = {
        {&idxRowNumber, [](T t, F) { return platform::IntToStr(t.Row()); }},
        {&idxDate, [](T t, F f) { return Date(t.Date(), f); }},
        {&idxEntryNo, [](T t, F) { return std::string(t.Entry()); }},
        {&idxIsAdjustment, [](T t, F) { return YesIf(t.IsAdjustment()); }},
        {&idxAccountName, [](T t, F) { return t.GetAccountName(); }},
        {&idxAccountNumber, [](T t, F) { return t.GetAccountID(); }},
        {&idxAccountType, [](T t, F) { return t.GetAccountRawType(); }},
        {&idxAmount, [](T t, F f) { return Money(t.GetAmount(), f); }},
        {&idxWithdrawal,
         [](T t, F f) { return t.AmountOut() == 0 ? std::string() : Money(t.AmountOut(), f); }},
        {&idxDeposit, [](T t, F f) { return t.AmountIn() == 0 ? std::string() : Money(t.AmountIn(), f); }},
        {&idxMemo, [](T t, F) { return std::string(t.Memo()); }},
        {&idxDescription, [](T t, F) { return t.GetDescription(); }},
        {&idxNotes, [](T t, F) { return t.GetNotes(); }},
        {&idxName, [](T t, F) { return std::string(t.Payee()); }},
        {&idxNameType, [](T t, F) { return std::string(t.NameType()); }},
        {&idxBillable, [](T t, F) { return YesIf(t.Billable()); }},
        {&idxDocNumber, [](T t, F) { return std::string(t.CheckNum()); }},
        {&idxUniqueTransID, [](T t, F) { return std::string(t.Reference()); }},
        {&idxCurrency, [](T t, F) { return t.GetCurrency(); }},
        {&idxBankID, [](T t, F) { return t.GetBankID(); }},
        {&idxDebitCredit, [](T t, F) { return std::string(t.TransType()); }},
        {&idxCategory, [](T t, F) { return std::string(t.RawJustCategory()); }},
        {&idxClass, [](T t, F) { return std::string(t.RawClass()); }},
        {&idxAddress, [](T t, F) { return std::string(t.Address()); }},
        {&idxCleared, [](T t, F) { return std::string(t.Cleared()); }},
        {&idxReimburse, [](T t, F) { return std::string(t.Reimbursed()); }},
        {&idxInvestmentAction, [](T t, F) { return std::string(t.InvestmentAction()); }},
        {&idxSecurityID, [](T t, F) { return std::string(t.SecurityID()); }},
        {&idxSecurityName, [](T t, F) { return std::string(t.SecurityName()); }},
        {&idxTicker, [](T t, F) { return std::string(t.Ticker()); }},
        {&idxPrice, [](T t, F f) { return platform::FormatFloat(f.Price, t.GetPrice()); }},
        {&idxQuantity, [](T t, F f) { return platform::FormatFloat(f.Price, t.Quantity()); }},
        {&idxCommission, [](T t, F f) { return Money(t.Commission(), f); }},
        {&idxSplit1, [](T t, F f) { return Money(t.GetSplitAmounts(0), f); }},
        {&idxSplit2, [](T t, F f) { return Money(t.GetSplitAmounts(1), f); }},
        {&idxSplit3, [](T t, F f) { return Money(t.GetSplitAmounts(2), f); }},
        {&idxSplit4, [](T t, F f) { return Money(t.GetSplitAmounts(3), f); }},
        {&idxSplitCategory1, [](T t, F) { return t.GetSplitCategory(0); }},
        {&idxSplitCategory2, [](T t, F) { return t.GetSplitCategory(1); }},
        {&idxSplitCategory3, [](T t, F) { return t.GetSplitCategory(2); }},
        {&idxSplitCategory4, [](T t, F) { return t.GetSplitCategory(3); }},
        {&idxBalance, [](T t, F f) { return Money(t.GetBalance(), f); }},
        {&idxInitiated, [](T t, F f) { return Date(t.InitiatedDate(), f); }},
        {&idxSettleDate, [](T t, F f) { return Date(t.SettleDate(), f); }},
        {&idxTradeDate, [](T t, F f) { return Date(t.TradeDate(), f); }},
        {&idxParentAccountNumber, [](T t, F) { return t.GetParentAccountID(); }},
        {&idxParentAccountName, [](T t, F) { return t.GetParentAccountName(); }},
        {&idxParentClass, [](T t, F) { return std::string(t.ParentClass()); }},
    };
    return table;
}

}  // namespace

// An empty AFormat selects a fixed year-month-day date pattern and the amount and price patterns
// with ","; a given AFormat becomes the date pattern, and the amount and price patterns then lack
// the ",".
std::string GetTransactionValue(int N, TParsedTransaction* T, const std::string& AFormat) {
    // A null transaction gives empty text before any formats are built.
    if (!T) return {};
    const TFormats formats = AFormat.empty()
                                 ? TFormats{"YYYY\"-\"MMM\"-\"DD", ",0.00;-,0.00", ",0.000000;-,0.000000"}
                                 : TFormats{AFormat, "0.00;-0.00", "0.000000;-0.000000"};
    // Compared as integers: a column number outside 0..254 never meets a variable.
    for (const TColumnValue& c : ColumnValues())
        if (*c.Index != NoColumn && static_cast<int>(*c.Index) == N) return c.Value(*T, formats);
    // A column number no entry matches, a negative one included, gives empty text.
    return {};
}

}  // namespace tessaline
