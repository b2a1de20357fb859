// The account's transaction list at scale: reading, moving and freeing n transactions
// must each grow linearly with n.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/ParsedTransaction.h"

using namespace tessaline;

namespace {

// n dated transactions in one account, dates ascending so that freeing in list order
// always removes the earliest date.
std::vector<TParsedTransaction*> Fill(TParsedAccount* A, int64_t n) {
    std::vector<TParsedTransaction*> ts;
    ts.reserve(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        auto* T = new TParsedTransaction(A);
        T->SetDate(40000 + static_cast<double>(i) / 16);
        T->SetAmount(i % 2 ? -12.34 : 56.78);
        ts.push_back(T);
    }
    return ts;
}

// The model's own cost of adding: the transactions exist already (allocating a large
// object costs more than listing it, and varies with the system allocator).
void BM_AddToAccount(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ParsedTransactionStart();
        auto* A = new TParsedAccount("big.ofx");
        std::vector<TParsedTransaction*> ts(static_cast<size_t>(state.range(0)));
        for (auto& T : ts) T = new TParsedTransaction();
        state.ResumeTiming();
        double d = 40000;
        for (TParsedTransaction* T : ts) {
            A->AddTransaction(T);
            T->SetDate(d += 1.0 / 16);
            T->SetAmount(-12.34);
        }
        benchmark::DoNotOptimize(A->MaxDate());
        state.PauseTiming();
        ParsedTransactionStop();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Creating and filling them as a reader does, allocation included.
void BM_ReadIntoAccount(benchmark::State& state) {
    for (auto _ : state) {
        ParsedTransactionStart();
        auto* A = new TParsedAccount("big.ofx");
        benchmark::DoNotOptimize(Fill(A, state.range(0)));
        benchmark::DoNotOptimize(A->MinDate());
        state.PauseTiming();
        ParsedTransactionStop();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SwitchAccount(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ParsedTransactionStart();
        auto* A = new TParsedAccount("a.ofx");
        auto* B = new TParsedAccount("b.ofx");
        auto ts = Fill(A, state.range(0));
        state.ResumeTiming();
        for (TParsedTransaction* T : ts) T->SwitchAccount(B);                        // in list order
        for (auto it = ts.rbegin(); it != ts.rend(); ++it) (*it)->SwitchAccount(A);  // reversed
        benchmark::DoNotOptimize(A->Transactions().size());
        benchmark::DoNotOptimize(A->MaxDate());
        state.PauseTiming();
        ParsedTransactionStop();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}

template <bool Reverse>
void BM_FreeOneByOne(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ParsedTransactionStart();
        auto* A = new TParsedAccount("a.ofx");
        auto ts = Fill(A, state.range(0));
        state.ResumeTiming();
        if (Reverse)
            for (auto it = ts.rbegin(); it != ts.rend(); ++it) delete *it;
        else
            for (TParsedTransaction* T : ts) delete T;
        benchmark::DoNotOptimize(A->MinDate());
        state.PauseTiming();
        ParsedTransactionStop();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FreeWithAccount(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ParsedTransactionStart();
        Fill(new TParsedAccount("a.ofx"), state.range(0));
        state.ResumeTiming();
        ParsedTransactionStop();  // the account frees what it still lists
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The conversion's teardown: a list owning n transactions, every third with two split
// parts, freed at once.
void BM_FreeList(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ParsedTransactionStart();
        auto* A = new TParsedAccount("a.qif");
        std::vector<std::unique_ptr<TParsedTransaction>> owned;
        for (TParsedTransaction* T : Fill(A, state.range(0))) {
            owned.emplace_back(T);
            if (owned.size() % 3 == 0)
                for (int k = 0; k < 2; ++k) T->AddSplitTransaction(new TParsedTransaction(A));
        }
        state.ResumeTiming();
        FreeTransactions(owned);
        state.PauseTiming();
        ParsedTransactionStop();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A reader's worst case for the kept dates: every record first gets the newest date, then
// its real one, and an untouched record is dropped after it (a removal with others left,
// while the newest date is no longer any transaction's).
void BM_RedatedThenDropped(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ParsedTransactionStart();
        auto* A = new TParsedAccount("a.qif");
        state.ResumeTiming();
        for (int64_t i = 0; i < state.range(0); ++i) {
            auto* T = new TParsedTransaction(A);
            T->SetDate(90000);
            T->SetDate(40000 + static_cast<double>(i) / 16);
            delete new TParsedTransaction(A);
        }
        state.PauseTiming();
        ParsedTransactionStop();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_AddToAccount)->Apply(Sizes);
BENCHMARK(BM_ReadIntoAccount)->Apply(Sizes);
BENCHMARK(BM_SwitchAccount)->Apply(Sizes);
BENCHMARK(BM_FreeOneByOne<false>)->Name("BM_FreeInListOrder")->Apply(Sizes);
BENCHMARK(BM_FreeOneByOne<true>)->Name("BM_FreeInReverseOrder")->Apply(Sizes);
BENCHMARK(BM_FreeWithAccount)->Apply(Sizes);
BENCHMARK(BM_FreeList)->Apply(Sizes);
BENCHMARK(BM_RedatedThenDropped)->Apply(Sizes);

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Keep freed memory in the process: otherwise every round pays the system's first-touch
    // page faults for a gigabyte of transactions, which hides the model's own cost.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
