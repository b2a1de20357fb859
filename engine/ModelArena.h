// Storage of the model's many small objects, cut from large chunks instead of one malloc
// each: fixed-size slots for transactions (split parts included), their blocks and side
// blocks, short split lists and the blocks of transaction lists, and an append-only text
// store for their text fields.
//
// Cost: O(1) per allocation and release; a chunk is taken only when the free slots run
// out, and chunks grow geometrically up to a few megabytes, so a statement with n
// transactions takes O(log n) large blocks. After 256 KB the next chunk is 2 MB: blocks of
// 2 MB and more ask the system for huge pages, which cuts first-touch page faults of a big
// statement (a fault costs about as much as clearing its page).
//
// Invariants: every slot handed out is returned at most once; when the last live slot of
// a pool is returned the pool drops its chunks ("model cleared"), keeping the first one
// for the next statement. Freed slots are poisoned under AddressSanitizer, so a use after
// free is still reported. Single-threaded, like the rest of the model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace tessaline::model_detail {

class FixedPool {
  public:
    explicit FixedPool(size_t slotSize);
    FixedPool(const FixedPool&) = delete;
    FixedPool& operator=(const FixedPool&) = delete;
    ~FixedPool();

    void* Allocate();
    void Release(void* p);
    size_t Live() const { return FLive; }
    // Frees every chunk; only while no slot is live.
    void Trim();

  private:
    struct Chunk {
        char* base;
        size_t bytes;
    };
    void AddChunk();
    void DropChunks(size_t keep);

    size_t FSlot;
    std::vector<Chunk> FChunks;
    char* FNext = nullptr;
    char* FEnd = nullptr;
    void* FFree = nullptr;
    size_t FLive = 0;
};

// Texts appended one after the other; nothing is freed singly and nothing stored is ever
// written again, so a text field may refer to any stored text (or part of one) where it lies,
// the way it refers to the kept statement. A short text met again shortly is stored once:
// payees and dates repeat throughout a statement (some 20 MB of a million-transaction
// statement's peak, bench/speed_table.sh). A short text is stored as its bytes alone (its
// field keeps the length); a long one (ShortMax and more) as a 4-byte length followed by its
// bytes, at an even address (so a handle can tell it from inline text by its lowest bit).
// Cost: O(length) per text; chunks grow like the pool's, and a text too big for a chunk gets
// a block of its own. Reset drops every text at once.
class TextArena {
  public:
    TextArena() = default;
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;
    ~TextArena();

    // Copies a short text in, bytes only; the copy stays until Reset.
    const char* StoreShort(const char* text, size_t length);
    // Copies a long text in behind its length; the copy stays until Reset.
    char* Store(const char* text, uint32_t length);
    // Forgets every text; keeps the first chunk unless `all`.
    void Reset(bool all);
    // The statement text to refer to instead of copying, kept until Reset.
    void KeepSource(std::shared_ptr<const void> keeper, std::string_view text);
    // True when `text` lies in that statement (counted: the statement stays) or in a text
    // stored here: it may be referred to where it lies.
    bool Refer(const char* text, size_t length) {
        if (text >= FSource.data() && length <= FSource.size() &&
            static_cast<size_t>(text - FSource.data()) <= FSource.size() - length) {
            ++FReferred;
            return true;
        }
        return InStore(text, length);
    }
    // No more references into the statement; it goes at once when none was made.
    void EndSource();

  private:
    struct Chunk {
        char* base;
        size_t bytes;
    };
    char* TakeChunk(size_t bytes);
    char* Room(size_t bytes);  // `bytes` more in the current chunk, or a new one
    bool InStore(const char* text, size_t length);
    // The short texts stored last, by hash: a text met again (a payee, a category, a date)
    // is taken where it was stored instead of stored again. Each slot keeps the latest text
    // of its hash, so the table stays small and a lookup is one comparison.
    struct Recent {
        const char* at = nullptr;
        uint32_t length = 0, hash = 0;
    };
    static constexpr size_t kRecentMax = 64;  // longer texts are seldom met again
    std::vector<Recent> FRecent;
    std::vector<Chunk> FChunks;
    std::vector<Chunk> FByAddress;       // the chunks in address order, for InStore
    uintptr_t FGapFrom = 0, FGapTo = 0;  // addresses between two chunks (none when equal)
    size_t FGrow = 0;                    // size of the last chunk cut for small texts
    char* FNext = nullptr;
    char* FEnd = nullptr;
    std::vector<std::shared_ptr<const void>> FKeepers;  // own every text referred to
    std::string_view FSource;                           // the latest kept statement
    size_t FReferred = 0;                               // references made into it
};

// The account list's storage: transaction objects, their blocks and side blocks, their texts.
FixedPool& TransactionPool();
FixedPool& CorePool();
FixedPool& SmallPool();
FixedPool& BodyPool();
FixedPool& ExtraPool();
TextArena& Texts();
// The blocks of split lists with room for 2 or 4 parts (a count and a room, then the
// parts); null for any other room.
FixedPool* SplitListPool(uint32_t room);
// The 512-byte blocks of a list of transactions (a std::deque's: the conversion's list and
// each account's), from a pool of their own: a million-transaction list takes them from the
// pool's large chunks (huge pages from 2 MB on) instead of 16,000 heap blocks, each first
// touch of which cost a page fault, and never copies itself as a growing vector does. Blocks of
// any other size come from the heap, so the allocator is right with any deque.
FixedPool& ListBlockPool();
template <class T>
struct ListBlockAllocator {
    using value_type = T;
    static constexpr size_t kBlockBytes = 512;
    ListBlockAllocator() = default;
    template <class U>
    ListBlockAllocator(const ListBlockAllocator<U>&) {}
    T* allocate(size_t n) {
        if (n * sizeof(T) == kBlockBytes) return static_cast<T*>(ListBlockPool().Allocate());
        return std::allocator<T>{}.allocate(n);
    }
    void deallocate(T* p, size_t n) {
        if (n * sizeof(T) == kBlockBytes)
            ListBlockPool().Release(p);
        else
            std::allocator<T>{}.deallocate(p, n);
    }
    template <class U>
    bool operator==(const ListBlockAllocator<U>&) const {
        return true;
    }
};

// Counts live transactions (wherever they live); when the last one goes, the texts go.
void TransactionBorn();
void TransactionDied();
// Module stop: frees the chunks when nothing allocated from them is alive.
void TrimPools();

}  // namespace tessaline::model_detail
