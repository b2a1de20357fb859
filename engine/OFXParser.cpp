#include "engine/OFXParser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/AmountHelper.h"
#include "engine/OFXParserTokenizer.h"
#include "engine/OFXTagTable.h"
#include "platform/ByteScan.h"
#include "platform/DateValue.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Locale.h"
#include "platform/Text.h"
#include "platform/TextFile.h"

namespace tessaline {

namespace {

using namespace ofx_tags;

// The day of the date text read last (its eight digits as one word), so that the
// transactions of one day read their day once.
struct TLastDay {
    uint64_t digits = 0;  // never eight ASCII digits: none yet
    bool valid = false;
    double day = 0;
};

// OFXStrToDate of a view; `last`, when given, remembers the day read.
TDateTime OFXDate(std::string_view s, TLastDay* last = nullptr);

// ConvertSpecialCharacters into `out`, whose buffer is reused.
void AssignSpecialCharactersConverted(std::string_view s, std::string& out) {
    static constexpr std::string_view kAmp = "&amp;";
    out.clear();
    size_t i = 0;
    while (i < s.size()) {
        const size_t amp = s.find('&', i);
        if (amp == std::string_view::npos) break;
        out.append(s, i, amp - i);
        bool match = s.size() - amp >= kAmp.size();
        for (size_t k = 1; match && k < kAmp.size(); ++k) {
            char c = s[amp + k];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            match = c == kAmp[k];
        }
        out.push_back('&');
        i = amp + (match ? kAmp.size() : 1);
    }
    out.append(s.substr(i));
}

// ------------------------------------------------------------------ one reading

constexpr const char* kBankKind = "Bank";
constexpr const char* kCardKind = "Credit Card";
constexpr const char* kInvestmentKind = "Investment";

class TOFXReading {
  public:
    TOFXReading(platform::LineCursor lines, const std::string& filename, const TLoadCallback& load,
                const TImportItemCallback& view)
        : FTokens(lines), FFileName(platform::ExtractFileName(filename)), FLoad(load), FView(view) {
        FTokens.KeepAcrossLines(&FFields);
    }

    int Run(TReadReport* report) {
        FLoad(0, 0);
        try {
            bool stopped = false;
            while (FTokens.HasInput()) {
                if (!FLoad(1, FKept)) {
                    stopped = true;
                    break;
                }
                FHandleAgain = false;
                FTokens.Advance();
                if (FTokens.TokenReady()) {
                    Dispatch();
                    if (!FHandleAgain) FTokens.Release();
                }
            }
            if (report) report->StatementCutShort = !stopped && EndsInsideStatement();
            Deliver();
        } catch (...) {
            FinalSteps();
            throw;
        }
        FinalSteps();
        return FKept;
    }

  private:
    void Dispatch() {
        // The tag as read is upper-cased only where the table does not predict it (the table
        // holds upper-case tags, so a tag it predicts is one).
        std::string_view tag = FTokens.TagAsRead();
        const TagInfo* predicted = FTags.Predicted(tag);
        if (!predicted) tag = FTokens.Tag();
        const TagInfo& info = predicted ? *predicted : FTags.Classify(tag);
        std::string_view value = FTokens.Value();
        // A text is kept as the bank meant it: "&amp;" decoded, once, here. A value without
        // "&" costs one short scan; dates and numbers are not looked at.
        if (info.text && platform::ContainsByte(value.data(), value.data() + value.size(), '&'))
            value = Decoded(value);
        if (info.fieldOnly) {  // the usual tag: a field of a transaction, or one this reader ignores
            if (FInStatement) {
                if (FInTransaction && info.field != fNone) KeepField(info.field, value);
            } else {
                DropCurrentIfEmpty();
            }
            return;
        }
        Structure(info, tag, value);
    }

    // The other tags, out of line so that the usual one's dispatch stays short.
    [[gnu::noinline]] void Structure(const TagInfo& info, std::string_view tag, std::string_view value) {
        SecurityList(info, value);
        StatementBounds(info);
        if (FInStatement) {
            AccountTag(info, value);
            TransactionTag(info, tag, value);
        }
        if (!FInStatement) DropCurrentIfEmpty();
    }

    [[gnu::noinline]] std::string_view Decoded(std::string_view value) {
        AssignSpecialCharactersConverted(value, FDecoded);
        return FDecoded;
    }

    // ---------------------------------------------------------------- security list
    void SecurityList(const TagInfo& info, std::string_view value) {
        switch (info.sec) {
            case SecTag::List:
                FInSecList = true;
                FInSecInfo = false;
                ClearSecurity();
                break;
            case SecTag::Info:
                FInSecInfo = true;
                break;
            case SecTag::InfoEnd:
                FInSecInfo = false;
                FSecComplete = true;
                break;
            case SecTag::ListEnd:
                FInSecList = FInSecInfo = false;
                FSecComplete = true;
                break;
            // Only inside <SECINFO>: an option's underlying <SECID> stands outside it and
            // must not be taken for the security being defined.
            case SecTag::UniqueId:
                if (FInSecList && FInSecInfo) FSecId = value;
                break;
            case SecTag::UniqueIdType:
                if (FInSecList && FInSecInfo) FSecIdType = value;
                break;
            case SecTag::Name:
                if (FInSecList && FInSecInfo) FSecName = value;
                break;
            case SecTag::Ticker:
                if (FInSecList && FInSecInfo) FSecTicker = value;
                break;
            case SecTag::None:
                break;
        }
        if (FSecComplete) {
            if (!FSecId.empty()) RegisterSecurityLookup(FSecId, FSecIdType, FSecName, FSecTicker);
            ClearSecurity();
            FSecComplete = false;
        }
    }

    void ClearSecurity() {
        FSecId.clear();
        FSecIdType.clear();
        FSecName.clear();
        FSecTicker.clear();
    }

    // ---------------------------------------------------------------- statements
    void StatementBounds(const TagInfo& info) {
        switch (info.stmt) {
            case StmtTag::BankTranList:
                if (FInStatement) return;  // inside a statement it is just a list
                [[fallthrough]];
            case StmtTag::CardStart:
            case StmtTag::BankStart:
            case StmtTag::InvestStart:
                if (FInStatement) {
                    // Close the open statement; the same tag then opens the next one.
                    CloseStatement();
                    FHandleAgain = true;
                } else {
                    OpenStatement(info.stmt);
                }
                FInLedgerBal = false;
                break;
            case StmtTag::End:
                if (FInStatement) {
                    CloseStatement();
                } else {
                    // A stray end tag: what follows acts on the current account, if any.
                    FInStatement = true;
                    FInCardDest = FInBankDest = false;
                }
                FInLedgerBal = false;
                FClosingSeen = true;
                break;
            case StmtTag::ListEnd:
            case StmtTag::FileEnd:
                FClosingSeen = FClosingSeen || Closes(info);
                break;
            case StmtTag::None:
                break;
        }
    }

    // A closing tag of the open statement or of the whole file.
    bool Closes(const TagInfo& info) const {
        return info.stmt == StmtTag::End || info.stmt == StmtTag::FileEnd ||
               (info.stmt == StmtTag::ListEnd && FStatementFromList);
    }

    // At the end of the text: a statement is still open, and neither its closing tag nor
    // the file's was seen (the last tag, which is never dispatched, counts as seen).
    bool EndsInsideStatement() {
        if (!FInStatement || FClosingSeen) return false;
        const std::string_view last = FTokens.HeldTag();
        return last.empty() || !Closes(FTags.Classify(last));
    }

    void OpenStatement(StmtTag kind) {
        FInStatement = true;
        FClosingSeen = false;
        FStatementFromList = kind == StmtTag::BankTranList;
        FInBankDest = false;
        TParsedAccount* a = NewAccount();
        switch (kind) {
            case StmtTag::CardStart:
                a->SetAccountType(atCreditCard);
                a->SetAccountRawType(kCardKind);
                break;
            case StmtTag::InvestStart:
                a->SetAccountType(atInvestment);
                a->SetAccountRawType(kInvestmentKind);
                break;
            default:
                a->SetAccountType(atBank);
                a->SetAccountRawType(kBankKind);
                break;
        }
    }

    void CloseStatement() {
        if (FInTransaction) CompleteTransaction();
        FInStatement = false;
        FInCardDest = FInBankDest = false;
    }

    TParsedAccount* NewAccount() {
        auto a = std::make_unique<TParsedAccount>(FFileName);
        FAccounts.push_back(a.get());
        FCurrent = a.release();
        return FCurrent;
    }

    // Tags that need an account create one when there is none (type left unset).
    TParsedAccount* CurrentAccount() { return FCurrent ? FCurrent : NewAccount(); }

    void DropCurrentIfEmpty() {
        if (!FCurrent || FCurrent->HasTransactions()) return;
        for (size_t i = FAccounts.size(); i-- > 0;) {
            if (FAccounts[i] == FCurrent) {
                FAccounts.erase(FAccounts.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        delete FCurrent;
        FCurrent = nullptr;
    }

    // ---------------------------------------------------------------- account fields
    void AccountTag(const TagInfo& info, std::string_view text) {
        switch (info.acct) {
            case AcctTag::None:
                return;
            case AcctTag::CardDest:
                FInCardDest = true;
                return;
            case AcctTag::CardDestEnd:
                FInCardDest = false;
                return;
            case AcctTag::BankDest:
                FInBankDest = true;
                return;
            case AcctTag::BankDestEnd:
                FInBankDest = false;
                return;
            // Outside a transaction this block names the statement's own account.
            case AcctTag::InvestSource:
                FInBankDest = FInTransaction;
                return;
            case AcctTag::InvestSourceEnd:
                FInBankDest = false;
                return;
            case AcctTag::LedgerBal:
                FInLedgerBal = true;
                return;
            case AcctTag::LedgerBalEnd:
                FInLedgerBal = false;
                return;
            default:
                break;
        }
        // A transfer's other account (its destination, or where an investment transfer's
        // shares came from) is not the statement's account.
        if (FInBankDest && (info.acct == AcctTag::AcctId || info.acct == AcctTag::BankId ||
                            info.acct == AcctTag::BranchId || info.acct == AcctTag::AcctType))
            return;
        if (info.acct == AcctTag::BalAmt && !FInLedgerBal) return;

        const std::string value(text);
        TParsedAccount* a = CurrentAccount();
        switch (info.acct) {
            case AcctTag::AcctId:
                if (!FInCardDest)
                    a->SetAccountID(value);
                else if (a->SubAccountID().empty())
                    a->SetSubAccountID(value);
                else if (a->SubAccountID() != value)
                    SplitAccount(value);
                break;
            case AcctTag::BankId:
                a->SetBankID(value);
                break;
            case AcctTag::BranchId:
                a->SetBranchID(value);
                break;
            case AcctTag::IntuBid:
                a->SetIntuBID(value);
                break;
            case AcctTag::Org:
                a->SetFinancialOrganization(value);
                break;
            case AcctTag::Fid:
                a->SetFinancialOrganizationID(value);
                break;
            case AcctTag::AcctType:
                a->SetAccountName(value);
                a->SetAccountRawType(value);
                a->SetAccountType(TParsedAccount::GetAccountType(value));
                break;
            case AcctTag::CurDef:
                a->SetCurrency(value);
                break;
            case AcctTag::BalAmt: {
                // Stored for the locale's decimal separator: the balance is read later.
                std::string raw = value;
                const std::string& sep = platform::CurrentLocale().DecimalSeparator;
                if (sep != ".")
                    if (size_t dot = raw.find('.'); dot != std::string::npos) raw.replace(dot, 1, sep);
                a->SetRawBalance(raw);
                break;
            }
            default:
                break;
        }
    }

    // Another card number in a card destination: later transactions go to a new account.
    void SplitAccount(const std::string& cardNumber) {
        TParsedAccount* from = FCurrent;
        TParsedAccount* a = NewAccount();
        a->SetAccountID(from->AccountID());
        a->SetAccountName(from->AccountName());
        a->SetAccountRawType(from->AccountRawType());
        a->SetAccountType(from->AccountType());
        a->SetCurrency(from->Currency());
        a->SetBankID(from->BankID());
        a->SetBranchID(from->BranchID());
        a->SetIntuBID(from->IntuBID());
        a->SetSubAccountID(cardNumber);
    }

    // ---------------------------------------------------------------- transactions
    void TransactionTag(const TagInfo& info, std::string_view tag, std::string_view value) {
        if (info.opens) {
            if (FInTransaction) {
                CompleteTransaction();
                FHandleAgain = true;
            } else {
                FInTransaction = true;
                FAction = info.stmtTrn ? std::string_view() : tag.substr(1, tag.size() - 2);
                FFields.Clear();
            }
        } else if (info.closes) {
            if (FInTransaction) CompleteTransaction();
        } else if (FInTransaction && info.field != fNone) {
            KeepField(info.field, value);
        }
    }

    void KeepField(Field f, std::string_view value) {
        if (value.data() == FDecoded.data())
            FFields.Copy(f, value);
        else if (FTokens.ValueStands())
            FFields.Lasting(f, value);
        else if (FTokens.ValueInInput())
            FFields.Refer(f, value, FTokens.InputMoves());
        else
            FFields.Copy(f, value);
    }

    void CompleteTransaction() {
        TParsedAccount* account = CurrentAccount();
        auto t = std::make_unique<TParsedTransaction>();
        const auto& f = FFields;

        for (Field d : {fPosted, fUser, fSettle, fTrade}) {
            if (!f[d].empty()) {
                t->SetDate(OFXDate(f[d], &FLastDay));
                break;
            }
        }
        t->SetInitiatedDate(f[fUser].empty() ? t->Date() : OFXDate(f[fUser], &FLastDay));
        t->SetSettleDate(f[fSettle].empty() ? t->Date() : OFXDate(f[fSettle], &FLastDay));
        t->SetTradeDate(f[fTrade].empty() ? t->Date() : OFXDate(f[fTrade], &FLastDay));
        if (!f[fOptSellType].empty()) t->SetOptionSellType(f[fOptSellType]);
        if (!f[fOptBuyType].empty()) t->SetOptionBuyType(f[fOptBuyType]);
        if (!f[fAmount].empty()) {
            double v = ConvertAmountAt(f[fAmount]);
            if (v > 0)
                t->SetAmountIn(v);
            else
                t->SetAmountOut(0.0 - v);  // 0.0 - v: a zero amount never becomes -0
        }
        if (!f[fMemo].empty()) t->SetMemo(f[fMemo]);
        if (!f[fPayee].empty()) t->SetPayee(f[fPayee]);
        if (!f[fCheckNum].empty()) t->SetCheckNum(f[fCheckNum]);
        if (!f[fReference].empty()) t->SetReference(f[fReference]);
        if (!FAction.empty()) t->SetInvestmentAction(FAction);
        if (!f[fType].empty()) t->SetTransType(f[fType]);
        if (!f[fSecId].empty()) {
            t->SetSecurityID(f[fSecId]);
            t->SetSecurityType(f[fSecIdType]);
        }
        if (!f[fUnitPrice].empty()) t->SetPrice(ConvertAmountAt(f[fUnitPrice]));
        if (!f[fCommission].empty()) t->SetCommission(ConvertAmountAt(f[fCommission]));
        if (!f[fUnits].empty()) t->SetQuantity(ConvertAmountAt(f[fUnits]));
        if (!f[fFees].empty()) t->SetFees(ConvertAmountAt(f[fFees]));
        if (!f[fMarkup].empty()) t->SetMarkup(ConvertAmountAt(f[fMarkup]));

        ++FKept;
        t->SetRow(FKept);
        account->AddTransaction(t.get());
        t.release();  // the account lists it; the host takes it at delivery

        FInTransaction = false;
        FInBankDest = false;
    }

    // ---------------------------------------------------------------- end of reading
    void Deliver() {
        for (TParsedAccount* account : FAccounts) {
            const auto& list = account->Transactions();
            bool newestFirst = list.size() >= 2 && list.front()->Date() > list.back()->Date();
            account->ApplyBalance(newestFirst, newestFirst);
            account->PopulateSecurities();
            // As the list stands now: the host may take a transaction out of its account.
            const TTransactionSnapshot items(*account);
            for (size_t i = 0; i < items.size(); ++i) {
                items[i]->EnhanceMemo();
                FView(items[i]);
                if (!FLoad(1, static_cast<int>(i))) break;
            }
        }
    }

    void FinalSteps() {
        DropCurrentIfEmpty();
        FLoad(2, 0);
    }

    TOFXTokenizer FTokens;
    ofx_tags::TagClassifier FTags;
    const std::string FFileName;
    const TLoadCallback& FLoad;
    const TImportItemCallback& FView;
    bool FHandleAgain = false;

    bool FInSecList = false, FInSecInfo = false, FSecComplete = false;
    std::string FSecId, FSecIdType, FSecName, FSecTicker;

    bool FInStatement = false, FInCardDest = false, FInBankDest = false, FInLedgerBal = false;
    // Since the statement opened, its closing tag or the file's was seen; it opened at a
    // transaction list (whose end then closes it for that purpose).
    bool FClosingSeen = false, FStatementFromList = false;
    TParsedAccount* FCurrent = nullptr;
    std::vector<TParsedAccount*> FAccounts;  // this reading's, in creation order; not owned
    int FKept = 0;

    bool FInTransaction = false;
    std::string FAction;
    // The field texts of the open transaction: where they stand in the text read when that
    // outlives the reading (the kept statement: its texts are then referred to, not copied)
    // or while the stream's buffer holds them, else in copies of their own.
    TKeptTexts FFields{kFieldCount};
    std::string FDecoded;  // the value of the tag dispatched, when it needed decoding
    TLastDay FLastDay;
};

void RequireCallbacks(const TLoadCallback& load, const TImportItemCallback& view) {
    if (!load) throw std::invalid_argument("TOFXParser: the load callback must be assigned");
    if (!view) throw std::invalid_argument("TOFXParser: the item callback must be assigned");
}

int DigitsValue(std::string_view s) {
    // The usual part, a few plain digits, cannot overflow: read directly.
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!s.empty() && s.size() <= 9 && std::all_of(s.begin(), s.end(), digit)) {
        int v = 0;
        for (char c : s) v = v * 10 + (c - '0');
        return v;
    }
    int32_t v = 0;
    return platform::TryStrToInt(s, v) ? v : 0;
}

// ".5" is 500 ms, ".999" 999, ".9999" still 999; anything but digits gives 0.
int MillisecondsOf(std::string_view fraction) {
    if (fraction.empty()) return 0;
    int ms = 0;
    for (size_t i = 0; i < fraction.size(); ++i) {
        char c = fraction[i];
        if (c < '0' || c > '9') return 0;
        if (i < 3) ms = ms * 10 + (c - '0');
    }
    for (size_t i = fraction.size(); i < 3; ++i) ms *= 10;
    return ms;
}

}  // namespace

// ------------------------------------------------------------------ TOFXParser

int TOFXParser::ParseStrings(const std::vector<std::string>& list, const std::string& filename,
                             const TLoadCallback& LoadCallback, const TImportItemCallback& ViewCallback,
                             TReadReport* report) {
    const std::vector<std::string_view> lines(list.begin(), list.end());
    return ParseLines(platform::LineCursor(lines), filename,
                      {.LoadCallback = LoadCallback, .ViewCallback = ViewCallback, .Report = report});
}

int TOFXParser::ParseLines(platform::LineCursor lines, const std::string& filename,
                           const TImportCallbacks& callbacks) {
    RequireCallbacks(callbacks.LoadCallback, callbacks.ViewCallback);
    TOFXReading reading(lines, filename, callbacks.LoadCallback, callbacks.ViewCallback);
    return reading.Run(callbacks.Report);
}

int TOFXParser::ParseFile(const std::string& filename, const TLoadCallback& LoadCallback,
                          const TImportItemCallback& ViewCallback, TReadReport* report) {
    RequireCallbacks(LoadCallback, ViewCallback);
    platform::TextFile file;
    if (file.Load(filename, platform::AnsiCodePage()) != platform::TextLoad::Ok)
        throw std::runtime_error("Could not load file " + filename);
    return ParseLines(file.Lines(), filename,
                      {.LoadCallback = LoadCallback, .ViewCallback = ViewCallback, .Report = report});
}

TDateTime TOFXParser::OFXStrToDate(const std::string& s) {
    return OFXDate(s);
}

namespace {

// Eight bytes that are all ASCII digits.
bool EightDigits(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0u, kZeros = 0x3030303030303030u, kSix = 0x0606060606060606u;
    return (w & kHigh) == kZeros && ((w + kSix) & kHigh) == kZeros;
}

TDateTime OFXDate(std::string_view s, TLastDay* last) {
    // The usual text: 8 digits for a date or 14 with the time, alone or followed by "." and
    // the fraction or by "[" and the zone. Digits hold neither, so the text cut at the zone
    // and at the dot, as below, is those digits: read directly, as DigitsValue reads them.
    const auto endsAt = [&](size_t n) {
        return s.size() == n || (s.size() > n && (s[n] == '.' || s[n] == '['));
    };
    const size_t n = endsAt(14) ? 14 : endsAt(8) ? 8 : 0;
    if (n != 0 && EightDigits(s.data()) && EightDigits(s.data() + n - 8)) {
        int ms = 0;
        if (n < s.size() && s[n] == '.') {
            size_t end = n + 1;
            while (end < s.size() && s[end] != '[') ++end;
            ms = MillisecondsOf(std::string_view(s.data() + n + 1, end - n - 1));
        }
        const auto two = [&](size_t at) { return at < n ? (s[at] - '0') * 10 + (s[at + 1] - '0') : 0; };
        // As TryEncodeDateTime, with the day of the text read last remembered.
        uint64_t digits;
        std::memcpy(&digits, s.data(), sizeof digits);
        TLastDay scratch;
        TLastDay& day = last ? *last : scratch;
        if (day.digits != digits) {
            day.digits = digits;
            day.valid = platform::TryEncodeDate(two(0) * 100 + two(2), two(4), two(6), day.day);
        }
        double time = 0;
        if (!day.valid || !platform::TryEncodeTime(two(8), two(10), two(12), ms, time)) return 0;
        return platform::CombineDateAndTime(day.day, time);
    }
    std::string_view text = s;
    if (size_t zone = text.find('['); zone != std::string_view::npos) text = text.substr(0, zone);
    int ms = 0;
    if (size_t dot = text.find('.'); dot != std::string_view::npos) {
        ms = MillisecondsOf(text.substr(dot + 1));
        text = text.substr(0, dot);
    }
    // Positions count characters; an ASCII text (the usual one) is cut by bytes, copy-free.
    unsigned char bits = 0;
    for (unsigned char c : text) bits |= c;
    const bool ascii = bits < 0x80;
    auto part = [&](int index, int count) {
        if (!ascii) return DigitsValue(platform::CopyChars(text, index, count));
        const size_t at = static_cast<size_t>(index - 1);
        return DigitsValue(at < text.size() ? text.substr(at, static_cast<size_t>(count))
                                            : std::string_view());
    };
    double value = 0;
    if (!platform::TryEncodeDateTime(part(1, 4), part(5, 2), part(7, 2), part(9, 2), part(11, 2), part(13, 2),
                                     ms, value))
        return 0;
    return value;
}

}  // namespace

std::string ConvertSpecialCharacters(const std::string& s) {
    std::string out;
    AssignSpecialCharactersConverted(s, out);
    return out;
}

}  // namespace tessaline
