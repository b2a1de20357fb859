// Phrase-based clean-up of a transaction: moving the merchant into a generic payee, and
// the sign check of the amount.
#include <cmath>
#include <string>

#include "engine/MatchHelper.h"
#include "engine/ParsedTransaction.h"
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

// Every run of blanks becomes one blank; leading and trailing blanks stay. In place.
void CollapseBlanks(std::string& s) {
    size_t w = 0;
    for (size_t r = 0; r < s.size(); ++r) {
        const char c = s[r];
        if (c == ' ' && w > 0 && s[w - 1] == ' ') continue;
        s[w++] = c;
    }
    s.resize(w);
}

}  // namespace

void TParsedTransaction::EnhanceMemo() {
    // A mapped payee of its own is compared with the payee before the change (rare: most
    // mapped payees mirror the payee and follow it by themselves).
    std::string before;
    if (!FMappedIsPayee) before = FPayee;
    if (!FMemo.empty() && TMatchHelper::Match(FPayee, kGenericPayees, true, true, kNoExtra)) {
        // Only a memo can replace the payee: an empty one would erase it.
        FPayee = FMemo;
    } else if (!FMemo.empty() && FPayee != FMemo &&
               TMatchHelper::Match(FPayee, kGenericPayees, false, true, kNoExtra)) {
        std::string generic = std::move(FPayee);
        FPayee = FMemo;
        FMemo.append(" ").append(generic);
    } else if (FPayee != FMemo && TMatchHelper::Match(FMemo, kGenericPayees, false, true, kNoExtra)) {
        FMemo.insert(0, 1, ' ').insert(0, FPayee);
    }
    CollapseBlanks(FPayee);
    CollapseBlanks(FMemo);
    // The mapped payee follows a payee it still mirrors, so the output shows the merchant.
    if (!FMappedIsPayee && FPayee != before && MappedPayee() == before) FMappedIsPayee = true;
}

int TParsedTransaction::NeedReverse() const {
    const std::string text = platform::UpperAscii(FMemo + FPayee);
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
