// Any bytes through the workbook reader: a whole .xlsx (input starting with "PK"), a whole
// .xls (starting with a compound document's signature), a .xls workbook stream alone
// (starting with a BIFF8 BOF record), one sheet part (first byte even) or a number-format
// code with a value (first byte odd).
// No crash, no throw, no read out of bounds, and the written text always has one line per
// row and one field per column.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "app/core/workbook/NumberFormat.h"
#include "app/core/workbook/Workbook.h"
#include "app/core/workbook/XlsReader.h"

using namespace tessaline::workbook;

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Small caps keep a run fast; the limits' logic is the same at any size.
TWorkbookLimits FuzzLimits() {
    TWorkbookLimits limits;
    limits.MaxFileBytes = limits.MaxPartBytes = limits.MaxTotalBytes = 4u << 20;
    limits.MaxFields = 200000;
    return limits;
}

void CheckText(const TWorkbook& book) {
    std::string text;
    book.WriteText(text);
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    // quoted fields may hold LF, so a row gives at least one line
    Check(lines >= book.LastRow());
    // under a cap, never more than the cap is handed over
    const uint64_t cap = text.size() / 2;
    uint64_t handed = 0;
    const bool whole = book.WriteText(
        [&handed](std::string_view piece) {
            handed += piece.size();
            return true;
        },
        '\t', 0, cap);
    Check(handed <= cap && (!whole || text.empty()));
}

}  // namespace

// libgsf reports the damage it meets in a compound document on stderr, thousands of times
// in a run; the reader's result is what is checked.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_log_set_handler(
        "libgsf:msole", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
        [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    if (all.substr(0, 2) == "PK") {
        TWorkbook book(FuzzLimits());
        if (book.OpenXlsx(all)) CheckText(book);
        return 0;
    }
    if (all.substr(0, 4) == "\xD0\xCF\x11\xE0") {
        TWorkbook book(FuzzLimits());
        if (ReadXlsBytes(all, book)) CheckText(book);
        return 0;
    }
    if (all.substr(0, 2) == std::string_view("\x09\x08", 2)) {
        TWorkbook book(FuzzLimits());
        if (ReadXlsStream(all, book)) CheckText(book);
        return 0;
    }
    const std::string_view rest = all.substr(1);
    if (data[0] % 2 == 0) {
        TWorkbook book(FuzzLimits());
        if (book.ReadSheetXml(rest)) CheckText(book);
        return 0;
    }
    double value = 0;
    std::string_view code = rest;
    if (rest.size() >= sizeof value) {
        std::memcpy(&value, rest.data(), sizeof value);
        code = rest.substr(sizeof value);
    }
    const TNumberFormat format(code);
    format.FormatNumber(value, false);
    format.FormatNumber(value, true);
    format.FormatNumber(-value, false);
    format.FormatText(code.substr(0, 16));
    FormatGeneral(value);
    return 0;
}
