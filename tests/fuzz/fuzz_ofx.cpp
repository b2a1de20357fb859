// libFuzzer target: arbitrary bytes as an OFX-family file, loaded as the program loads one
// (decoded by the one loading rule, read over line views of that text).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/OFXParser.h"
#include "engine/ParsedTransaction.h"
#include "platform/Encoding.h"
#include "platform/TextFile.h"

using namespace tessaline;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::TextFile file;
    if (file.Decode(std::string_view(reinterpret_cast<const char*>(data), size), platform::AnsiCodePage()) !=
        platform::TextLoad::Ok)
        return 0;
    ParsedTransactionStart();
    int delivered = 0;
    TReadReport report;  // also reads the end of the text for a statement cut short
    const int kept = TOFXParser::ParseLines(file.Lines(), "fuzz.ofx",
                                            {.LoadCallback = [](int, int) { return true; },
                                             .ViewCallback =
                                                 [&](TParsedTransaction* t) {
                                                     ++delivered;
                                                     if (!t->Account()) __builtin_trap();
                                                 },
                                             .Report = &report});
    if (kept != delivered) __builtin_trap();
    ParsedTransactionStop();
    return 0;
}
