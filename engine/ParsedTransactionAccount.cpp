// Accounts, the global account list and the module's start and stop.
#include <algorithm>
#include <cstddef>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/ModelArena.h"
#include "engine/ParsedTransaction.h"
#include "engine/ParsedTransactionInternal.h"
#include "platform/Clock.h"
#include "platform/Text.h"

namespace tessaline {

namespace {

std::vector<TParsedAccount*>* gAccounts = nullptr;

// Asks for an object's memory ahead of its use (a hint; nothing where the compiler has none).
inline void Prefetch([[maybe_unused]] const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#endif
}

std::vector<TParsedAccount*>& AccountList() {
    if (!gAccounts) gAccounts = new std::vector<TParsedAccount*>();
    return *gAccounts;
}

struct TypeKeyword {
    const char* keyword;
    uint8_t code;
};

// Searched in this order in the upper-cased raw type; the first one found decides.
constexpr TypeKeyword kTypeKeywords[] = {
    {"DEBIT", atBank},
    {"BANK", atBank},
    {"CREDITUNION", atBank},
    {"CHECKING", atBank},
    {"CHEQUING", atBank},
    {"CASH", atCash},
    {"CREDITLINE", atCreditLine},
    {"SAVING", atSavings},
    {"INVESTMENT", atInvestment},
    {"INVST", atInvestment},
    {"VISA", atCreditCard},
    {"MASTER", atCreditCard},
    {"AMERICAN EXPRESS", atCreditCard},
    {"CREDITCARD", atCreditCard},
    {"CREDIT CARD", atCreditCard},
    {"CCARD", atCreditCard},
};

}  // namespace

// The transaction list keeps a slot per added transaction; a removed one leaves a null
// tombstone that the next Transactions() call (or an add once the dead outnumber the live)
// compacts. Each transaction knows its slot, so adding and removing are O(1).
//
// Earliest and latest dates: adding only widens them, so they are kept as transactions
// arrive. A removal needs the extremes of what is left: the posted dates are then counted
// once, and the count is kept from there on.
struct TParsedAccount::Impl {
    TTransactionRefs listed;
    TTransactionRefs::Items& slots = listed.FItems;
    size_t live = 0;
    size_t dead = 0;
    // The posted dates (other than 0) of the listed transactions, counted once `counting`
    // is set, so each later refresh is a look-up instead of a walk over the whole list.
    std::map<TDateTime, size_t> dates;
    bool counting = false;
    std::vector<TNotifyEvent> notifiers;
    // FreeTransactions' tally: how many it took from this list, and the first of them in
    // list order.
    size_t freed = 0;
    const TParsedTransaction* firstFreed = nullptr;
    // TAccountMoves' tally: how many moved out since the dates were last settled, and the
    // date of the last of them.
    size_t movedOut = 0;
    TDateTime lastOutDate = 0;
    // The newest snapshot of the list being walked (TTransactionSnapshot), if any.
    TTransactionSnapshot* snapshots = nullptr;

    // Every change to `slots` comes after this: snapshots of the list copy it first.
    void Changing() {
        for (TTransactionSnapshot* s = snapshots; s; s = s->FOuter) s->Copy();
    }

    void CountDate(TDateTime d) {
        if (counting && d != 0) ++dates[d];
    }
    void StartCounting() {
        if (counting) return;
        counting = true;
        for (const TParsedTransaction* T : slots)
            if (T) CountDate(T->FDate);
    }
    void UncountDate(TDateTime d) {
        if (!counting || d == 0) return;
        auto it = dates.find(d);
        if (it != dates.end() && --it->second == 0) dates.erase(it);
    }

    // The earliest and latest dates that `removed` removals one by one leave (the removed
    // ones already unlisted): the extremes of what remains; when they emptied the account,
    // the date of the last one out if two or more went (the refresh after the second-last
    // saw only it), else the dates as they were.
    void SettleAfterRemovals(size_t removed, TDateTime lastOut, TDateTime& mn, TDateTime& mx) {
        if (live > 0) {
            Extremes(mn, mx);
            return;
        }
        if (removed >= 2) mn = mx = lastOut;
        Changing();
        slots.clear();
        dead = 0;
    }

    // The extremes of the listed transactions' dates other than 0 (0 when none has one).
    void Extremes(TDateTime& mn, TDateTime& mx) const {
        mn = mx = 0;
        if (counting) {
            if (!dates.empty()) {
                mn = dates.begin()->first;
                mx = dates.rbegin()->first;
            }
            return;
        }
        for (const TParsedTransaction* T : slots) {
            if (!T || T->FDate == 0) continue;
            if (mn == 0 || T->FDate < mn) mn = T->FDate;
            if (T->FDate > mx) mx = T->FDate;
        }
    }

    void Compact() {
        Changing();
        size_t w = 0;
        for (TParsedTransaction* T : slots) {
            if (!T) continue;
            T->FSlot = static_cast<uint32_t>(w);
            slots[w++] = T;
        }
        slots.resize(w);
        dead = 0;
    }
};

TParsedAccount::TParsedAccount(const std::string& AFileName) : FImpl(std::make_unique<Impl>()) {
    FFileName = AFileName;
    auto& list = AccountList();
    list.push_back(this);
    FListID = "A" + platform::IntToStr(static_cast<long long>(list.size())) + "-" +
              platform::IntToStr(platform::TickCount());
}

TParsedAccount::~TParsedAccount() {
    Impl& im = *FImpl;
    // Freeing the transactions one by one refreshes the dates after every removal that
    // leaves some behind: the last refresh sees the first transaction alone, and the
    // final removal keeps what it left. With one transaction the dates stay as they are.
    const bool refreshesLeft = im.live >= 2;
    TDateTime firstDate = 0;
    if (refreshesLeft) {
        for (const TParsedTransaction* T : im.slots)
            if (T) {
                firstDate = T->FDate;
                break;
            }
    }
    // Free the listed transactions, last first. Each is unlisted before it is freed, so
    // every pass shrinks the list and the loop cannot run forever.
    im.Changing();
    for (TTransactionSnapshot* s = im.snapshots; s; s = s->FOuter) s->FAccount = nullptr;
    while (im.live > 0) {
        while (!im.slots.empty() && im.slots.back() == nullptr) {
            im.slots.pop_back();
            --im.dead;
        }
        if (im.slots.empty()) break;  // counts out of step: nothing left to free
        TParsedTransaction* T = im.slots.back();
        im.slots.pop_back();
        --im.live;
        T->FListed = false;
        delete T;
    }
    im.slots.clear();
    im.dates.clear();
    im.counting = false;
    im.live = im.dead = 0;
    if (refreshesLeft) {
        FMinDate = firstDate;
        FMaxDate = firstDate;
    }

    if (gAccounts) {
        for (size_t i = gAccounts->size(); i-- > 0;) {
            if ((*gAccounts)[i] == this) {
                gAccounts->erase(gAccounts->begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }

    // The (empty) list outlives the handlers, so one that reads it finds it valid.
    std::vector<TNotifyEvent> handlers = std::move(im.notifiers);
    for (const TNotifyEvent& h : handlers) {
        if (!h) continue;
        try {
            h(this);
        } catch (...) {
            // A destructor must not throw; a failing view handler changes nothing here.
        }
    }
}

const TTransactionRefs& TParsedAccount::Transactions() const {
    if (FImpl->dead > 0) FImpl->Compact();
    return FImpl->listed;
}

size_t TParsedAccount::TransactionCount() const {
    return FImpl->live;
}

bool TParsedAccount::HasTransactions() const {
    return FImpl->live > 0;
}

void TParsedAccount::AddTransaction(TParsedTransaction* T) {
    if (!T || T->ListedIn() == this) return;
    // A transaction is listed by one account at most: a list holding a transaction that
    // another account frees would keep a dangling entry.
    if (T->FListed) T->FAccount->RemoveTransaction(T);
    Impl& im = *FImpl;
    if (im.dead > im.live) im.Compact();
    if (im.slots.size() >= UINT32_MAX) throw std::length_error("too many transactions in one account");
    T->FSlot = static_cast<uint32_t>(im.slots.size());
    im.Changing();
    im.slots.push_back(T);
    ++im.live;
    T->FListed = true;
    T->FAccount = this;
    im.CountDate(T->FDate);
    UpdateMinMaxDateForTransaction(T);
}

void TParsedAccount::RemoveTransaction(TParsedTransaction* T) {
    if (!T || T->ListedIn() != this) return;
    DropSlot(T);
    // With others left the dates are refreshed; the last one out leaves them as they are.
    if (FImpl->live > 0) RefreshMinMaxDate();
}

void TParsedAccount::DropSlot(TParsedTransaction* T) {
    if (!T || T->ListedIn() != this) return;
    Impl& im = *FImpl;
    im.Changing();
    im.slots[T->FSlot] = nullptr;
    --im.live;
    ++im.dead;
    T->FListed = false;
    im.UncountDate(T->FDate);  // the kept dates still count it until the next refresh
}

bool TParsedAccount::MoveOut(TParsedTransaction* T) {
    if (T->ListedIn() != this) return false;
    Impl& im = *FImpl;
    DropSlot(T);
    im.lastOutDate = T->FDate;
    return im.movedOut++ == 0;
}

// The dates RemoveTransaction would have left after each of the moves out.
void TParsedAccount::SettleMovesOut() {
    Impl& im = *FImpl;
    if (im.movedOut == 0) return;
    im.SettleAfterRemovals(im.movedOut, im.lastOutDate, FMinDate, FMaxDate);
    im.movedOut = 0;
}

void TAccountMoves::Switch(TParsedTransaction* T, TParsedAccount* A) {
    if (!T || !A) return;
    TParsedAccount* from = T->GetAccount();
    if (A != from) {
        // Receiving after leaving: the moves out so far settle first, as they would have.
        A->SettleMovesOut();
        if (from && from->MoveOut(T)) FLeft.push_back(from);
    }
    T->SwitchAccount(A);  // T is no longer listed: A merely takes it
}

void TAccountMoves::Settle() noexcept {
    for (TParsedAccount* A : FLeft) A->SettleMovesOut();
    FLeft.clear();
}

// T is listed here and its date becomes newDate. The kept dates only widen (through
// UpdateMinMaxDateForTransaction); the counted dates follow the change at once.
void TParsedAccount::DateChanging(const TParsedTransaction* T, TDateTime newDate) {
    FImpl->UncountDate(T->FDate);
    FImpl->CountDate(newDate);
}

TDateTime TParsedAccount::MinDate() const {
    return FMinDate;
}

TDateTime TParsedAccount::MaxDate() const {
    return FMaxDate;
}

void TParsedAccount::UpdateMinMaxDateForTransaction(const TParsedTransaction* T) {
    if (!T) return;
    const TDateTime d = T->FDate;
    if (d == 0) return;
    if (d < FMinDate || FMinDate == 0) FMinDate = d;
    if (d > FMaxDate) FMaxDate = d;
}

// The extremes of the listed transactions' dates (0 when none has one).
void TParsedAccount::RefreshMinMaxDate() {
    FImpl->StartCounting();
    FImpl->Extremes(FMinDate, FMaxDate);
}

void TParsedAccount::ApplyBalance(bool FromBeginning, bool Backwards) {
    double value = 0;
    if (platform::TryStrToFloat(FRawBalance, value))
        FBalance = value;
    else
        value = FBalance;
    const bool adds = FromBeginning != Backwards;  // which way money in moves the balance
    const auto& list = Transactions();
    const size_t n = list.size();
    for (size_t k = 0; k < n; ++k) {
        TParsedTransaction* T = list[FromBeginning ? k : n - 1 - k];
        T->SetBalance(value);
        if (adds)
            value = value + T->AmountIn() - T->AmountOut();
        else
            value = value - T->AmountIn() + T->AmountOut();
    }
}

void TParsedAccount::PopulateSecurities() {
    if (!SecuritiesExist()) return;
    for (TParsedTransaction* T : Transactions()) T->PopulateSecurityById();
}

std::string TParsedAccount::GetAccountLabel(const std::string& AName, const std::string& AId,
                                            const std::string& ARawType) {
    if (!AName.empty() && !AId.empty()) return AName + ":" + AId;
    if (!AId.empty()) return AId;
    if (!AName.empty()) return AName;
    if (!ARawType.empty()) return ARawType;
    return NoNameAccountLabel;
}

std::string TParsedAccount::AccountLabel() const {
    return GetAccountLabel(FAccountName, FAccountID, FAccountRawType);
}

std::string TParsedAccount::GetAccountID() const {
    if (FAccountID.empty()) return FSubAccountID;
    if (!FSubAccountID.empty() && FSubAccountID != FAccountID) return FAccountID + "-" + FSubAccountID;
    return FAccountID;
}

std::string TParsedAccount::FinalAccountType() const {
    return FTargetAccountRawType.empty() ? FAccountRawType : FTargetAccountRawType;
}

std::string TParsedAccount::QBJAccountName() const {
    std::string s;
    if (!FAccountName.empty() && !FAccountID.empty())
        s = FAccountName + "#" + FAccountID;
    else if (!FAccountName.empty())
        s = FAccountName;
    else
        s = FAccountID;
    return platform::UpperAscii(s);
}

uint8_t TParsedAccount::GetAccountType(const std::string& s) {
    const std::string up = platform::UpperAscii(s);
    for (const TypeKeyword& k : kTypeKeywords)
        if (up.find(k.keyword) != std::string::npos) return k.code;
    return atNone;
}

TParsedAccount* TParsedAccount::AssignParentAccount(const std::string& anAccountLabel,
                                                    const std::string& AFileName) {
    TParsedAccount* A = model_detail::FindOrCreateAccount(anAccountLabel, AFileName);
    if (A != FParentAccount) FParentAccount = A;
    return A;
}

void TParsedAccount::AddViewNotify(TNotifyEvent NotifyProc) {
    FImpl->notifiers.push_back(std::move(NotifyProc));
}

TTransactionSnapshot::TTransactionSnapshot(TParsedAccount& A)
    : FAccount(&A), FLive(&A.Transactions()), FSize(FLive->size()), FOuter(A.FImpl->snapshots) {
    A.FImpl->snapshots = this;
}

TTransactionSnapshot::~TTransactionSnapshot() {
    if (FAccount) FAccount->FImpl->snapshots = FOuter;  // none when the account went first
}

void TTransactionSnapshot::Copy() {
    if (FCopied) return;
    FCopy.assign(FLive->begin(), FLive->begin() + static_cast<std::ptrdiff_t>(FSize));
    FCopied = true;
}

const std::vector<TParsedAccount*>& Accounts() {
    static const std::vector<TParsedAccount*> none;
    return gAccounts ? *gAccounts : none;
}

void FreeTransactions(std::vector<TParsedTransaction*> items) {
    // Everything to free, each once: the items, then the parts they list. One walk picks
    // them and tallies, per account, how many it loses and the first of them in list order.
    std::vector<TParsedTransaction*> doomed;
    doomed.swap(items);
    std::vector<TParsedTransaction*> parts;
    std::vector<TParsedAccount*> accounts;
    auto pick = [&accounts](TParsedTransaction* T) {
        if (!T || T->FFreeing) return false;
        T->FFreeing = true;
        if (TParsedAccount* A = T->ListedIn()) {
            TParsedAccount::Impl& im = *A->FImpl;
            if (im.freed++ == 0) accounts.push_back(A);
            if (!im.firstFreed || T->FSlot < im.firstFreed->FSlot) im.firstFreed = T;
        }
        return true;
    };
    // The transactions lie scattered in memory: each walk asks for the ones ahead early.
    constexpr size_t kAhead = 8;
    parts.reserve(doomed.size());
    size_t kept = 0;
    for (size_t i = 0, n = doomed.size(); i < n; ++i) {
        if (i + kAhead < n) Prefetch(doomed[i + kAhead]);
        TParsedTransaction* T = doomed[i];
        if (!pick(T)) continue;
        doomed[kept++] = T;
        for (TParsedTransaction* part : std::as_const(*T).GetSplit())
            if (pick(part)) parts.push_back(part);
    }
    doomed.resize(kept);

    // An account that loses all it lists is emptied at once; only one that keeps some
    // needs its freed entries unlisted one by one, and its dates settled once.
    bool someKept = false;
    for (TParsedAccount* A : accounts) {
        TParsedAccount::Impl& im = *A->FImpl;
        if (im.freed < im.live) {
            someKept = true;
            continue;
        }
        im.dates.clear();
        im.live = 0;  // emptied at once, without unlisting one by one
        im.SettleAfterRemovals(im.freed, im.firstFreed->FDate, A->FMinDate, A->FMaxDate);
        im.freed = 0;
        im.firstFreed = nullptr;
    }
    if (someKept) {
        for (auto* list : {&doomed, &parts})
            for (TParsedTransaction* T : *list)
                if (TParsedAccount* A = T->ListedIn(); A && A->FImpl->freed > 0) A->DropSlot(T);
        for (TParsedAccount* A : accounts) {
            TParsedAccount::Impl& im = *A->FImpl;
            if (im.freed == 0) continue;
            im.SettleAfterRemovals(im.freed, im.firstFreed->FDate, A->FMinDate, A->FMaxDate);
            im.freed = 0;
            im.firstFreed = nullptr;
        }
    }
    // What is still marked listed belongs to an emptied account.
    for (auto* list : {&doomed, &parts})
        for (size_t i = 0, n = list->size(); i < n; ++i) {
            if (i + kAhead < n) Prefetch((*list)[i + kAhead]);
            TParsedTransaction* T = (*list)[i];
            T->FListed = false;
            delete T;
        }
}

namespace model_detail {

TParsedAccount* FindOrCreateAccount(const std::string& label, const std::string& fileName) {
    for (TParsedAccount* A : Accounts())
        if (A->AccountLabel() == label) return A;
    auto* A = new TParsedAccount(fileName);  // enters the global list, which owns it
    // A name alone makes the label, so the next search for this label finds the account.
    // "Default" is already the label of an account without name, ID and type.
    if (!label.empty() && label != TParsedAccount::NoNameAccountLabel) A->FAccountName = label;
    return A;
}

}  // namespace model_detail

void KeepSourceText(std::shared_ptr<const void> keeper, std::string_view text) {
    model_detail::Texts().KeepSource(std::move(keeper), text);
}

void EndSourceText() {
    model_detail::Texts().EndSource();
}

void ParsedTransactionStart() {
    ParsedTransactionStop();
    gAccounts = new std::vector<TParsedAccount*>();
}

void ParsedTransactionStop() {
    model_detail::FreeSecurities();
    if (!gAccounts) return;
    while (!gAccounts->empty()) delete gAccounts->back();  // each leaves the list itself
    delete gAccounts;
    gAccounts = nullptr;
    model_detail::TrimPools();  // nothing left alive: the chunks go back to the system
}

}  // namespace tessaline
