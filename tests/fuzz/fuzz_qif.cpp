// libFuzzer target for the QIF reader: any bytes, loaded as the program loads a file
// (decoded by the one loading rule, read over line views of that text) into a fresh engine.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/DateHelper.h"
#include "engine/ParsedTransaction.h"
#include "engine/QIFParser.h"
#include "platform/Encoding.h"
#include "platform/Locale.h"
#include "platform/TextFile.h"

using namespace tessaline;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::SetLocale(platform::EnglishLocale());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::TextFile file;
    if (file.Decode(std::string_view(reinterpret_cast<const char*>(data), size), platform::AnsiCodePage()) !=
        platform::TextLoad::Ok)
        return 0;
    ParsedTransactionStart();
    DateHelperReset();

    int delivered = 0;
    auto check = [&](TParsedTransaction* T) {
        // Whatever is delivered is a finished record in a live account.
        if (T == nullptr || !T->isTouched() || T->Account() == nullptr || T->Row() != ++delivered)
            __builtin_trap();
    };
    const int result = TQIFParser::ParseLines(file.Lines(), "fuzz.qif",
                                              {.LoadCallback = [](int, int) { return true; },
                                               .ViewCallback = check,
                                               .ViewCategoryCallback = [](TParsedCategory* C) { delete C; },
                                               .ViewMemorizedCallback = check,
                                               .DateFormat = "m/d/y"});
    if (result != delivered) __builtin_trap();

    ParsedTransactionStop();
    return 0;
}
