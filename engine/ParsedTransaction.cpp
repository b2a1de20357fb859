// Transactions: setters that mark the transaction touched, derived values, account
// membership and split parts.
#include "engine/ParsedTransaction.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "engine/ModelArena.h"
#include "engine/ParsedTransactionInternal.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace tessaline {

// ---------------------------------------------------------------- texts

TText& TText::operator=(std::string_view v) {
    const size_t n = v.size();
    // Up to seven bytes go inline. The tag byte holds n << 1 | 1, so "ABC" gives 3 << 1 | 1 = 7,
    // and its low bit marks the text as inline. An empty text leaves all eight bytes zero, which
    // empty() and View() read as no text.
    if (n <= kInlineMax) {
        unsigned char next[8] = {};  // v may lie in this very field
        if (n > 0) {
            std::memcpy(next + kInline, v.data(), n);
            next[kTag] = static_cast<unsigned char>(n << 1 | 1);
        }
        std::memcpy(FRaw, next, sizeof FRaw);
        return *this;
    }
    // Only a text shorter than kReferenceMax can be kept as a reference. The length takes the top
    // 64 - 49 = 15 bits, so the limit is 1 << 15 = 32768 bytes.
    if (n < kReferenceMax) {
        // Where it lies when that is the kept statement or a stored text, else a copy.
        model_detail::TextArena& texts = model_detail::Texts();
        const char* at = texts.Refer(v.data(), n) ? v.data() : texts.StoreShort(v.data(), n);
        const auto address = reinterpret_cast<uintptr_t>(at);
        // The reference form needs an address below 2^48. Shifted up by one, the address must
        // leave bit 49 and above clear. When it does not, the text falls through to the stored
        // form, which is a copy.
        if ((address << 1) >> kReferenceShift == 0) {
            // The word is the length in the top bits and the address shifted up by one below. Its
            // low bit stays 0, so it never reads as inline. Its top bits are non-zero, since n is
            // at least 8, which is how View tells it from a stored word.
            const uint64_t w = uint64_t{n} << kReferenceShift | uint64_t{address} << 1;
            std::memcpy(FRaw, &w, sizeof FRaw);
            return *this;
        }
    }
    // The stored form keeps a 32-bit length ahead of the bytes, so longer texts are refused with
    // an exception.
    if (n > UINT32_MAX) throw std::length_error("text field longer than 4 GB");
    // The word is the store's address alone. View finds the length in the first four bytes there
    // and the text right after them.
    const uint64_t w =
        reinterpret_cast<uintptr_t>(model_detail::Texts().Store(v.data(), static_cast<uint32_t>(n)));
    std::memcpy(FRaw, &w, sizeof FRaw);
    return *this;
}

// ---------------------------------------------------------------- split lists

// Blocks for two and four parts (most parents have two or three) come from the model's
// pools, bigger ones from the heap, where they grow in place when they can: a big block
// grows by remapping its pages, without a copy and without touching them again.
void TSplitList::Grow(uint32_t room) {
    const uint32_t size = FBlock ? FBlock->size : 0;
    const size_t bytes = sizeof(Block) + room * sizeof(TParsedTransaction*);
    Block* grown;
    // A room that a pool serves takes a fresh pool block. The parts are copied over and the old
    // block goes back to wherever it came from.
    if (model_detail::FixedPool* pool = model_detail::SplitListPool(room)) {
        grown = static_cast<Block*>(pool->Allocate());
        if (size > 0) std::memcpy(grown + 1, Items(), size * sizeof(TParsedTransaction*));
        DropBlock(FBlock);
    } else if (FBlock && !model_detail::SplitListPool(FBlock->room)) {
        grown = static_cast<Block*>(std::realloc(FBlock, bytes));
    } else {
        grown = static_cast<Block*>(std::malloc(bytes));
        if (grown && size > 0) std::memcpy(grown + 1, Items(), size * sizeof(TParsedTransaction*));
        if (grown) DropBlock(FBlock);
    }
    if (!grown) throw std::bad_alloc();
    platform::AdviseHugePages(grown, bytes);
    grown->size = size;
    grown->room = room;
    FBlock = grown;
}

void TSplitList::DropBlock(Block* block) {
    if (!block) return;
    // The block's room tells where it came from, by the same test Grow uses. Pool blocks go back
    // to their pool and heap blocks to free.
    if (model_detail::FixedPool* pool = model_detail::SplitListPool(block->room))
        pool->Release(block);
    else
        std::free(block);
}

void TSplitList::push_back(TParsedTransaction* T) {
    const uint32_t size = FBlock ? FBlock->size : 0;
    // Room doubles from two: 2, 4, 8 and so on. The guard keeps size * 2 inside uint32_t before
    // Grow is asked for it.
    if (!FBlock || size == FBlock->room) {
        if (size >= UINT32_MAX / 2) throw std::length_error("too many split parts");
        Grow(size == 0 ? 2 : size * 2);  // most parents have two parts
    }
    Items()[FBlock->size++] = T;
}

void TSplitList::clear() {
    // Only the block is freed. The parts are not owned and stay alive.
    DropBlock(FBlock);
    FBlock = nullptr;
}

// ---------------------------------------------------------------- transactions

#if UINTPTR_MAX == UINT64_MAX
static_assert(sizeof(TParsedTransaction) == 72, "the head of a transaction: see ParsedTransaction.h");
#endif

// Every constructor calls TransactionBorn, and the destructor balances it with TransactionDied.
TParsedTransaction::TParsedTransaction() {
    model_detail::TransactionBorn();
}

TParsedTransaction::TParsedTransaction(TParsedAccount* anAccount) {
    model_detail::TransactionBorn();
    FAccount = anAccount;
    // The account lists the new transaction at once. With a null account the transaction stays
    // unlisted and names no account.
    if (anAccount) anAccount->AddTransaction(this);
}

TParsedTransaction::TParsedTransaction(const std::string& anAccountLabel, const std::string& AFileName) {
    model_detail::TransactionBorn();
    // AssignAccount finds or creates the account for the label and file, then lists the
    // transaction there.
    AssignAccount(anAccountLabel, AFileName);
}

TParsedTransaction::~TParsedTransaction() {
    // The split parts stay alive: their account frees them.
    if (FListed) FAccount->RemoveTransaction(this);
    // No new block is given, so SetBlock frees whatever block the cell holds and its side block
    // too.
    SetBlock(nullptr, kNoBody);
    model_detail::TransactionDied();  // the last one takes every text with it
}

void* TParsedTransaction::operator new(std::size_t size) {
    // Only objects of exactly this size come from the transaction pool. Any other size goes to the
    // global heap, and operator delete makes the same choice from the size it is given.
    if (size != sizeof(TParsedTransaction)) return ::operator new(size);
    return model_detail::TransactionPool().Allocate();
}

void TParsedTransaction::operator delete(void* p, std::size_t size) {
    if (size != sizeof(TParsedTransaction))
        ::operator delete(p);
    else
        model_detail::TransactionPool().Release(p);
}

// The sizes of the block kinds, for code that cannot name the private structs.
std::size_t TParsedTransaction::ExtraSize() {
    return sizeof(Extra);
}
std::size_t TParsedTransaction::CoreSize() {
    return sizeof(CoreBlock);
}
std::size_t TParsedTransaction::SmallSize() {
    return sizeof(SmallBody);
}
std::size_t TParsedTransaction::BodySize() {
    return sizeof(BodyBlock);
}

const TSplitList& TParsedTransaction::NoParts() {
    // One shared empty list. The const GetSplit returns it when there is no body, so reading parts
    // never makes a block.
    static const TSplitList none;
    return none;
}

// Puts `block` (of `kind`) in the cell, freeing the block there was (and, with no new
// block, its side block).
void TParsedTransaction::SetBlock(void* block, uint8_t kind) {
    // The old block is decoded before FCell and FBlock are overwritten, because Core and Small
    // read those two fields.
    CoreBlock* const core = Core();
    SmallBody* const small = Small();
    const uint8_t oldKind = FBlock;
    FCell = reinterpret_cast<uintptr_t>(block);
    FBlock = kind;
    // A small body has no side block. It is destroyed, which also frees its split list block, and
    // returned to the small pool.
    if (small) {
        small->~SmallBody();
        model_detail::SmallPool().Release(small);
        return;
    }
    if (!core) return;
    // The side block is freed only when the cell is emptied. When a body replaces a core, MakeBody
    // has already moved the pointer and nulled it in the core.
    if (!block && core->Side) {
        core->Side->~Extra();
        model_detail::ExtraPool().Release(core->Side);
    }
    // The old kind picks the pool: a kBody block goes to BodyPool and a kCore block to CorePool.
    // Both start with a CoreBlock, so Core() alone cannot tell them apart.
    if (oldKind == kBody) {
        static_cast<BodyBlock*>(core)->~BodyBlock();
        model_detail::BodyPool().Release(core);
    } else {
        core->~CoreBlock();
        model_detail::CorePool().Release(core);
    }
}

TParsedTransaction::SmallBody* TParsedTransaction::TakeSmall() {
#if UINTPTR_MAX == UINT64_MAX
    static_assert(sizeof(SmallBody) == 64, "the small body: see ParsedTransaction.h");
#endif
    if (FBlock == kSmall) return Small();
    if (FBlock != kNoBody || FCell != 0) return nullptr;  // a split amount other than +0 needs a body
    auto* small = new (model_detail::SmallPool().Allocate()) SmallBody();
    FCell = reinterpret_cast<uintptr_t>(small);
    FBlock = kSmall;
    return small;
}

TParsedTransaction::CoreBlock& TParsedTransaction::MakeCore() {
    if (CoreBlock* core = Core()) return *core;
    // A small body has no room for the core fields, so it is promoted to a full body, which starts
    // with a CoreBlock.
    if (Small()) return MakeBody();
    double splitAmount;
    // With no block, the cell holds the bits of the split amount. They move into the new core
    // before the cell takes the core's address.
    std::memcpy(&splitAmount, &FCell, sizeof splitAmount);
    auto* core = new (model_detail::CorePool().Allocate()) CoreBlock();
    core->SplitAmount = splitAmount;
    FCell = reinterpret_cast<uintptr_t>(core);
    FBlock = kCore;
    return *core;
}

TParsedTransaction::BodyBlock& TParsedTransaction::MakeBody() {
    if (BodyBlock* body = Full()) return *body;
    auto* body = new (model_detail::BodyPool().Allocate()) BodyBlock();
    if (CoreBlock* core = Core()) {
        // Copying the CoreBlock base copies SplitAmount, Balance and the Side pointer. The old
        // core's Side is then nulled, so SetBlock releases the core without freeing the side block
        // the body now holds.
        static_cast<CoreBlock&>(*body) = *core;
        core->Side = nullptr;  // moved
    } else if (SmallBody* small = Small()) {
        // The small body's values move over field by field. Mark goes to ClearedOrAction when
        // FShared names a text, else to Reference. The texts are shared, not copied, and the split
        // list is swapped, so its parts move without a copy. SplitAmount stays 0, which is what a
        // small body reads as.
        body->Balance = small->Balance;
        body->AmountIn = small->AmountIn;
        body->AmountOut = small->AmountOut;
        (FShared == kNoText ? body->Reference : body->ClearedOrAction).Share(small->Mark);
        body->CheckNum.Share(small->CheckNum);
        body->TransType.Share(small->TransType);
        body->Split.swap(small->Split);
        body->Row = small->Row;
    } else {
        // With no block, the split amount's bits in the cell become the body's SplitAmount.
        std::memcpy(&body->SplitAmount, &FCell, sizeof body->SplitAmount);
    }
    // A block is given here, so SetBlock frees the old core or small body but keeps the side
    // block.
    SetBlock(body, kBody);
    return *body;
}

TParsedTransaction::Extra& TParsedTransaction::MakeExtra() {
    CoreBlock& core = MakeCore();
    // The side block is made on first need. MakeCore first makes sure there is a block that can
    // point to it, promoting a small body to a full body.
    if (!core.Side) core.Side = new (model_detail::ExtraPool().Allocate()) Extra();
    return *core.Side;
}

void TParsedTransaction::DestroyButKeepAccount() {
    // The account's dates stay as they are; its list merely stops reaching this object.
    if (FListed) FAccount->DropSlot(this);
    FAccount = nullptr;
    // After delete this, no member may be touched. The object must have come from operator new.
    delete this;
}

// ---------------------------------------------------------------- plain setters

namespace {

// The same value, -0 and NaN included.
bool SameBits(double a, double b) {
    // memcmp compares bit patterns, so -0 differs from +0 here even though == calls them equal. A
    // -0 is therefore never dropped as a plain 0.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

// A value in a block: an empty text or a plain 0 needs no block when there is none yet.
#define TESSALINE_FLAG_SETTER(Name)              \
    void TParsedTransaction::Set##Name(bool v) { \
        F##Name = v;                             \
        FTouched = true;                         \
    }
// Head texts live in the transaction itself, so assigning one never makes a block.
#define TESSALINE_HEAD_TEXT_SETTER(Name)                     \
    void TParsedTransaction::Set##Name(std::string_view v) { \
        F##Name = v;                                         \
        FTouched = true;                                     \
    }
#define TESSALINE_BODY_TEXT_SETTER(Name)                                \
    void TParsedTransaction::Set##Name(std::string_view v) {            \
        SetBodyValue(&SmallBody::Name, &BodyBlock::Name, v, v.empty()); \
        FTouched = true;                                                \
    }
// Once a side block exists, any value is written, even an empty one, so an older text is cleared.
// Without a side block, an empty text is already what the getters report.
#define TESSALINE_EXTRA_TEXT_SETTER(Name)                    \
    void TParsedTransaction::Set##Name(std::string_view v) { \
        if (Side() || !v.empty()) MakeExtra().Name = v;      \
        FTouched = true;                                     \
    }
// Values are compared as doubles by their bits. An int32_t 0 converts to +0 and makes no side
// block, but a double -0 is kept.
#define TESSALINE_EXTRA_NUMBER_SETTER(Name, Type)                                 \
    void TParsedTransaction::Set##Name(Type v) {                                  \
        if (Side() || !SameBits(static_cast<double>(v), 0)) MakeExtra().Name = v; \
        FTouched = true;                                                          \
    }

TESSALINE_EXTRA_NUMBER_SETTER(Id, int32_t)
TESSALINE_HEAD_TEXT_SETTER(RawDate)
TESSALINE_EXTRA_NUMBER_SETTER(TransactionType, int32_t)
TESSALINE_EXTRA_NUMBER_SETTER(Category, int32_t)
TESSALINE_EXTRA_TEXT_SETTER(RawClass)
TESSALINE_EXTRA_TEXT_SETTER(ParentClass)
TESSALINE_EXTRA_TEXT_SETTER(IIFType)
TESSALINE_EXTRA_TEXT_SETTER(InvItem)
TESSALINE_EXTRA_TEXT_SETTER(NameType)
TESSALINE_EXTRA_TEXT_SETTER(Reference2)
TESSALINE_EXTRA_NUMBER_SETTER(AlreadyAdded, int32_t)
TESSALINE_BODY_TEXT_SETTER(CheckNum)
TESSALINE_BODY_TEXT_SETTER(TransType)
TESSALINE_EXTRA_TEXT_SETTER(OptionSellType)
TESSALINE_EXTRA_TEXT_SETTER(OptionBuyType)
TESSALINE_EXTRA_TEXT_SETTER(Entry)
TESSALINE_FLAG_SETTER(IsAdjustment)
TESSALINE_FLAG_SETTER(Billable)
TESSALINE_EXTRA_TEXT_SETTER(Address)
TESSALINE_EXTRA_TEXT_SETTER(Reimbursed)
TESSALINE_EXTRA_TEXT_SETTER(SecurityName)
TESSALINE_EXTRA_TEXT_SETTER(SecurityID)
TESSALINE_EXTRA_TEXT_SETTER(Ticker)
TESSALINE_EXTRA_TEXT_SETTER(SecurityType)
TESSALINE_EXTRA_NUMBER_SETTER(Quantity, double)
TESSALINE_EXTRA_NUMBER_SETTER(Commission, double)
TESSALINE_EXTRA_NUMBER_SETTER(AmountTransferred, double)
TESSALINE_EXTRA_NUMBER_SETTER(Fees, double)
TESSALINE_EXTRA_NUMBER_SETTER(Markup, double)
TESSALINE_FLAG_SETTER(SplitPart)
TESSALINE_FLAG_SETTER(SplitParent)
// Read through derived getters; the setter only stores.
TESSALINE_EXTRA_NUMBER_SETTER(Price, double)

#undef TESSALINE_FLAG_SETTER
#undef TESSALINE_HEAD_TEXT_SETTER
#undef TESSALINE_BODY_TEXT_SETTER
#undef TESSALINE_EXTRA_TEXT_SETTER
#undef TESSALINE_EXTRA_NUMBER_SETTER

template <class Field, class Value>
void TParsedTransaction::SetBodyValue(Field SmallBody::*small, Field BodyBlock::*full, Value v, bool plain) {
    // The value goes to the small body when one exists, or when no full body exists and the value
    // is not plain. TakeSmall returns null when the cell holds a core or a non-zero split amount,
    // and then the full body takes the value.
    if (FBlock == kSmall || (FBlock != kBody && !plain)) {
        if (SmallBody* s = TakeSmall()) {
            s->*small = v;
            return;
        }
    }
    // A plain value is written only into an existing full body, to overwrite an older one. With no
    // block or with a core it is skipped, because the getters read 0 or empty there.
    if (Full() || !plain) MakeBody().*full = v;
}

void TParsedTransaction::SetRow(int32_t v) {
    // A row of 0 is plain, so no block is made for it.
    SetBodyValue(&SmallBody::Row, &BodyBlock::Row, v, v == 0);
    FTouched = true;
}

// The small body keeps the reference where the shared text is not.
void TParsedTransaction::SetReference(std::string_view v) {
    // Here Mark holds the shared text. A non-empty reference therefore needs the full body, where
    // MakeBody moves Mark to ClearedOrAction and leaves Reference free. An empty reference is
    // already what Reference() reads in this state.
    if (FBlock == kSmall && FShared != kNoText) {
        if (!v.empty()) MakeBody().Reference = v;  // else it stays empty
    } else {
        // In every other case Mark is where the small body keeps the reference.
        SetBodyValue(&SmallBody::Mark, &BodyBlock::Reference, v, v.empty());
    }
    FTouched = true;
}

void TParsedTransaction::SetSplitAmount(double v) {
    if (CoreBlock* core = Core()) {
        core->SplitAmount = v;
    } else if (Small()) {
        if (!SameBits(v, 0)) MakeBody().SplitAmount = v;  // the small body's is a plain 0
    } else {
        // With no block, the double's bits go into the cell itself. For example, 12.5 is kept as
        // its 8 bytes, and GetSplitAmount copies them back. From then on TakeSmall refuses to make
        // a small body, since the cell is taken.
        std::memcpy(&FCell, &v, sizeof v);
    }
    FTouched = true;
}

void TParsedTransaction::SetBalance(double v) {
    // The small body has its own balance field. Otherwise a core is made only for a balance that
    // is not +0, so a split part with an amount and a balance needs only the 24-byte core.
    if (SmallBody* small = Small())
        small->Balance = v;
    else if (Core() || !SameBits(v, 0))
        MakeCore().Balance = v;
    FTouched = true;
}

// The shared field holds the first of the two texts set; the other one, set while the
// field is taken, goes to the side block. A text held there stays empty in the side block.
void TParsedTransaction::SetSharedText(uint8_t which, TText Extra::*spill, std::string_view v) {
    // The small-body route runs when a small body exists, or when there is no block and the text
    // is non-empty. If TakeSmall returns null, because the cell holds a core or a split amount,
    // the full-body route below takes over.
    if (FBlock == kSmall || (FBlock == kNoBody && !v.empty())) {
        if (SmallBody* small = TakeSmall()) {
            // Mark already holds this text, so it is overwritten in place.
            if (FShared == which) {
                small->Mark = v;
                if (v.empty()) FShared = kNoText;  // the reference it stands for is empty
                FTouched = true;
                return;
            }
            if (v.empty()) {  // the text is empty already: a small body has no side block
                FTouched = true;
                return;
            }
            // Mark is free only when it holds neither shared text nor a reference. For example,
            // SetCleared("X") on a fresh record puts "X" in Mark with FShared set to kCleared.
            if (FShared == kNoText && small->Mark.empty()) {
                small->Mark = v;
                FShared = which;
                FTouched = true;
                return;
            }
            // The field is taken (a reference, the other text): the full body keeps both.
        }
    }
    // The text that owns ClearedOrAction keeps writing there. Outside the small body, FShared
    // names a text only after MakeBody moved it into a full body, so Full() exists here.
    if (FShared == which) {
        Full()->ClearedOrAction = v;
        if (v.empty()) FShared = kNoText;
    } else if (FShared == kNoText && !v.empty()) {
        MakeBody().ClearedOrAction = v;
        FShared = which;
        if (Extra* side = Side()) side->*spill = std::string_view();
    } else if (Side() || !v.empty()) {
        MakeExtra().*spill = v;
    }
    FTouched = true;
}

void TParsedTransaction::SetCleared(std::string_view v) {
    SetSharedText(kCleared, &Extra::Cleared, v);
}

void TParsedTransaction::SetInvestmentAction(std::string_view v) {
    SetSharedText(kAction, &Extra::InvestmentAction, v);
}

// ---------------------------------------------------------------- setters with effects

void TParsedTransaction::SetMappedPayee(std::string_view v) {
    if (Side() || !v.empty()) MakeExtra().MappedPayee = v;
    // FMappedIsPayee is cleared, so from now on MappedPayee reads the side block, even when it is
    // empty, instead of following the payee.
    FMappedIsPayee = false;
    FTouched = true;
}

bool TParsedTransaction::StoreDate(TDateTime Extra::*slot, TDateTime v) {
    // A date equal to the posted date, bit for bit, is not stored: the caller keeps only the flag.
    // Otherwise the side block takes it, except for a +0 date with no side block.
    if (SameBits(v, FDate)) return true;
    if (Side() || !SameBits(v, 0)) MakeExtra().*slot = v;
    return false;
}

// Before the posted date changes, each date that followed it is written into its side slot with
// the old posted date. For example, a settle date that followed a posted 45000 stays 45000 when
// the posted date moves to 45001. Then all three flags drop.
void TParsedTransaction::DetachDates(TDateTime v) {
    if (SameBits(v, FDate)) return;
    const auto detach = [&](TDateTime Extra::*slot, bool follows) {
        if (follows && (Side() || !SameBits(FDate, 0))) MakeExtra().*slot = FDate;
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
    // The account is told before FDate changes, while the transaction still carries its old date,
    // and it gets the new date as an argument.
    if (FListed) FAccount->DateChanging(this, v);
    // This is read before DetachDates clears the flags. An initiated date of 0 then starts
    // following the new posted date.
    const bool noInitiated = InitiatedDate() == 0;
    DetachDates(v);
    FDate = v;
    if (noInitiated) FInitiatedIsDate = true;
    FTouched = true;
    // After the change the account updates its earliest and latest dates. Any transaction with an
    // account does this, listed or not.
    if (FAccount) FAccount->UpdateMinMaxDateForTransaction(this);
}

void TParsedTransaction::SetAmountIn(double v) {
    // Plain only for +0, so a -0 amount makes a block and is kept.
    SetBodyValue(&SmallBody::AmountIn, &BodyBlock::AmountIn, v, SameBits(v, 0));
    FHasAmount = true;
    FTouched = true;
}

void TParsedTransaction::SetAmountOut(double v) {
    SetBodyValue(&SmallBody::AmountOut, &BodyBlock::AmountOut, v, SameBits(v, 0));
    FHasAmount = true;
    FTouched = true;
}

void TParsedTransaction::SetAmount(double v) {
    // Zero (or a non-number) leaves both sides a plain 0, never -0.
    if (FBlock == kSmall || (FBlock != kBody && (v > 0 || v < 0))) {
        if (SmallBody* small = TakeSmall()) {
            small->AmountIn = v > 0 ? v : 0.0;
            small->AmountOut = v < 0 ? -v : 0.0;
            FHasAmount = true;
            FTouched = true;
            return;
        }
    }
    // An existing full body has both sides reset. A zero or NaN amount with no full body makes no
    // block, since the getters already give 0.
    if (Full() || v > 0 || v < 0) {
        BodyBlock& body = MakeBody();
        body.AmountIn = 0;
        body.AmountOut = 0;
        if (v > 0)
            body.AmountIn = v;
        else if (v < 0)
            body.AmountOut = -v;
    }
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
    if (Side() || !v.empty()) MakeExtra().RawTag = v;
}
void TParsedTransaction::SetRawInvestmentAction(std::string_view v) {
    if (Side() || !v.empty()) MakeExtra().RawInvestmentAction = v;
}

void TParsedTransaction::SetTouched() {
    FTouched = true;
}
void TParsedTransaction::SetNotTouched() {
    FTouched = false;
}

// ---------------------------------------------------------------- derived values

double TParsedTransaction::GetAmount() const {
    return AmountIn() - AmountOut();
}

double TParsedTransaction::GetPrice() const {
    const Extra* side = Side();
    if (!side) return 0;  // no quantity either
    const double stored = side->Price;
    // A stored non-zero price wins.
    if (stored != 0) return stored;
    const double amount = GetAmount();
    // Otherwise the price is (|amount| - |commission|) / |quantity|, rounded to four decimals by
    // nearbyint under the current rounding mode. For example, amount -1005, commission 5 and
    // quantity 100 give 10. A missing quantity or amount returns the stored 0.
    if (side->Quantity == 0 || amount == 0) return stored;
    const double price = (std::fabs(amount) - std::fabs(side->Commission)) / std::fabs(side->Quantity);
    return std::nearbyint(price * 10000) / 10000;  // halfway goes to even
}

double TParsedTransaction::GetSplitAmount() const {
    // A parent reports 0. A part reads its core's field, 0 from a small body, or the bits kept in
    // the cell. Any other transaction reports its signed amount.
    if (FSplitParent) return 0;
    if (FSplitPart) {
        if (const CoreBlock* core = Core()) return core->SplitAmount;
        if (Small()) return 0;
        double stored;
        std::memcpy(&stored, &FCell, sizeof stored);
        return stored;
    }
    return GetAmount();
}

std::string TParsedTransaction::GetClassTag() const {
    return std::string(RawClass().empty() ? RawTag() : RawClass());
}

std::string TParsedTransaction::GetNotes() const {
    // The memo, a space and Reference2 are joined, and the result passes through platform::Trim.
    std::string notes(FMemo.View());
    notes.append(" ").append(Reference2());
    return platform::Trim(notes);
}

std::string TParsedTransaction::GetDescription() const {
    // The payee, or the memo when the payee is empty.
    return std::string(FPayee.empty() ? FMemo.View() : FPayee.View());
}

std::string TParsedTransaction::GetDescriptionOriginal() const {
    return GetDescription();
}

std::string TParsedTransaction::GetNotesWithoutCategory() const {
    // With both present the result is "payee: memo", so "Shop" and "milk" give "Shop: milk".
    // Otherwise it is the description, which is whichever of the two exists.
    if (FPayee.empty() || FMemo.empty()) return GetDescription();
    std::string notes(FPayee.View());
    notes.append(": ").append(FMemo.View());
    return notes;
}

// ---------------------------------------------------------------- values of the account

std::string TParsedTransaction::GetAccountName() const {
    // Each account value is returned as a copy. Without an account, each getter returns an empty
    // string, 0 or atNone.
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
    return FAccount ? FAccount->FAccountType : uint8_t{atNone};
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
    // The parent's values need both an account and a parent of that account.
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
    // FindOrCreateAccount turns the label and file into an account. SwitchAccount then lists the
    // transaction there unless it already names that account.
    TParsedAccount* A = model_detail::FindOrCreateAccount(anAccountLabel, AFileName);
    SwitchAccount(A);
    return A;
}

TParsedAccount* TParsedTransaction::SwitchAccount(TParsedAccount* A) {
    // A null account leaves the membership and the touched flag unchanged.
    if (!A) return nullptr;
    // Only a change of account changes lists: a transaction taken out of its account's
    // list (RemoveTransaction) still names that account and is not listed again.
    if (A != FAccount) A->AddTransaction(this);  // leaves the previous list first
    FAccount = A;
    FTouched = true;
    return A;
}

// ---------------------------------------------------------------- splits

TSplitList& TParsedTransaction::GetSplit() {
    // The non-const form makes the list on demand. It goes in the small body when TakeSmall can
    // give one, else in a full body, since a core or a split amount in the cell rules the small
    // body out.
    if (BodyBlock* body = Full()) return body->Split;
    if (SmallBody* small = TakeSmall()) return small->Split;
    return MakeBody().Split;
}

// Marks the parent and the part, appends the part and returns its index, 0 for the first. A null
// part returns -1 and changes nothing. The parent does not own T.
int TParsedTransaction::AddSplitTransaction(TParsedTransaction* T) {
    if (!T) return -1;
    SetSplitParent(true);
    T->SetSplitPart(true);
    auto& parts = GetSplit();
    parts.push_back(T);
    return static_cast<int>(parts.size()) - 1;
}

double TParsedTransaction::GetSplitAmounts(int part) {
    // The const GetSplit is used, so asking a transaction without parts makes no list. A part
    // index out of range gives 0.
    const TSplitList& parts = std::as_const(*this).GetSplit();
    if (part < 0 || static_cast<size_t>(part) >= parts.size()) return 0;
    return parts[static_cast<size_t>(part)]->GetSplitAmount();
}

std::string TParsedTransaction::GetSplitCategory(int part) {
    // Same lookup through the const GetSplit, so no list is made. An index out of range gives an
    // empty string.
    const TSplitList& parts = std::as_const(*this).GetSplit();
    if (part < 0 || static_cast<size_t>(part) >= parts.size()) return std::string();
    return std::string(parts[static_cast<size_t>(part)]->FRawCategory.View());
}

}  // namespace tessaline
