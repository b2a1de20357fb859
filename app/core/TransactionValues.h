// The text of one transaction column, as the grid shows it and as column views write it.
#pragma once

#include <string>

namespace tessaline {

class TParsedTransaction;

// The text of column N for T. N is matched against the column-index variables (a
// variable holding 255 matches no column). An empty AFormat gives the grid's formats:
// dates as 2017-Mar-05, amounts and prices grouped by thousands; a given AFormat is the
// date pattern, and amounts and prices are written without grouping.
std::string GetTransactionValue(int N, TParsedTransaction* T, const std::string& AFormat);

}  // namespace tessaline
