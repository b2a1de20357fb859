/*
 * Builds about `targetBytes` of repeated minimal records. These are either bare "S" lines, or
 * empty "<X>" lines inside a fixed OFX bank-statement skeleton.
 */
#include "bench/gen/MinimalRecords.h"

namespace tessaline::benchgen {

std::string GenerateMinimalRecords(size_t targetBytes, MinimalKind kind) {
    std::string out;
    if (kind == MinimalKind::QifSplitParts) {
        out.reserve(targetBytes + 2);
        // Writes targetBytes / 2 two-byte lines, so a target of 7 gives three lines of 6 bytes.
        for (size_t i = 0; i < targetBytes / 2; ++i) out += "S\n";
        return out;
    }
    out.reserve(targetBytes + 256);
    out += "<OFX>\n<BANKMSGSRSV1>\n<STMTTRNRS>\n<STMTRS>\n<BANKTRANLIST>\n<STMTTRN>\n";
    for (size_t i = 0; i < targetBytes / 4; ++i) out += "<X>\n";
    out += "</STMTTRN>\n</BANKTRANLIST>\n</STMTRS>\n</STMTTRNRS>\n</BANKMSGSRSV1>\n</OFX>\n";
    return out;
}

}  // namespace tessaline::benchgen
