// The statement model: transactions with split parts, accounts and the global account
// list, the securities registry, categories and the reader callback types.
//
// Ownership: the global list (Accounts) keeps every live account until EngineStop();
// an account lists its transactions without owning them; a transaction leaves its
// account's list when destroyed; destroying an account destroys the transactions it
// still lists. Split lists do not own their parts. The registry owns its securities.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/ModelArena.h"

namespace tessaline {

using TDateTime = double;  // days since 30 Dec 1899, time as fraction; 0 = no date

class TParsedAccount;
class TParsedTransaction;
class TParsedCategory;

// ---------------------------------------------------------------- callbacks
// An empty std::function means "no callback".
using TLoadCallback = std::function<bool(int loadmode, int progress)>;  // 0 start, 1 step, 2 end
using TImportItemCallback = std::function<void(TParsedTransaction* T)>;
using TImportCategoryItemCallback = std::function<void(TParsedCategory* C)>;
using TImportMemorizedItemCallback = std::function<void(TParsedTransaction* C)>;
using TImportResetCallback = std::function<void()>;
using TNotifyEvent = std::function<void(void* Sender)>;

// What a reading found out about the file beside its records; a reader fills it when its
// caller passes one.
struct TReadReport {
    // The text ended inside a statement (neither its closing tag nor the file's was seen):
    // the statement is incomplete and records may be missing.
    bool StatementCutShort = false;
};

// The callbacks of one reading, the QIF reader's date order and currency, and the report:
// the arguments of every entry point that reads lines one by one, and what a reader keeps
// while it reads. The entry points that take a list or a file name take them one by one.
struct TImportCallbacks {
    TLoadCallback LoadCallback{};                          // must be given
    TImportItemCallback ViewCallback{};                    // must be given
    TImportCategoryItemCallback ViewCategoryCallback{};    // QIF only; may be empty
    TImportMemorizedItemCallback ViewMemorizedCallback{};  // QIF only; may be empty
    TImportResetCallback ResetCallback{};                  // accepted, never called
    std::string DateFormat{};                              // QIF only: "m/d/y", "d/m/y" or "y/m/d"
    std::string Currency{};                                // QIF only
    TReadReport* Report = nullptr;                         // OFX family only; may be null
};

// ---------------------------------------------------------------- text fields
// A transaction's text: 8 bytes. Up to 7 bytes are kept inline; a longer text is referred to
// where it lies when that is in the statement text the model keeps (KeepSourceText) or in the
// model's text store, and is otherwise copied into the store first. Stored texts are never
// written again, so fields may share them (a split part takes its parent's date text without
// a copy). Both the store and the kept statements go at once when the last transaction goes.
// Not copyable: assign a view.
class TText {
  public:
    TText() = default;
    TText(const TText&) = delete;
    TText& operator=(const TText&) = delete;
    TText& operator=(std::string_view v);

    bool empty() const { return Word() == 0; }
    std::string_view View() const {
        if (FRaw[kTag] & 1) return {reinterpret_cast<const char*>(FRaw + kInline), size_t{FRaw[kTag]} >> 1};
        const uint64_t w = Word();
        if (w == 0) return {};
        if (w >> kReferenceShift)
            return {reinterpret_cast<const char*>(static_cast<uintptr_t>((w & kReferenceAddress) >> 1)),
                    static_cast<size_t>(w >> kReferenceShift)};
        const char* stored = reinterpret_cast<const char*>(static_cast<uintptr_t>(w));
        uint32_t length;
        std::memcpy(&length, stored, sizeof length);
        return {stored + sizeof length, length};
    }
    operator std::string_view() const { return View(); }
    // The same text as `other`, without a copy (a stored text is never written again).
    void Share(const TText& other) { std::memcpy(FRaw, other.FRaw, sizeof FRaw); }

  private:
    static constexpr size_t kInlineMax = 7;
    // A text referred to where it lies: its address shifted up by one (so the inline mark
    // stays clear) in the low bits, its length (below kReferenceMax) in the top ones. A
    // longer text is stored behind its length, and its word is that address alone, whose
    // top bits are clear.
    static constexpr unsigned kReferenceShift = 49;
    static constexpr size_t kReferenceMax = size_t{1} << (64 - kReferenceShift);
    static constexpr uint64_t kReferenceAddress = (uint64_t{1} << kReferenceShift) - 1;
    // The byte holding the word's lowest bits: 1 in its lowest bit marks inline text, with
    // the length above it; the other seven bytes hold the text. A stored text's address
    // is even.
    static constexpr size_t kTag = std::endian::native == std::endian::little ? 0 : 7;
    static constexpr size_t kInline = kTag == 0 ? 1 : 0;
    uint64_t Word() const {
        uint64_t w;
        std::memcpy(&w, FRaw, sizeof w);
        return w;
    }
    alignas(8) unsigned char FRaw[8] = {};
};

// ---------------------------------------------------------------- split lists
// A split parent's parts, in order (not owned). 8 bytes: the list is made on the first
// part, as one block holding its count, its room and the parts, so transactions without
// parts carry no list and a parent with a few parts costs one allocation.
class TSplitList {
  public:
    TSplitList() = default;
    TSplitList(const TSplitList&) = delete;
    TSplitList& operator=(const TSplitList&) = delete;
    ~TSplitList() { clear(); }

    size_t size() const { return FBlock ? FBlock->size : 0; }
    bool empty() const { return size() == 0; }
    TParsedTransaction* operator[](size_t i) const { return Items()[i]; }
    TParsedTransaction* const* begin() const { return FBlock ? Items() : nullptr; }
    TParsedTransaction* const* end() const { return FBlock ? Items() + FBlock->size : nullptr; }
    void push_back(TParsedTransaction* T);
    void clear();
    void swap(TSplitList& other) noexcept { std::swap(FBlock, other.FBlock); }
    operator std::vector<TParsedTransaction*>() const { return {begin(), end()}; }

  private:
    struct Block {
        uint32_t size, room;
    };
    void Grow(uint32_t room);
    static void DropBlock(Block* block);
    TParsedTransaction** Items() const { return reinterpret_cast<TParsedTransaction**>(FBlock + 1); }
    Block* FBlock = nullptr;
};

// ---------------------------------------------------------------- transaction
// Storage: a head of 72 bytes that every transaction has (the account bookkeeping, the posted
// date and the four texts a QIF split part carries), and blocks made on first use: a small
// body of 64 bytes for what an ordinary record sets beside the head (the amount, the
// balance, the check number, the type, the split list, the row and one more text); a
// body for everything else (88 bytes: both sides of the amount, the identifying texts, the
// split list, the row, the balance and the side block's address), which takes over a small
// body's values when a record needs more; a core of its first 24 bytes for a transaction
// that needs no more than a balance (a split part of an account whose balances were worked
// out); and the side block of the values few transactions carry. A split part without a
// balance keeps its split amount in the head itself, so a million parts take 72 MB, not the
// 160 MB of full records; a million bank records take 136 MB, not 160. The memory goals: at most 100 bytes of
// peak memory per split part and 200 per transaction on files of minimal records (bench/speed_table.sh,
// qif-parts and ofx-empty). Code outside the model reads everything through the properties.
class TParsedTransaction {
  public:
    TParsedTransaction();
    explicit TParsedTransaction(TParsedAccount* anAccount);
    TParsedTransaction(const std::string& anAccountLabel, const std::string& AFileName);
    virtual ~TParsedTransaction();
    TParsedTransaction(const TParsedTransaction&) = delete;
    TParsedTransaction& operator=(const TParsedTransaction&) = delete;

    // Forgets the account first, then destroys: the account's list is left alone.
    void DestroyButKeepAccount();

  private:
    TParsedAccount* FAccount = nullptr;
    // Bookkeeping of TParsedAccount: listed by FAccount (which may still name an account
    // after RemoveTransaction, unlisted), at position FSlot of its list.
    uint32_t FSlot = 0;

  public:
    bool FTouched : 1 = false;
    bool FSplitPart : 1 = false, FSplitParent : 1 = false;
    bool FIsAdjustment : 1 = false;
    bool FBillable : 1 = false;
    bool FHasCategory : 1 = false, FHasMemo : 1 = false, FHasAmount : 1 = false;

  private:
    bool FMappedIsPayee : 1 = false;   // MappedPayee() reads FPayee
    bool FJustIsCategory : 1 = false;  // RawJustCategory() reads FRawCategory
    bool FListed : 1 = false;
    bool FFreeing : 1 = false;  // picked by FreeTransactions
    // The settle, trade and initiated dates are the posted date (else in the side block).
    bool FSettleIsDate : 1 = false, FTradeIsDate : 1 = false, FInitiatedIsDate : 1 = false;
    uint8_t FBlock : 2 = 0;   // what FCell holds: kNoBody, kCore, kSmall, kBody
    uint8_t FShared : 2 = 0;  // which text the body's shared field holds: kNoText, kCleared, kAction

  public:
    // Fields every transaction has (public: some operations write them directly, bypassing
    // the setters).
    TDateTime FDate = 0;
    TText FRawDate;
    TText FRawCategory;
    TText FMemo, FPayee;

    // Plain stored properties: read the field; the setter stores and touches.
    int32_t Row() const { return Full() ? Full()->Row : Small() ? Small()->Row : 0; }
    int32_t Id() const { return Side() ? Side()->Id : 0; }
    std::string_view RawDate() const { return FRawDate.View(); }
    TDateTime Date() const { return FDate; }
    // Most transactions carry the posted date here too: it is then not stored again.
    TDateTime SettleDate() const { return FSettleIsDate ? FDate : Side() ? Side()->SettleDate : 0; }
    TDateTime TradeDate() const { return FTradeIsDate ? FDate : Side() ? Side()->TradeDate : 0; }
    TDateTime InitiatedDate() const { return FInitiatedIsDate ? FDate : Side() ? Side()->InitiatedDate : 0; }
    int32_t TransactionType() const { return Side() ? Side()->TransactionType : 0; }
    double AmountIn() const { return Full() ? Full()->AmountIn : Small() ? Small()->AmountIn : 0; }
    double AmountOut() const { return Full() ? Full()->AmountOut : Small() ? Small()->AmountOut : 0; }
    int32_t Category() const { return Side() ? Side()->Category : 0; }
    std::string_view RawCategory() const { return FRawCategory.View(); }
    std::string_view RawClass() const { return Side() ? Side()->RawClass.View() : NoText(); }
    std::string_view ParentClass() const { return Side() ? Side()->ParentClass.View() : NoText(); }
    std::string_view IIFType() const { return Side() ? Side()->IIFType.View() : NoText(); }
    // Set together with the raw category; empty when the category was written directly.
    std::string_view RawJustCategory() const { return FJustIsCategory ? FRawCategory.View() : NoText(); }
    std::string_view RawTag() const { return Side() ? Side()->RawTag.View() : NoText(); }
    std::string_view Memo() const { return FMemo.View(); }
    std::string_view Payee() const { return FPayee.View(); }
    std::string_view NameType() const { return Side() ? Side()->NameType.View() : NoText(); }
    std::string_view Reference() const {
        return Full()                          ? Full()->Reference.View()
               : Small() && FShared == kNoText ? Small()->Mark.View()
                                               : NoText();
    }
    std::string_view Reference2() const { return Side() ? Side()->Reference2.View() : NoText(); }
    std::string_view CheckNum() const {
        return Full() ? Full()->CheckNum.View() : Small() ? Small()->CheckNum.View() : NoText();
    }
    std::string_view TransType() const {
        return Full() ? Full()->TransType.View() : Small() ? Small()->TransType.View() : NoText();
    }
    int32_t AlreadyAdded() const { return Side() ? Side()->AlreadyAdded : 0; }
    std::string_view Address() const { return Side() ? Side()->Address.View() : NoText(); }
    std::string_view Cleared() const { return SharedText(kCleared, &Extra::Cleared); }
    std::string_view Reimbursed() const { return Side() ? Side()->Reimbursed.View() : NoText(); }
    std::string_view InvestmentAction() const { return SharedText(kAction, &Extra::InvestmentAction); }
    std::string_view RawInvestmentAction() const {
        return Side() ? Side()->RawInvestmentAction.View() : NoText();
    }
    std::string_view SecurityName() const { return Side() ? Side()->SecurityName.View() : NoText(); }
    std::string_view SecurityID() const { return Side() ? Side()->SecurityID.View() : NoText(); }
    std::string_view Ticker() const { return Side() ? Side()->Ticker.View() : NoText(); }
    std::string_view SecurityType() const { return Side() ? Side()->SecurityType.View() : NoText(); }
    double Quantity() const { return Side() ? Side()->Quantity : 0; }
    double Commission() const { return Side() ? Side()->Commission : 0; }
    double AmountTransferred() const { return Side() ? Side()->AmountTransferred : 0; }
    bool SplitPart() const { return FSplitPart; }
    bool SplitParent() const { return FSplitParent; }
    double Fees() const { return Side() ? Side()->Fees : 0; }
    double Markup() const { return Side() ? Side()->Markup : 0; }
    std::string_view OptionSellType() const { return Side() ? Side()->OptionSellType.View() : NoText(); }
    std::string_view OptionBuyType() const { return Side() ? Side()->OptionBuyType.View() : NoText(); }
    bool IsAdjustment() const { return FIsAdjustment; }
    std::string_view Entry() const { return Side() ? Side()->Entry.View() : NoText(); }
    bool Billable() const { return FBillable; }
    // The payee itself until a mapping names its own.
    std::string_view MappedPayee() const {
        return FMappedIsPayee ? FPayee.View() : Side() ? Side()->MappedPayee.View() : NoText();
    }
    std::string_view InvItem() const { return Side() ? Side()->InvItem.View() : NoText(); }
    bool isTouched() const { return FTouched; }
    bool GetTouched() const { return FTouched; }

    void SetRow(int32_t v);
    void SetId(int32_t v);
    void SetRawDate(std::string_view v);
    void SetDate(TDateTime v);  // also InitiatedDate when 0; updates the account's min/max
    void SetSettleDate(TDateTime v);
    void SetTradeDate(TDateTime v);
    void SetInitiatedDate(TDateTime v);
    void SetTransactionType(int32_t v);
    void SetAmountIn(double v);   // HasAmount
    void SetAmountOut(double v);  // HasAmount
    void SetAmount(double v);     // signed: splits into in/out; HasAmount
    void SetCategory(int32_t v);
    void SetRawCategory(std::string_view v);  // RawJustCategory, HasCategory
    void SetRawClass(std::string_view v);
    void SetParentClass(std::string_view v);
    void SetIIFType(std::string_view v);
    void SetRawTag(std::string_view v);  // does not touch
    void SetMemo(std::string_view v);    // HasMemo
    void SetPayee(std::string_view v);   // MappedPayee too
    void SetNameType(std::string_view v);
    void SetReference(std::string_view v);
    void SetReference2(std::string_view v);
    void SetCheckNum(std::string_view v);
    void SetTransType(std::string_view v);
    void SetAlreadyAdded(int32_t v);
    void SetAddress(std::string_view v);
    void SetCleared(std::string_view v);
    void SetReimbursed(std::string_view v);
    void SetInvestmentAction(std::string_view v);
    void SetRawInvestmentAction(std::string_view v);  // does not touch
    void SetSecurityName(std::string_view v);
    void SetSecurityID(std::string_view v);
    void SetTicker(std::string_view v);
    void SetSecurityType(std::string_view v);
    void SetPrice(double v);
    void SetQuantity(double v);
    void SetCommission(double v);
    void SetAmountTransferred(double v);
    void SetSplitPart(bool v);
    void SetSplitParent(bool v);
    void SetSplitAmount(double v);
    void SetFees(double v);
    void SetMarkup(double v);
    void SetOptionSellType(std::string_view v);
    void SetOptionBuyType(std::string_view v);
    void SetIsAdjustment(bool v);
    void SetEntry(std::string_view v);
    void SetBillable(bool v);
    void SetMappedPayee(std::string_view v);
    void SetInvItem(std::string_view v);
    void SetBalance(double v);
    void SetTouched();
    void SetNotTouched();

    // Derived values.
    double GetAmount() const;  // AmountIn - AmountOut
    double Amount() const { return GetAmount(); }
    double GetPrice() const;  // stored, else derived, 4 decimals (ties to even)
    double Price() const { return GetPrice(); }
    double GetSplitAmount() const;  // 0 for a parent, stored for a part, else Amount
    double SplitAmount() const { return GetSplitAmount(); }
    double GetBalance() const { return Core() ? Core()->Balance : Small() ? Small()->Balance : 0; }
    double Balance() const { return GetBalance(); }
    std::string GetClassTag() const;
    std::string GetNotes() const;
    std::string GetDescription() const;
    std::string GetDescriptionOriginal() const;
    std::string GetNotesWithoutCategory() const;
    bool HasAmount() const { return FHasAmount; }
    bool HasCategory() const { return FHasCategory; }
    bool HasMemo() const { return FHasMemo; }
    bool HasCategoryOrMemo() const { return FHasCategory || FHasMemo; }

    // Values taken from the account (empty, 0 or none without one).
    TParsedAccount* GetAccount() const { return FAccount; }
    TParsedAccount* Account() const { return FAccount; }
    std::string GetAccountName() const;
    std::string GetAccountID() const;
    std::string GetBankID() const;
    std::string GetBranchID() const;
    std::string GetAccountRawType() const;
    uint8_t GetAccountType() const;
    std::string GetCurrency() const;
    std::string GetIntuBID() const;
    std::string GetFinancialOrganization() const;
    std::string GetFinancialOrganizationID() const;
    std::string GetFileName() const;
    double GetAccountBalance() const;
    std::string GetParentAccountName() const;
    std::string GetParentAccountID() const;
    std::string GetParentAccountType() const;

    // Account membership.
    TParsedAccount* AssignAccount(const std::string& anAccountLabel, const std::string& AFileName);
    TParsedAccount* SwitchAccount(TParsedAccount* A);

    // Splits: the list does not own its parts. Read through a non-const transaction, the
    // list is made on the first read.
    TSplitList& GetSplit();
    TSplitList& Split() { return GetSplit(); }
    const TSplitList& GetSplit() const {
        return Full() ? Full()->Split : Small() ? Small()->Split : NoParts();
    }
    int AddSplitTransaction(TParsedTransaction* T);
    double GetSplitAmounts(int part);
    std::string GetSplitCategory(int part);

    // Phrase-based operations.
    int NeedReverse() const;
    void EnhanceMemo();

    // Securities registry exchange.
    void RegisterSecurityByName();
    void PopulateSecurityById();
    void PopulateSecurityByName();

    // Transactions, their blocks and side blocks come from the account list's pools.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);
    static std::size_t ExtraSize();
    static std::size_t CoreSize();
    static std::size_t SmallSize();
    static std::size_t BodySize();

  private:
    friend class TParsedAccount;
    friend void FreeTransactions(std::vector<TParsedTransaction*> items);
    // The values few transactions carry (investments, QIF extras, a mapped payee).
    struct Extra {
        int32_t Id = 0, TransactionType = 0, Category = 0, AlreadyAdded = 0;
        TText RawClass, ParentClass, IIFType, RawTag, NameType, Reference2, Address, Reimbursed, Cleared;
        TText InvestmentAction, RawInvestmentAction, SecurityName, SecurityID, Ticker, SecurityType;
        TText OptionSellType, OptionBuyType, Entry, InvItem, MappedPayee;
        double Price = 0, Quantity = 0, Commission = 0, AmountTransferred = 0, Fees = 0, Markup = 0;
        TDateTime SettleDate = 0, TradeDate = 0, InitiatedDate = 0;  // when not the posted date
    };
    // What a split part of a balanced account needs beyond the head; the start of every body.
    struct CoreBlock {
        double SplitAmount = 0;
        double Balance = 0;
        Extra* Side = nullptr;
    };
    // What a record needs beyond the head. The cleared mark and the investment action share
    // one field (records have one or the other); the second one set goes to the side block.
    struct BodyBlock : CoreBlock {
        double AmountIn = 0, AmountOut = 0;
        TText Reference, CheckNum, TransType, ClearedOrAction;
        TSplitList Split;  // not owned; empty for most
        int32_t Row = 0;
    };
    // What most records need beyond the head: the amount, the balance, the check number,
    // the type, the split list, the row, and one more text: the shared one (FShared), else
    // the reference. Made instead of a body while the record needs no more than that, and
    // replaced by one when it does.
    struct SmallBody {
        double AmountIn = 0, AmountOut = 0;
        double Balance = 0;
        TText Mark;  // the cleared mark or investment action (FShared), else the reference
        TText CheckNum, TransType;
        TSplitList Split;  // not owned; empty for most
        int32_t Row = 0;
    };
    // The two kinds that start with a CoreBlock are odd.
    static constexpr uint8_t kNoBody = 0, kCore = 1, kSmall = 2, kBody = 3;
    static constexpr uint8_t kNoText = 0, kCleared = 1, kAction = 2;

    static std::string_view NoText() { return {}; }
    static const TSplitList& NoParts();
    CoreBlock* Core() const {
        return FBlock & 1 ? reinterpret_cast<CoreBlock*>(static_cast<uintptr_t>(FCell)) : nullptr;
    }
    BodyBlock* Full() const { return FBlock == kBody ? static_cast<BodyBlock*>(Core()) : nullptr; }
    SmallBody* Small() const {
        return FBlock == kSmall ? reinterpret_cast<SmallBody*>(static_cast<uintptr_t>(FCell)) : nullptr;
    }
    Extra* Side() const { return FBlock & 1 ? Core()->Side : nullptr; }
    CoreBlock& MakeCore();
    BodyBlock& MakeBody();  // takes over a small body's values
    // The small body, made when there is no block and no split amount yet; null when the
    // record has a block of another kind (the full body then serves).
    SmallBody* TakeSmall();
    // A value the small body and the full body both keep: `plain` (an empty text, a 0)
    // needs no block when there is none.
    template <class Field, class Value>
    void SetBodyValue(Field SmallBody::*small, Field BodyBlock::*full, Value v, bool plain);
    Extra& MakeExtra();
    void SetBlock(void* block, uint8_t kind);
    std::string_view SharedText(uint8_t which, TText Extra::*spill) const {
        if (FShared == which) return Full() ? Full()->ClearedOrAction.View() : Small()->Mark.View();
        return Side() ? (Side()->*spill).View() : NoText();
    }
    void SetSharedText(uint8_t which, TText Extra::*spill, std::string_view v);
    // Stores one of the dates that usually equal the posted date; true when it does, so
    // only a flag is kept. DetachDates keeps those that follow it when the posted date
    // changes to `v`.
    bool StoreDate(TDateTime Extra::*slot, TDateTime v);
    void DetachDates(TDateTime v);

    TParsedAccount* ListedIn() const { return FListed ? FAccount : nullptr; }

    // The split amount while there is no block (kNoBody), else the block's address.
    uint64_t FCell = 0;
};

// ---------------------------------------------------------------- account
// Account type codes (AccountType), shared by the readers, the writers and the window.
// GetAccountType gives every one but the two "other" codes, which only the QIF reader sets.
enum TAccountType : uint8_t {
    atNone = 0,
    atBank = 1,  // checking
    atCreditCard = 2,
    atCash = 3,
    atInvestment = 4,
    atOtherAsset = 5,
    atOtherLiability = 6,
    atCreditLine = 7,
    atSavings = 8
};

// The transactions an account lists, in order (not owned). In blocks of 64 entries from the
// model's list pool: a list of a million grows without ever copying itself into a fresh
// block twice its size, and its pages come with the pool's huge pages. Reads like a
// read-only vector; compares equal to a vector of the same entries.
class TTransactionRefs {
    using Items = std::deque<TParsedTransaction*, model_detail::ListBlockAllocator<TParsedTransaction*>>;

  public:
    using value_type = TParsedTransaction*;
    using const_iterator = Items::const_iterator;
    using iterator = const_iterator;

    size_t size() const { return FItems.size(); }
    bool empty() const { return FItems.empty(); }
    TParsedTransaction* operator[](size_t i) const { return FItems[i]; }
    TParsedTransaction* front() const { return FItems.front(); }
    TParsedTransaction* back() const { return FItems.back(); }
    const_iterator begin() const { return FItems.begin(); }
    const_iterator end() const { return FItems.end(); }
    operator std::vector<TParsedTransaction*>() const { return {begin(), end()}; }
    friend bool operator==(const TTransactionRefs& a, const std::vector<TParsedTransaction*>& b) {
        return a.size() == b.size() && std::equal(b.begin(), b.end(), a.begin());
    }

  private:
    friend class TParsedAccount;
    Items FItems;
};

class TParsedAccount {
  public:
    explicit TParsedAccount(const std::string& AFileName);
    virtual ~TParsedAccount();
    TParsedAccount(const TParsedAccount&) = delete;
    TParsedAccount& operator=(const TParsedAccount&) = delete;

    static constexpr const char* NoNameAccountLabel = "Default";

    // Kept lazily after removals: read them through MinDate() and MaxDate().
    mutable TDateTime FMinDate = 0, FMaxDate = 0;
    std::string FAccountName, FBankID, FBranchID, FAccountID, FSubAccountID, FAccountRawType;
    uint8_t FAccountType = 0;
    std::string FCurrency, FRawBalance;
    double FBalance = 0;
    std::string FFileName, FIntuBID, FFinancialOrganization, FFinancialOrganizationID;
    std::string FTargetAccountName, FTargetAccountID, FTargetAccountRawType;
    std::string FListID;
    TParsedAccount* FParentAccount = nullptr;

    // Plain properties: read and written directly.
    TDateTime MinDate() const;
    TDateTime MaxDate() const;
    const std::string& AccountName() const { return FAccountName; }
    const std::string& BankID() const { return FBankID; }
    const std::string& BranchID() const { return FBranchID; }
    const std::string& AccountID() const { return FAccountID; }
    const std::string& SubAccountID() const { return FSubAccountID; }
    const std::string& AccountRawType() const { return FAccountRawType; }
    uint8_t AccountType() const { return FAccountType; }
    const std::string& Currency() const { return FCurrency; }
    const std::string& RawBalance() const { return FRawBalance; }
    double Balance() const { return FBalance; }
    const std::string& FileName() const { return FFileName; }
    const std::string& IntuBID() const { return FIntuBID; }
    const std::string& FinancialOrganization() const { return FFinancialOrganization; }
    const std::string& FinancialOrganizationID() const { return FFinancialOrganizationID; }
    const std::string& TargetAccountName() const { return FTargetAccountName; }
    const std::string& TargetAccountID() const { return FTargetAccountID; }
    const std::string& TargetAccountRawType() const { return FTargetAccountRawType; }
    const std::string& ListID() const { return FListID; }
    TParsedAccount* ParentAccount() const { return FParentAccount; }

    void SetAccountName(const std::string& v) { FAccountName = v; }
    void SetBankID(const std::string& v) { FBankID = v; }
    void SetBranchID(const std::string& v) { FBranchID = v; }
    void SetAccountID(const std::string& v) { FAccountID = v; }
    void SetSubAccountID(const std::string& v) { FSubAccountID = v; }
    void SetAccountRawType(const std::string& v) { FAccountRawType = v; }
    void SetAccountType(uint8_t v) { FAccountType = v; }
    void SetCurrency(const std::string& v) { FCurrency = v; }
    void SetRawBalance(const std::string& v) { FRawBalance = v; }
    void SetBalance(double v) { FBalance = v; }
    void SetFileName(const std::string& v) { FFileName = v; }
    void SetIntuBID(const std::string& v) { FIntuBID = v; }
    void SetFinancialOrganization(const std::string& v) { FFinancialOrganization = v; }
    void SetFinancialOrganizationID(const std::string& v) { FFinancialOrganizationID = v; }
    void SetTargetAccountName(const std::string& v) { FTargetAccountName = v; }
    void SetTargetAccountID(const std::string& v) { FTargetAccountID = v; }
    void SetTargetAccountRawType(const std::string& v) { FTargetAccountRawType = v; }

    // The account's transactions in the order they were added (not owned). Removing a
    // transaction (also by freeing it) while iterating this list is safe: the entries
    // are only compacted at the next call. Moving or freeing all of them: iterate a copy
    // or walk from the back, never call Transactions() again per removed entry.
    const TTransactionRefs& Transactions() const;
    size_t TransactionCount() const;
    void AddTransaction(TParsedTransaction* T);
    void RemoveTransaction(TParsedTransaction* T);
    bool HasTransactions() const;
    void ApplyBalance(bool FromBeginning, bool Backwards);
    void PopulateSecurities();

    static std::string GetAccountLabel(const std::string& AName, const std::string& AId,
                                       const std::string& ARawType);
    std::string AccountLabel() const;
    std::string GetAccountID() const;
    std::string FinalAccountType() const;
    std::string QBJAccountName() const;
    static uint8_t GetAccountType(const std::string& s);

    TParsedAccount* AssignParentAccount(const std::string& anAccountLabel, const std::string& AFileName);
    void UpdateMinMaxDateForTransaction(const TParsedTransaction* T);
    void RefreshMinMaxDate();
    void AddViewNotify(TNotifyEvent NotifyProc);  // called with this account as sender

  private:
    friend class TParsedTransaction;
    friend void FreeTransactions(std::vector<TParsedTransaction*> items);
    friend class TAccountMoves;
    friend class TTransactionSnapshot;
    void DateChanging(const TParsedTransaction* T, TDateTime newDate);  // T listed here
    // DropSlot for TAccountMoves, tallied for SettleMovesOut; true for the first of a tally.
    bool MoveOut(TParsedTransaction* T);
    void SettleMovesOut();
    void DropSlot(TParsedTransaction* T);  // unlists T without touching the dates
    struct Impl;
    std::unique_ptr<Impl> FImpl;  // transaction list bookkeeping, notifiers
};

// The transactions an account lists at one moment, for walking them while callbacks run
// that may change the list: read where the account keeps them, and copied only when the
// account's list is about to change, so the usual walk costs no second list (8 bytes a
// transaction: 8 MB of a million-transaction statement's peak, bench/speed_table.sh).
// Scoped: made and dropped in the order of a stack, within the account's life.
class TTransactionSnapshot {
  public:
    explicit TTransactionSnapshot(TParsedAccount& A);
    ~TTransactionSnapshot();
    TTransactionSnapshot(const TTransactionSnapshot&) = delete;
    TTransactionSnapshot& operator=(const TTransactionSnapshot&) = delete;

    size_t size() const { return FSize; }
    TParsedTransaction* operator[](size_t i) const { return FCopied ? FCopy[i] : (*FLive)[i]; }

  private:
    friend class TParsedAccount;
    void Copy();  // the list is about to change

    TParsedAccount* FAccount;
    const TTransactionRefs* FLive;
    size_t FSize;
    std::vector<TParsedTransaction*> FCopy;
    bool FCopied = false;
    TTransactionSnapshot* FOuter;  // the account's snapshot made before this one
};

// The global list of live accounts, in creation order (empty before the engine starts).
const std::vector<TParsedAccount*>& Accounts();

// Frees every transaction of `items` and the split parts they list, at once. Linear in what is freed: no
// per-transaction date refresh. An account that keeps transactions gets the dates of those; one left empty
// gets the date of its first freed transaction when it lost two or more (as freeing them one by one, last
// first, leaves it).
void FreeTransactions(std::vector<TParsedTransaction*> items);
// The same for a list that owns its transactions (unique_ptr items), which it empties.
template <class OwningList>
void FreeTransactions(OwningList& items) {
    std::vector<TParsedTransaction*> raw;
    raw.reserve(items.size());
    for (auto& item : items) raw.push_back(item.release());
    items.clear();
    FreeTransactions(std::move(raw));
}

// Moves transactions between accounts in bulk. Switch(T, A) does what T->SwitchAccount(A)
// does, except that the account T leaves refreshes its earliest and latest dates once, at
// Settle() (or when it receives a transaction itself), instead of after every move: to the
// extremes of the transactions it keeps, or, when two or more moves left it empty, to the
// date of the last one that left (as the moves one by one leave it). No date may change
// while moves are pending, and accounts left must outlive the object, which settles them
// when it goes.
class TAccountMoves {
  public:
    TAccountMoves() = default;
    ~TAccountMoves() { Settle(); }
    TAccountMoves(const TAccountMoves&) = delete;
    TAccountMoves& operator=(const TAccountMoves&) = delete;

    void Switch(TParsedTransaction* T, TParsedAccount* A);
    void Settle() noexcept;

  private:
    std::vector<TParsedAccount*> FLeft;
};

// ---------------------------------------------------------------- securities
class TSecurity {
  public:
    std::string ID, TypeID, Name, Ticker;
};

// Ordered, owning; lookups ignore letter case through a hash index on the folded key.
class TSecurityRegistry {
  public:
    TSecurityRegistry();
    TSecurity* Find(const std::string& key) const;  // nullptr when absent
    TSecurity* Add(const std::string& key);         // appends a new empty entry
    size_t Count() const;
    const std::string& KeyAt(size_t i) const;
    TSecurity* At(size_t i) const;
    ~TSecurityRegistry();

  private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

TSecurityRegistry& Securities();  // created on first call
bool SecuritiesExist();           // the registry has been created
void RegisterSecurityLookup(const std::string& AId, const std::string& AIdType, const std::string& AName,
                            const std::string& ATicker);
// Second form (by name). Named differently because C++ cannot overload on argument names.
void RegisterSecurityLookupByName(const std::string& AName, const std::string& ATicker,
                                  const std::string& AType);

// ---------------------------------------------------------------- categories
class TParsedCategory {
  public:
    std::string FName, FDescription, FCategoryType = "E";
    bool FTax = false;
    double FBudget = 0;
    std::string FTaxSchedue;
    int32_t FRow = 0;

    const std::string& Name() const { return FName; }
    const std::string& Description() const { return FDescription; }
    const std::string& CategoryType() const { return FCategoryType; }
    bool Tax() const { return FTax; }
    double Budget() const { return FBudget; }
    const std::string& TaxSchedule() const { return FTaxSchedue; }
    int32_t Row() const { return FRow; }
    void SetName(const std::string& v) { FName = v; }
    void SetDescription(const std::string& v) { FDescription = v; }
    void SetCategoryType(const std::string& v) { FCategoryType = v; }
    void SetTax(bool v) { FTax = v; }
    void SetBudget(double v) { FBudget = v; }
    void SetTaxSchedule(const std::string& v) { FTaxSchedue = v; }
    void SetRow(int32_t v) { FRow = v; }
};

// Texts set from now on that lie inside `text` are referred to there instead of copied: the
// model keeps `keeper` (which owns `text`) alive while its transactions may hold them, that is
// until the last transaction goes. Call it with the statement just read, before reading it,
// and EndSourceText once it is read: a statement no text refers to is let go then.
void KeepSourceText(std::shared_ptr<const void> keeper, std::string_view text);
void EndSourceText();

// ---------------------------------------------------------------- module start and stop
// Start creates the empty account list (after stopping a running engine); stop frees the
// registry, then the accounts from last to first, then the list. Tests reset the global
// state between cases through these two (tests/EngineFixture.h).
void ParsedTransactionStart();
void ParsedTransactionStop();

}  // namespace tessaline
