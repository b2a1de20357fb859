// Transaction views: a transaction as a row of cell texts, for tables and comma-separated
// exports. A default set of 34 columns, the list of numeric (right-aligned) column names,
// and four fixed layouts (Mint, POSH, QB, Xero), each a header and one row per transaction.
// Rows are plain lists of cells; joining them into a line (separator, quoting) is the
// caller's job.
//
// Two sets of formats: a view set for display and an output set for files. One of them is
// "in force" (the current formats) for ColumnValue and Row; SetFormats switches it, and
// Row(T, output, ...) switches it and leaves it so. The layouts read the output set
// directly, whatever is in force; POSH writes its amount with a fixed pattern.
// Patterns are those of the platform formatter and follow the locale at every use.
//
// Column positions: Header stores each default column's position in its column-index
// variable (ParsedTransactionColumnNames.h), shared with the window's grid; ColumnValue
// finds a column by comparing N with those variables, so whoever set them last decides
// which column a position names.
//
// Cost: one cell is a scan of 54 bytes plus the formatting of its value; a row is linear in
// its 34 cells. Class-level state, used by the user-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/ParsedTransaction.h"

namespace tessaline {

using TStrings = std::vector<std::string>;

class TParsedTransactionView {
  public:
    TParsedTransactionView() = delete;

    // The default column list, made (and its positions stored in the column-index
    // variables) by the first call; later calls return the same list.
    static const TStrings& Header();
    // The number of default columns; makes the list first when no Header call did.
    static int ColumnCount();
    // The text of the column whose column-index variable equals N; '' when none does.
    static std::string ColumnValue(TParsedTransaction* T, int N);
    // One cell per default column, formatted with the output set (output) or the view set,
    // which stays in force afterwards. The first form returns a new list; the second empties
    // `existingRow`, fills it and returns it. Both make the default list when not made yet.
    static TStrings Row(TParsedTransaction* T, bool output);
    static TStrings& Row(TParsedTransaction* T, bool output, TStrings& existingRow);
    // The numeric column names, made by the first call; later calls return the same list.
    static const TStrings& RightColumns();

    // Layouts: every call returns a new list.
    static TStrings MintHeader();
    static TStrings MintRow(TParsedTransaction* T);
    static TStrings POSHHeader();
    static TStrings POSHRow(TParsedTransaction* T);
    static TStrings QBHeader();
    static TStrings QBRow(TParsedTransaction* T);
    static TStrings XeroHeader();
    static TStrings XeroRow(TParsedTransaction* T);

    // Store one setting; the formats in force change only at the next SetFormats.
    static void SetViewDateFormat(const std::string& s);
    static void SetViewAmountFormat(const std::string& s);
    static void SetViewPriceFormat(const std::string& s);
    static void SetViewQuantityFormat(const std::string& s);
    static void SetOutputDateFormat(const std::string& s);
    static void SetOutputAmountFormat(const std::string& s);
    static void SetOutputPriceFormat(const std::string& s);
    static void SetOutputQuantityFormat(const std::string& s);
    // Copies the output set (true) or the view set (false) into the four current formats.
    static void SetFormats(bool output);

    // The twelve settings.
    static const std::string& CurrentDateFormat();
    static const std::string& ViewDateFormat();
    static const std::string& OutputDateFormat();
    static const std::string& CurrentAmountFormat();
    static const std::string& ViewAmountFormat();
    static const std::string& CurrentPriceFormat();
    static const std::string& ViewPriceFormat();
    static const std::string& CurrentQuantityFormat();
    static const std::string& ViewQuantityFormat();
    static const std::string& OutputAmountFormat();
    static const std::string& OutputPriceFormat();
    static const std::string& OutputQuantityFormat();
};

// Module start: the initial view and output formats, the view set in force. Stop: the
// formats emptied and the two lists dropped, so a restarted engine makes them afresh.
void ParsedTransactionViewStart();
void ParsedTransactionViewStop();

}  // namespace tessaline
