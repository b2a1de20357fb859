#!/usr/bin/python3
"""Makes the committed workbooks the workbook tests read, with writers other than the ones
the tests use at run time (python3-openpyxl for .xlsx; python3-xlwt and Gnumeric's ssconvert
for .xls). Run from this folder: /usr/bin/python3 make_workbooks.py [function names]"""
import datetime
import os
import subprocess
import sys
import tempfile
import zipfile


def xlsx_1904():
    import openpyxl
    from openpyxl.utils.datetime import CALENDAR_MAC_1904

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
    import xlwt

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


def xls_gnumeric_formulas():
    """Formulas (number, text, Boolean and error results), Booleans, built-in and own number
    formats: a .xlsx written here without cached results, which Gnumeric computes when it
    saves the .xls."""
    ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    cells = [
        ["s:!TRNS", "s:DATE", "s:AMOUNT", "s:CLEARED", "s:MEMO"],
        ["s:TRNS", "1:45322", "2:-1234.5", "b:1", 'f:"Caf"&"\u00e9 "&TEXT(B2,"yyyy")'],
        ["s:SPL", "1f:B2+29", "2f:-C2", "f:C3>0", "f:1/0"],
        ["s:ENDTRNS", "3:1.5", "f:1/3", "b:0", "f:NA()"],
    ]
    rows = []
    for r, row in enumerate(cells, 1):
        xml = ""
        for c, cell in enumerate(row):
            ref = "ABCDE"[c] + str(r)
            kind, value = cell.split(":", 1)
            value = value.replace("&", "&amp;").replace(">", "&gt;").replace('"', "&quot;")
            style = ' s="%s"' % kind[0] if kind[0].isdigit() else ""
            if kind == "s":
                xml += '<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, value)
            elif kind == "b":
                xml += '<c r="%s" t="b"><v>%s</v></c>' % (ref, value)
            elif kind.endswith("f"):
                xml += '<c r="%s"%s><f>%s</f></c>' % (ref, style, value)
            else:
                xml += '<c r="%s"%s><v>%s</v></c>' % (ref, style, value)
        rows.append('<row r="%d">%s</row>' % (r, xml))
    xf = '<xf numFmtId="%d" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
    parts = {
        "[Content_Types].xml": '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
        '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>',
        "_rels/.rels": '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % rel,
        "xl/workbook.xml": '<workbook %s xmlns:r="%s"><sheets><sheet name="IIF" sheetId="1" r:id="rId1"/>'
        "</sheets></workbook>" % (ns, rel),
        "xl/_rels/workbook.xml.rels": '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
        '<Relationship Id="rId2" Type="%s/styles" Target="styles.xml"/></Relationships>' % (rel, rel),
        "xl/worksheets/sheet1.xml": "<worksheet %s><sheetData>%s</sheetData></worksheet>" % (ns, "".join(rows)),
        "xl/styles.xml": "<styleSheet %s>" % ns
        + '<numFmts count="2"><numFmt numFmtId="164" formatCode="mm/dd/yyyy"/>'
        '<numFmt numFmtId="165" formatCode="#,##0.00;(#,##0.00)"/></numFmts>'
        '<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
        '<fills count="1"><fill><patternFill patternType="none"/></fill></fills><borders count="1"><border/></borders>'
        '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
        '<cellXfs count="4">%s%s%s%s</cellXfs></styleSheet>' % (xf % 0, xf % 164, xf % 165, xf % 46),
    }
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "source.xlsx")
        with zipfile.ZipFile(source, "w") as z:
            for name, text in parts.items():
                z.writestr(name, text)
        subprocess.run(["ssconvert", "--export-type=Gnumeric_Excel:excel_biff8", source,
                        "workbook_gnumeric_formulas_and_booleans.xls"], check=True)


if __name__ == "__main__":
    for name in sys.argv[1:] or ["xlsx_1904", "xls_values", "xls_gnumeric_formulas"]:
        globals()[name]()
