// Phrase-based clean-up of a transaction: moving the merchant into a generic payee, and
// the sign check of the amount.
#include <cmath>
#include <string>

#include "engine/MatchHelper.h"
#include "engine/ParsedTransaction.h"
#include "platform/ByteScan.h"
#include "platform/Text.h"

namespace tessaline {

namespace {

// Bank boiler-plate that says nothing about the merchant.
// Strings made once: Match takes std::string, so a literal would be copied per call.
const std::string kGenericPayees =
    "\"DEBIT PURCHASE\",\"DEBIT CARD PURCHASE\",\"Mobile Purchase Sign Based\","
    "\"DEBIT PIN PURCHASE\",\"POS PURCHASE\",\"BILL PAYMENT\",\"ACH ELECTRONIC CREDIT\","
    "\"OTHER DECREASE\",\"INCOMING WIRE TRANSFER\"";

// Merchants whose small amounts are almost always spending.
const std::string kSpendingMerchants = "\"STARBUCKS\",\"DONALDS\",\"SHELL\",\"EXXO\"";
const std::string kCardPayment = "\"PAYMENTTHANK\"";
const std::string kNoExtra;

// Parsed once: matched against two texts of every transaction read.
const TPhraseList& GenericPayees() {
    static const TPhraseList list(kGenericPayees);
    return list;
}

// Every run of blanks becomes one blank; leading and trailing blanks stay.
void CollapseBlanks(TText& field, std::string& scratch) {
    const std::string_view s = field.View();
    // Most texts have no two blanks in a row: one pass of eight bytes a step tells.
    if (!platform::HasBlankPair(s)) return;
    scratch.clear();
    for (const char c : s) {
        if (c == ' ' && !scratch.empty() && scratch.back() == ' ') continue;
        scratch.push_back(c);
    }
    field = scratch;
}

}  // namespace

void TParsedTransaction::EnhanceMemo() {
    // A mapped payee of its own is compared with the payee before the change (rare: most
    // mapped payees mirror the payee and follow it by themselves).
    std::string before;
    if (!FMappedIsPayee) before = FPayee.View();
    thread_local std::string scratch;  // reused: one joined text at a time
    const std::string_view payee = FPayee.View(), memo = FMemo.View();
    // A payee that equals a phrase also starts with it (no phrase is empty): most payees
    // are settled by the one test at the start.
    const TPhraseList& generic = GenericPayees();
    const bool payeeStartsGeneric =
        !memo.empty() && TMatchHelper::Match(payee, generic, false, true, kNoExtra);
    if (payeeStartsGeneric && TMatchHelper::Match(payee, generic, true, true, kNoExtra)) {
        // Only a memo can replace the payee: an empty one would erase it.
        FPayee = memo;
    } else if (payeeStartsGeneric && payee != memo) {
        // Joined before the payee's space is reused for the memo.
        scratch.assign(memo).append(" ").append(payee);
        FPayee = memo;
        FMemo = scratch;
    } else if (payee != memo && TMatchHelper::Match(memo, generic, false, true, kNoExtra)) {
        scratch.assign(payee).append(" ").append(memo);
        FMemo = scratch;
    }
    CollapseBlanks(FPayee, scratch);
    CollapseBlanks(FMemo, scratch);
    // The mapped payee follows a payee it still mirrors, so the output shows the merchant.
    if (!FMappedIsPayee && FPayee.View() != before && MappedPayee() == before) FMappedIsPayee = true;
}

int TParsedTransaction::NeedReverse() const {
    std::string text(FMemo.View());
    text.append(FPayee.View());
    text = platform::UpperAscii(text);
    const double amount = GetAmount();
    int result = 0;
    if (amount != 0 && std::fabs(amount) < 200 &&
        TMatchHelper::Match(text, kSpendingMerchants, false, false, kNoExtra))
        result = amount > 0 ? 1 : -1;
    if (TMatchHelper::Match(text, kCardPayment, false, false, kNoExtra)) {
        if (amount < 0)
            result = 1;
        else if (amount > 0)
            result = -1;
    }
    return result;
}

}  // namespace tessaline
