// Workbooks to IIF text: workbooks made here by a real writer of the format (libxlsxwriter)
// or, for .xls, from BIFF8 records written here in a compound document written by libgsf,
// committed workbooks made by other writers (see data/make_workbooks.py), sheet XML cut to
// what a case shows, and hostile files that must end in a refusal with nothing written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "ConversionTestSupport.h"
#include "EngineFixture.h"
#include "XlsBuilder.h"
#include "app/core/workbook/Workbook.h"
#include "app/core/workbook/WorkbookToIIF.h"
#include "app/core/workbook/XlsReader.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Locale.h"

namespace tessaline::workbook {
namespace {

namespace xls = testing_support::xls;
using testing_support::TempFolder;
using testing_support::TestData;

// Opens the workbook and renders it with the default WriteText. Without ok, a failed open fails
// the test and shows the path and error. With ok, the result goes back to the caller, who judges
// it. The text is rendered even after a failed open.
std::string SheetText(const std::string& path, bool* ok = nullptr) {
    TWorkbook book;
    std::string error;
    const bool opened = book.Open(path, &error);
    if (ok) *ok = opened;
    EXPECT_TRUE(opened || ok) << path << ": " << error;
    std::string text;
    book.WriteText(text);
    return text;
}

// Reads bare rows through ReadSheetXml, with no zip package around them, so no styles or shared
// strings exist and every number shows as General. A parse failure is reported with its error, but
// the text is still returned.
std::string SheetXmlText(const std::string& rows) {
    TWorkbook book;
    std::string error;
    EXPECT_TRUE(book.ReadSheetXml("<worksheet><sheetData>" + rows + "</sheetData></worksheet>", &error))
        << error;
    std::string text;
    book.WriteText(text);
    return text;
}

// A zip archive of the given parts, made with libzip.
std::string MakeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& parts) {
    int err = 0;
    // ZIP_TRUNCATE makes a reused path start from an empty archive.
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(z, nullptr);
    for (const auto& [name, bytes] : parts) {
        // With freep 0 libzip does not own the bytes, and it reads them only at zip_close, so
        // parts must outlive the close; the caller's vector does.
        zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE);
    }
    EXPECT_EQ(zip_close(z), 0);
    // Returns the path so calls can nest inside others.
    return path;
}

// The parts of a minimal workbook around one sheet XML, with a styles part when one is given.
std::vector<std::pair<std::string, std::string>> MinimalParts(const std::string& sheetXml,
                                                              const std::string& stylesXml = "") {
    // Builds the plain parts, then adds a styles relationship to the workbook relationships. That
    // part sits at index 2, as the list below orders it, so the insert depends on that order.
    if (!stylesXml.empty()) {
        auto parts = MinimalParts(sheetXml);
        parts[2].second.insert(
            parts[2].second.find("</Relationships>"),
            R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)");
        parts.emplace_back("xl/styles.xml", stylesXml);
        return parts;
    }
    // Four parts: package relationships pointing at the workbook, a workbook with one sheet S
    // under rId1, workbook relationships mapping rId1 to sheet1.xml, and the sheet itself.
    return {
        {"_rels/.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {"xl/workbook.xml",
         R"(<workbook xmlns:r="r"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)"},
        {"xl/worksheets/sheet1.xml", sheetXml},
    };
}

class WorkbookTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fixed locale and ANSI code page 1252 make number, date and ANSI output the same on
        // every machine; TearDown sets the code page back to 0.
        platform::SetLocale(platform::EnglishLocale());
        platform::SetAnsiCodePage(1252);
    }
    void TearDown() override { platform::SetAnsiCodePage(0); }

    // The book as a .xls file in the scratch folder.
    std::string XlsFile(const std::string& name, const xls::Book& book) const {
        return XlsFileOf(name, book.Stream());
    }
    std::string XlsFileOf(const std::string& name, const std::string& stream,
                          const char* streamName = "Workbook") const {
        const std::string path = folder_.File(name);
        // Tests that check refusals pass other stream names in place of the default "Workbook".
        EXPECT_TRUE(xls::WriteCompoundDocument(path, stream, streamName)) << path;
        return path;
    }

    // A workbook that must be refused: the reason, and no IIF file written.
    static void ExpectRefused(const std::string& path, const std::string& reason) {
        TWorkbook book;
        std::string error;
        // The reason needs only to appear within the error text.
        EXPECT_FALSE(book.Open(path, &error)) << path;
        EXPECT_NE(error.find(reason), std::string::npos) << path << ": " << error;
        const std::string target = IIFTargetName(path);
        // The save is also refused, with no overwrite callback, and must leave no target file
        // behind.
        EXPECT_EQ(SaveWorkbookAsIIF(path, target, nullptr), TIIFResult::Failed) << path;
        EXPECT_FALSE(platform::FileExists(target)) << target;
    }

    // A scratch folder for this test's files.
    TempFolder folder_;
};

// One workbook from libxlsxwriter with every kind of cell the IIF layout meets.
TEST_F(WorkbookTest, WrittenByLibxlsxwriter) {
    const std::string path = folder_.File("book.xlsx");
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* first = workbook_add_worksheet(wb, "First");
    lxw_worksheet* ws = workbook_add_worksheet(wb, "IIF");
    worksheet_write_string(first, 0, 0, "not the active sheet", nullptr);
    // The first sheet holds text, but the second is made active, so only IIF appears in the
    // output.
    worksheet_activate(ws);

    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "#,##0.00;(#,##0.00)");
    lxw_format* percent = workbook_add_format(wb);
    format_set_num_format_index(percent, 10);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "mm/dd/yyyy");
    lxw_format* time = workbook_add_format(wb);
    format_set_num_format(time, "h:mm AM/PM");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);

    // row 1: four values, so every line has four fields
    worksheet_write_string(ws, 0, 0, "!TRNS", nullptr);
    // Row 1 fills four columns, and every output line gets that many fields.
    worksheet_write_number(ws, 0, 1, 1234.5, nullptr);
    worksheet_write_number(ws, 0, 2, -1234.5, money);
    worksheet_write_number(ws, 0, 3, 0.125, percent);
    // row 2: one value; row 3 empty but hidden row 4 holds text
    worksheet_write_string(ws, 1, 0, "Tab\there", nullptr);
    lxw_datetime day = {2024, 2, 29, 0, 0, 0};
    lxw_datetime evening = {0, 0, 0, 18, 30, 0};
    worksheet_write_datetime(ws, 3, 0, &day, date);
    worksheet_write_datetime(ws, 3, 1, &evening, time);
    worksheet_write_string(ws, 3, 2, "5\"", nullptr);
    worksheet_write_string(ws, 3, 3, "line\r\nbreak", nullptr);
    // Row 4 and column C are hidden; their cells still appear in the text, so hiding changes
    // nothing.
    lxw_row_col_options hidden = {1, 0, 0};
    worksheet_set_row_opt(ws, 3, LXW_DEF_ROW_HEIGHT, nullptr, &hidden);
    worksheet_set_column_opt(ws, 2, 2, 10, nullptr, &hidden);
    // row 5: rich text, Booleans, a formula's cached value, a General fraction
    lxw_rich_string_tuple part1 = {bold, const_cast<char*>("Rich ")};
    lxw_rich_string_tuple part2 = {nullptr, const_cast<char*>("text")};
    lxw_rich_string_tuple* rich[] = {&part1, &part2, nullptr};
    worksheet_write_rich_string(ws, 4, 0, rich, nullptr);
    worksheet_write_boolean(ws, 4, 1, 1, nullptr);
    // The cached value 1/3 shows under General as 0.333333333.
    worksheet_write_formula_num(ws, 4, 2, "=1/3", nullptr, 1.0 / 3);
    worksheet_write_boolean(ws, 4, 3, 0, nullptr);
    // a styled empty cell past the last column does not widen the range
    worksheet_write_blank(ws, 5, 7, bold);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    // -1234.5 under the money format shows in parentheses. The empty row 3 keeps its four fields.
    // Fields holding a tab, a quote or a line break are quoted, with inner quotes doubled. The
    // rich runs join into one text.
    EXPECT_EQ(SheetText(path),
              "!TRNS\t1234.5\t(1,234.50)\t12.50%\n"
              "\"Tab\there\"\t\t\t\n"
              "\t\t\t\n"
              "02/29/2024\t6:30 PM\t\"5\"\"\"\t\"line\r\nbreak\"\n"
              "Rich text\tTRUE\t0.333333333\tFALSE\n");
}

TEST_F(WorkbookTest, SheetXmlCells) {
    struct Row {
        const char* name;
        std::string xml;
        std::string text;
    };
    // Entities and numeric references are decoded. Error texts pass through as written. A formula
    // shows its cached value, or nothing when it has none. Cells without r take the next column,
    // and rows without r take the next row. Rows and cells out of order are sorted. Leading empty
    // rows and columns stay as empty fields. Namespace prefixes are ignored. _xHHHH_ escapes
    // become characters, and _x005F_ keeps the following escape literal. CDATA text is taken as
    // is.
    const Row rows[] = {
        {"InlineStringWithEntities",
         R"(<row r="1"><c r="A1" t="inlineStr"><is><t>a &amp; b &#233;&#x20AC;</t></is></c></row>)",
         "a & b \u00e9\u20ac\n"},
        {"ErrorCell", R"(<row r="1"><c r="A1" t="e"><v>#DIV/0!</v></c><c r="B1" t="e"><v>#N/A</v></c></row>)",
         "#DIV/0!\t#N/A\n"},
        {"FormulaTextResult", R"(<row r="1"><c r="A1" t="str"><f>"A"&amp;"B"</f><v>AB</v></c></row>)",
         "AB\n"},
        {"FormulaWithoutCachedValueIsEmpty",
         R"(<row r="1"><c r="A1"><f>1+1</f></c><c r="B1"><v>2</v></c></row>)", "\t2\n"},
        {"CellsWithoutReferences", R"(<row><c><v>1</v></c><c><v>2</v></c></row><row><c><v>3</v></c></row>)",
         "1\t2\n3\t\n"},
        {"OutOfOrderCellsAreSorted",
         R"(<row r="2"><c r="B2"><v>4</v></c></row><row r="1"><c r="A1"><v>1</v></c></row>)", "1\t\n\t4\n"},
        {"LeadingEmptyRowsAndColumns", R"(<row r="3"><c r="C3"><v>9</v></c></row>)", "\t\t\n\t\t\n\t\t9\n"},
        {"PrefixedElements", R"(<x:row r="1"><x:c r="A1" t="b"><x:v>1</x:v></x:c></x:row>)", "TRUE\n"},
        {"EscapedControlCharacters",
         R"(<row r="1"><c r="A1" t="inlineStr"><is><t>a_x000D__x000A_b _x005F_x0041_</t></is></c></row>)",
         "\"a\r\nb _x0041_\"\n"},
        {"CdataText", R"(<row r="1"><c r="A1" t="inlineStr"><is><t><![CDATA[<raw>]]></t></is></c></row>)",
         "<raw>\n"},
        // One odd cell does not refuse the sheet.
        {"EmptySharedStringReferenceIsAnEmptyField",
         R"(<row r="1"><c r="A1" t="s"><v/></c><c r="B1"><v>2</v></c></row>)", "\t2\n"},
        {"NumbersPastTheDoubleRange",
         R"(<row r="1"><c r="A1"><v>1.797693134862316e+308</v></c><c r="B1"><v>-1e400</v></c>)"
         R"(<c r="C1"><v>1e-400</v></c><c r="D1"><v>0.)" +
             std::string(400, '0') + R"(1</v></c><c r="E1"><v>3</v></c></row>)",
         "#NUM!\t#NUM!\t0\t0\t3\n"},
        // ISO date text is the date's serial (General here: the sheet alone has no styles).
        {"IsoDateCellsAreSerials",
         R"(<row r="1"><c r="A1" t="d"><v>2024-01-31T12:00:00Z</v></c><c r="B1" t="d"><v>06:00</v></c>)"
         R"(<c r="C1" t="d"><v>1900-02-28</v></c><c r="D1" t="d"><v>soon</v></c></row>)",
         "45322.5\t0.25\t59\tsoon\n"},
    };
    // In the last two rows, values past the double range show #NUM!, while underflow shows 0. ISO
    // date text becomes a serial: 2024-01-31 noon is 45322.5, 06:00 is 0.25 and 1900-02-28 is 59.
    // Text that does not parse as a date, such as soon, is kept.
    for (const Row& row : rows) EXPECT_EQ(SheetXmlText(row.xml), row.text) << row.name;
}

// A sheet read in pieces: every kind of construct also where a piece ends.
TEST_F(WorkbookTest, LargeSheetAcrossPieces) {
    std::string rows, expected;
    // Each row mixes a comment, an entity, a character reference, CDATA and a styled empty C cell.
    // The expected text has only two fields per row, because the empty C cells add no column.
    for (int r = 1; r <= 40000; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"><!-- note --><c r=\"A" + n +
                "\" t=\"inlineStr\"><is><t>a&amp;b&#233;<![CDATA[<" + n + ">]]></t></is></c><c r=\"B" + n +
                "\"><v>" + n + ".5</v></c><c r=\"C" + n + "\" s=\"0\"/></row>";
        expected += "a&b\u00e9<" + n + ">\t" + n + ".5\n";
    }
    // Over 3 MiB of XML, so the sheet cannot come through in a single piece.
    ASSERT_GT(rows.size(), 3u << 20);
    EXPECT_EQ(SheetXmlText(rows), expected);
}

// Files made by other writers: openpyxl (1904 date system, inline strings), xlwt and Gnumeric (.xls).
TEST_F(WorkbookTest, CommittedWorkbooks) {
    // The 1904-system dates show as the right calendar days, so the date system is applied before
    // formatting.
    EXPECT_EQ(SheetText(TestData("workbook_openpyxl_1904_dates.xlsx")),
              "!TRNS\tDATE\tACCNT\tAMOUNT\tMEMO\n"
              "TRNS\t01/31/2024\tChecking\t-1,234.50\t\"Tab\there\"\n"
              "SPL\t2024-02-29\tGroceries\t1234.50\t\"5\"\"\"\n"
              "ENDTRNS\t\t\t\t\n");
    // The binary format with its number formats (the dates' "YYYY-MM-DD").
    EXPECT_EQ(SheetText(TestData("workbook_xlwt_values_and_dates.xls")),
              "!TRNS\tDATE\tACCNT\tAMOUNT\tMEMO\n"
              "TRNS\t2024-01-31\tChecking\t-1234.5\t\"Tab\there\"\n"
              "SPL\t2024-02-29\tCaf\u00e9\t1234.5\t42\n"
              "ENDTRNS\t\t\t\t\n");
    // Gnumeric's .xls: formula results (number, text, Boolean, error), Booleans, built-in
    // and own number formats.
    EXPECT_EQ(SheetText(TestData("workbook_gnumeric_formulas_and_booleans.xls")),
              "!TRNS\tDATE\tAMOUNT\tCLEARED\tMEMO\n"
              "TRNS\t01/31/2024\t(1,234.50)\tTRUE\tCaf\u00e9 2024\n"
              "SPL\t02/29/2024\t1,234.50\tTRUE\t#DIV/0!\n"
              "ENDTRNS\t36:00:00\t0.333333333\tFALSE\t#N/A\n");
}

// Untrusted workbooks end in a refusal, never in exhausted memory, disk or a crash.
TEST_F(WorkbookTest, HostileWorkbooksAreRefused) {
    // 8 MiB of one repeated character compresses to a tiny archive but expands past the reader's
    // limits.
    const std::string zeros(8u << 20, '0');
    const std::string bombSheet = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" +
                                  zeros + "</t></is></c></row></sheetData></worksheet>";
    const std::string bomb = MakeZip(folder_.File("bomb.xlsx"), MinimalParts(bombSheet));

    std::string good;
    platform::ReadFileBytes(
        MakeZip(
            folder_.File("good.xlsx"),
            MinimalParts(
                R"(<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData></worksheet>)")),
        good);
    // Half of a valid archive's bytes.
    const std::string truncated = folder_.Write("truncated.xlsx", good.substr(0, good.size() / 2));

    // The DOCTYPE declares an external entity, and the sheet is refused rather than the entity
    // being read.
    const std::string dtd = MakeZip(
        folder_.File("dtd.xlsx"),
        MinimalParts(
            R"(<?xml version="1.0"?><!DOCTYPE worksheet [<!ENTITY x SYSTEM "file:///etc/passwd">]>)"
            R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&x;</t></is></c></row></sheetData></worksheet>)"));
    // A cell at XFD1048576 stretches the used range over the whole sheet.
    const std::string huge = MakeZip(
        folder_.File("huge.xlsx"),
        MinimalParts(R"(<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c></row>)"
                     R"(<row r="1048576"><c r="XFD1048576"><v>2</v></c></row></sheetData></worksheet>)"));
    // A shared string index 7 with no shared strings part at all.
    const std::string badIndex = MakeZip(
        folder_.File("badindex.xlsx"),
        MinimalParts(
            R"(<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>7</v></c></row></sheetData></worksheet>)"));
    // The sheet stored with a compression method libzip does not know: the part cannot be opened.
    std::string unknownMethod = good;
    // In a zip, the compression method field is 10 bytes into a central directory header and 8
    // into a local header, and the file name starts 46 and 30 bytes in. Only the entries named for
    // the sheet are changed, and each search resumes 4 bytes past the last signature found.
    for (const auto& [signature, methodAt, nameAt] :
         {std::tuple{std::string("PK\1\2"), 10, 46}, std::tuple{std::string("PK\3\4"), 8, 30}})
        for (size_t at = unknownMethod.find(signature); at != std::string::npos;
             at = unknownMethod.find(signature, at + 4))
            if (unknownMethod.compare(at + nameAt, 24, "xl/worksheets/sheet1.xml") == 0)
                unknownMethod[at + methodAt] = '\x5A';
    const std::string unknownCompression = folder_.Write("method.xlsx", unknownMethod);
    const std::string text = folder_.Write("notes.xlsx", "just text, not a workbook");
    // Eight leading bytes and then junk. The expected reason is "damaged workbook" rather than
    // "not a workbook", so these bytes get the file past the format check.
    const std::string fakeXls =
        folder_.Write("fake.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "junk");

    const std::pair<std::string, std::string> cases[] = {
        {bomb, "limits"},
        {truncated, "damaged archive"},
        {dtd, "damaged sheet"},
        {huge, "used range too large"},
        {badIndex, "shared string"},
        {unknownCompression, "sheet missing"},
        {text, "not a workbook"},
        {fakeXls, "damaged workbook"},
        {folder_.File("missing.xlsx"), "cannot read"},
    };
    for (const auto& [path, reason] : cases) ExpectRefused(path, reason);
    // A fresh workbook still opens the archive that the truncated copy was cut from.
    EXPECT_TRUE(TWorkbook().Open(folder_.File("good.xlsx")));
}

// The cells of a .xls sheet: every value record, formula results, number formats and
// blank cells. XF 0 is General, 1 "0.00", 2 built-in 10 (0.00%), 3 "yyyy-mm-dd hh:mm", 4 "@".
TEST_F(WorkbookTest, XlsCells) {
    using namespace xls;
    struct Row {
        const char* name;
        std::string cells;
        std::string text;
    };
    // RkInt(12345, true) shows as 123.45, and RkDouble(1.5, true) as 0.015, so the flag divides by
    // 100. XF 1 turns 0.5 into 0.50. MulRk starts at column 1, so column 0 stays empty. The three
    // FormulaSpecial results give a Boolean, an error and an empty field. A text result found
    // later in the stream, after a record in between, still lands in its formula's cell.
    const Row rows[] = {
        {"NumberAndRk",
         Number(0, 0, 0, 1234.5) + Rk(0, 1, 0, RkInt(-7)) + Rk(0, 2, 0, RkInt(12345, true)) +
             Rk(0, 3, 1, RkDouble(0.5)) + Rk(0, 4, 0, RkDouble(1.5, true)),
         "1234.5\t-7\t123.45\t0.50\t0.015\n"},
        {"MulRkWithAStylePerCell", MulRk(0, 1, {{0, RkInt(1)}, {1, RkInt(2)}, {2, RkInt(3, true)}}),
         "\t1\t2.00\t3.00%\n"},
        {"BooleansAndErrors",
         Bool(0, 0, 0, true) + Bool(0, 1, 0, false) + Error(0, 2, 0, 0x07) + Error(0, 3, 0, 0x2A),
         "TRUE\tFALSE\t#DIV/0!\t#N/A\n"},
        {"FormulaResults",
         FormulaNumber(0, 0, 1, 2.0 / 3) + FormulaText(0, 1, 0, "Caf\u00e9 \u4e2d") +
             FormulaSpecial(0, 2, 0, 1, 1) + FormulaSpecial(0, 3, 0, 2, 0x17) + FormulaSpecial(0, 4, 0, 3) +
             Number(0, 5, 0, 6),
         "0.67\tCaf\u00e9 \u4e2d\tTRUE\t#REF!\t\t6\n"},
        {"FormulaTextAfterSharedFormula",
         FormulaSpecial(0, 0, 0, 0) + Record(0x04BC, std::string(10, '\0')) +
             Record(0x0207, String16("shared")),
         "shared\n"},
        {"LabelAndSharedString", Label(0, 0, 0, "inline \u20ac") + LabelSst(0, 1, 4, 0),
         "inline \u20ac\tfirst\n"},
        {"BlankCellsHoldNothing", Blank(0, 5, 1) + Number(0, 0, 0, 1) + MulBlank(1, 0, 9, 1), "1\n"},
        {"NoNumberIsAnError", Number(0, 0, 0, std::nan("")) + Rk(0, 1, 0, 0x7FF00000u), "#NUM!\t#NUM!\n"},
        {"EmbeddedChartSkipped",
         Number(0, 0, 0, 1) + Bof(0x0020) + Number(5, 5, 0, 9) + Eof() + Number(1, 0, 0, 2), "1\n2\n"},
        {"DateAndTime", Number(0, 0, 3, 45322.75), "2024-01-31 18:00\n"},
        {"OutOfOrderAndRepeatedCells", Number(1, 1, 0, 4) + Number(0, 0, 0, 1) + Number(0, 0, 0, 3),
         "3\t\n\t4\n"},
    };
    // Each row gets a fresh book. XfFormats maps XF index to format id, and LabelSst index 0
    // refers to "first".
    for (const Row& row : rows) {
        Book book;
        book.Formats = {{164, "yyyy-mm-dd hh:mm"}};
        book.XfFormats = {0, 2, 10, 164, 49};
        book.Strings = {{"first"}};
        book.Sheets = {{"IIF", row.cells}};
        EXPECT_EQ(SheetText(XlsFile(std::string(row.name) + ".xls", book)), row.text) << row.name;
    }
}

// The active sheet (WINDOW1) and the 1904 date system (DATEMODE).
TEST_F(WorkbookTest, XlsActiveSheetAnd1904Dates) {
    // In the 1904 system serial 0 is 1904-01-01. 45322 - 1462 gives 2024-01-31, the day that 45322
    // is in the 1900 system.
    xls::Book book;
    book.Date1904 = true;
    book.ActiveSheet = 1;
    book.Formats = {{164, "yyyy-mm-dd"}};
    book.XfFormats = {0, 164};
    book.Sheets = {{"First", xls::Label(0, 0, 0, "not the active sheet")},
                   {"IIF", xls::Number(0, 0, 1, 0) + xls::Number(0, 1, 1, 45322 - 1462)}};
    EXPECT_EQ(SheetText(XlsFile("active.xls", book)), "1904-01-01\t2024-01-31\n");
    // An active sheet index past the sheet count falls back to the first sheet.
    book.ActiveSheet = 7;  // no such sheet: the first
    EXPECT_EQ(SheetText(XlsFile("first.xls", book)), "not the active sheet\n");
}

// Shared strings split across CONTINUE records at every place: characters cut in two go on
// after a flag byte of their own (8-bit or UTF-16), formatting runs and phonetic bytes run on.
TEST_F(WorkbookTest, XlsSharedStringsAcrossContinue) {
    const std::vector<xls::SstString> strings = {
        {"plain text long enough to be cut"},
        {"Caf\u00e9 cr\u00e8me br\u00fbl\u00e9e"},
        {"\u4e2d\u6587, then text that fits 8 bits"},
        {"rich", 3, 0},
        {"phonetic \u3042", 0, 10},
        {"runs and phonetic", 2, 7},
        {""},
        {"a pair \U0001F600 in UTF-16"},
    };
    xls::Book book;
    std::string cells, expected;
    // String i goes to row i, column 0, by its index, so the expected text has one line per string
    // in order.
    for (uint16_t i = 0; i < strings.size(); ++i) {
        cells += xls::LabelSst(i, 0, 0, i);
        expected += strings[i].Text + "\n";
    }
    book.Strings = strings;
    book.Sheets = {{"IIF", cells}};
    // From 8224, the largest BIFF8 record body, down to 9 bytes, so the cuts fall inside string
    // headers, characters, runs and phonetic data.
    for (size_t piece : {8224, 64, 23, 17, 12, 11, 10, 9}) {
        book.SstMaxBody = piece;
        EXPECT_EQ(SheetText(XlsFile("sst" + std::to_string(piece) + ".xls", book)), expected) << piece;
    }
}

// DIMENSIONS is only a hint: a small file that claims the whole sheet is read at its size.
TEST_F(WorkbookTest, XlsDimensionsAreOnlyAHint) {
    xls::Book book;
    // The record claims 65536 rows and 256 columns. Trusted, that would far exceed MaxFields 1000,
    // yet the sheet opens at its real one row and one column.
    book.Sheets = {{"IIF", xls::Dimensions(65536, 256) + xls::Number(0, 0, 0, 1)}};
    TWorkbookLimits limits;
    limits.MaxFields = 1000;
    TWorkbook workbook(limits);
    std::string error;
    ASSERT_TRUE(workbook.Open(XlsFile("claims_every_cell.xls", book), &error)) << error;
    EXPECT_EQ(workbook.LastRow(), 1u);
    EXPECT_EQ(workbook.LastColumn(), 1u);
}

// One table of number formats, a built-in id or a code of the workbook's own, read alike
// from .xlsx and .xls.
TEST_F(WorkbookTest, FormatsReadAlikeFromXlsxAndXls) {
    struct Row {
        const char* name;
        int id;  // -1: the code
        const char* code;
        double value;
        const char* text;
    };
    const Row rows[] = {
        {"General", 0, nullptr, 1.0 / 3, "0.333333333"},
        {"BuiltInThousands", 3, nullptr, 1234567, "1,234,567"},
        {"BuiltInPercent", 10, nullptr, 0.125, "12.50%"},
        {"BuiltInShortDate", 14, nullptr, 45322, "1/31/2024"},
        {"BuiltInDayMonthYear", 15, nullptr, 45322, "31-Jan-24"},
        {"BuiltInTime", 20, nullptr, 0.75, "18:00"},
        {"BuiltInElapsedHours", 46, nullptr, 1.5, "36:00:00"},
        {"BuiltInNegativeInBrackets", 39, nullptr, -1234.5, "(1,234.50)"},
        {"OwnMoney", -1, "#,##0.00;-#,##0.00", -1234.5, "-1,234.50"},
        {"OwnDate", -1, "yyyy-mm-dd", 45322, "2024-01-31"},
        {"OwnLiteral", -1, "0.0\" kg\"", 2.26, "2.3 kg"},
    };
    const std::string xlsxPath = folder_.File("formats.xlsx");
    lxw_workbook* wb = workbook_new(xlsxPath.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "IIF");
    xls::Book book;
    book.XfFormats = {0};
    std::string cells, expected;
    // Each row writes one xlsx cell in row r with its own format, and one xls NUMBER in row r with
    // XF r + 1. XF 0 stays General. Built-in ids are used as they are, and each own code gets id
    // 164 + r. For example, OwnLiteral is row 10, with id 174 and XF 11, and 2.26 under 0.0 rounds
    // to 2.3 before " kg".
    for (uint16_t r = 0; r < std::size(rows); ++r) {
        const Row& row = rows[r];
        lxw_format* format = workbook_add_format(wb);
        if (row.code)
            format_set_num_format(format, row.code);
        else
            format_set_num_format_index(format, static_cast<uint8_t>(row.id));
        worksheet_write_number(ws, r, 0, row.value, format);
        const uint16_t id = row.code ? static_cast<uint16_t>(164 + r) : static_cast<uint16_t>(row.id);
        if (row.code) book.Formats.emplace_back(id, row.code);
        book.XfFormats.push_back(id);
        cells += xls::Number(r, 0, static_cast<uint16_t>(r + 1), row.value);
        expected += std::string(row.text) + "\n";
    }
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    book.Sheets = {{"IIF", cells}};
    EXPECT_EQ(SheetText(xlsxPath), expected);
    // Both files must produce the same text, line for line.
    EXPECT_EQ(SheetText(XlsFile("formats.xls", book)), expected);
}

// Where the first record of `type` starts in a stream.
size_t RecordAt(const std::string& stream, uint16_t type) {
    // Each record is a little-endian 2-byte type, then a 2-byte body length, then the body, so the
    // walk steps 4 + length. It gives npos when no such type appears or when the next header would
    // run past the end.
    for (size_t at = 0; at + 4 <= stream.size();) {
        const auto u16 = [&](size_t i) {
            return static_cast<uint16_t>(static_cast<unsigned char>(stream[i]) |
                                         static_cast<unsigned char>(stream[i + 1]) << 8);
        };
        if (u16(at) == type) return at;
        at += 4 + u16(at + 2);
    }
    return std::string::npos;
}

// Damaged, older and encrypted .xls files end in a refusal, never in a read outside the file.
TEST_F(WorkbookTest, HostileXlsAreRefused) {
    using namespace xls;
    Book good;
    good.Strings = {{"only"}};
    good.Sheets = {{"IIF", LabelSst(0, 0, 0, 0) + Number(0, 1, 0, 2)}};
    const std::string stream = good.Stream();  // ends in NUMBER (18 bytes), EOF (4)
    // A copy of the good book with only the sheet's cells replaced.
    const auto withCells = [&](const std::string& cells) {
        Book book = good;
        book.Sheets[0].Cells = cells;
        return book.Stream();
    };
    // Clears the built shared strings, so the given records are the only SST in the globals.
    const auto withGlobals = [&](const std::string& records) {
        Book book = good;
        book.Strings.clear();
        book.ExtraGlobals = records;
        return book.Stream();
    };
    std::string farSheet = stream;
    // The first body bytes of the first record of that type get a value far beyond the stream,
    // which the sheet_beyond_stream case expects.
    farSheet.replace(RecordAt(stream, 0x0085) + 4, 4, U32(0x7FFFFF00));
    std::string biff5 = stream;
    // Replaces the first two body bytes of the stream's first record, which the biff5 case expects
    // to be read as BIFF5.
    biff5.replace(4, 2, U16(0x0500));
    std::string pastEnd = stream;
    pastEnd.replace(pastEnd.size() - 2, 2, U16(100));  // the EOF claims 100 bytes
    // An SST whose one string claims 40 characters but holds only nine bytes.
    const std::string sstHeader = Record(0x00FC, U32(1) + U32(1) + U16(40) + U8(0) + "cut short");
    // A 6-character string with three characters in the SST, then an empty CONTINUE that lacks the
    // flag byte the rest needs.
    const std::string sstNoFlag =
        Record(0x00FC, U32(1) + U32(1) + U16(6) + U8(0) + "abc") + Record(0x003C, "");

    struct Case {
        const char* name;
        std::string stream;
        const char* reason;
        const char* streamName = "Workbook";
    };
    // Each case changes one thing. Cutting 6 bytes breaks the last NUMBER, while cutting only the
    // 4-byte EOF ends the sheet early. Other cases cover a column far past the sheet, a NUMBER
    // with a 4-byte body, a 13-byte MULRK, a LABEL claiming 9 characters while holding 2, a stream
    // named Book or Other, a lone older-format record, and an encryption record among the globals.
    const Case cases[] = {
        {"record_cut", stream.substr(0, stream.size() - 6), "damaged record"},
        {"no_eof", stream.substr(0, stream.size() - 4), "sheet ends early"},
        {"record_past_end", pastEnd, "damaged record"},
        {"shared_string_index", withCells(LabelSst(0, 0, 0, 1)), "shared string index"},
        {"shared_string_cut", withGlobals(sstHeader), "damaged shared strings"},
        {"continue_without_flag", withGlobals(sstNoFlag), "damaged shared strings"},
        {"column_beyond_sheet", withCells(Number(0, 20000, 0, 1)), "bad cell reference"},
        {"short_number", withCells(Record(0x0203, U16(0) + U16(0))), "damaged number"},
        {"mulrk_length", withCells(Record(0x00BD, std::string(13, '\0'))), "damaged number"},
        {"label_cut", withCells(Record(0x0204, U16(0) + U16(0) + U16(0) + U16(9) + U8(0) + "ab")),
         "damaged text"},
        {"sheet_beyond_stream", farSheet, "active sheet not found"},
        {"biff5", biff5, "BIFF5"},
        {"biff5_stream_name", stream, "BIFF5", "Book"},
        {"biff4", Record(0x0409, U16(0) + U16(0x0010)) + Eof(), "Excel 2 to 4"},
        {"encrypted", withGlobals(Record(0x002F, U16(1) + std::string(52, '\x5A'))), "encrypted"},
        {"no_workbook_stream", stream, "no workbook stream", "Other"},
    };
    for (const Case& c : cases)
        ExpectRefused(XlsFileOf(std::string(c.name) + ".xls", c.stream, c.streamName), c.reason);

    // The compound document itself cut short; the stream and the file read from memory.
    std::string file;
    ASSERT_TRUE(platform::ReadFileBytes(XlsFileOf("good.xls", stream), file));
    // A compound document cut in half.
    ExpectRefused(folder_.Write("file_cut.xls", file.substr(0, file.size() / 2)), "damaged");
    TWorkbook book;
    std::string error;
    // Reading the raw stream directly gives exactly the same error as the record_cut case.
    EXPECT_FALSE(ReadXlsStream(stream.substr(0, stream.size() - 6), book, &error));
    EXPECT_EQ(error, "damaged record");
    // The same book is reused after the failed read, and its text holds only the good content.
    ASSERT_TRUE(ReadXlsBytes(file, book, &error)) << error;
    std::string text;
    book.WriteText(text);
    EXPECT_EQ(text, "only\t2\n");
}

// Date cells written as ISO text show under their number format, in either date system.
TEST_F(WorkbookTest, IsoDateCellsUnderTheirFormat) {
    // XF 1 uses own format 164, and XF 2 uses built-in 14.
    const std::string styles =
        R"(<styleSheet><numFmts><numFmt numFmtId="164" formatCode="yyyy-mm-dd hh:mm"/></numFmts>)"
        R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="14"/></cellXfs></styleSheet>)";
    // The 0.250 seconds in A1 vanish under hh:mm; C1 is serial 0 in the 1904 system.
    const std::string sheet =
        R"(<worksheet><sheetData><row r="1"><c r="A1" t="d" s="1"><v>2024-01-31T10:30:00.250</v></c>)"
        R"(<c r="B1" t="d" s="2"><v>2024-02-29</v></c><c r="C1" t="d" s="1"><v>1904-01-01T00:00:00</v></c>)"
        R"(</row></sheetData></worksheet>)";
    auto parts = MinimalParts(sheet, styles);
    EXPECT_EQ(SheetText(MakeZip(folder_.File("dates1900.xlsx"), parts)),
              "2024-01-31 10:30\t2/29/2024\t1904-01-01 00:00\n");
    // Adds date1904 to workbook.xml, which is parts[1]. The output is unchanged, so ISO text is
    // turned into the workbook's own serial and shown back as the same date.
    parts[1].second.insert(parts[1].second.find("<sheets>"), R"(<workbookPr date1904="1"/>)");
    EXPECT_EQ(SheetText(MakeZip(folder_.File("dates1904.xlsx"), parts)),
              "2024-01-31 10:30\t2/29/2024\t1904-01-01 00:00\n");
}

// The text goes out in pieces as it is made, and stops at the cap: nothing past it is
// handed over, and the file command writes nothing.
TEST_F(WorkbookTest, TextStopsAtItsCap) {
    // 2000 rows of 1000 double quotes: about 4 MB once the quotes are doubled, though the
    // texts alone take 2 MB.
    std::string rows;
    // Doubled quotes plus the two around each field and the newline make 2003 bytes a row, so 2000
    // rows are 4,006,000 bytes.
    for (int r = 1; r <= 2000; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c t=\"inlineStr\"><is><t>" + std::string(1000, '"') +
                "</t></is></c></row>";
    TWorkbook book;
    ASSERT_TRUE(book.ReadSheetXml("<worksheet><sheetData>" + rows + "</sheetData></worksheet>"));
    std::vector<size_t> pieces;
    const auto count = [&pieces](std::string_view piece) {
        pieces.push_back(piece.size());
        return true;
    };
    std::string error;
    // 4,006,000 bytes do not fit under a 3 MiB cap.
    EXPECT_FALSE(book.WriteText(count, '\t', 0, 3u << 20, &error));
    EXPECT_EQ(error, "text beyond the limits");
    size_t handed = 0;
    for (size_t n : pieces) handed += n;
    EXPECT_GE(pieces.size(), 2u);  // handed on as it was made
    EXPECT_LE(handed, 3u << 20);
    pieces.clear();
    // With a 5 MiB cap every row is handed over, 2000 × 2003 bytes in all.
    EXPECT_TRUE(book.WriteText(count, '\t', 1252, 5u << 20, &error));
    handed = 0;
    for (size_t n : pieces) handed += n;
    EXPECT_EQ(handed, 2000u * 2003);
    // A sink that returns false stops the write with its own error.
    EXPECT_FALSE(book.WriteText([](std::string_view) { return false; }, '\t', 0, UINT64_MAX, &error));
    EXPECT_EQ(error, "cannot write the text");

    // A small workbook whose rows repeat one long shared string: refused before anything
    // is written, and an existing target stays as it was.
    const std::string sst = R"(<sst><si><t>)" + std::string(1000, 'x') + R"(</t></si></sst>)";
    std::string sheet = "<worksheet><sheetData>";
    // Each row has two references to the same 1000-character string, so the text comes to 200 ×
    // (1000 + 1 + 1000 + 1) = 400,400 bytes.
    for (int r = 1; r <= 200; ++r)
        sheet += "<row r=\"" + std::to_string(r) + "\"><c t=\"s\"><v>0</v></c><c t=\"s\"><v>0</v></c></row>";
    sheet += "</sheetData></worksheet>";
    auto parts = MinimalParts(sheet);
    // Links the shared strings part from the workbook relationships, which sit at parts[2].
    parts[2].second.insert(
        parts[2].second.find("</Relationships>"),
        R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)");
    parts.emplace_back("xl/sharedStrings.xml", sst);
    const std::string source = MakeZip(folder_.File("repeated.xlsx"), parts);
    // The target already exists with "old", so the overwrite callback is asked and always answers
    // yes.
    const std::string target = folder_.Write("repeated.IIF", "old");
    TWorkbookLimits limits;
    // 300,000 is below 400,400, so the save is refused before the target is touched.
    limits.MaxTextBytes = 300'000;
    EXPECT_EQ(SaveWorkbookAsIIF(
                  source, target, [](const std::string&) { return true; }, &error, limits),
              TIIFResult::Failed);
    EXPECT_EQ(error, "text beyond the limits");
    std::string bytes;
    platform::ReadFileBytes(target, bytes);
    EXPECT_EQ(bytes, "old");
    // 500,000 leaves room for all 400,400 bytes.
    limits.MaxTextBytes = 500'000;
    EXPECT_EQ(SaveWorkbookAsIIF(
                  source, target, [](const std::string&) { return true; }, &error, limits),
              TIIFResult::Created);
    platform::ReadFileBytes(target, bytes);
    EXPECT_EQ(bytes.size(), 200u * 2002);
    size_t files = 0;
    // Only repeated.xlsx and repeated.IIF may remain in the folder.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.Path())) ++files;
    EXPECT_EQ(files, 2u);  // no temporary file left behind
}

// A FIFO (or any path that is no regular file) is refused at once, as workbook and as target.
TEST_F(WorkbookTest, FifoIsRefusedWithoutWaiting) {
    const std::string pipe = folder_.File("pipe.xlsx");
    // Opening a FIFO for reading blocks until a writer appears, so this test would hang if the
    // reader opened it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    TWorkbook book;
    std::string error;
    EXPECT_FALSE(book.Open(pipe, &error));
    EXPECT_EQ(error, "cannot read the file");
    EXPECT_EQ(SaveWorkbookAsIIF(pipe, IIFTargetName(pipe), nullptr), TIIFResult::Failed);

    const std::string source = MakeZip(
        folder_.File("good.xlsx"),
        MinimalParts(
            R"(<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData></worksheet>)"));
    const std::string targetPipe = IIFTargetName(source);
    // Opening a FIFO for writing blocks until a reader appears, so the target must be refused
    // before any open.
    ASSERT_EQ(::mkfifo(targetPipe.c_str(), 0600), 0);
    EXPECT_EQ(SaveWorkbookAsIIF(source, targetPipe, [](const std::string&) { return true; }),
              TIIFResult::Failed);
}

// The whole save: target name, overwrite question, ANSI text, the old file kept when the
// user declines.
TEST_F(WorkbookTest, SaveAsIIF) {
    // The extension is replaced with .IIF; a name without one gains .IIF, and a dot in the folder
    // name is not taken for an extension.
    EXPECT_EQ(IIFTargetName("/a/book.xlsx"), "/a/book.IIF");
    EXPECT_EQ(IIFTargetName("/a.d/book"), "/a.d/book.IIF");

    const std::string source = folder_.File("cafe.xlsx");
    MakeZip(
        source,
        MinimalParts(
            R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>Caf&#233; &#x4E2D;</t></is></c></row></sheetData></worksheet>)"));
    const std::string target = IIFTargetName(source);
    std::vector<std::string> asked;
    // Builds an overwrite callback that records each name it is asked about and gives the fixed
    // answer.
    const auto answer = [&asked](bool yes) {
        return [&asked, yes](const std::string& name) {
            asked.push_back(name);
            return yes;
        };
    };
    // No target exists yet, so no question is asked.
    EXPECT_EQ(SaveWorkbookAsIIF(source, target, answer(true)), TIIFResult::Created);
    EXPECT_TRUE(asked.empty());
    std::string bytes;
    platform::ReadFileBytes(target, bytes);
    EXPECT_EQ(bytes, "Caf\xE9 ?\n");  // code page 1252, "?" for what it lacks

    // Now the target exists: declining returns Declined, keeps "old", and asks exactly once, with
    // the target path.
    folder_.Write("cafe.IIF", "old");
    EXPECT_EQ(SaveWorkbookAsIIF(source, target, answer(false)), TIIFResult::Declined);
    platform::ReadFileBytes(target, bytes);
    EXPECT_EQ(bytes, "old");
    EXPECT_EQ(asked, std::vector<std::string>{target});
    EXPECT_EQ(SaveWorkbookAsIIF(source, target, answer(true)), TIIFResult::Created);
    platform::ReadFileBytes(target, bytes);
    EXPECT_EQ(bytes, "Caf\xE9 ?\n");
}

}  // namespace
}  // namespace tessaline::workbook
