#include "engine/ModelArena.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/ParsedTransaction.h"
#include "platform/ByteHash.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSALINE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TESSALINE_ASAN 1
#endif

#ifdef TESSALINE_ASAN
#include <sanitizer/asan_interface.h>
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace tessaline::model_detail {

namespace {

constexpr size_t kAlign = 8;  // no object of the model needs more
constexpr size_t kFirstChunk = 64 * 1024;
constexpr size_t kHugePage = 2 * 1024 * 1024;
constexpr size_t kLargestChunk = 8 * 1024 * 1024;

char* TakeBlock(size_t bytes) {
    if (bytes < kHugePage || bytes % kHugePage != 0) return static_cast<char*>(std::malloc(bytes));
    void* p = std::aligned_alloc(kHugePage, bytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (p) madvise(p, bytes, MADV_HUGEPAGE);  // a hint: refused where huge pages are off
#endif
    return static_cast<char*>(p);
}

size_t gLiveTransactions = 0;

}  // namespace

FixedPool::FixedPool(size_t slotSize) : slot_((slotSize + kAlign - 1) / kAlign * kAlign) {}

FixedPool::~FixedPool() {
    DropChunks(0);
}

void FixedPool::AddChunk() {
    const size_t bytes = chunks_.empty() ? kFirstChunk : std::min(chunks_.back().bytes * 2, kLargestChunk);
    char* base = TakeBlock(bytes);
    if (!base) throw std::bad_alloc();
    POOL_POISON(base, bytes);
    chunks_.push_back({base, bytes});
    next_ = base;
    end_ = base + bytes / slot_ * slot_;
}

void* FixedPool::Allocate() {
    void* p;
    if (free_) {
        p = free_;
        POOL_UNPOISON(p, sizeof(void*));
        std::memcpy(&free_, p, sizeof(void*));
    } else {
        if (next_ == end_) AddChunk();
        p = next_;
        next_ += slot_;
    }
    POOL_UNPOISON(p, slot_);
    ++live_;
    return p;
}

void FixedPool::Release(void* p) {
    if (!p) return;
    std::memcpy(p, &free_, sizeof(void*));
    free_ = p;
    POOL_POISON(p, slot_);
    // The last one out clears the pool; the first chunk stays for the next statement.
    if (--live_ == 0) DropChunks(1);
}

void FixedPool::Trim() {
    if (live_ == 0) DropChunks(0);
}

void FixedPool::DropChunks(size_t keep) {
    if (live_ != 0) return;
    while (chunks_.size() > keep) {
        POOL_UNPOISON(chunks_.back().base, chunks_.back().bytes);
        std::free(chunks_.back().base);
        chunks_.pop_back();
    }
    free_ = nullptr;
    if (chunks_.empty()) {
        next_ = end_ = nullptr;
    } else {
        const Chunk& c = chunks_.front();
        POOL_POISON(c.base, c.bytes);
        next_ = c.base;
        end_ = c.base + c.bytes / slot_ * slot_;
    }
}

// ---------------------------------------------------------------- texts

TextArena::~TextArena() {
    Reset(true);
}

char* TextArena::TakeChunk(size_t bytes) {
    char* base = TakeBlock(bytes);
    if (!base) throw std::bad_alloc();
    POOL_POISON(base, bytes);
    chunks_.push_back({base, bytes});
    const auto at = std::upper_bound(byAddress_.begin(), byAddress_.end(), base,
                                     [](const char* p, const Chunk& c) { return p < c.base; });
    byAddress_.insert(at, Chunk{base, bytes});
    gapFrom_ = gapTo_ = 0;  // the chunk may lie in it
    return base;
}

bool TextArena::InStore(const char* text, size_t length) {
    // A reader hands its texts from a few buffers of its own: the stretch between chunks
    // that held the last text from outside answers the next one at once.
    const auto address = reinterpret_cast<uintptr_t>(text);
    if (address >= gapFrom_ && address < gapTo_) return false;
    // The last chunk before `text` is the only one that may hold it.
    auto after = std::upper_bound(byAddress_.begin(), byAddress_.end(), text,
                                  [](const char* p, const Chunk& c) { return p < c.base; });
    if (after != byAddress_.begin()) {
        const Chunk& c = *(after - 1);
        if (static_cast<size_t>(text - c.base) < c.bytes)
            return length <= c.bytes - static_cast<size_t>(text - c.base);
    }
    gapFrom_ =
        after == byAddress_.begin() ? 0 : reinterpret_cast<uintptr_t>((after - 1)->base + (after - 1)->bytes);
    gapTo_ = after == byAddress_.end() ? UINTPTR_MAX : reinterpret_cast<uintptr_t>(after->base);
    return false;
}

char* TextArena::Room(size_t need) {
    if (static_cast<size_t>(end_ - next_) >= need) {
        char* at = next_;
        next_ += need;
        return at;
    }
    const size_t size = grow_ == 0 ? kFirstChunk : std::min(grow_ * 2, kLargestChunk);
    if (need > size / 4) return TakeChunk(need);  // a block of its own: the current chunk stays in use
    char* at = TakeChunk(size);
    grow_ = size;
    next_ = at + need;
    end_ = at + size;
    return at;
}

const char* TextArena::StoreShort(const char* text, size_t length) {
    Recent* slot = nullptr;
    uint32_t hash = 0;
    if (length <= kRecentMax) {
        constexpr size_t kSlots = 16384;
        if (recent_.empty()) recent_.resize(kSlots);
        hash = platform::HashBytes({text, length});
        slot = &recent_[hash & (kSlots - 1)];
        if (slot->length == length && slot->hash == hash &&
            platform::SameBytes({slot->at, length}, {text, length}))
            return slot->at;
    }
    // `text` may lie in the current chunk: that chunk stays allocated, and the copy goes
    // after it or elsewhere, never over it.
    char* at = Room(length);
    POOL_UNPOISON(at, length);
    std::memcpy(at, text, length);
    if (slot) *slot = Recent{at, static_cast<uint32_t>(length), hash};
    return at;
}

char* TextArena::Store(const char* text, uint32_t length) {
    if (next_ != end_ && (reinterpret_cast<uintptr_t>(next_) & 1)) ++next_;  // keeps addresses even
    const size_t need = (sizeof(uint32_t) + length + 1) & ~size_t{1};
    char* at = Room(need);
    POOL_UNPOISON(at, need);
    std::memcpy(at, &length, sizeof length);
    std::memcpy(at + sizeof length, text, length);
    return at;
}

void TextArena::Reset(bool all) {
    // The first chunk is kept for the next statement unless it is a big text's own block.
    const size_t keep = !all && !chunks_.empty() && chunks_.front().bytes == kFirstChunk ? 1 : 0;
    while (chunks_.size() > keep) {
        POOL_UNPOISON(chunks_.back().base, chunks_.back().bytes);
        std::free(chunks_.back().base);
        chunks_.pop_back();
    }
    byAddress_.assign(chunks_.begin(), chunks_.end());
    gapFrom_ = gapTo_ = 0;
    recent_.clear();  // the texts it points to are gone
    recent_.shrink_to_fit();
    next_ = end_ = nullptr;
    grow_ = 0;
    keepers_.clear();
    source_ = {};
    referred_ = 0;
    if (!chunks_.empty()) {
        const Chunk& c = chunks_.front();
        POOL_POISON(c.base, c.bytes);
        next_ = c.base;
        end_ = c.base + c.bytes;
        grow_ = c.bytes;
    }
}

void TextArena::KeepSource(std::shared_ptr<const void> keeper, std::string_view text) {
    if (!keeper || text.empty()) return;
    // Statements loaded one after the other each stay while texts may refer to them.
    EndSource();
    keepers_.push_back(std::move(keeper));
    source_ = text;
}

void TextArena::EndSource() {
    if (source_.empty()) return;
    if (referred_ == 0) keepers_.pop_back();
    source_ = {};
    referred_ = 0;
}

// ---------------------------------------------------------------- the model's stores

// Never destroyed: a transaction freed during program exit still finds its pool.
FixedPool& TransactionPool() {
    static FixedPool* pool = new FixedPool(sizeof(TParsedTransaction));
    return *pool;
}

FixedPool& CorePool() {
    static FixedPool* pool = new FixedPool(TParsedTransaction::CoreSize());
    return *pool;
}

FixedPool& BodyPool() {
    static FixedPool* pool = new FixedPool(TParsedTransaction::BodySize());
    return *pool;
}

FixedPool& ExtraPool() {
    static FixedPool* pool = new FixedPool(TParsedTransaction::ExtraSize());
    return *pool;
}

TextArena& Texts() {
    static TextArena* texts = new TextArena();
    return *texts;
}

void TransactionBorn() {
    ++gLiveTransactions;
}

void TransactionDied() {
    if (--gLiveTransactions == 0) Texts().Reset(false);
}

void TrimPools() {
    TransactionPool().Trim();
    CorePool().Trim();
    BodyPool().Trim();
    ExtraPool().Trim();
    if (gLiveTransactions == 0) Texts().Reset(true);
}

}  // namespace tessaline::model_detail
