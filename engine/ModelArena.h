// Fixed-size slots for the model's many small objects (transactions, split parts and their
// side blocks), cut from large chunks instead of one malloc each.
//
// Cost: O(1) per allocation and release; a chunk is taken only when the free slots run
// out, and chunks grow geometrically up to a few megabytes, so a statement with n
// transactions takes O(log n) large blocks. Blocks of 2 MB and more ask the system for
// huge pages, which cuts first-touch page faults of a big statement.
//
// Invariants: every slot handed out is returned at most once; when the last live slot of
// a pool is returned the pool drops its chunks ("model cleared"), keeping the first one
// for the next statement. Freed slots are poisoned under AddressSanitizer, so a use after
// free is still reported. Single-threaded, like the rest of the model.
#pragma once

#include <cstddef>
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
    size_t Live() const { return live_; }
    // Frees every chunk; only while no slot is live.
    void Trim();

  private:
    struct Chunk {
        char* base;
        size_t bytes;
    };
    void AddChunk();
    void DropChunks(size_t keep);

    size_t slot_;
    std::vector<Chunk> chunks_;
    char* next_ = nullptr;
    char* end_ = nullptr;
    void* free_ = nullptr;
    size_t live_ = 0;
};

// The pools of the account list: transaction objects and their side blocks.
FixedPool& TransactionPool();
FixedPool& ExtraPool();
// Module stop: frees the pools' chunks when nothing allocated from them is alive.
void TrimPools();

}  // namespace tessaline::model_detail
