#!/usr/bin/python3
"""Makes the committed workbooks the workbook tests read, with writers other than the one
the tests use at run time (python3-openpyxl for .xlsx, python3-xlwt for .xls).
Run from this folder: /usr/bin/python3 make_workbooks.py"""
import datetime

import openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904
import xlwt


def xlsx_1904():
    wb = openpyxl.Workbook()
    wb.epoch = CALENDAR_MAC_1904
    ws = wb.active
    ws.title = "IIF"
    ws.append(["!TRNS", "DATE", "ACCNT", "AMOUNT", "MEMO"])
    ws.append(["TRNS", datetime.date(2024, 1, 31), "Checking", -1234.5, 'Tab\there'])
    ws.append(["SPL", datetime.date(2024, 2, 29), "Groceries", 1234.5, '5"'])
    ws.append(["ENDTRNS"])
    ws["B2"].number_format = "mm/dd/yyyy"
    ws["B3"].number_format = "yyyy-mm-dd"
    ws["D2"].number_format = "#,##0.00"
    ws["D3"].number_format = "0.00"
    wb.save("workbook_openpyxl_1904_dates.xlsx")


def xls_values():
    wb = xlwt.Workbook()
    ws = wb.add_sheet("IIF")
    date_style = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    rows = [
        ["!TRNS", "DATE", "ACCNT", "AMOUNT", "MEMO"],
        ["TRNS", datetime.date(2024, 1, 31), "Checking", -1234.5, "Tab\there"],
        ["SPL", datetime.date(2024, 2, 29), "Caf\u00e9", 1234.5, 42],
        ["ENDTRNS"],
    ]
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            if isinstance(value, datetime.date):
                ws.write(r, c, value, date_style)
            else:
                ws.write(r, c, value)
    wb.save("workbook_xlwt_values_and_dates.xls")


if __name__ == "__main__":
    xlsx_1904()
    xls_values()
