// gen_workbook ROWS OUTPUT.xlsx|OUTPUT.xls
//
// Writes a workbook laid out as an IIF import file: ROWS rows of 10 columns (transaction
// kind, date, accounts, name, amount, memo, number, class, cleared), with shared strings,
// dates and a custom money format, for bench/workbook_to_iif. A .xlsx is written with
// libxlsxwriter; a .xls (BIFF8, at most 65,536 rows, the format's limit) with the tests'
// record builder, its numbers as a spreadsheet program stores them (RK where they fit).
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Files.h"
#include "tests/XlsBuilder.h"

namespace {

const char* const kAccounts[] = {"Checking", "Savings", "Groceries", "Rent", "Utilities", "Travel"};
const char* const kNames[] = {"Corner Shop", "City Power", "Landlord Ltd", "Air \"Fast\"", "Cafe\tBar"};

const char* Kind(long r) {
    return r % 3 == 0 ? "TRNS" : r % 3 == 1 ? "SPL" : "ENDTRNS";
}
double Date(long r) {
    return 45000 + static_cast<double>(r % 3650);
}
long Cents(long r) {
    return (r * 7919) % 200000 - 100000;
}
double Fraction(long r) {
    return (r % 1000) / 3.0;
}

int WriteXlsx(long rows, const char* path) {
    lxw_workbook* wb = workbook_new(path);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "IIF");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "mm/dd/yyyy");
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "#,##0.00;-#,##0.00");
    for (long r = 0; r < rows; ++r) {
        const lxw_row_t row = static_cast<lxw_row_t>(r);
        worksheet_write_string(ws, row, 0, Kind(r), nullptr);
        worksheet_write_number(ws, row, 1, Date(r), date);
        worksheet_write_string(ws, row, 2, kAccounts[r % 6], nullptr);
        worksheet_write_string(ws, row, 3, kNames[r % 5], nullptr);
        worksheet_write_number(ws, row, 4, static_cast<double>(Cents(r)) / 100.0, money);
        const std::string memo = "Memo " + std::to_string(r);
        worksheet_write_string(ws, row, 5, memo.c_str(), nullptr);
        worksheet_write_number(ws, row, 6, static_cast<double>(r), nullptr);
        worksheet_write_string(ws, row, 7, kAccounts[(r + 3) % 6], nullptr);
        worksheet_write_number(ws, row, 8, Fraction(r), nullptr);
        worksheet_write_string(ws, row, 9, r % 2 ? "Y" : "N", nullptr);
    }
    return workbook_close(wb) == LXW_NO_ERROR ? 0 : 1;
}

int WriteXls(long rows, const char* path) {
    namespace xls = tessaline::testing_support::xls;
    rows = std::min(rows, 65536L);
    xls::Book book;
    book.Formats = {{164, "mm/dd/yyyy"}, {165, "#,##0.00;-#,##0.00"}};
    book.XfFormats = {0, 164, 165};
    // Shared strings: the fixed texts first, then one memo per row.
    for (const char* s : {"TRNS", "SPL", "ENDTRNS", "Y", "N"}) book.Strings.push_back({s});
    for (const char* s : kAccounts) book.Strings.push_back({s});
    for (const char* s : kNames) book.Strings.push_back({s});
    const uint32_t memos = static_cast<uint32_t>(book.Strings.size());
    for (long r = 0; r < rows; ++r) book.Strings.push_back({"Memo " + std::to_string(r)});
    std::string cells = xls::Dimensions(static_cast<uint32_t>(rows), 10);
    for (long r = 0; r < rows; ++r) {
        const uint16_t row = static_cast<uint16_t>(r);
        cells += xls::LabelSst(row, 0, 0, static_cast<uint32_t>(r % 3));
        cells += xls::Rk(row, 1, 1, xls::RkInt(static_cast<int32_t>(Date(r))));
        cells += xls::LabelSst(row, 2, 0, 5 + static_cast<uint32_t>(r % 6));
        cells += xls::LabelSst(row, 3, 0, 11 + static_cast<uint32_t>(r % 5));
        cells += xls::Rk(row, 4, 2, xls::RkInt(static_cast<int32_t>(Cents(r)), true));
        cells += xls::LabelSst(row, 5, 0, memos + static_cast<uint32_t>(r));
        cells += xls::Rk(row, 6, 0, xls::RkInt(static_cast<int32_t>(r)));
        cells += xls::LabelSst(row, 7, 0, 5 + static_cast<uint32_t>((r + 3) % 6));
        cells += xls::Number(row, 8, 0, Fraction(r));
        cells += xls::LabelSst(row, 9, 0, r % 2 ? 3 : 4);
    }
    book.Sheets.push_back({"IIF", cells});
    return xls::WriteCompoundDocument(path, book.Stream()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen_workbook ROWS OUTPUT.xlsx|OUTPUT.xls\n");
        return 2;
    }
    const long rows = std::atol(argv[1]);
    const std::string ext = tessaline::platform::ExtractFileExt(argv[2]);
    return ext == ".xls" || ext == ".XLS" ? WriteXls(rows, argv[2]) : WriteXlsx(rows, argv[2]);
}
