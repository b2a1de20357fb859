// Workbooks to IIF text: workbooks made here by a real writer of the format (libxlsxwriter),
// committed workbooks made by other writers (see data/make_workbooks.py), sheet XML cut to
// what a case shows, and hostile files that must end in a refusal with nothing written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "ConversionTestSupport.h"
#include "EngineFixture.h"
#include "app/core/workbook/Workbook.h"
#include "app/core/workbook/WorkbookToIIF.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Locale.h"

namespace tessaline::workbook {
namespace {

using testing_support::TempFolder;
using testing_support::TestData;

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
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(z, nullptr);
    for (const auto& [name, bytes] : parts) {
        zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE);
    }
    EXPECT_EQ(zip_close(z), 0);
    return path;
}

// The parts of a minimal workbook around one sheet XML, with a styles part when one is given.
std::vector<std::pair<std::string, std::string>> MinimalParts(const std::string& sheetXml,
                                                              const std::string& stylesXml = "") {
    if (!stylesXml.empty()) {
        auto parts = MinimalParts(sheetXml);
        parts[2].second.insert(
            parts[2].second.find("</Relationships>"),
            R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)");
        parts.emplace_back("xl/styles.xml", stylesXml);
        return parts;
    }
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
        platform::SetLocale(platform::EnglishLocale());
        platform::SetAnsiCodePage(1252);
    }
    void TearDown() override { platform::SetAnsiCodePage(0); }
    TempFolder folder_;
};

// One workbook from libxlsxwriter with every kind of cell the IIF layout meets.
TEST_F(WorkbookTest, WrittenByLibxlsxwriter) {
    const std::string path = folder_.File("book.xlsx");
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* first = workbook_add_worksheet(wb, "First");
    lxw_worksheet* ws = workbook_add_worksheet(wb, "IIF");
    worksheet_write_string(first, 0, 0, "not the active sheet", nullptr);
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
    lxw_row_col_options hidden = {1, 0, 0};
    worksheet_set_row_opt(ws, 3, LXW_DEF_ROW_HEIGHT, nullptr, &hidden);
    worksheet_set_column_opt(ws, 2, 2, 10, nullptr, &hidden);
    // row 5: rich text, Booleans, a formula's cached value, a General fraction
    lxw_rich_string_tuple part1 = {bold, const_cast<char*>("Rich ")};
    lxw_rich_string_tuple part2 = {nullptr, const_cast<char*>("text")};
    lxw_rich_string_tuple* rich[] = {&part1, &part2, nullptr};
    worksheet_write_rich_string(ws, 4, 0, rich, nullptr);
    worksheet_write_boolean(ws, 4, 1, 1, nullptr);
    worksheet_write_formula_num(ws, 4, 2, "=1/3", nullptr, 1.0 / 3);
    worksheet_write_boolean(ws, 4, 3, 0, nullptr);
    // a styled empty cell past the last column does not widen the range
    worksheet_write_blank(ws, 5, 7, bold);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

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
    for (const Row& row : rows) EXPECT_EQ(SheetXmlText(row.xml), row.text) << row.name;
}

// A sheet read in pieces: every kind of construct also where a piece ends.
TEST_F(WorkbookTest, LargeSheetAcrossPieces) {
    std::string rows, expected;
    for (int r = 1; r <= 40000; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"><!-- note --><c r=\"A" + n +
                "\" t=\"inlineStr\"><is><t>a&amp;b&#233;<![CDATA[<" + n + ">]]></t></is></c><c r=\"B" + n +
                "\"><v>" + n + ".5</v></c><c r=\"C" + n + "\" s=\"0\"/></row>";
        expected += "a&b\u00e9<" + n + ">\t" + n + ".5\n";
    }
    ASSERT_GT(rows.size(), 3u << 20);
    EXPECT_EQ(SheetXmlText(rows), expected);
}

// Files made by other writers: openpyxl (1904 date system, inline strings) and xlwt (.xls).
TEST_F(WorkbookTest, CommittedWorkbooks) {
    EXPECT_EQ(SheetText(TestData("workbook_openpyxl_1904_dates.xlsx")),
              "!TRNS\tDATE\tACCNT\tAMOUNT\tMEMO\n"
              "TRNS\t01/31/2024\tChecking\t-1,234.50\t\"Tab\there\"\n"
              "SPL\t2024-02-29\tGroceries\t1234.50\t\"5\"\"\"\n"
              "ENDTRNS\t\t\t\t\n");
    // The binary format gives values, texts and dates; dates show in the locale's short form.
    EXPECT_EQ(SheetText(TestData("workbook_xlwt_values_and_dates.xls")),
              "!TRNS\tDATE\tACCNT\tAMOUNT\tMEMO\n"
              "TRNS\t1/31/2024\tChecking\t-1234.5\t\"Tab\there\"\n"
              "SPL\t2/29/2024\tCaf\u00e9\t1234.5\t42\n"
              "ENDTRNS\t\t\t\t\n");
}

// Untrusted workbooks end in a refusal, never in exhausted memory, disk or a crash.
TEST_F(WorkbookTest, HostileWorkbooksAreRefused) {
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
    const std::string truncated = folder_.Write("truncated.xlsx", good.substr(0, good.size() / 2));

    const std::string dtd = MakeZip(
        folder_.File("dtd.xlsx"),
        MinimalParts(
            R"(<?xml version="1.0"?><!DOCTYPE worksheet [<!ENTITY x SYSTEM "file:///etc/passwd">]>)"
            R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&x;</t></is></c></row></sheetData></worksheet>)"));
    const std::string huge = MakeZip(
        folder_.File("huge.xlsx"),
        MinimalParts(R"(<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c></row>)"
                     R"(<row r="1048576"><c r="XFD1048576"><v>2</v></c></row></sheetData></worksheet>)"));
    const std::string badIndex = MakeZip(
        folder_.File("badindex.xlsx"),
        MinimalParts(
            R"(<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>7</v></c></row></sheetData></worksheet>)"));
    // The sheet stored with a compression method libzip does not know: the part cannot be opened.
    std::string unknownMethod = good;
    for (const auto& [signature, methodAt, nameAt] :
         {std::tuple{std::string("PK\1\2"), 10, 46}, std::tuple{std::string("PK\3\4"), 8, 30}})
        for (size_t at = unknownMethod.find(signature); at != std::string::npos;
             at = unknownMethod.find(signature, at + 4))
            if (unknownMethod.compare(at + nameAt, 24, "xl/worksheets/sheet1.xml") == 0)
                unknownMethod[at + methodAt] = '\x5A';
    const std::string unknownCompression = folder_.Write("method.xlsx", unknownMethod);
    const std::string text = folder_.Write("notes.xlsx", "just text, not a workbook");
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
    for (const auto& [path, reason] : cases) {
        TWorkbook book;
        std::string error;
        EXPECT_FALSE(book.Open(path, &error)) << path;
        EXPECT_NE(error.find(reason), std::string::npos) << path << ": " << error;
        const std::string target = IIFTargetName(path);
        EXPECT_EQ(SaveWorkbookAsIIF(path, target, nullptr), TIIFResult::Failed) << path;
        EXPECT_FALSE(platform::FileExists(target)) << target;
    }
    EXPECT_TRUE(TWorkbook().Open(folder_.File("good.xlsx")));
}

// Date cells written as ISO text show under their number format, in either date system.
TEST_F(WorkbookTest, IsoDateCellsUnderTheirFormat) {
    const std::string styles =
        R"(<styleSheet><numFmts><numFmt numFmtId="164" formatCode="yyyy-mm-dd hh:mm"/></numFmts>)"
        R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="14"/></cellXfs></styleSheet>)";
    const std::string sheet =
        R"(<worksheet><sheetData><row r="1"><c r="A1" t="d" s="1"><v>2024-01-31T10:30:00.250</v></c>)"
        R"(<c r="B1" t="d" s="2"><v>2024-02-29</v></c><c r="C1" t="d" s="1"><v>1904-01-01T00:00:00</v></c>)"
        R"(</row></sheetData></worksheet>)";
    auto parts = MinimalParts(sheet, styles);
    EXPECT_EQ(SheetText(MakeZip(folder_.File("dates1900.xlsx"), parts)),
              "2024-01-31 10:30\t2/29/2024\t1904-01-01 00:00\n");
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
    EXPECT_FALSE(book.WriteText(count, '\t', 0, 3u << 20, &error));
    EXPECT_EQ(error, "text beyond the limits");
    size_t handed = 0;
    for (size_t n : pieces) handed += n;
    EXPECT_GE(pieces.size(), 2u);  // handed on as it was made
    EXPECT_LE(handed, 3u << 20);
    pieces.clear();
    EXPECT_TRUE(book.WriteText(count, '\t', 1252, 5u << 20, &error));
    handed = 0;
    for (size_t n : pieces) handed += n;
    EXPECT_EQ(handed, 2000u * 2003);
    EXPECT_FALSE(book.WriteText([](std::string_view) { return false; }, '\t', 0, UINT64_MAX, &error));
    EXPECT_EQ(error, "cannot write the text");

    // A small workbook whose rows repeat one long shared string: refused before anything
    // is written, and an existing target stays as it was.
    const std::string sst = R"(<sst><si><t>)" + std::string(1000, 'x') + R"(</t></si></sst>)";
    std::string sheet = "<worksheet><sheetData>";
    for (int r = 1; r <= 200; ++r)
        sheet += "<row r=\"" + std::to_string(r) + "\"><c t=\"s\"><v>0</v></c><c t=\"s\"><v>0</v></c></row>";
    sheet += "</sheetData></worksheet>";
    auto parts = MinimalParts(sheet);
    parts[2].second.insert(
        parts[2].second.find("</Relationships>"),
        R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)");
    parts.emplace_back("xl/sharedStrings.xml", sst);
    const std::string source = MakeZip(folder_.File("repeated.xlsx"), parts);
    const std::string target = folder_.Write("repeated.IIF", "old");
    TWorkbookLimits limits;
    limits.MaxTextBytes = 300'000;
    EXPECT_EQ(SaveWorkbookAsIIF(
                  source, target, [](const std::string&) { return true; }, &error, limits),
              TIIFResult::Failed);
    EXPECT_EQ(error, "text beyond the limits");
    std::string bytes;
    platform::ReadFileBytes(target, bytes);
    EXPECT_EQ(bytes, "old");
    limits.MaxTextBytes = 500'000;
    EXPECT_EQ(SaveWorkbookAsIIF(
                  source, target, [](const std::string&) { return true; }, &error, limits),
              TIIFResult::Created);
    platform::ReadFileBytes(target, bytes);
    EXPECT_EQ(bytes.size(), 200u * 2002);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.Path())) ++files;
    EXPECT_EQ(files, 2u);  // no temporary file left behind
}

// A FIFO (or any path that is no regular file) is refused at once, as workbook and as target.
TEST_F(WorkbookTest, FifoIsRefusedWithoutWaiting) {
    const std::string pipe = folder_.File("pipe.xlsx");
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
    ASSERT_EQ(::mkfifo(targetPipe.c_str(), 0600), 0);
    EXPECT_EQ(SaveWorkbookAsIIF(source, targetPipe, [](const std::string&) { return true; }),
              TIIFResult::Failed);
}

// The whole save: target name, overwrite question, ANSI text, the old file kept when the
// user declines.
TEST_F(WorkbookTest, SaveAsIIF) {
    EXPECT_EQ(IIFTargetName("/a/book.xlsx"), "/a/book.IIF");
    EXPECT_EQ(IIFTargetName("/a.d/book"), "/a.d/book.IIF");

    const std::string source = folder_.File("cafe.xlsx");
    MakeZip(
        source,
        MinimalParts(
            R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>Caf&#233; &#x4E2D;</t></is></c></row></sheetData></worksheet>)"));
    const std::string target = IIFTargetName(source);
    std::vector<std::string> asked;
    const auto answer = [&asked](bool yes) {
        return [&asked, yes](const std::string& name) {
            asked.push_back(name);
            return yes;
        };
    };
    EXPECT_EQ(SaveWorkbookAsIIF(source, target, answer(true)), TIIFResult::Created);
    EXPECT_TRUE(asked.empty());
    std::string bytes;
    platform::ReadFileBytes(target, bytes);
    EXPECT_EQ(bytes, "Caf\xE9 ?\n");  // code page 1252, "?" for what it lacks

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
