// Phrase-based clean-up of a transaction: moving the merchant into a generic payee, and
// the sign check of the amount.
#include <cmath>

#include "engine/MatchHelper.h"
#include "engine/ParsedTransaction.h"
#include "platform/Text.h"

namespace tessaline {

namespace {

// Bank boiler-plate that says nothing about the merchant.
const char* const kGenericPayees =
    "\"DEBIT PURCHASE\",\"DEBIT CARD PURCHASE\",\"Mobile Purchase Sign Based\","
    "\"DEBIT PIN PURCHASE\",\"POS PURCHASE\",\"BILL PAYMENT\",\"ACH ELECTRONIC CREDIT\","
    "\"OTHER DECREASE\",\"INCOMING WIRE TRANSFER\"";

// Merchants whose small amounts are almost always spending.
const char* const kSpendingMerchants = "\"STARBUCKS\",\"DONALDS\",\"SHELL\",\"EXXO\"";
const char* const kCardPayment = "\"PAYMENTTHANK\"";

// Every run of blanks becomes one blank; leading and trailing blanks stay.
void CollapseBlanks(std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (!(c == ' ' && !out.empty() && out.back() == ' ')) out.push_back(c);
    s = std::move(out);
}

}  // namespace

void TParsedTransaction::EnhanceMemo() {
    const std::string oldPayee = FPayee;
    const std::string P = FPayee;
    const std::string M = FMemo;
    if (!M.empty() && TMatchHelper::Match(P, kGenericPayees, true, true, "")) {
        // Only a memo can replace the payee: an empty one would erase it.
        FPayee = M;
    } else if (TMatchHelper::Match(P, kGenericPayees, false, true, "") && !M.empty() && P != M) {
        FPayee = M;
        FMemo = M + " " + P;
    } else if (P != M && TMatchHelper::Match(M, kGenericPayees, false, true, "")) {
        FMemo = P + " " + M;
    }
    CollapseBlanks(FPayee);
    CollapseBlanks(FMemo);
    // The mapped payee follows a payee it still mirrors, so the output shows the merchant.
    if (FPayee != oldPayee && FMappedPayee == oldPayee) FMappedPayee = FPayee;
}

int TParsedTransaction::NeedReverse() const {
    const std::string text = platform::UpperAscii(FMemo + FPayee);
    const double amount = GetAmount();
    int result = 0;
    if (amount != 0 && std::fabs(amount) < 200 && TMatchHelper::Match(text, kSpendingMerchants, false, false, ""))
        result = amount > 0 ? 1 : -1;
    if (TMatchHelper::Match(text, kCardPayment, false, false, "")) {
        if (amount < 0)
            result = 1;
        else if (amount > 0)
            result = -1;
    }
    return result;
}

}  // namespace tessaline
