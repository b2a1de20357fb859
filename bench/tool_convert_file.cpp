// convert_file STATEMENT TARGET_INDEX OUTPUT [DATE_PATTERN]
//
// Converts one statement into a QIF file the way the window does with no stored settings
// and untouched mapping rows, and prints the time spent reading and writing. A measuring
// tool: it only wires the conversion core together. A file no reader takes (by its
// extension) is refused with exit status 1, and the output is not touched.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/Conversion.h"
#include "app/core/StringConstantsFNC.h"
#include "bench/ToolSupport.h"
#include "engine/Engine.h"
#include "engine/ParserHelper.h"
#include "engine/QIFParser.h"
#include "platform/Text.h"

using namespace tessaline;

namespace {

constexpr const char* DefaultDatePattern = "MM/DD'YYYY";  // the window's first choice
constexpr int TargetCount = 14;

int Usage() {
    std::fprintf(stderr,
                 "usage: convert_file STATEMENT TARGET_INDEX OUTPUT [DATE_PATTERN]\n"
                 "  TARGET_INDEX 0..%d:\n",
                 TargetCount - 1);
    std::vector<std::string> names;
    AddQIFTargets(&names);
    for (size_t i = 0; i < names.size(); ++i) std::fprintf(stderr, "    %2zu %s\n", i, names[i].c_str());
    return 2;
}

int Run(int argc, char** argv) {
    if (argc < 4 || argc > 5) return Usage();
    const std::string statement = argv[1];
    const std::string output = argv[3];
    const std::string datePattern = argc == 5 ? argv[4] : DefaultDatePattern;
    int target = -1;
    if (!platform::TryStrToInt(argv[2], target) || target < 0 || target >= TargetCount) {
        std::fprintf(stderr, "convert_file: bad TARGET_INDEX '%s' (0..%d)\n", argv[2], TargetCount - 1);
        return Usage();
    }

    // The window shows such a file as text; here it would turn into an empty QIF file over
    // whatever the output held, and report success.
    if (TParserHelper::ReaderForFile(statement) == TImportReader::None) {
        std::fprintf(stderr,
                     "convert_file: no reader takes %s (extensions OFX, QFX, OFC, QBO, ASO, QIF, QMTF); "
                     "%s is left as it is\n",
                     statement.c_str(), output.c_str());
        return 1;
    }

    // No settings store: every stored default is absent. Never freed: the process's end
    // returns the model's memory at once (see main).
    TConversion& conversion = *new TConversion();
    double readSeconds = 0;
    if (!LoadStatement(conversion, statement, "convert_file", readSeconds)) return 1;

    const auto writeStart = ToolClock::now();
    const bool saved = conversion.SaveQIFFile(output, target, datePattern);
    const double writeSeconds = SecondsSince(writeStart);
    if (!saved) {
        std::fprintf(stderr, "convert_file: %s: %s\n", SCannotSaveToFile, output.c_str());
        return 1;
    }

    std::error_code ec;
    const auto size = std::filesystem::file_size(statement, ec);
    const double megabytes = ec ? 0.0 : static_cast<double>(size) / 1e6;
    const double total = readSeconds + writeSeconds;
    std::printf("transactions: %zu\nread: %.3f s\nwrite: %.3f s\ninput: %.1f MB, %.1f MB/s\n",
                conversion.Transactions().Count(), readSeconds, writeSeconds, megabytes,
                total > 0 ? megabytes / total : 0.0);
    return 0;
}

}  // namespace

// The model is left to the process's end, which takes all of its memory back at once:
// freeing a million transactions and their accounts one by one cost 3 to 6% of a conversion.
int main(int argc, char** argv) {
    EngineStart();
    const int status = Run(argc, argv);
    std::fflush(nullptr);
    std::_Exit(status);
}
