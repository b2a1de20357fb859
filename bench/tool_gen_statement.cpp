// gen_statement OUTPUT MB sgml|xml bank|invest
// gen_statement OUTPUT MB qif|ofx-empty|qif-parts
// Writes a generated statement of about MB megabytes, for measuring convert_file: an OFX
// statement (SGML with one tag per line, or XML on one line), a QIF file with splits, or
// one of minimal records (bench/gen/MinimalRecords.h).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/gen/MinimalRecords.h"
#include "bench/gen/QifGenerator.h"
#include "bench/gen/StatementGenerator.h"

using namespace tessaline;

namespace {

bool WriteText(const char* path, const std::string& text) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string style = argc > 3 ? argv[3] : "";
    const bool noKind = style == "qif" || style == "ofx-empty" || style == "qif-parts";
    if (argc != (noKind ? 4 : 5)) {
        std::fprintf(stderr,
                     "usage: gen_statement OUTPUT MB sgml|xml bank|invest\n"
                     "       gen_statement OUTPUT MB qif|ofx-empty|qif-parts\n");
        return 2;
    }
    const double mb = std::atof(argv[2]);
    const std::string kind = noKind ? "" : argv[4];
    if (mb <= 0 ||
        (!noKind && ((style != "sgml" && style != "xml") || (kind != "bank" && kind != "invest")))) {
        std::fprintf(stderr, "gen_statement: bad arguments\n");
        return 2;
    }
    const size_t bytes = static_cast<size_t>(mb * 1e6);
    bool ok;
    if (style == "qif") {
        ok = WriteText(argv[1], benchgen::GenerateQif(bytes));
    } else if (noKind) {
        const auto kind =
            style == "ofx-empty" ? benchgen::MinimalKind::OfxEmptyTags : benchgen::MinimalKind::QifSplitParts;
        ok = WriteText(argv[1], benchgen::GenerateMinimalRecords(bytes, kind));
    } else {
        const OfxStyle s = style == "xml"
                               ? (kind == "invest" ? OfxStyle::XmlInvestment : OfxStyle::XmlBank)
                               : (kind == "invest" ? OfxStyle::SgmlInvestment : OfxStyle::SgmlBank);
        ok = WriteOfxStatement(argv[1], bytes, s);
    }
    if (!ok) {
        std::fprintf(stderr, "gen_statement: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
