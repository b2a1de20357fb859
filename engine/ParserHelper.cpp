/*
 * Sends a statement to a reader chosen by its file name's extension: ReaderForFile classifies the
 * name, and both GetImportTransactions overloads act on that choice. The vector overload hands QIF
 * text straight to the QIF string reader, which rewrites the list. Any other name has its strings
 * wrapped as views and goes through the line-cursor overload, which calls the OFX-family or QIF
 * line reader, or returns 0.
 */
#include "engine/ParserHelper.h"

#include <string_view>

#include "engine/OFXParser.h"
#include "engine/QIFParser.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace tessaline {

namespace {
// A substring test, not a list lookup: the empty extension and tails such as "FX" match too.
constexpr std::string_view kOFXExtensions = "OFX,QFX,OFC,QBO,ASO,";
}  // namespace

// E.g. "stmt.qfx": the extension ".qfx" becomes "QFX", and "QFX," occurs in the list, so OFX.
// "data.csv" gives "CSV,", which is absent and is not a QIF name, so None.
TImportReader TParserHelper::ReaderForFile(const std::string& filename) {
    std::string ext = platform::UpperAscii(platform::ExtractFileExt(filename));
    // With the dot kept, ".QIF" would fail the QIF comparison and ".OFX," would not occur in the
    // list.
    if (!ext.empty()) ext.erase(0, 1);  // the dot
    if (kOFXExtensions.find(ext + ",") != std::string_view::npos) return TImportReader::OFX;
    if (ext == "QIF" || ext == "QMTF") return TImportReader::QIF;
    return TImportReader::None;
}

int TParserHelper::GetImportTransactions(std::vector<std::string>& list, const std::string& filename,
                                         const std::string& aDateFormat, const TLoadCallback& LoadCallback,
                                         const TImportItemCallback& ViewCallback,
                                         const TImportCategoryItemCallback& ViewCategoryCallback,
                                         const TImportMemorizedItemCallback& ViewMemorizedCallback,
                                         const TImportResetCallback& ResetCallback,
                                         const std::string& aCurrency, TReadReport* report) {
    // The QIF reader writes its split of "^text" lines back into the strings.
    if (ReaderForFile(filename) == TImportReader::QIF)
        return TQIFParser::ParseStrings(list, filename, LoadCallback, ViewCallback, ViewCategoryCallback,
                                        ViewMemorizedCallback, ResetCallback, aDateFormat, aCurrency);
    // The views point into the strings of `list`, which outlive this call, so no text is copied.
    const std::vector<std::string_view> lines(list.begin(), list.end());
    return GetImportTransactions(platform::LineCursor(lines), filename,
                                 {LoadCallback, ViewCallback, ViewCategoryCallback, ViewMemorizedCallback,
                                  ResetCallback, aDateFormat, aCurrency, report});
}

int TParserHelper::GetImportTransactions(platform::LineCursor lines, const std::string& filename,
                                         const TImportCallbacks& callbacks) {
    // Picks the reader from the name again; from the vector overload only OFX or None arrive here.
    switch (ReaderForFile(filename)) {
        case TImportReader::OFX:
            return TOFXParser::ParseLines(lines, filename, callbacks);
        case TImportReader::QIF:
            return TQIFParser::ParseLines(lines, filename, callbacks);
        case TImportReader::None:
            break;
    }
    // No reader: nothing is parsed and no callback is called.
    return 0;
}

}  // namespace tessaline
