// gen_workbook ROWS OUTPUT.xlsx
//
// Writes a workbook laid out as an IIF import file with libxlsxwriter: ROWS rows of 10
// columns (transaction kind, date, accounts, name, amount, memo, number, class, cleared),
// with shared strings, dates and a custom money format, for bench/workbook_to_iif.
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen_workbook ROWS OUTPUT.xlsx\n");
        return 2;
    }
    const long rows = std::atol(argv[1]);
    lxw_workbook* wb = workbook_new(argv[2]);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "IIF");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "mm/dd/yyyy");
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "#,##0.00;-#,##0.00");
    const char* accounts[] = {"Checking", "Savings", "Groceries", "Rent", "Utilities", "Travel"};
    const char* names[] = {"Corner Shop", "City Power", "Landlord Ltd", "Air \"Fast\"", "Cafe\tBar"};
    for (long r = 0; r < rows; ++r) {
        const lxw_row_t row = static_cast<lxw_row_t>(r);
        worksheet_write_string(ws, row, 0, r % 3 == 0 ? "TRNS" : r % 3 == 1 ? "SPL" : "ENDTRNS", nullptr);
        worksheet_write_number(ws, row, 1, 45000 + static_cast<double>(r % 3650), date);
        worksheet_write_string(ws, row, 2, accounts[r % 6], nullptr);
        worksheet_write_string(ws, row, 3, names[r % 5], nullptr);
        worksheet_write_number(ws, row, 4, ((r * 7919) % 200000 - 100000) / 100.0, money);
        const std::string memo = "Memo " + std::to_string(r);
        worksheet_write_string(ws, row, 5, memo.c_str(), nullptr);
        worksheet_write_number(ws, row, 6, static_cast<double>(r), nullptr);
        worksheet_write_string(ws, row, 7, accounts[(r + 3) % 6], nullptr);
        worksheet_write_number(ws, row, 8, (r % 1000) / 3.0, nullptr);
        worksheet_write_string(ws, row, 9, r % 2 ? "Y" : "N", nullptr);
    }
    return workbook_close(wb) == LXW_NO_ERROR ? 0 : 1;
}
