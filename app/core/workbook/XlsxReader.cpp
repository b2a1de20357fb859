// The .xlsx/.xlsm reader: the package's relationships lead to the workbook part (date
// system, active sheet), its styles (each cell style's number format), the shared strings
// and the active sheet, which are scanned as they are decompressed.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <pugixml.hpp>
#include <vector>

#include "app/core/workbook/Workbook.h"
#include "app/core/workbook/XmlScanner.h"
#include "app/core/workbook/ZipReader.h"
#include "platform/DateValue.h"
#include "platform/Text.h"

namespace tessaline::workbook {
namespace {

// Row and column limits of a sheet; a reference or row number past them is refused rather than
// stored.
constexpr uint32_t kMaxRows = 1048576;
constexpr uint32_t kMaxCols = 16384;

bool ParseUInt(std::string_view s, uint64_t& v) {
    // The whole text must be the number: an empty string, a sign, trailing spaces or a value past
    // uint64 all give false.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// "B12" -> column 2, row 12; false when it is not a cell reference.
bool ParseCellRef(std::string_view ref, uint32_t& row, uint32_t& col) {
    // Letters are read first as a base-26 column with A = 1, so "AB" is 1 * 26 + 2 = 28.
    size_t i = 0;
    uint64_t c = 0;
    while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
        // OR-ing with 0x20 lower-cases an upper-case letter. Because c is checked against kMaxCols
        // after each letter, the next multiplication by 26 cannot overflow.
        c = c * 26 + static_cast<uint64_t>((ref[i] | 0x20) - 'a' + 1);
        if (c > kMaxCols) return false;
        ++i;
    }
    // A "$" is accepted only between the letters and the digits ("B$12"). A leading "$" leaves c
    // at 0, so the reference is refused.
    if (i < ref.size() && ref[i] == '$') ++i;
    uint64_t r = 0;
    if (c == 0 || !ParseUInt(ref.substr(i), r) || r == 0 || r > kMaxRows) return false;
    row = static_cast<uint32_t>(r);
    col = static_cast<uint32_t>(c);
    return true;
}

// One more than the power of ten of a decimal number's first significant digit, near
// enough to tell a number too large for a double (above 0) from one too small.
long long DecimalOrder(std::string_view s) {
    // A sign is skipped, leading zeros of the integer part add nothing, and each digit from the
    // first significant one adds 1, so "123.4" gives 3.
    const auto digit = [&s](size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
    size_t i = !s.empty() && s[0] == '-' ? 1 : 0;
    long long order = 0;
    bool significant = false;
    for (; digit(i); ++i) {
        significant = significant || s[i] != '0';
        order += significant;
    }
    // With no significant integer digit, each leading zero of the fraction lowers the order:
    // "0.001" gives -2.
    if (i < s.size() && s[i] == '.') {
        for (++i; digit(i) && !significant; ++i) {
            significant = s[i] != '0';
            order -= !significant;
        }
        while (digit(i)) ++i;
    }
    // The exponent is capped at 10^9 while digits are read, so a long exponent cannot overflow.
    // The sum then decides the case: "1e400" gives 1 + 400 = 401, too large, while "0.001e-400"
    // gives -402, too small.
    long long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        const bool negative = i < s.size() && s[i] == '-';
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        for (; digit(i); ++i) exponent = std::min(exponent * 10 + (s[i] - '0'), 1'000'000'000LL);
        if (negative) exponent = -exponent;
    }
    return order + exponent;
}

// Empty text is skipped as no value, TooLarge is stored as a #NUM! error, and Bad refuses the
// sheet.
enum class TNumberText { Number, Empty, TooLarge, Bad };

// A number cell's value. A number beyond the double's range is too large for the
// spreadsheet too (it shows #NUM!); one too small to hold is 0.
TNumberText ParseNumber(std::string_view s, double& v) {
    s = platform::TrimView(s);
    if (s.empty()) return TNumberText::Empty;
    // std::from_chars does not accept a leading '+', so it is dropped. A lone "+" then leaves the
    // text empty and is refused as Bad.
    if (s.front() == '+') s.remove_prefix(1);
    const char* end = s.data() + s.size();
    const auto r = std::from_chars(s.data(), end, v);
    if (r.ptr != end || s.empty()) return TNumberText::Bad;
    // On an out-of-range result, from_chars leaves v unchanged. That is why the underflow case
    // sets v to 0 itself, and why DecimalOrder alone tells overflow from underflow.
    if (r.ec == std::errc::result_out_of_range) {
        if (DecimalOrder(s) > 0) return TNumberText::TooLarge;
        v = 0;
        return TNumberText::Number;
    }
    if (r.ec != std::errc()) return TNumberText::Bad;
    // from_chars also reads "inf" and "nan"; a value that is not finite is counted as too large.
    return std::isfinite(v) ? TNumberText::Number : TNumberText::TooLarge;
}

// The ISO 8601 text of a date cell as a serial: "2024-01-31", "2024-01-31T10:30:00.25",
// or a time alone ("10:30:00"), with an optional "Z".
bool ParseIsoDateTime(std::string_view s, bool date1904, double& serial) {
    s = platform::TrimView(s);
    size_t i = 0;
    const auto number = [&s, &i](size_t digits, int& v) {
        v = 0;
        for (size_t k = 0; k < digits; ++k, ++i) {
            if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
            v = v * 10 + (s[i] - '0');
        }
        return true;
    };
    const auto mark = [&s, &i](char c) {
        if (i >= s.size() || s[i] != c) return false;
        ++i;
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
    // A date is recognised only by its shape: at least 10 characters with '-' fifth. "10:30:00"
    // therefore goes straight to the time.
    const bool hasDate = s.size() >= 10 && s[4] == '-';
    if (hasDate && !(number(4, y) && mark('-') && number(2, mo) && mark('-') && number(2, d))) return false;
    // After a date, a time follows only behind 'T' or a space, so "2024-01-31" alone parses as
    // midnight. Without a date, a time is required.
    if (!hasDate || mark('T') || mark(' ')) {
        if (!(number(2, h) && mark(':') && number(2, mi))) return false;
        if (mark(':') && !number(2, sec)) return false;
        if (mark('.')) {
            const size_t start = i;
            // Fraction digits weigh 100, 10 and 1 ms, and later digits weigh 0: ".25" gives 250
            // ms, ".1239" gives 123 ms.
            for (int scale = 100; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, scale /= 10)
                ms += (s[i] - '0') * scale;
            if (i == start) return false;
        }
    }
    // A trailing 'Z' is allowed but does not shift the time. Any other leftover character makes
    // the text no date.
    mark('Z');
    if (i != s.size()) return false;
    if (hasDate) return DateTimeToSerial(y, mo, d, h, mi, sec, ms, date1904, serial);
    return platform::TryEncodeTime(h, mi, sec, ms, serial);
}

// Parts named relative to a folder inside the archive ("xl/"), or absolute ("/xl/...").
std::string ResolvePart(const std::string& baseDir, std::string_view target) {
    // A leading '/' makes the target absolute within the archive; otherwise it is joined to
    // baseDir, as in "xl/" + "worksheets/sheet1.xml".
    std::string path =
        !target.empty() && target[0] == '/' ? std::string(target.substr(1)) : baseDir + std::string(target);
    std::vector<std::string> parts;
    size_t i = 0;
    // Using <= also reads the part after the last slash. Empty parts from "//" or a trailing slash
    // are dropped.
    while (i <= path.size()) {
        size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(i, slash - i);
        // ".." removes the previous part, but never above the archive root.
        // "xl/worksheets/../../../a.xml" resolves to "a.xml".
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = slash + 1;
    }
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

// Small parts (relationships, workbook, styles) as a document tree; no DTD allowed.
bool LoadXml(const std::string& bytes, pugi::xml_document& doc) {
    // parse_doctype keeps a DOCTYPE as a node in the tree, so the check below can see it and
    // refuse the part.
    const pugi::xml_parse_result r =
        doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_doctype);
    if (!r) return false;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_doctype) return false;
    return true;
}

// Names are compared by local name only, so "x:sheet" and "sheet" both match whatever the
// namespace prefix.
bool SameLocal(const char* name, std::string_view local) {
    return LocalName(name) == local;
}

// Returns the first element child with that local name, or an empty node. Calls can therefore be
// chained through missing elements, as in Child(Child(workbook, "bookViews"), "workbookView").
pugi::xml_node Child(pugi::xml_node node, std::string_view local) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && SameLocal(c.name(), local)) return c;
    return {};
}

// Returns the first attribute with that local name, or nullptr. A sheet's "r:id" is found as "id",
// while "sheetId" does not match.
const char* Attr(pugi::xml_node node, std::string_view local) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        if (SameLocal(a.name(), local)) return a.value();
    return nullptr;
}

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Relationship id -> target, and type suffix -> target.
struct Relationships {
    // A repeated Id keeps the last target.
    std::map<std::string, std::string> byId;
    std::vector<std::pair<std::string, std::string>> typed;  // type, target
    // Returns the target of the first relationship whose type ends in `suffix`, or an empty string
    // when there is none.
    std::string OfType(std::string_view suffix) const {
        for (const auto& [type, target] : typed)
            if (EndsWith(type, suffix)) return target;
        return {};
    }
};

bool ReadRelationships(ZipArchive& zip, const std::string& name, Relationships& rels) {
    // A missing relationships part is not an error; `rels` simply stays empty and callers fall
    // back to defaults.
    if (!zip.Has(name)) return true;
    std::string bytes;
    pugi::xml_document doc;
    if (!zip.Read(name, bytes) || !LoadXml(bytes, doc)) return false;
    pugi::xml_node root = Child(doc, "Relationships");
    for (pugi::xml_node r = root.first_child(); r; r = r.next_sibling()) {
        if (!SameLocal(r.name(), "Relationship")) continue;
        const char* id = Attr(r, "Id");
        const char* type = Attr(r, "Type");
        const char* target = Attr(r, "Target");
        // A relationship without a Target is skipped; one without an Id or Type is kept only in
        // the other table.
        if (!target) continue;
        if (id) rels.byId[id] = target;
        if (type) rels.typed.emplace_back(type, target);
    }
    return true;
}

// The cells to make room for from the used range a sheet claims ("A1:J100000"), a hint
// only: never more than the part can hold at 15 bytes for the shortest cell with a value
// ("<c><v>1</v></c>").
size_t CellsToReserve(std::string_view dimensionAttrs, uint64_t partBytes, uint64_t maxFields) {
    std::string_view ref;
    if (!FindAttr(dimensionAttrs, "ref", ref)) return 0;
    // A single-cell range such as "A1", a missing "ref" or a reversed range gives 0, so nothing is
    // reserved.
    const size_t colon = ref.find(':');
    uint32_t firstRow = 0, firstCol = 0, lastRow = 0, lastCol = 0;
    if (colon == std::string_view::npos || !ParseCellRef(ref.substr(0, colon), firstRow, firstCol) ||
        !ParseCellRef(ref.substr(colon + 1), lastRow, lastCol) || lastRow < firstRow || lastCol < firstCol)
        return 0;
    // The product is taken in 64 bits: at most 1048576 * 16384 cells, which is 2^34.
    const uint64_t claimed = uint64_t{lastRow - firstRow + 1} * (lastCol - firstCol + 1);
    // Example: "A1:J100000" claims 1,000,000 cells, but a 2,000,000-byte part can hold at most
    // 133,333 cells. The smaller number, also capped by MaxFields, is reserved.
    return static_cast<size_t>(std::min({claimed, partBytes / 15, maxFields}));
}

}  // namespace

bool TWorkbook::OpenXlsx(std::string_view bytes, std::string* error) {
    *this = TWorkbook(FLimits);
    ZipArchive zip(FLimits);
    if (!zip.Open(bytes)) return Fail(error, "damaged archive or too many entries");

    Relationships root;
    if (!ReadRelationships(zip, "_rels/.rels", root)) return Fail(error, "damaged package relationships");
    // The officeDocument relationship names the workbook part; when it is absent, the usual
    // "xl/workbook.xml" is used.
    std::string workbookPart = ResolvePart("", root.OfType("/officeDocument"));
    if (workbookPart.empty()) workbookPart = "xl/workbook.xml";
    const size_t slash = workbookPart.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : workbookPart.substr(0, slash + 1);
    // For "xl/workbook.xml", dir is "xl/" and relsName is "xl/_rels/workbook.xml.rels". Every
    // target in that part is resolved against dir.
    const std::string relsName =
        dir + "_rels/" + workbookPart.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";

    std::string bytesOf;
    pugi::xml_document wb;
    if (!zip.Read(workbookPart, bytesOf) || !LoadXml(bytesOf, wb))
        return Fail(error, "no readable workbook part");
    pugi::xml_node workbook = Child(wb, "workbook");
    if (!workbook) return Fail(error, "no workbook element");
    // Only "1" or "true" selects the 1904 date system; any other value leaves the 1900 system.
    if (const char* d = Attr(Child(workbook, "workbookPr"), "date1904"))
        FDate1904 = std::strcmp(d, "1") == 0 || std::strcmp(d, "true") == 0;
    uint64_t activeTab = 0;
    // An unreadable activeTab counts as the first sheet, and so does one past the last sheet
    // listed.
    if (const char* a = Attr(Child(Child(workbook, "bookViews"), "workbookView"), "activeTab"))
        if (!ParseUInt(a, activeTab)) activeTab = 0;
    std::vector<std::string> sheetIds;
    for (pugi::xml_node s = Child(workbook, "sheets").first_child(); s; s = s.next_sibling())
        if (SameLocal(s.name(), "sheet"))
            if (const char* id = Attr(s, "id")) sheetIds.emplace_back(id);
    if (sheetIds.empty()) return Fail(error, "no sheets");
    if (activeTab >= sheetIds.size()) activeTab = 0;

    Relationships rels;
    if (!ReadRelationships(zip, relsName, rels)) return Fail(error, "damaged workbook relationships");
    // The active sheet's relationship id is looked up among the workbook's relationships to find
    // the sheet part.
    const auto sheetTarget = rels.byId.find(sheetIds[activeTab]);
    if (sheetTarget == rels.byId.end()) return Fail(error, "active sheet not found");

    // Styles: each cell style's number format.
    AddFormat("General");
    // Without a styles part, FStyleFormat stays empty.
    const std::string stylesTarget = rels.OfType("/styles");
    if (!stylesTarget.empty() && zip.Has(ResolvePart(dir, stylesTarget))) {
        pugi::xml_document st;
        if (!zip.Read(ResolvePart(dir, stylesTarget), bytesOf) || !LoadXml(bytesOf, st))
            return Fail(error, "damaged styles");
        pugi::xml_node styleSheet = Child(st, "styleSheet");
        // Custom formats are collected first, so a numFmt declared with a built-in id overrides
        // that built-in code for every xf.
        std::map<uint64_t, std::string> custom;
        for (pugi::xml_node f = Child(styleSheet, "numFmts").first_child(); f; f = f.next_sibling()) {
            uint64_t id = 0;
            const char* idText = Attr(f, "numFmtId");
            const char* code = Attr(f, "formatCode");
            if (idText && code && ParseUInt(idText, id)) custom[id] = code;
        }
        for (pugi::xml_node xf = Child(styleSheet, "cellXfs").first_child(); xf; xf = xf.next_sibling()) {
            if (!SameLocal(xf.name(), "xf")) continue;
            uint64_t id = 0;
            const char* idText = Attr(xf, "numFmtId");
            // An xf without a readable numFmtId uses format 0.
            if (!idText || !ParseUInt(idText, id)) id = 0;
            const auto c = custom.find(id);
            // The id is clamped to 1000 before the int cast, so a huge id cannot wrap around into
            // a valid built-in id.
            const std::string code = c != custom.end()
                                         ? c->second
                                         : BuiltInFormatCode(static_cast<int>(std::min<uint64_t>(id, 1000)));
            // One entry is appended for each xf, in document order, so entry k of FStyleFormat
            // belongs to the k-th xf in cellXfs.
            FStyleFormat.push_back(AddFormat(code));
        }
    }

    const std::string sstTarget = rels.OfType("/sharedStrings");
    if (!sstTarget.empty() && zip.Has(ResolvePart(dir, sstTarget))) {
        const TPartReader sst = zip.Stream(ResolvePart(dir, sstTarget));
        if (!sst) return Fail(error, "shared strings beyond the limits");
        // Shared strings are read before the sheet because ParseSheet checks each shared index
        // against FSharedCount.
        if (!ParseSharedStrings(sst, error)) return false;
    }
    uint64_t sheetBytes = 0;
    const TPartReader sheet = zip.Stream(ResolvePart(dir, sheetTarget->second), &sheetBytes);
    if (!sheet) return Fail(error, "sheet missing or beyond the limits");
    // The sheet is streamed with its compressed size known, so CellsToReserve can bound the
    // reservation.
    return ParseSheet(sheet, sheetBytes, error) && Finish(error);
}

bool TWorkbook::ReadSheetXml(std::string_view xml, std::string* error) {
    *this = TWorkbook(FLimits);
    AddFormat("General");
    // Only a sheet's XML is read here, with no styles or shared strings.
    return ParseSheet(ReaderOf(xml), xml.size(), error) && Finish(error);
}

bool TWorkbook::ParseSharedStrings(const TPartReader& read, std::string* error) {
    // Nested rPh elements are counted, so only text outside every phonetic guide is kept.
    int depthRph = 0;
    bool inSi = false, inT = false;
    std::string current;
    const bool ok = ScanXml(read, [&](const XmlEvent& ev) {
        if (ev.kind == XmlEvent::Start) {
            // Each si yields exactly one text, even an empty one, so shared string indexes stay
            // aligned with the si order.
            if (ev.name == "si") {
                inSi = true;
                current.clear();
            } else if (ev.name == "rPh") {
                ++depthRph;  // phonetic guides are not part of the text
            } else if (ev.name == "t" && inSi && depthRph == 0) {
                inT = true;
            }
        } else if (ev.kind == XmlEvent::End) {
            if (ev.name == "si" && inSi) {
                // _xHHHH_ escapes are decoded once the whole si has been collected, because one
                // escape may be split across several text events or runs.
                DecodeEscapes(current);
                FTexts.push_back(std::move(current));
                current = std::string();
                inSi = false;
            } else if (ev.name == "rPh" && depthRph > 0) {
                --depthRph;
            } else if (ev.name == "t") {
                inT = false;
            }
        } else if (ev.kind == XmlEvent::Text && inT) {
            if (ev.cdata)
                current.append(ev.text);
            else
                AppendDecoded(current, ev.text);
        }
        return true;
    });
    if (!ok) return Fail(error, "damaged shared strings or beyond the limits");
    // FTexts holds the shared strings first. FSharedCount marks where they end, because cells
    // later append their error and inline texts to the same vector.
    FSharedCount = static_cast<uint32_t>(FTexts.size());
    return true;
}

bool TWorkbook::ParseSheet(const TPartReader& read, uint64_t partBytes, std::string* error) {
    bool inData = false;
    // Rows and cells may omit "r". row counts up from the previous row, and nextCol from the
    // previous cell in that row.
    uint32_t row = 0, nextCol = 1;
    // the cell being read
    bool inCell = false, inV = false, inIs = false, inT = false;
    int depthRph = 0;
    std::string type;
    uint32_t cellRow = 0, cellCol = 0, style = 0;
    std::string value;
    bool hasValue = false;
    // A handler fails by setting `reason` and returning false, which stops ScanXml. A scanner
    // failure keeps the general reason.
    const char* reason = "damaged sheet or beyond the limits";
    const auto fail = [&reason](const char* why) {
        reason = why;
        return false;
    };
    const bool ok = ScanXml(read, [&](const XmlEvent& ev) {
        if (ev.kind == XmlEvent::Start) {
            // Elements before sheetData are ignored except dimension, which only sizes the
            // reservation.
            if (ev.name == "sheetData") {
                inData = true;
            } else if (!inData) {
                if (ev.name == "dimension")
                    FCells.reserve(CellsToReserve(ev.attrs, partBytes, FLimits.MaxFields));
                return true;
            } else if (ev.name == "row") {
                std::string_view r;
                uint64_t n = 0;
                if (FindAttr(ev.attrs, "r", r)) {
                    if (!ParseUInt(r, n) || n == 0 || n > kMaxRows) return fail("bad row number");
                    row = static_cast<uint32_t>(n);
                } else {
                    // A row without "r" follows the previous one; the first such row is row 1.
                    ++row;
                }
                if (row > kMaxRows) return fail("bad row number");
                nextCol = 1;
            } else if (ev.name == "c") {
                inCell = true;
                hasValue = false;
                value.clear();
                std::string_view r, s, t;
                // Example: in a row r="3", cells with no "r", then "E3", then no "r", become A3,
                // E3 and F3.
                if (FindAttr(ev.attrs, "r", r)) {
                    if (!ParseCellRef(r, cellRow, cellCol)) return fail("bad cell reference");
                } else {
                    // A cell met before any row element goes to row 1 when it has no reference,
                    // and otherwise sets the row.
                    cellRow = row == 0 ? 1 : row;
                    cellCol = nextCol;
                }
                if (cellCol > kMaxCols) return fail("bad cell reference");
                nextCol = cellCol + 1;
                if (row == 0) row = cellRow;
                uint64_t st = 0;
                // A missing, unreadable or oversized style index becomes 0.
                style = FindAttr(ev.attrs, "s", s) && ParseUInt(s, st) && st < UINT32_MAX
                            ? static_cast<uint32_t>(st)
                            : 0;
                // A cell without "t" is a number.
                type = FindAttr(ev.attrs, "t", t) ? std::string(t) : std::string("n");
            } else if (inCell && ev.name == "v") {
                inV = true;
                // A v or is element marks the cell as having a value even when it holds no text.
                // Only a cell with neither is skipped below.
                hasValue = true;
            } else if (inCell && ev.name == "is") {
                inIs = true;
                hasValue = true;
            } else if (inIs && ev.name == "rPh") {
                ++depthRph;
            } else if (inIs && ev.name == "t" && depthRph == 0) {
                inT = true;
            }
        } else if (ev.kind == XmlEvent::End) {
            if (ev.name == "sheetData") {
                inData = false;
            } else if (ev.name == "v") {
                inV = false;
            } else if (ev.name == "t") {
                inT = false;
            } else if (ev.name == "rPh" && depthRph > 0) {
                --depthRph;
            } else if (ev.name == "is") {
                inIs = false;
            } else if (ev.name == "c" && inCell) {
                inCell = false;
                // The type, style and reference read at the cell's start tag are used at its end
                // tag, once the value text has been gathered.
                if (!hasValue) return true;  // a styled empty cell holds nothing
                TCell cell;
                cell.Row = cellRow;
                cell.Col = static_cast<uint16_t>(cellCol);
                cell.Style = style;
                if (type == "s") {
                    if (value.empty()) return true;  // an empty reference is an empty field
                    uint64_t index = 0;
                    // The index must point into the shared strings alone, not into texts appended
                    // by cells.
                    if (!ParseUInt(value, index) || index >= FSharedCount)
                        return fail("bad shared string index");
                    cell.Kind = TCellKind::Text;
                    cell.Text = static_cast<uint32_t>(index);
                } else if (type == "b") {
                    cell.Kind = TCellKind::Boolean;
                    // Only "1" or "true" is true; any other text is false.
                    cell.Number = value == "1" || value == "true" ? 1 : 0;
                } else if (type == "e") {
                    cell.Kind = TCellKind::Error;
                    cell.Text = static_cast<uint32_t>(FTexts.size());
                    // The error text, such as "#DIV/0!", is kept as written, and the cell refers
                    // to it by its position in FTexts.
                    FTexts.push_back(std::move(value));  // cleared when the next cell starts
                } else if (type == "n" || type.empty()) {
                    // Whitespace-only or empty number text stores no cell; a number past the
                    // double's range is kept as a #NUM! error.
                    switch (ParseNumber(value, cell.Number)) {
                        case TNumberText::Number:
                            break;
                        case TNumberText::Empty:
                            return true;
                        case TNumberText::TooLarge:
                            cell.Kind = TCellKind::Error;
                            cell.Text = static_cast<uint32_t>(FTexts.size());
                            FTexts.emplace_back("#NUM!");
                            break;
                        case TNumberText::Bad:
                            return fail("bad number");
                    }
                } else if (type == "d" && ParseIsoDateTime(value, FDate1904, cell.Number)) {
                    // a date written as text: its serial, shown under the cell's format
                } else {  // "str" (formula text), "inlineStr", a "d" that is no date, and others
                    // A text cell takes the rest, including a "d" value that is not an ISO date,
                    // so such a value is kept as written.
                    DecodeEscapes(value);
                    cell.Kind = TCellKind::Text;
                    cell.Text = static_cast<uint32_t>(FTexts.size());
                    FTexts.push_back(std::move(value));  // cleared when the next cell starts
                }
                FCells.push_back(cell);
            }
        } else if (ev.kind == XmlEvent::Text && (inV || inT)) {
            // Only text inside v or t is collected. Formula text in f, for example, is ignored.
            // CDATA is appended raw, while other text has its entities decoded.
            if (ev.cdata)
                value.append(ev.text);
            else
                AppendDecoded(value, ev.text);
        }
        return true;
    });
    // Fail records `reason` in `error`, so a failed scan reports the cause that stopped it.
    return ok || Fail(error, reason);
}

}  // namespace tessaline::workbook
