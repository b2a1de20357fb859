// ofx_read: reads OFX-family files through the OFX reader and prints what was read.
//
//   ofx_read [-v] FILE...            accounts and counts; -v lists every transaction
//   ofx_read --generate MB sgml|xml bank|invest [warm]
//                                    reads a generated statement of that size and
//                                    prints MB/s and the peak resident memory; "warm"
//                                    times a second reading whose memory the process
//                                    already holds (no first-touch page faults)
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/gen/StatementGenerator.h"
#include "engine/OFXParser.h"
#include "engine/ParsedTransaction.h"
#include "platform/Text.h"

using namespace tessaline;

namespace {

// Reads OFX-family files with the OFX reader and prints what came out, or times one reading of a
// generated statement and reports its speed and peak resident memory. main picks the mode:
// "--generate" followed by three or four values goes to Generated, anything else to ReadFiles
// after an optional leading -v. Both modes wrap their parsing in ParsedTransactionStart and
// ParsedTransactionStop. Both give the reader a progress callback that always returns true and a
// delivery callback that counts or collects each transaction.
long PeakRssKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A style other than "xml" falls to SGML, and a kind other than "invest" falls to bank; nothing is
// rejected. Sizes here are binary megabytes, unlike gen_statement: mb = 2 gives 2,097,152 bytes.
// Generating and splitting into lines happen before the clock starts, so only parsing is timed.
int Generated(double mb, const std::string& style, const std::string& kind, bool warm) {
    const OfxStyle s = style == "xml" ? (kind == "invest" ? OfxStyle::XmlInvestment : OfxStyle::XmlBank)
                                      : (kind == "invest" ? OfxStyle::SgmlInvestment : OfxStyle::SgmlBank);
    const size_t bytes = static_cast<size_t>(mb * 1024 * 1024);
    std::vector<std::string> lines = platform::SplitLines(GenerateOfxStatement(bytes, s));
    // Taken after the input lines exist, so the report can set the peak during parsing against
    // what the input alone held.
    const long before = PeakRssKiB();
    if (warm) {
        // Keep freed memory in the process, then read once untimed.
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        ParsedTransactionStart();
        TOFXParser::ParseStrings(
            lines, "generated.ofx", [](int, int) { return true; }, [](TParsedTransaction*) {});
        ParsedTransactionStop();
    }
    ParsedTransactionStart();
    size_t delivered = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const int kept = TOFXParser::ParseStrings(
        lines, "generated.ofx", [](int, int) { return true; }, [&](TParsedTransaction*) { ++delivered; });
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ParsedTransactionStop();
    std::printf(
        "%s%s %s %.0f MB: %d transactions, %zu lines, %.3f s, %.1f MB/s, peak RSS %.1f MB (input held: %.1f "
        "MB)\n",
        warm ? "warm " : "", style.c_str(), kind.c_str(), mb, kept, lines.size(), secs,
        bytes / 1048576.0 / secs, PeakRssKiB() / 1024.0, before / 1024.0);
    // Exit status 1 when the number of delivered transactions differs from the count the reader
    // returns as kept.
    return delivered == static_cast<size_t>(kept) ? 0 : 1;
}

// Each file is read on its own; a reader exception is printed to stdout and the next file is still
// read, so the status is always 0.
int ReadFiles(const std::vector<std::string>& files, bool verbose) {
    ParsedTransactionStart();
    for (const std::string& file : files) {
        std::vector<TParsedTransaction*> items;
        int kept = 0;
        try {
            kept = TOFXParser::ParseFile(
                file, [](int, int) { return true; }, [&](TParsedTransaction* t) { items.push_back(t); });
        } catch (const std::exception& e) {
            std::printf("%s: error: %s\n", file.c_str(), e.what());
            continue;
        }
        std::printf("%s: %d kept, %zu delivered\n", file.c_str(), kept, items.size());
        if (!verbose) continue;
        for (const TParsedTransaction* t : items)
            std::printf(
                "  #%d [%s|%s|%s|%s|t%d] date=%.4f in=%.2f out=%.2f payee='%s' memo='%s' ref='%s' act='%s' "
                "sec='%s/%s/%s/%s' qty=%g price=%g bal=%.2f\n",
                t->Row(), t->GetAccountName().c_str(), t->GetAccountID().c_str(), t->GetBankID().c_str(),
                t->GetAccountRawType().c_str(), t->GetAccountType(), t->Date(), t->AmountIn(), t->AmountOut(),
                std::string(t->Payee()).c_str(), std::string(t->Memo()).c_str(),
                std::string(t->Reference()).c_str(), std::string(t->InvestmentAction()).c_str(),
                std::string(t->SecurityID()).c_str(), std::string(t->SecurityType()).c_str(),
                std::string(t->SecurityName()).c_str(), std::string(t->Ticker()).c_str(), t->Quantity(),
                t->Price(), t->Balance());
    }
    ParsedTransactionStop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // "--generate" with only three values does not match here and is taken as a file name below; a
    // fifth value other than "warm" gives a cold run.
    if ((args.size() == 4 || args.size() == 5) && args[0] == "--generate")
        return Generated(std::atof(args[1].c_str()), args[2], args[3], args.size() == 5 && args[4] == "warm");
    // -v counts only as the first argument.
    bool verbose = !args.empty() && args[0] == "-v";
    if (verbose) args.erase(args.begin());
    if (args.empty()) {
        std::fprintf(stderr, "usage: ofx_read [-v] FILE... | --generate MB sgml|xml bank|invest [warm]\n");
        return 2;
    }
    return ReadFiles(args, verbose);
}
