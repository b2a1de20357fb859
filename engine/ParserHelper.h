// The one entry through which the host has a statement read: the file name's extension
// picks the OFX-family reader or the QIF reader.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/ParsedTransaction.h"
#include "platform/TextFile.h"

namespace tessaline {

enum class TImportReader { None, OFX, QIF };

class TParserHelper {
  public:
    // The reader for a file name. The extension is the text after the last "." of the name
    // part (after the last "/"), ASCII upper-cased; the OFX-family reader takes it when
    // extension + "," occurs in "OFX,QFX,OFC,QBO,ASO," (so also a name without extension),
    // the QIF reader when it is exactly "QIF" or "QMTF".
    static TImportReader ReaderForFile(const std::string& filename);

    // Hands `list` to the chosen reader and returns its count of transactions read;
    // 0 without a reader, and then no callback is called. Reader errors pass through.
    // The date order, category, memorized and reset callbacks and the currency go to the
    // QIF reader only; `report` (may be null) is filled by the OFX-family reader only.
    static int GetImportTransactions(std::vector<std::string>& list, const std::string& filename,
                                     const std::string& aDateFormat, const TLoadCallback& LoadCallback,
                                     const TImportItemCallback& ViewCallback,
                                     const TImportCategoryItemCallback& ViewCategoryCallback,
                                     const TImportMemorizedItemCallback& ViewMemorizedCallback,
                                     const TImportResetCallback& ResetCallback, const std::string& aCurrency,
                                     TReadReport* report = nullptr);
    // The same over lines taken one by one (those of a loaded platform::TextFile).
    static int GetImportTransactions(platform::LineCursor lines, const std::string& filename,
                                     const TImportCallbacks& callbacks);
};

}  // namespace tessaline
