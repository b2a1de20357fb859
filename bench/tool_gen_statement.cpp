// gen_statement OUTPUT MB sgml|xml bank|invest
// Writes a generated OFX statement of about MB megabytes, for measuring convert_file.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/gen/StatementGenerator.h"

using namespace tessaline;

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: gen_statement OUTPUT MB sgml|xml bank|invest\n");
        return 2;
    }
    const double mb = std::atof(argv[2]);
    const std::string style = argv[3], kind = argv[4];
    if (mb <= 0 || (style != "sgml" && style != "xml") || (kind != "bank" && kind != "invest")) {
        std::fprintf(stderr, "gen_statement: bad arguments\n");
        return 2;
    }
    const OfxStyle s = style == "xml" ? (kind == "invest" ? OfxStyle::XmlInvestment : OfxStyle::XmlBank)
                                      : (kind == "invest" ? OfxStyle::SgmlInvestment : OfxStyle::SgmlBank);
    if (!WriteOfxStatement(argv[1], static_cast<size_t>(mb * 1e6), s)) {
        std::fprintf(stderr, "gen_statement: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
