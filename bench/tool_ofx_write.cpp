// ofx_write STATEMENT OUTPUT [--version N] [--qfx-version N] [--now YYYYMMDDHHMMSS] [--utc-offset HOURS]
//
// Loads a statement the way convert_file does and writes it back as an OFX document: every
// account in the order of its first transaction, its top-level transactions in list order,
// then the registry's security list. Both version lists are filled first, so N is a list
// position. --now and --utc-offset fix the clock and the zone, for byte-exact comparisons.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/core/Conversion.h"
#include "engine/Engine.h"
#include "engine/OFXParser.h"
#include "platform/Clock.h"
#include "platform/DateValue.h"
#include "platform/Files.h"
#include "platform/Text.h"

using namespace tessaline;

namespace {

using Clock = std::chrono::steady_clock;

// Loads a statement through TConversion, groups its top-level transactions by account in order of
// first appearance, and writes them with the registry's securities as one OFX document, reporting
// counts and encoding time. ParseOptions runs before the load, and its --now and --utc-offset fix
// the clock and zone for all later work. Both version lists are filled before a version is set,
// because N is a position in those lists. Exit status is 2 for bad options, and 1 when reading or
// writing fails.
int Usage() {
    std::fprintf(stderr,
                 "usage: ofx_write STATEMENT OUTPUT [--version N] [--qfx-version N] [--now YYYYMMDDHHMMSS]"
                 " [--utc-offset HOURS]\n");
    return 2;
}

// Accepts exactly fourteen digits, cut as year(4) month(2) day(2) hour(2) minute(2) second(2);
// TryEncodeDateTime rejects impossible fields such as month 13.
bool ParseMoment(const std::string& s, double& value) {
    if (s.size() != 14 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    auto field = [&](size_t at, size_t len) { return platform::StrToIntDef(s.substr(at, len), -1); };
    return platform::TryEncodeDateTime(field(0, 4), field(4, 2), field(6, 2), field(8, 2), field(10, 2),
                                       field(12, 2), 0, value);
}

// The version defaults only matter in that they are applied when the matching has* flag is set.
struct Options {
    std::string statement, output;
    int version = 0, qfxVersion = -3;
    bool hasVersion = false, hasQfxVersion = false;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    if (argc < 3) return false;
    o.statement = argv[1];
    o.output = argv[2];
    // Options come as name/value pairs; a name with no value fails, and a repeated option
    // overrides the earlier one.
    for (int i = 3; i < argc; i += 2) {
        if (i + 1 >= argc) return false;
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--version") {
            if (!platform::TryStrToInt(value, o.version)) return false;
            o.hasVersion = true;
        } else if (name == "--qfx-version") {
            if (!platform::TryStrToInt(value, o.qfxVersion)) return false;
            o.hasQfxVersion = true;
        } else if (name == "--now") {
            double now = 0;
            if (!ParseMoment(value, now)) return false;
            platform::SetFixedNow(now);
        } else if (name == "--utc-offset") {
            double hours = 0;
            // Hours may be fractional and are stored as rounded minutes: 5.5 becomes 330, -3.25
            // becomes -195.
            if (!platform::TryStrToFloat(value, hours, ".") || std::fabs(hours) > 24) return false;
            platform::SetFixedUtcOffset(static_cast<int>(std::lround(hours * 60)));
        } else {
            return false;
        }
    }
    return true;
}

int Run(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) return Usage();

    TConversion conversion;
    const TLoadResult load = conversion.LoadFile(o.statement);
    if (load.Status != TLoadStatus::Ok) {
        // A load failure with no message still gets a reason, so stderr never shows an empty one.
        const char* why = load.Status == TLoadStatus::FileNotFound ? "no such file"
                          : load.Message.empty()                   ? "the file cannot be read"
                                                                   : load.Message.c_str();
        std::fprintf(stderr, "ofx_write: cannot read %s: %s\n", o.statement.c_str(), why);
        return 1;
    }

    // Both lists go into one vector; FillQFXVersions appends after the OFX entries.
    std::vector<std::string> versions;
    TOFXParser::FillOFXVersions(versions);
    TOFXParser::FillQFXVersions(versions);
    if (o.hasVersion) TOFXParser::SetOFXVersion(o.version);
    if (o.hasQfxVersion) TOFXParser::SetQFXVersion(o.qfxVersion);

    // Accounts in the order of their first transaction, each with its top-level transactions.
    std::vector<TOFXAccountBlock> blocks;
    std::unordered_map<TParsedAccount*, size_t> blockOf;
    size_t withoutAccount = 0;
    for (const auto& item : conversion.Transactions()) {
        TParsedTransaction* T = item.get();
        // Split parts are skipped so that only top-level transactions are written.
        if (T->SplitPart()) continue;
        TParsedAccount* A = T->Account();
        // Transactions without an account cannot go in any account block; they are counted and
        // reported after the file is written.
        if (A == nullptr) {
            ++withoutAccount;
            continue;
        }
        // try_emplace keeps each account's first block index: transactions of A, B, A give blocks
        // [A with 2, B with 1].
        auto [slot, added] = blockOf.try_emplace(A, blocks.size());
        if (added) blocks.push_back({A, {}});
        blocks[slot->second].Transactions.push_back(T);
    }

    // Only building and encoding the document are timed; loading and grouping are not.
    const auto start = Clock::now();
    TOFXLines lines;
    AddOFXDocument(lines, blocks, &Securities());
    const std::string bytes = EncodeOFXDocument(lines);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    int error = 0;
    if (!platform::WriteFileAtomic(o.output, bytes, &error)) {
        std::fprintf(stderr, "ofx_write: cannot write %s: %s\n", o.output.c_str(), std::strerror(error));
        return 1;
    }
    // This warning comes only after a successful write, so a failed write reports just the write
    // error.
    if (withoutAccount > 0)
        std::fprintf(stderr, "ofx_write: %zu transactions without an account were left out\n",
                     withoutAccount);
    // The printed count is what went into blocks, which excludes split parts and accountless
    // transactions.
    size_t written = 0;
    for (const TOFXAccountBlock& block : blocks) written += block.Transactions.size();
    std::printf("accounts: %zu\ntransactions: %zu\nwrite: %.3f s\noutput: %.1f MB\n", blocks.size(), written,
                seconds, static_cast<double>(bytes.size()) / 1e6);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // EngineStop runs even when Run fails, because Run returns its status rather than exiting.
    EngineStart();
    int status = Run(argc, argv);
    EngineStop();
    return status;
}
