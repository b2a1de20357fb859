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
// The chunk after one of `bytes`. Small chunks keep a small statement small; past 256 KB the
// next one is a huge page: on these machines a fault costs about as much as clearing its
// page, so a huge page half used costs no more than the small pages it replaces, and the
// 512 KB and 1 MB steps (some 380 faults a pool) are left out.
size_t NextChunk(size_t bytes) {
    if (bytes == 0) return kFirstChunk;
    if (bytes < 4 * kFirstChunk) return bytes * 2;
    return std::min(std::max(bytes * 2, kHugePage), kLargestChunk);
}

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

FixedPool::FixedPool(size_t slotSize) : FSlot((slotSize + kAlign - 1) / kAlign * kAlign) {}

FixedPool::~FixedPool() {
    DropChunks(0);
}

void FixedPool::AddChunk() {
    const size_t bytes = NextChunk(FChunks.empty() ? 0 : FChunks.back().bytes);
    char* base = TakeBlock(bytes);
    if (!base) throw std::bad_alloc();
    POOL_POISON(base, bytes);
    FChunks.push_back({base, bytes});
    FNext = base;
    FEnd = base + bytes / FSlot * FSlot;
}

void* FixedPool::Allocate() {
    void* p;
    if (FFree) {
        p = FFree;
        POOL_UNPOISON(p, sizeof(void*));
        std::memcpy(&FFree, p, sizeof(void*));
    } else {
        if (FNext == FEnd) AddChunk();
        p = FNext;
        FNext += FSlot;
    }
    POOL_UNPOISON(p, FSlot);
    ++FLive;
    return p;
}

void FixedPool::Release(void* p) {
    if (!p) return;
    std::memcpy(p, &FFree, sizeof(void*));
    FFree = p;
    POOL_POISON(p, FSlot);
    // The last one out clears the pool; the first chunk stays for the next statement.
    if (--FLive == 0) DropChunks(1);
}

void FixedPool::Trim() {
    if (FLive == 0) DropChunks(0);
}

void FixedPool::DropChunks(size_t keep) {
    if (FLive != 0) return;
    while (FChunks.size() > keep) {
        POOL_UNPOISON(FChunks.back().base, FChunks.back().bytes);
        std::free(FChunks.back().base);
        FChunks.pop_back();
    }
    FFree = nullptr;
    if (FChunks.empty()) {
        FNext = FEnd = nullptr;
    } else {
        const Chunk& c = FChunks.front();
        POOL_POISON(c.base, c.bytes);
        FNext = c.base;
        FEnd = c.base + c.bytes / FSlot * FSlot;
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
    FChunks.push_back({base, bytes});
    const auto at = std::upper_bound(FByAddress.begin(), FByAddress.end(), base,
                                     [](const char* p, const Chunk& c) { return p < c.base; });
    FByAddress.insert(at, Chunk{base, bytes});
    FGapFrom = FGapTo = 0;  // the chunk may lie in it
    return base;
}

bool TextArena::InStore(const char* text, size_t length) {
    // A reader hands its texts from a few buffers of its own: the stretch between chunks
    // that held the last text from outside answers the next one at once.
    const auto address = reinterpret_cast<uintptr_t>(text);
    if (address >= FGapFrom && address < FGapTo) return false;
    // The last chunk before `text` is the only one that may hold it.
    auto after = std::upper_bound(FByAddress.begin(), FByAddress.end(), text,
                                  [](const char* p, const Chunk& c) { return p < c.base; });
    if (after != FByAddress.begin()) {
        const Chunk& c = *(after - 1);
        if (static_cast<size_t>(text - c.base) < c.bytes)
            return length <= c.bytes - static_cast<size_t>(text - c.base);
    }
    FGapFrom =
        after == FByAddress.begin() ? 0 : reinterpret_cast<uintptr_t>((after - 1)->base + (after - 1)->bytes);
    FGapTo = after == FByAddress.end() ? UINTPTR_MAX : reinterpret_cast<uintptr_t>(after->base);
    return false;
}

char* TextArena::Room(size_t need) {
    if (static_cast<size_t>(FEnd - FNext) >= need) {
        char* at = FNext;
        FNext += need;
        return at;
    }
    const size_t size = NextChunk(FGrow);
    if (need > size / 4) return TakeChunk(need);  // a block of its own: the current chunk stays in use
    char* at = TakeChunk(size);
    FGrow = size;
    FNext = at + need;
    FEnd = at + size;
    return at;
}

const char* TextArena::StoreShort(const char* text, size_t length) {
    Recent* slot = nullptr;
    uint32_t hash = 0;
    if (length <= kRecentMax) {
        // 64 KB: the table stays in the second-level cache while a big statement streams
        // through it; four times the slots cost a cache miss on most texts stored (some 4%
        // of the CPU of a million-transaction statement) and saved 1% of its memory.
        constexpr size_t kSlots = 4096;
        if (FRecent.empty()) FRecent.resize(kSlots);
        hash = platform::HashBytes({text, length});
        slot = &FRecent[hash & (kSlots - 1)];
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
    if (FNext != FEnd && (reinterpret_cast<uintptr_t>(FNext) & 1)) ++FNext;  // keeps addresses even
    const size_t need = (sizeof(uint32_t) + length + 1) & ~size_t{1};
    char* at = Room(need);
    POOL_UNPOISON(at, need);
    std::memcpy(at, &length, sizeof length);
    std::memcpy(at + sizeof length, text, length);
    return at;
}

void TextArena::Reset(bool all) {
    // The first chunk is kept for the next statement unless it is a big text's own block.
    const size_t keep = !all && !FChunks.empty() && FChunks.front().bytes == kFirstChunk ? 1 : 0;
    while (FChunks.size() > keep) {
        POOL_UNPOISON(FChunks.back().base, FChunks.back().bytes);
        std::free(FChunks.back().base);
        FChunks.pop_back();
    }
    FByAddress.assign(FChunks.begin(), FChunks.end());
    FGapFrom = FGapTo = 0;
    FRecent.clear();  // the texts it points to are gone
    FRecent.shrink_to_fit();
    FNext = FEnd = nullptr;
    FGrow = 0;
    FKeepers.clear();
    FSource = {};
    FReferred = 0;
    if (!FChunks.empty()) {
        const Chunk& c = FChunks.front();
        POOL_POISON(c.base, c.bytes);
        FNext = c.base;
        FEnd = c.base + c.bytes;
        FGrow = c.bytes;
    }
}

void TextArena::KeepSource(std::shared_ptr<const void> keeper, std::string_view text) {
    if (!keeper || text.empty()) return;
    // Statements loaded one after the other each stay while texts may refer to them.
    EndSource();
    FKeepers.push_back(std::move(keeper));
    FSource = text;
}

void TextArena::EndSource() {
    if (FSource.empty()) return;
    if (FReferred == 0) FKeepers.pop_back();
    FSource = {};
    FReferred = 0;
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

FixedPool& SmallPool() {
    static FixedPool* pool = new FixedPool(TParsedTransaction::SmallSize());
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

FixedPool& ListBlockPool() {
    static FixedPool* pool = new FixedPool(ListBlockAllocator<char>::kBlockBytes);
    return *pool;
}

FixedPool* SplitListPool(uint32_t room) {
    constexpr size_t kHead = 2 * sizeof(uint32_t);
    if (room == 2) {
        static FixedPool* two = new FixedPool(kHead + 2 * sizeof(void*));
        return two;
    }
    if (room == 4) {
        static FixedPool* four = new FixedPool(kHead + 4 * sizeof(void*));
        return four;
    }
    return nullptr;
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
    SmallPool().Trim();
    BodyPool().Trim();
    ExtraPool().Trim();
    ListBlockPool().Trim();
    SplitListPool(2)->Trim();
    SplitListPool(4)->Trim();
    if (gLiveTransactions == 0) Texts().Reset(true);
}

}  // namespace tessaline::model_detail
