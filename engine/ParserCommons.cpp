#include "engine/ParserCommons.h"

#include <algorithm>
#include <string_view>

#include "engine/DateHelper.h"
#include "platform/Text.h"

namespace tessaline {

namespace {

// Bank wording around the other party's name, removed in this order (it matters where
// one phrase holds another: "CARD PAYMENT TO" inside "CREDIT CARD PAYMENT TO ...").
constexpr std::string_view kBankPhrases[] = {
    "On-line Banking bill payment to",
    "DIRECT DEBIT PAYMENT TO",
    "BILL PAYMENT TO",
    "TRANSFER REFERENCE",
    "CARD PAYMENT TO",
    "BILL PAYMENT VIA FASTER PAYMENT TO",
    "Direct Debit to",
    "Credit Payment to",
    "Debit Card Purchase at",
    "Debit Card Purchase,",
    "Online Bill Payment,",
};

}  // namespace

void CleanupMemoForPayee(const std::string& memo, std::string& payee) {
    using namespace platform;
    std::string s = memo;
    for (std::string_view phrase : kBankPhrases) s = ReplaceAllIgnoreCase(s, phrase, "");
    s = ReplaceAll(s, "^", "");
    s = ReplaceAll(s, "#", " ");
    s = Trim(s);

    // A date as the first word (at least eight characters long).
    size_t blank = s.find(' ');
    if (blank != std::string::npos && CharCount(std::string_view(s).substr(0, blank)) >= 8 &&
        TDateHelper::IsDate(s.substr(0, blank), true))
        s.erase(0, blank + 1);

    // A date as the last ten characters, after a blank. Positions below 1 count as 1;
    // an empty payee has no character to test.
    const long long len = static_cast<long long>(CharCount(s));
    if (len > 0 && CharCount(memo) > 11 && CopyChars(s, std::max(1LL, len - 10), 1) == " " &&
        TDateHelper::IsDate(CopyChars(s, std::max(1LL, len - 9), 10), true))
        s = LeftChars(s, static_cast<size_t>(std::max(0LL, len - 11)));

    payee = Trim(s);
}

void RemapTransaction(TParsedTransaction* T, uint8_t PayeeAs, uint8_t MemoAs, uint8_t CheckAs,
                      uint8_t CategoryAs) {
    if (T == nullptr) return;
    // Copies first, so that e.g. payee<-memo and memo<-payee swap the two; only of the
    // fields some selector reads (with every field kept, the usual case, none).
    bool read[RemapToEmpty + 1] = {}, any = false;
    for (uint8_t selector : {PayeeAs, MemoAs, CheckAs, CategoryAs})
        if (selector != RemapKeep && selector <= RemapToEmpty) read[selector] = any = true;
    if (!any) return;
    const std::string empty;
    const std::string checkNum = read[RemapFromCheckNum] ? std::string(T->CheckNum()) : empty,
                      memo = read[RemapFromMemo] ? std::string(T->Memo()) : empty,
                      payee = read[RemapFromPayee] ? std::string(T->Payee()) : empty,
                      category = read[RemapFromCategory] ? std::string(T->RawCategory()) : empty;
    const std::string* sources[] = {nullptr, &checkNum, &memo, &payee, &category, &empty};
    auto source = [&](uint8_t selector) -> const std::string* {
        return selector <= RemapToEmpty ? sources[selector] : nullptr;
    };

    struct Target {
        uint8_t selector;
        void (TParsedTransaction::*setter)(std::string_view);
    };
    const Target targets[] = {
        {PayeeAs, &TParsedTransaction::SetPayee},
        {MemoAs, &TParsedTransaction::SetMemo},
        {CheckAs, &TParsedTransaction::SetCheckNum},
        {CategoryAs, &TParsedTransaction::SetRawCategory},
    };
    for (const Target& t : targets)
        if (const std::string* text = source(t.selector)) (T->*t.setter)(*text);
}

}  // namespace tessaline
