// view_rows STATEMENT LAYOUT OUTPUT    (LAYOUT: default, mint, posh, qb, xero)
//
// Loads a statement the way convert_file does and writes the layout's header and one row
// per transaction as comma-separated text: a cell holding a comma, a double quote or a line
// break is put in double quotes with its quotes doubled; lines end in LF; UTF-8. The
// default layout writes its rows with the output formats. Prints the time spent loading and
// making the rows.
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/core/Conversion.h"
#include "bench/ToolSupport.h"
#include "engine/ParsedTransactionView.h"
#include "platform/Files.h"

using namespace tessaline;

namespace {

using View = TParsedTransactionView;

struct TLayout {
    const char* Name;
    TStrings (*Header)();
    // Fills `row` with the cells of T.
    void (*Row)(TParsedTransaction* T, TStrings& row);
};

const TLayout kLayouts[] = {
    {"default", [] { return View::Header(); },
     [](TParsedTransaction* T, TStrings& row) { View::Row(T, true, row); }},
    {"mint", View::MintHeader, [](TParsedTransaction* T, TStrings& row) { row = View::MintRow(T); }},
    {"posh", View::POSHHeader, [](TParsedTransaction* T, TStrings& row) { row = View::POSHRow(T); }},
    {"qb", View::QBHeader, [](TParsedTransaction* T, TStrings& row) { row = View::QBRow(T); }},
    {"xero", View::XeroHeader, [](TParsedTransaction* T, TStrings& row) { row = View::XeroRow(T); }},
};

const TLayout* FindLayout(std::string_view name) {
    for (const TLayout& l : kLayouts)
        if (name == l.Name) return &l;
    return nullptr;
}

void AppendCell(std::string& out, std::string_view cell) {
    if (cell.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(cell);
        return;
    }
    out += '"';
    for (char c : cell) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void AppendLine(std::string& out, const TStrings& cells) {
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) out += ',';
        AppendCell(out, cells[i]);
    }
    out += '\n';
}

int Usage() {
    std::fprintf(stderr,
                 "usage: view_rows STATEMENT LAYOUT OUTPUT\n  LAYOUT: default, mint, posh, qb, xero\n");
    return 2;
}

int Run(int argc, char** argv) {
    if (argc != 4) return Usage();
    const std::string statement = argv[1];
    const std::string output = argv[3];
    const TLayout* layout = FindLayout(argv[2]);
    if (!layout) {
        std::fprintf(stderr, "view_rows: unknown LAYOUT '%s'\n", argv[2]);
        return Usage();
    }

    TConversion conversion;  // no settings store, as convert_file
    double loadSeconds = 0;
    if (!LoadStatement(conversion, statement, "view_rows", loadSeconds)) return 1;

    const auto rowsStart = ToolClock::now();
    std::string text;
    AppendLine(text, layout->Header());
    TStrings row;  // one list reused for every row
    const TTransactionList& transactions = conversion.Transactions();
    for (size_t i = 0; i < transactions.Count(); ++i) {
        layout->Row(transactions[i], row);
        AppendLine(text, row);
    }
    const double rowsSeconds = SecondsSince(rowsStart);
    if (!platform::WriteFileAtomic(output, text)) {
        std::fprintf(stderr, "view_rows: cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("transactions: %zu\nload: %.3f s\nrows: %.3f s\noutput: %.1f MB\n", transactions.Count(),
                loadSeconds, rowsSeconds, static_cast<double>(text.size()) / 1e6);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return RunWithEngine(Run, argc, argv);
}
