// OFX writer throughput: a whole document for 100,000 and 1,000,000 transactions spread over
// a bank account (every tenth transaction split in two parts, some without reference), a card
// account and an investment account, with a security list. Reports MB/s of document text; the
// two sizes show whether time grows linearly.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/OFXParser.h"
#include "platform/DateValue.h"
#include "platform/Locale.h"

using namespace tessaline;

namespace {

using Model = std::vector<TOFXAccountBlock>;

Model BuildModel(size_t count) {
    static const char* const kAccounts[] = {"Checking", "Visa", "Broker"};
    static const char* const kPayees[] = {"Coffee Corner", "SUPERMARKET 0042 SPRINGFIELD", "Rent & Utilities",
                                          "Caf\u00e9 du Nord", "Payroll ACME Corporation International Ltd"};
    Model m(3);
    double start = 0;
    platform::TryEncodeDate(2020, 1, 1, start);
    for (size_t i = 0; i < count; ++i) {
        const size_t a = i % 10 < 6 ? 0 : i % 10 < 9 ? 1 : 2;
        auto* T = new TParsedTransaction(kAccounts[a], "bench.ofx");
        T->SetRow(static_cast<int32_t>(i + 1));
        T->SetDate(start + static_cast<double>(i % 1500));
        T->SetAmount((i % 7 == 0 ? 1.0 : -1.0) * static_cast<double>(i % 100000) / 100.0);
        T->SetPayee(kPayees[i % 5]);
        T->SetMemo(i % 3 == 0 ? "" : "Card purchase ref " + std::to_string(i));
        if (i % 4 != 0) T->SetReference("FIT" + std::to_string(i));
        if (a == 0 && i % 11 == 0) T->SetCheckNum(std::to_string(1000 + i % 9000));
        if (a == 0 && i % 10 == 0) {
            for (const char* category : {"Food", "Household"}) {
                auto* P = new TParsedTransaction(kAccounts[a], "bench.ofx");
                P->SetRawCategory(category);
                P->SetSplitAmount(T->Amount() / 2);
                T->AddSplitTransaction(P);
            }
        }
        m[a].Account = T->Account();
        m[a].Transactions.push_back(T);
    }
    m[1].Account->SetAccountType(atCreditCard);
    m[2].Account->SetAccountType(atInvestment);
    for (int s = 0; s < 50; ++s) {
        TSecurity* sec = Securities().Add("SEC" + std::to_string(s));
        sec->ID = "US" + std::to_string(100000000 + s);
        sec->TypeID = "CUSIP";
        sec->Name = "Fund " + std::to_string(s) + " R&D";
        sec->Ticker = "F" + std::to_string(s);
    }
    return m;
}

size_t WriteDocument(const Model& m, TOFXLines& lines) {
    lines.Clear();
    AddOFXDocument(lines, m, &Securities());
    return lines.Text().size();
}

double PeakRssMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// state.range(1): 1 turns on deterministic references (a digest and a look-up per record).
void BM_OFXWrite(benchmark::State& state) {
    EngineStart();
    platform::SetLocale(platform::EnglishLocale());
    TOFXParser::SetDeterministicReference(state.range(1) != 0);
    const Model model = BuildModel(static_cast<size_t>(state.range(0)));
    TOFXLines lines;
    size_t bytes = WriteDocument(model, lines);  // untimed: the buffer's pages are touched once
    for (auto _ : state) {
        bytes = WriteDocument(model, lines);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * static_cast<int64_t>(state.iterations()));
    state.counters["doc_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["peak_rss_MB"] = PeakRssMB();
    EngineStop();
}

BENCHMARK(BM_OFXWrite)
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);  // the median is the figure: the machine is shared

}  // namespace

BENCHMARK_MAIN();
