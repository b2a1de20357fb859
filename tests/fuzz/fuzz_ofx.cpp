// libFuzzer target: arbitrary bytes as the lines of an OFX-family file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/OFXParser.h"
#include "engine/ParsedTransaction.h"
#include "platform/Text.h"

using namespace tessaline;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> lines =
        platform::SplitLines(std::string_view(reinterpret_cast<const char*>(data), size));
    ParsedTransactionStart();
    int delivered = 0;
    const int kept = TOFXParser::ParseStrings(
        lines, "fuzz.ofx", [](int, int) { return true; },
        [&](TParsedTransaction* t) {
            ++delivered;
            if (!t->Account()) __builtin_trap();
        });
    if (kept != delivered) __builtin_trap();
    ParsedTransactionStop();
    return 0;
}
