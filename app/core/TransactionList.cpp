#include "app/core/TransactionList.h"

namespace tessaline {

void TTransactionList::Add(TParsedTransaction* T) {
    if (T != nullptr) FItems.emplace_back(T);
}

void TTransactionList::Clear() {
    // Last first: an account lists its transactions in delivery order, so each one freed
    // is normally the last of its account's list and leaves it without a shift.
    while (!FItems.empty()) FItems.pop_back();
}

}  // namespace tessaline
