// gen_statement OUTPUT MB sgml|xml bank|invest
// gen_statement OUTPUT MB qif
// Writes a generated statement of about MB megabytes, for measuring convert_file: an OFX
// statement (SGML with one tag per line, or XML on one line), or a QIF file with splits.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/gen/QifGenerator.h"
#include "bench/gen/StatementGenerator.h"

using namespace tessaline;

namespace {

bool WriteQif(const char* path, size_t bytes) {
    const std::string text = benchgen::GenerateQif(bytes);
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string style = argc > 3 ? argv[3] : "";
    const bool qif = style == "qif";
    if (argc != (qif ? 4 : 5)) {
        std::fprintf(stderr,
                     "usage: gen_statement OUTPUT MB sgml|xml bank|invest\n"
                     "       gen_statement OUTPUT MB qif\n");
        return 2;
    }
    const double mb = std::atof(argv[2]);
    const std::string kind = qif ? "" : argv[4];
    if (mb <= 0 || (!qif && ((style != "sgml" && style != "xml") || (kind != "bank" && kind != "invest")))) {
        std::fprintf(stderr, "gen_statement: bad arguments\n");
        return 2;
    }
    const size_t bytes = static_cast<size_t>(mb * 1e6);
    bool ok;
    if (qif) {
        ok = WriteQif(argv[1], bytes);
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
