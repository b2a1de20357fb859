// Workbook: reads the active sheet of a spreadsheet file and writes it as delimited text.
//
// Formats: .xlsx/.xlsm (a zip of XML parts) and the older binary .xls, recognised by their
// first bytes, not by the file name. A workbook is untrusted input: the archive's entries,
// each part's uncompressed size, the whole archive's and the compression ratio are capped;
// a document type declaration is refused (no entity is ever resolved); a used range that
// would write more than `MaxFields` fields is refused. Any of these, and any damage, makes
// `Open` return false; nothing is thrown.
//
// Cost: the sheet XML and the shared strings are scanned once as they are decompressed, in
// pieces of 1 MiB, without a document tree; a cell costs 24 bytes plus its text; the text
// is made in one pass over the cells (sorted once when the file lists them out of order)
// and handed on in pieces, never held whole, up to `MaxTextBytes`.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/core/workbook/NumberFormat.h"
#include "app/core/workbook/XmlScanner.h"

namespace tessaline::workbook {

struct TWorkbookLimits {
    uint64_t MaxFileBytes = 512ull << 20;
    uint64_t MaxPartBytes = 512ull << 20;
    uint64_t MaxTotalBytes = 1024ull << 20;
    uint64_t MaxEntries = 10000;
    // Parts above 1 MiB may expand at most this many times their compressed size.
    uint64_t MaxRatio = 200;
    uint64_t MaxFields = 100'000'000;
    // The text written: a few shared strings repeated on every row can ask for far more.
    uint64_t MaxTextBytes = 4ull << 30;
};

// Takes the text in pieces as it is made; false stops the writing.
using TTextSink = std::function<bool(std::string_view piece)>;

enum class TCellKind : uint8_t { Number, Text, Boolean, Error };

struct TCell {
    uint32_t Row = 0;  // 1-based
    uint16_t Col = 0;  // 1-based
    TCellKind Kind = TCellKind::Number;
    uint32_t Style = 0;  // index into the format of each cell style
    uint32_t Text = 0;   // index into the texts (Text and Error cells)
    double Number = 0;   // Number cells; Booleans 0 or 1
};

class TWorkbook {
  public:
    explicit TWorkbook(const TWorkbookLimits& limits = {});

    // Reads the file's active sheet. False (with a short reason in `error`) when the file
    // is missing, of another kind, damaged or beyond the limits.
    bool Open(const std::string& path, std::string* error = nullptr);
    // A .xlsx/.xlsm held in memory.
    bool OpenXlsx(std::string_view bytes, std::string* error = nullptr);
    // One sheet part on its own, with General format for every cell (tests, fuzzing).
    bool ReadSheetXml(std::string_view xml, std::string* error = nullptr);

    uint32_t LastRow() const { return FLastRow; }
    uint32_t LastColumn() const { return FLastCol; }
    bool Date1904() const { return FDate1904; }

    // The active sheet as text: rows 1..LastRow, columns 1..LastColumn, `delimiter` between
    // fields, LF after each line, a field holding the delimiter, a double quote, CR or LF in
    // double quotes with its quotes doubled. UTF-8, or the given ANSI code page ("?" for a
    // character it lacks) when `codePage` is not 0. Handed to `sink` in pieces of about
    // 1 MiB as the rows are made. False (with a short reason) when the sink refuses a piece
    // or the text would pass `maxBytes`; nothing more is handed over then, and a text that
    // must pass it (its separators and plain texts alone do) is refused before any piece.
    bool WriteText(const TTextSink& sink, char delimiter, int codePage, uint64_t maxBytes,
                   std::string* error = nullptr) const;
    // The whole text in one string (small sheets, tests).
    void WriteText(std::string& out, char delimiter = '\t', int codePage = 0) const;

  private:
    friend class TXlsReader;  // fills the storage from a .xls file (XlsReader.cpp)

    static bool Fail(std::string* error, const char* reason);
    // The field of a cell; plain text without a copy.
    std::string_view Field(const TCell& cell, std::string& scratch) const;
    // At least as many bytes as the text takes in any code page, when that is above `limit`.
    uint64_t LeastTextBytes(int codePage, uint64_t limit) const;
    bool ParseSheet(const TPartReader& read, uint64_t partBytes, std::string* error);
    bool ParseSharedStrings(const TPartReader& read, std::string* error);
    bool Finish(std::string* error);
    uint32_t AddFormat(const std::string& code);

    TWorkbookLimits FLimits;
    std::vector<TCell> FCells;
    std::vector<std::string> FTexts;  // shared strings first, then inline and other texts
    uint32_t FSharedCount = 0;
    std::vector<TNumberFormat> FFormats;                     // distinct format codes
    std::unordered_map<std::string, uint32_t> FFormatIndex;  // code -> index into FFormats
    std::vector<uint32_t> FStyleFormat;                      // cell style -> index into FFormats
    uint32_t FLastRow = 0;
    uint32_t FLastCol = 0;
    bool FDate1904 = false;
};

}  // namespace tessaline::workbook
