// The conversion's own list of transactions: every transaction delivered since the last
// clear, in delivery order. It owns them and their split parts; its accounts stay in the
// global account list.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>

#include "engine/ModelArena.h"
#include "engine/ParsedTransaction.h"

namespace tessaline {

class TTransactionList {
  public:
    TTransactionList() = default;
    ~TTransactionList() { Clear(); }
    TTransactionList(const TTransactionList&) = delete;
    TTransactionList& operator=(const TTransactionList&) = delete;

    // Takes ownership; a null transaction is ignored.
    void Add(TParsedTransaction* T);
    // Frees every transaction and the split parts they list, at once (each leaves its
    // account). Linear in the list's size.
    void Clear();

    size_t Count() const { return FItems.size(); }
    bool Empty() const { return FItems.empty(); }
    TParsedTransaction* operator[](size_t i) const { return FItems[i].get(); }

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

  private:
    // In chunks: a million transactions never regrow and copy one large block, and the
    // chunks come from the model's pools, whose fresh pages cost few faults.
    using Item = std::unique_ptr<TParsedTransaction>;
    std::deque<Item, model_detail::ListBlockAllocator<Item>> FItems;
};

}  // namespace tessaline
