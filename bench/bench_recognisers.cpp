// Throughput of the recognisers every statement line goes through.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/AmountHelper.h"
#include "engine/DateHelper.h"
#include "engine/MatchHelper.h"
#include "platform/Locale.h"

using namespace tessaline;

namespace {

// Numeric dates in several orders, separators and lengths: with and without separators, two- and
// four-digit years, a time part and one with no year.
const std::vector<std::string> kDigitDates = {
    "12/25/2020", "01/15/2021", "2020-01-15",          "20200115", "05.06.2020", "3/7/21",
    "11-30-2019", "01152020",   "2021-12-31T10:30:00", "7/4",
};

// Dates written with month names or abbreviations, in upper, lower and mixed case, some of them
// not in English.
const std::vector<std::string> kWordDates = {
    "15 JAN 2020",  "December 25, 2020", "Thu 15 Oct 2020", "15-Oct-2020", "Jan 5",
    "15 mars 2020", "AUGUST 1, 2020",    "DEC12/DEC15",     "5 dic 2020",  "15JAN2020",
};

// Amounts in common written forms: thousands separators, parentheses, a trailing minus or DR,
// currency prefixes, a decimal comma, a space as group separator and no decimals.
const std::vector<std::string> kAmounts = {
    "1234.56", "-45.00", "1,234.56", "(45.00)", "100.00 DR", "USD 12.50",
    "12,50",   "0.99",   "1 234,56", "45.00-",  "$3,000.00", "250",
};

const std::vector<std::string> kPayees = {
    "POS Purchase - ACME #12", "Debit Card Purchase",  "STARBUCKS STORE 0042", "ACME Debit Purchase",
    "Bill Payment 55",         "Payment Sent to John", "SHELL OIL 12/03",      "INCOMING WIRE TRANSFER",
};

// One pattern text of nine quoted, comma-separated entries, passed unchanged for every payee.
const std::string kGenericPayees =
    "\"DEBIT PURCHASE\",\"DEBIT CARD PURCHASE\",\"Mobile Purchase Sign Based\","
    "\"DEBIT PIN PURCHASE\",\"POS PURCHASE\",\"BILL PAYMENT\",\"ACH ELECTRONIC CREDIT\","
    "\"OTHER DECREASE\",\"INCOMING WIRE TRANSFER\"";

// The locale and the date helper's remembered state are reset before the loop, so each benchmark
// starts from the same state. The `recognised` sum and the DoNotOptimize calls keep the
// conversions from being removed.
void ConvertDates(benchmark::State& state, const std::vector<std::string>& texts) {
    platform::SetLocale(platform::EnglishLocale());
    DateHelperReset();
    size_t recognised = 0;
    for (auto _ : state) {
        for (const std::string& text : texts) {
            TDateTime date = 0;
            recognised += TDateHelper::ConvertDate(text, date, "m/d/y", 0);
            benchmark::DoNotOptimize(date);
        }
    }
    benchmark::DoNotOptimize(recognised);
    // Items are date texts, not iterations: each iteration converts the whole list, ten texts for
    // either list.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}

void BM_ConvertDateDigits(benchmark::State& state) {
    ConvertDates(state, kDigitDates);
}
void BM_ConvertDateMonthWords(benchmark::State& state) {
    ConvertDates(state, kWordDates);
}

// A file's dates through the memory one reading keeps: a few thousand distinct texts, each
// seen many times.
void BM_ConvertDateRemembered(benchmark::State& state) {
    platform::SetLocale(platform::EnglishLocale());
    DateHelperReset();
    std::vector<std::string> texts;
    // Gives 14 years × 360 = 5040 texts. The month is 1 + (day - 1) / 30 and the day of the month
    // is 1 + (day - 1) % 28, so day 45 gives 2/17/2010. Days 1 and 29 both give 1/1, and each
    // block of 30 days repeats two texts, so there are 336 distinct texts a year and 4704 in all.
    for (int year = 2010; year < 2024; ++year)
        for (int day = 1; day <= 360; ++day)
            texts.push_back(std::to_string(1 + (day - 1) / 30) + "/" + std::to_string(1 + (day - 1) % 28) +
                            "/" + std::to_string(year));
    // The cache outlives the loop, so from the second iteration on, every text has been passed to
    // it before. The figure mostly measures repeated texts, not first conversions.
    TDateTextCache cache;
    size_t recognised = 0;
    for (auto _ : state) {
        for (const std::string& text : texts) {
            TDateTime date = 0;
            recognised += cache.ConvertDate(text, date, "m/d/y", 0);
            benchmark::DoNotOptimize(date);
        }
    }
    benchmark::DoNotOptimize(recognised);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}

void BM_TryConvertAmount(benchmark::State& state) {
    platform::SetLocale(platform::EnglishLocale());
    for (auto _ : state) {
        for (const std::string& text : kAmounts) {
            double value = 0;
            benchmark::DoNotOptimize(TryConvertAmount(text, value, false));
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kAmounts.size()));
}

void BM_MatchGenericPayees(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& payee : kPayees)
            benchmark::DoNotOptimize(TMatchHelper::Match(payee, kGenericPayees, false, true, ""));
    // Items are payees: each iteration matches all eight against the same pattern list.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPayees.size()));
}

}  // namespace

// These run with the library's default iteration count and time unit, unlike the file-sized
// benchmarks.
BENCHMARK(BM_ConvertDateDigits);
BENCHMARK(BM_ConvertDateMonthWords);
BENCHMARK(BM_ConvertDateRemembered);
BENCHMARK(BM_TryConvertAmount);
BENCHMARK(BM_MatchGenericPayees);

BENCHMARK_MAIN();
