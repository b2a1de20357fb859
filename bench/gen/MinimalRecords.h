// Statements of minimal records, for measuring what one record costs the model at least:
// an OFX statement whose one transaction holds nothing but empty "<X>" tags (each opens a
// transaction of its own, as "X" occurs in the investment list), and a QIF record of bare
// "S" lines (each begins a split part).
#pragma once

#include <cstddef>
#include <string>

namespace tessaline::benchgen {

enum class MinimalKind { OfxEmptyTags, QifSplitParts };

// About `targetBytes` of text (LF line ends): 4 bytes a record for OfxEmptyTags, 2 for
// QifSplitParts.
std::string GenerateMinimalRecords(size_t targetBytes, MinimalKind kind);

}  // namespace tessaline::benchgen
