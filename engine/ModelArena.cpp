#include "engine/ModelArena.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/ParsedTransaction.h"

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

constexpr size_t kAlign = 16;
constexpr size_t kFirstChunk = 64 * 1024;
constexpr size_t kHugePage = 2 * 1024 * 1024;
constexpr size_t kLargestChunk = 8 * 1024 * 1024;

char* TakeBlock(size_t bytes) {
    if (bytes < kHugePage) return static_cast<char*>(std::malloc(bytes));
    void* p = std::aligned_alloc(kHugePage, bytes);  // bytes is a multiple of kHugePage
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (p) madvise(p, bytes, MADV_HUGEPAGE);  // a hint: refused where huge pages are off
#endif
    return static_cast<char*>(p);
}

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

// Never destroyed: a transaction freed during program exit still finds its pool.
FixedPool& TransactionPool() {
    static FixedPool* pool = new FixedPool(sizeof(TParsedTransaction));
    return *pool;
}

FixedPool& ExtraPool() {
    static FixedPool* pool = new FixedPool(TParsedTransaction::ExtraSize());
    return *pool;
}

void TrimPools() {
    TransactionPool().Trim();
    ExtraPool().Trim();
}

}  // namespace tessaline::model_detail
