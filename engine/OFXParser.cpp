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
#include "platform/ByteScan.h"
#include "platform/DateValue.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Locale.h"
#include "platform/Text.h"
#include "platform/TextFile.h"

namespace tessaline {

namespace {

// ------------------------------------------------------------------ tag table
// What a tag means to each part of the dispatch. One tag may matter to several parts
// ("<UNIQUEID>" names a security in the security list and in a transaction).

enum class SecTag : uint8_t { None, List, ListEnd, Info, InfoEnd, UniqueId, UniqueIdType, Name, Ticker };
// ListEnd closes a statement only where the list opened it; FileEnd closes none, but a file
// that reaches it is complete.
enum class StmtTag : uint8_t { None, CardStart, BankStart, InvestStart, BankTranList, End, ListEnd, FileEnd };
enum class AcctTag : uint8_t {
    None,
    AcctId,
    CardDest,
    CardDestEnd,
    BankDest,
    BankDestEnd,
    InvestSource,
    InvestSourceEnd,
    BankId,
    BranchId,
    IntuBid,
    Org,
    Fid,
    AcctType,
    CurDef,
    LedgerBal,
    LedgerBalEnd,
    BalAmt
};

// The field texts of an open transaction.
enum Field : int8_t {
    fNone = -1,
    fType,
    fPosted,
    fSettle,
    fUser,
    fTrade,
    fAmount,
    fReference,
    fPayee,
    fMemo,
    fCheckNum,
    fSecId,
    fSecIdType,
    fUnits,
    fUnitPrice,
    fMarkup,
    fCommission,
    fOptSellType,
    fOptBuyType,
    fFees,
    kFieldCount
};

struct TagInfo {
    SecTag sec = SecTag::None;
    StmtTag stmt = StmtTag::None;
    AcctTag acct = AcctTag::None;
    Field field = fNone;
    bool stmtTrn = false;  // "<STMTTRN>": opens a transaction without action
    bool opens = false;    // opens a bank or investment transaction
    bool closes = false;   // closes one
    bool text = false;     // its value is kept as text (not read as a date or a number)
};

// The OFX investment transaction aggregates. Tags are matched against it as substrings.
constexpr std::string_view kInvestmentList =
    "BUYDEBT,BUYMF,BUYOPT,BUYOTHER,BUYSTOCK,CLOSUREOPT,INCOME,INVEXPENSE,JRNLFUND,JRNLSEC,"
    "MARGININTEREST,REINVEST,RETOFCAP,SELLDEBT,SELLMF,SELLOPT,SELLOTHER,SELLSTOCK,SPLIT,TRANSFER";

bool InInvestmentList(std::string_view name) {
    return !name.empty() && kInvestmentList.find(name) != std::string_view::npos;
}

// Opening and closing tests: "<NAME>" opens when NAME occurs in the list; a closing tag
// is tested without its first two and its last character.
void ClassifyTransactionTag(std::string_view tag, TagInfo& info) {
    info.stmtTrn = tag == "<STMTTRN>";
    info.opens = info.stmtTrn || (tag.size() >= 2 && InInvestmentList(tag.substr(1, tag.size() - 2)));
    info.closes = !info.opens && (tag == "</STMTTRN>" ||
                                  (tag.size() >= 3 && InInvestmentList(tag.substr(2, tag.size() - 3))));
}

uint64_t Load64(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

uint32_t Load32(const char* p) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Equal texts, compared a word at a time for the short lengths tags have (two
// overlapping loads cover 4 to 16 bytes).
bool SameTag(std::string_view a, std::string_view b) {
    const size_t n = a.size();
    if (n != b.size()) return false;
    if (n > 16) return a == b;
    if (n >= 8)
        return Load64(a.data()) == Load64(b.data()) && Load64(a.data() + n - 8) == Load64(b.data() + n - 8);
    if (n >= 4)
        return Load32(a.data()) == Load32(b.data()) && Load32(a.data() + n - 4) == Load32(b.data() + n - 4);
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Tags to what they mean: open addressing over a power-of-two array with a short hash
// taken a word at a time over every byte, so a lookup is one short pass over the tag and
// mostly one comparison.
class TagTable {
  public:
    static uint32_t Hash(std::string_view tag) {
        constexpr uint64_t kMix = 0x9E3779B97F4A7C15u;
        const char* p = tag.data();
        const size_t n = tag.size();
        uint64_t h = n;
        // Each round folds the high half back, so every input bit reaches the whole word.
        auto round = [&](uint64_t w) {
            h = (h ^ w) * kMix;
            h ^= h >> 32;
        };
        if (n >= 8) {
            for (size_t i = 0; i + 8 <= n; i += 8) round(Load64(p + i));
            round(Load64(p + n - 8));  // the last bytes (again, when n divides by 8)
        } else if (n >= 4) {
            round((uint64_t{Load32(p)} << 32 | Load32(p + n - 4)) ^ (n << 61));
        } else {
            for (size_t i = 0; i < n; ++i) h = (h << 8) | static_cast<unsigned char>(p[i]);
            h *= kMix;
        }
        return static_cast<uint32_t>(h >> 32);  // the high half depends on every bit
    }
    const TagInfo* Find(std::string_view tag, uint32_t hash) const {
        if (FSlots.empty()) return nullptr;
        const size_t mask = FSlots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = FSlots[i];
            if (!slot.used) return nullptr;
            if (slot.hash == hash && SameTag(slot.tag, tag)) return &slot.info;
        }
    }
    // The entry of `tag`, made empty when there is none. A new entry may move the others.
    TagInfo& Insert(std::string_view tag, uint32_t hash) {
        if (const TagInfo* found = Find(tag, hash)) return const_cast<TagInfo&>(*found);
        if ((FCount + 1) * 2 > FSlots.size()) Grow();
        ++FCount;
        Slot& slot = FreeSlot(hash);
        slot = Slot{std::string(tag), TagInfo{}, hash, true};
        return slot.info;
    }
    TagInfo& operator[](std::string_view tag) { return Insert(tag, Hash(tag)); }
    size_t Size() const { return FCount; }
    template <class F>
    void ForEach(F f) {
        for (Slot& slot : FSlots)
            if (slot.used) f(std::string_view(slot.tag), slot.info);
    }

  private:
    struct Slot {
        std::string tag;
        TagInfo info;
        uint32_t hash = 0;
        bool used = false;
    };
    Slot& FreeSlot(uint32_t hash) {
        const size_t mask = FSlots.size() - 1;
        size_t i = hash & mask;
        while (FSlots[i].used) i = (i + 1) & mask;
        return FSlots[i];
    }
    void Grow() {
        std::vector<Slot> old(std::max<size_t>(64, FSlots.size() * 2));
        old.swap(FSlots);
        for (Slot& slot : old)
            if (slot.used) FreeSlot(slot.hash) = std::move(slot);
    }
    std::vector<Slot> FSlots;
    size_t FCount = 0;
};

const TagTable& KnownTags() {
    static const TagTable table = [] {
        TagTable t;
        auto sec = [&](const char* tag, SecTag v) { t[tag].sec = v; };
        auto stmt = [&](const char* tag, StmtTag v) { t[tag].stmt = v; };
        auto acct = [&](const char* tag, AcctTag v) { t[tag].acct = v; };
        auto field = [&](const char* tag, Field v) { t[tag].field = v; };

        sec("<SECLIST>", SecTag::List);
        sec("</SECLIST>", SecTag::ListEnd);
        sec("<SECINFO>", SecTag::Info);
        sec("</SECINFO>", SecTag::InfoEnd);
        sec("<UNIQUEID>", SecTag::UniqueId);
        sec("<UNIQUEIDTYPE>", SecTag::UniqueIdType);
        sec("<SECNAME>", SecTag::Name);
        sec("<TICKER>", SecTag::Ticker);

        stmt("<CCSTMTRS>", StmtTag::CardStart);
        stmt("<STMTRS>", StmtTag::BankStart);
        stmt("<INVSTMTRS>", StmtTag::InvestStart);
        stmt("<BANKTRANLIST>", StmtTag::BankTranList);
        stmt("</CCSTMTRS>", StmtTag::End);
        stmt("</STMTRS>", StmtTag::End);
        stmt("</INVSTMTRS>", StmtTag::End);
        stmt("</BANKTRANLIST>", StmtTag::ListEnd);
        stmt("</OFX>", StmtTag::FileEnd);
        stmt("</OFC>", StmtTag::FileEnd);

        acct("<ACCTID>", AcctTag::AcctId);
        acct("<CCACCTTO>", AcctTag::CardDest);
        acct("</CCACCTTO>", AcctTag::CardDestEnd);
        acct("<BANKACCTTO>", AcctTag::BankDest);
        acct("</BANKACCTTO>", AcctTag::BankDestEnd);
        acct("<INVACCTFROM>", AcctTag::InvestSource);
        acct("</INVACCTFROM>", AcctTag::InvestSourceEnd);
        acct("<BANKID>", AcctTag::BankId);
        acct("<BRANCHID>", AcctTag::BranchId);
        acct("<INTU.BID>", AcctTag::IntuBid);
        acct("<ORG>", AcctTag::Org);
        acct("<FID>", AcctTag::Fid);
        acct("<ACCTTYPE>", AcctTag::AcctType);
        acct("<CURDEF>", AcctTag::CurDef);
        acct("<LEDGERBAL>", AcctTag::LedgerBal);
        acct("<AVAILBAL>", AcctTag::LedgerBalEnd);
        acct("</LEDGERBAL>", AcctTag::LedgerBalEnd);
        acct("<BALAMT>", AcctTag::BalAmt);

        field("<TRNTYPE>", fType);
        field("<DTPOSTED>", fPosted);
        field("<DTSETTLE>", fSettle);
        field("<DTUSER>", fUser);
        field("<DTTRADE>", fTrade);
        field("<TRNAMT>", fAmount);
        field("<TOTAL>", fAmount);
        field("<FITID>", fReference);
        field("<NAME>", fPayee);
        field("<MEMO>", fMemo);
        field("<CHECKNUM>", fCheckNum);
        field("<UNIQUEID>", fSecId);
        field("<UNIQUEIDTYPE>", fSecIdType);
        field("<UNITS>", fUnits);
        field("<UNITPRICE>", fUnitPrice);
        field("<MARKUP>", fMarkup);
        field("<COMMISSION>", fCommission);
        field("<OPTSELLTYPE>", fOptSellType);
        field("<OPTBUYTYPE>", fOptBuyType);
        field("<FEES>", fFees);

        // The values kept as text, everywhere they are kept.
        for (const char* tag :
             {"<UNIQUEID>", "<UNIQUEIDTYPE>", "<SECNAME>", "<TICKER>", "<ACCTID>", "<BANKID>", "<BRANCHID>",
              "<INTU.BID>", "<ORG>", "<FID>", "<ACCTTYPE>", "<CURDEF>", "<TRNTYPE>", "<FITID>", "<NAME>",
              "<MEMO>", "<CHECKNUM>", "<OPTSELLTYPE>", "<OPTBUYTYPE>"})
            t[tag].text = true;

        t.ForEach([](std::string_view tag, TagInfo& info) { ClassifyTransactionTag(tag, info); });
        return t;
    }();
    return table;
}

// Tags not in the table are classified once per reading; the cache is bounded so a
// hostile file full of distinct tags cannot make it grow without end.
class TagClassifier {
  public:
    // Kept inline: it runs once per tag.
    [[gnu::always_inline]] const TagInfo& Classify(std::string_view tag) {
        const uint32_t hash = TagTable::Hash(tag);
        if (const TagInfo* known = KnownTags().Find(tag, hash)) return *known;
        if (const TagInfo* other = FOthers.Find(tag, hash)) return *other;
        TagInfo info;
        ClassifyTransactionTag(tag, info);
        if (tag.size() > kMaxCachedTag || FOthers.Size() >= kMaxCached) {
            FScratch = info;
            return FScratch;
        }
        return FOthers.Insert(tag, hash) = info;
    }

  private:
    static constexpr size_t kMaxCachedTag = 64, kMaxCached = 4096;
    TagTable FOthers;
    TagInfo FScratch;
};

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
        : FTokens(lines), FFileName(platform::ExtractFileName(filename)), FLoad(load), FView(view) {}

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
                    Dispatch(FTokens.Tag(), FTokens.Value());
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
    void Dispatch(std::string_view tag, std::string_view value) {
        const TagInfo& info = FTags.Classify(tag);
        // A text is kept as the bank meant it: "&amp;" decoded, once, here. A value without
        // "&" costs one short scan; dates and numbers are not looked at.
        if (info.text && platform::ContainsByte(value.data(), value.data() + value.size(), '&'))
            value = Decoded(value);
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
                a->SetAccountType(2);
                a->SetAccountRawType(kCardKind);
                break;
            case StmtTag::InvestStart:
                a->SetAccountType(4);
                a->SetAccountRawType(kInvestmentKind);
                break;
            default:
                a->SetAccountType(1);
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
                for (auto& f : FFields) f.clear();
            }
        } else if (info.closes) {
            if (FInTransaction) CompleteTransaction();
        } else if (FInTransaction && info.field != fNone) {
            FFields[info.field].assign(value);
        }
    }

    void CompleteTransaction() {
        TParsedAccount* account = CurrentAccount();
        auto t = std::make_unique<TParsedTransaction>();
        const auto& f = FFields;

        for (Field d : {fPosted, fUser, fSettle, fTrade}) {
            if (!f[d].empty()) {
                t->SetDate(TOFXParser::OFXStrToDate(f[d]));
                break;
            }
        }
        t->SetInitiatedDate(f[fUser].empty() ? t->Date() : TOFXParser::OFXStrToDate(f[fUser]));
        t->SetSettleDate(f[fSettle].empty() ? t->Date() : TOFXParser::OFXStrToDate(f[fSettle]));
        t->SetTradeDate(f[fTrade].empty() ? t->Date() : TOFXParser::OFXStrToDate(f[fTrade]));
        if (!f[fOptSellType].empty()) t->SetOptionSellType(f[fOptSellType]);
        if (!f[fOptBuyType].empty()) t->SetOptionBuyType(f[fOptBuyType]);
        if (!f[fAmount].empty()) {
            double v = ConvertAmount(f[fAmount]);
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
        if (!f[fUnitPrice].empty()) t->SetPrice(ConvertAmount(f[fUnitPrice]));
        if (!f[fCommission].empty()) t->SetCommission(ConvertAmount(f[fCommission]));
        if (!f[fUnits].empty()) t->SetQuantity(ConvertAmount(f[fUnits]));
        if (!f[fFees].empty()) t->SetFees(ConvertAmount(f[fFees]));
        if (!f[fMarkup].empty()) t->SetMarkup(ConvertAmount(f[fMarkup]));

        ++FKept;
        t->SetRow(FKept);
        account->AddTransaction(t.get());
        t.release();  // the account lists it; the host takes it at delivery

        FInTransaction = false;
        FInBankDest = false;
        for (auto& field : FFields) field.clear();
    }

    // ---------------------------------------------------------------- end of reading
    void Deliver() {
        for (TParsedAccount* account : FAccounts) {
            const auto& list = account->Transactions();
            bool newestFirst = list.size() >= 2 && list.front()->Date() > list.back()->Date();
            account->ApplyBalance(newestFirst, newestFirst);
            account->PopulateSecurities();
            // A snapshot: the host may take a transaction out of its account.
            const std::vector<TParsedTransaction*> items(list.begin(), list.end());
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
    TagClassifier FTags;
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
    std::array<std::string, kFieldCount> FFields;
    std::string FDecoded;  // the value of the tag dispatched, when it needed decoding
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
    return ParseLines(platform::LineCursor(lines), filename, LoadCallback, ViewCallback, report);
}

int TOFXParser::ParseLines(platform::LineCursor lines, const std::string& filename,
                           const TLoadCallback& LoadCallback, const TImportItemCallback& ViewCallback,
                           TReadReport* report) {
    RequireCallbacks(LoadCallback, ViewCallback);
    TOFXReading reading(lines, filename, LoadCallback, ViewCallback);
    return reading.Run(report);
}

int TOFXParser::ParseFile(const std::string& filename, const TLoadCallback& LoadCallback,
                          const TImportItemCallback& ViewCallback, TReadReport* report) {
    RequireCallbacks(LoadCallback, ViewCallback);
    platform::TextFile file;
    if (file.Load(filename, platform::AnsiCodePage()) != platform::TextLoad::Ok)
        throw std::runtime_error("Could not load file " + filename);
    return ParseLines(file.Lines(), filename, LoadCallback, ViewCallback, report);
}

TDateTime TOFXParser::OFXStrToDate(const std::string& s) {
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

std::string ConvertSpecialCharacters(const std::string& s) {
    std::string out;
    AssignSpecialCharactersConverted(s, out);
    return out;
}

}  // namespace tessaline
