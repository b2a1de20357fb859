// Transactions: setters that mark the transaction touched, derived values, account
// membership and split parts.
#include "engine/ParsedTransaction.h"

#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include "engine/ModelArena.h"
#include "engine/ParsedTransactionInternal.h"
#include "platform/Text.h"

namespace tessaline {

// ---------------------------------------------------------------- texts

TText& TText::operator=(std::string_view v) {
    const size_t n = v.size();
    if (n <= kInlineMax) {
        unsigned char next[8] = {};  // v may lie in this very field
        if (n > 0) {
            std::memcpy(next + kInline, v.data(), n);
            next[kTag] = static_cast<unsigned char>(n << 1 | 1);
        }
        std::memcpy(raw_, next, sizeof raw_);
        return *this;
    }
    const uintptr_t at = reinterpret_cast<uintptr_t>(v.data());
    if (n >> (64 - kReferenceShift) == 0 && (at << 1) >> kReferenceShift == 0 &&
        model_detail::Texts().Refer(v.data(), n)) {
        const uint64_t w = uint64_t{n} << kReferenceShift | uint64_t{at} << 1;
        std::memcpy(raw_, &w, sizeof raw_);
        return *this;
    }
    if (n > UINT32_MAX) throw std::length_error("text field longer than 4 GB");
    const uint32_t length = static_cast<uint32_t>(n);
    const std::string_view old = View();
    if (!(raw_[kTag] & 1) && Word() >> kReferenceShift == 0 && old.size() >= n) {
        // Fits the stored text's space: overwrite it in place.
        char* stored = const_cast<char*>(old.data()) - sizeof length;
        std::memmove(stored + sizeof length, v.data(), n);
        std::memcpy(stored, &length, sizeof length);
        return *this;
    }
    const uint64_t w = reinterpret_cast<uintptr_t>(model_detail::Texts().Store(v.data(), length));
    std::memcpy(raw_, &w, sizeof raw_);
    return *this;
}

// ---------------------------------------------------------------- split lists

void TSplitList::push_back(TParsedTransaction* T) {
    const uint32_t size = FBlock ? FBlock->size : 0;
    if (!FBlock || size == FBlock->room) {
        if (size >= UINT32_MAX / 2) throw std::length_error("too many split parts");
        const uint32_t room = size == 0 ? 4 : size * 2;
        auto* grown = static_cast<Block*>(::operator new(sizeof(Block) + room * sizeof(TParsedTransaction*)));
        grown->size = size;
        grown->room = room;
        if (size > 0)
            std::memcpy(reinterpret_cast<TParsedTransaction**>(grown + 1), Items(), size * sizeof T);
        ::operator delete(FBlock);
        FBlock = grown;
    }
    Items()[FBlock->size++] = T;
}

void TSplitList::clear() {
    ::operator delete(FBlock);
    FBlock = nullptr;
}

// ---------------------------------------------------------------- transactions

TParsedTransaction::TParsedTransaction() {
    model_detail::TransactionBorn();
}

TParsedTransaction::TParsedTransaction(TParsedAccount* anAccount) {
    model_detail::TransactionBorn();
    FAccount = anAccount;
    if (anAccount) anAccount->AddTransaction(this);
}

TParsedTransaction::TParsedTransaction(const std::string& anAccountLabel, const std::string& AFileName) {
    model_detail::TransactionBorn();
    AssignAccount(anAccountLabel, AFileName);
}

TParsedTransaction::~TParsedTransaction() {
    // The split parts stay alive: their account frees them.
    if (FListed) FAccount->RemoveTransaction(this);
    if (FExtra) {
        FExtra->~Extra();
        model_detail::ExtraPool().Release(FExtra);
    }
    model_detail::TransactionDied();  // the last one takes every text with it
}

void* TParsedTransaction::operator new(std::size_t size) {
    if (size != sizeof(TParsedTransaction)) return ::operator new(size);
    return model_detail::TransactionPool().Allocate();
}

void TParsedTransaction::operator delete(void* p, std::size_t size) {
    if (size != sizeof(TParsedTransaction))
        ::operator delete(p);
    else
        model_detail::TransactionPool().Release(p);
}

std::size_t TParsedTransaction::ExtraSize() {
    return sizeof(Extra);
}

TParsedTransaction::Extra& TParsedTransaction::MakeExtra() {
    if (!FExtra) FExtra = new (model_detail::ExtraPool().Allocate()) Extra();
    return *FExtra;
}

void TParsedTransaction::DestroyButKeepAccount() {
    // The account's dates stay as they are; its list merely stops reaching this object.
    if (FListed) FAccount->DropSlot(this);
    FAccount = nullptr;
    delete this;
}

// ---------------------------------------------------------------- plain setters

#define TESSALINE_PLAIN_SETTER(Name, Type)       \
    void TParsedTransaction::Set##Name(Type v) { \
        F##Name = v;                             \
        FTouched = true;                         \
    }
#define TESSALINE_TEXT_SETTER(Name) TESSALINE_PLAIN_SETTER(Name, std::string_view)

// Side-block values: an empty text or a plain 0 needs no block when there is none yet.
#define TESSALINE_EXTRA_TEXT_SETTER(Name)                    \
    void TParsedTransaction::Set##Name(std::string_view v) { \
        if (FExtra || !v.empty()) MakeExtra().Name = v;      \
        FTouched = true;                                     \
    }
#define TESSALINE_EXTRA_NUMBER_SETTER(Name, Type)                      \
    void TParsedTransaction::Set##Name(Type v) {                       \
        if (FExtra || v != 0 || std::signbit(v)) MakeExtra().Name = v; \
        FTouched = true;                                               \
    }

TESSALINE_PLAIN_SETTER(Row, int32_t)
TESSALINE_EXTRA_NUMBER_SETTER(Id, int32_t)
TESSALINE_TEXT_SETTER(RawDate)
TESSALINE_EXTRA_NUMBER_SETTER(TransactionType, int32_t)
TESSALINE_EXTRA_NUMBER_SETTER(Category, int32_t)
TESSALINE_EXTRA_TEXT_SETTER(RawClass)
TESSALINE_EXTRA_TEXT_SETTER(ParentClass)
TESSALINE_EXTRA_TEXT_SETTER(IIFType)
TESSALINE_EXTRA_TEXT_SETTER(InvItem)
TESSALINE_EXTRA_TEXT_SETTER(NameType)
TESSALINE_TEXT_SETTER(Reference)
TESSALINE_EXTRA_TEXT_SETTER(Reference2)
TESSALINE_EXTRA_NUMBER_SETTER(AlreadyAdded, int32_t)
TESSALINE_TEXT_SETTER(CheckNum)
TESSALINE_TEXT_SETTER(TransType)
TESSALINE_EXTRA_TEXT_SETTER(OptionSellType)
TESSALINE_EXTRA_TEXT_SETTER(OptionBuyType)
TESSALINE_EXTRA_TEXT_SETTER(Entry)
TESSALINE_PLAIN_SETTER(IsAdjustment, bool)
TESSALINE_PLAIN_SETTER(Billable, bool)
TESSALINE_EXTRA_TEXT_SETTER(Address)
TESSALINE_TEXT_SETTER(Cleared)
TESSALINE_EXTRA_TEXT_SETTER(Reimbursed)
TESSALINE_EXTRA_TEXT_SETTER(InvestmentAction)
TESSALINE_EXTRA_TEXT_SETTER(SecurityName)
TESSALINE_EXTRA_TEXT_SETTER(SecurityID)
TESSALINE_EXTRA_TEXT_SETTER(Ticker)
TESSALINE_EXTRA_TEXT_SETTER(SecurityType)
TESSALINE_EXTRA_NUMBER_SETTER(Quantity, double)
TESSALINE_EXTRA_NUMBER_SETTER(Commission, double)
TESSALINE_EXTRA_NUMBER_SETTER(AmountTransferred, double)
TESSALINE_EXTRA_NUMBER_SETTER(Fees, double)
TESSALINE_EXTRA_NUMBER_SETTER(Markup, double)
TESSALINE_PLAIN_SETTER(SplitPart, bool)
TESSALINE_PLAIN_SETTER(SplitParent, bool)
// Read through derived getters; the setters only store.
TESSALINE_EXTRA_NUMBER_SETTER(Price, double)
TESSALINE_PLAIN_SETTER(SplitAmount, double)
TESSALINE_PLAIN_SETTER(Balance, double)

#undef TESSALINE_PLAIN_SETTER
#undef TESSALINE_TEXT_SETTER
#undef TESSALINE_EXTRA_TEXT_SETTER
#undef TESSALINE_EXTRA_NUMBER_SETTER

// ---------------------------------------------------------------- setters with effects

void TParsedTransaction::SetMappedPayee(std::string_view v) {
    if (FExtra || !v.empty()) MakeExtra().MappedPayee = v;
    FMappedIsPayee = false;
    FTouched = true;
}

namespace {

// The same value, -0 and NaN included.
bool SameBits(TDateTime a, TDateTime b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

bool TParsedTransaction::StoreDate(TDateTime Extra::*slot, TDateTime v) {
    if (SameBits(v, FDate)) return true;
    if (FExtra || !SameBits(v, 0)) MakeExtra().*slot = v;
    return false;
}

void TParsedTransaction::DetachDates(TDateTime v) {
    if (SameBits(v, FDate)) return;
    const auto detach = [&](TDateTime Extra::*slot, bool follows) {
        if (follows && (FExtra || !SameBits(FDate, 0))) MakeExtra().*slot = FDate;
    };
    detach(&Extra::SettleDate, FSettleIsDate);
    detach(&Extra::TradeDate, FTradeIsDate);
    detach(&Extra::InitiatedDate, FInitiatedIsDate);
    FSettleIsDate = FTradeIsDate = FInitiatedIsDate = false;
}

void TParsedTransaction::SetSettleDate(TDateTime v) {
    FSettleIsDate = StoreDate(&Extra::SettleDate, v);
    FTouched = true;
}

void TParsedTransaction::SetTradeDate(TDateTime v) {
    FTradeIsDate = StoreDate(&Extra::TradeDate, v);
    FTouched = true;
}

void TParsedTransaction::SetInitiatedDate(TDateTime v) {
    FInitiatedIsDate = StoreDate(&Extra::InitiatedDate, v);
    FTouched = true;
}

void TParsedTransaction::SetDate(TDateTime v) {
    if (FListed) FAccount->DateChanging(this, v);
    const bool noInitiated = InitiatedDate() == 0;
    DetachDates(v);
    FDate = v;
    if (noInitiated) FInitiatedIsDate = true;
    FTouched = true;
    if (FAccount) FAccount->UpdateMinMaxDateForTransaction(this);
}

void TParsedTransaction::SetAmountIn(double v) {
    FAmountIn = v;
    FHasAmount = true;
    FTouched = true;
}

void TParsedTransaction::SetAmountOut(double v) {
    FAmountOut = v;
    FHasAmount = true;
    FTouched = true;
}

void TParsedTransaction::SetAmount(double v) {
    // Zero (or a non-number) leaves both sides a plain 0, never -0.
    FAmountIn = 0;
    FAmountOut = 0;
    if (v > 0)
        FAmountIn = v;
    else if (v < 0)
        FAmountOut = -v;
    FHasAmount = true;
    FTouched = true;
}

void TParsedTransaction::SetRawCategory(std::string_view v) {
    FRawCategory = v;
    FJustIsCategory = true;
    FHasCategory = true;
    FTouched = true;
}

void TParsedTransaction::SetMemo(std::string_view v) {
    FMemo = v;
    FHasMemo = true;
    FTouched = true;
}

void TParsedTransaction::SetPayee(std::string_view v) {
    FPayee = v;
    FMappedIsPayee = true;
    FTouched = true;
}

// Stored without touching: raw source texts that alone do not make a transaction.
void TParsedTransaction::SetRawTag(std::string_view v) {
    if (FExtra || !v.empty()) MakeExtra().RawTag = v;
}
void TParsedTransaction::SetRawInvestmentAction(std::string_view v) {
    if (FExtra || !v.empty()) MakeExtra().RawInvestmentAction = v;
}

void TParsedTransaction::SetTouched() {
    FTouched = true;
}
void TParsedTransaction::SetNotTouched() {
    FTouched = false;
}

// ---------------------------------------------------------------- derived values

double TParsedTransaction::GetAmount() const {
    return FAmountIn - FAmountOut;
}

double TParsedTransaction::GetPrice() const {
    if (!FExtra) return 0;  // no quantity either
    const double stored = FExtra->Price;
    if (stored != 0) return stored;
    const double amount = GetAmount();
    if (FExtra->Quantity == 0 || amount == 0) return stored;
    const double price = (std::fabs(amount) - std::fabs(FExtra->Commission)) / std::fabs(FExtra->Quantity);
    return std::nearbyint(price * 10000) / 10000;  // halfway goes to even
}

double TParsedTransaction::GetSplitAmount() const {
    if (FSplitParent) return 0;
    if (FSplitPart) return FSplitAmount;
    return GetAmount();
}

std::string TParsedTransaction::GetClassTag() const {
    return std::string(RawClass().empty() ? RawTag() : RawClass());
}

std::string TParsedTransaction::GetNotes() const {
    std::string notes(FMemo.View());
    notes.append(" ").append(Reference2());
    return platform::Trim(notes);
}

std::string TParsedTransaction::GetDescription() const {
    return std::string(FPayee.empty() ? FMemo.View() : FPayee.View());
}

std::string TParsedTransaction::GetDescriptionOriginal() const {
    return GetDescription();
}

std::string TParsedTransaction::GetNotesWithoutCategory() const {
    if (FPayee.empty() || FMemo.empty()) return GetDescription();
    std::string notes(FPayee.View());
    notes.append(": ").append(FMemo.View());
    return notes;
}

// ---------------------------------------------------------------- values of the account

std::string TParsedTransaction::GetAccountName() const {
    return FAccount ? FAccount->FAccountName : std::string();
}
std::string TParsedTransaction::GetAccountID() const {
    return FAccount ? FAccount->GetAccountID() : std::string();
}
std::string TParsedTransaction::GetBankID() const {
    return FAccount ? FAccount->FBankID : std::string();
}
std::string TParsedTransaction::GetBranchID() const {
    return FAccount ? FAccount->FBranchID : std::string();
}
std::string TParsedTransaction::GetAccountRawType() const {
    return FAccount ? FAccount->FAccountRawType : std::string();
}
uint8_t TParsedTransaction::GetAccountType() const {
    return FAccount ? FAccount->FAccountType : 0;
}
std::string TParsedTransaction::GetCurrency() const {
    return FAccount ? FAccount->FCurrency : std::string();
}
std::string TParsedTransaction::GetIntuBID() const {
    return FAccount ? FAccount->FIntuBID : std::string();
}
std::string TParsedTransaction::GetFinancialOrganization() const {
    return FAccount ? FAccount->FFinancialOrganization : std::string();
}
std::string TParsedTransaction::GetFinancialOrganizationID() const {
    return FAccount ? FAccount->FFinancialOrganizationID : std::string();
}
std::string TParsedTransaction::GetFileName() const {
    return FAccount ? FAccount->FFileName : std::string();
}
double TParsedTransaction::GetAccountBalance() const {
    return FAccount ? FAccount->FBalance : 0;
}

std::string TParsedTransaction::GetParentAccountName() const {
    return FAccount && FAccount->FParentAccount ? FAccount->FParentAccount->FAccountName : std::string();
}
std::string TParsedTransaction::GetParentAccountID() const {
    return FAccount && FAccount->FParentAccount ? FAccount->FParentAccount->FAccountID : std::string();
}
std::string TParsedTransaction::GetParentAccountType() const {
    return FAccount && FAccount->FParentAccount ? FAccount->FParentAccount->FAccountRawType : std::string();
}

// ---------------------------------------------------------------- membership

TParsedAccount* TParsedTransaction::AssignAccount(const std::string& anAccountLabel,
                                                  const std::string& AFileName) {
    TParsedAccount* A = model_detail::FindOrCreateAccount(anAccountLabel, AFileName);
    SwitchAccount(A);
    return A;
}

TParsedAccount* TParsedTransaction::SwitchAccount(TParsedAccount* A) {
    if (!A) return nullptr;
    // Only a change of account changes lists: a transaction taken out of its account's
    // list (RemoveTransaction) still names that account and is not listed again.
    if (A != FAccount) A->AddTransaction(this);  // leaves the previous list first
    FAccount = A;
    FTouched = true;
    return A;
}

// ---------------------------------------------------------------- splits

int TParsedTransaction::AddSplitTransaction(TParsedTransaction* T) {
    if (!T) return -1;
    SetSplitParent(true);
    T->SetSplitPart(true);
    auto& parts = GetSplit();
    parts.push_back(T);
    return static_cast<int>(parts.size()) - 1;
}

double TParsedTransaction::GetSplitAmounts(int part) {
    const auto& parts = FSplit;
    if (part < 0 || static_cast<size_t>(part) >= parts.size()) return 0;
    return parts[static_cast<size_t>(part)]->GetSplitAmount();
}

std::string TParsedTransaction::GetSplitCategory(int part) {
    const auto& parts = FSplit;
    if (part < 0 || static_cast<size_t>(part) >= parts.size()) return std::string();
    return std::string(parts[static_cast<size_t>(part)]->FRawCategory.View());
}

}  // namespace tessaline
