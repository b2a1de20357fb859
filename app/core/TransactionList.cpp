/*
 * Adds owned transactions, skipping null ones, and frees them all through FreeTransactions.
 */
#include "app/core/TransactionList.h"

namespace tessaline {

void TTransactionList::Add(TParsedTransaction* T) {
    if (T != nullptr) FItems.emplace_back(T);
}

void TTransactionList::Clear() {
    FreeTransactions(FItems);
}

}  // namespace tessaline
