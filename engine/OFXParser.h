// The OFX-family reader (OFX, QFX, QBO, OFC, ASO; SGML or XML): one account per
// statement, its bank and investment transactions, the security list.
//
// Transactions are handed to the host only after the whole text was read, account by
// account in creation order and within an account in file order, each with its balance
// applied, its security fields filled and its memo enhanced.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/OFXParserWriter.h"
#include "engine/ParsedTransaction.h"
#include "platform/TextFile.h"

namespace tessaline {

// The writer half (settings, document, records) is TOFXParserWriter.
class TOFXParser : public TOFXParserWriter {
  public:
    TOFXParser() = delete;

    // Reads `list` (the file's lines). Accounts get the file name part of `filename`.
    // LoadCallback: (0,0) at the start; (1, kept count) before every reading step (False
    // stops reading, what was read is still delivered); (1, index in account) after each
    // delivered transaction (False skips the rest of that account); (2,0) at the end.
    // Both callbacks must be assigned (std::invalid_argument otherwise). An exception from
    // a callback passes to the caller after the final steps ran.
    // Returns the number of transactions kept, delivered or not. `report`, when given, tells
    // whether the text ended inside a statement (not when the load callback stopped it).
    static int ParseStrings(const std::vector<std::string>& list, const std::string& filename,
                            const TLoadCallback& LoadCallback, const TImportItemCallback& ViewCallback,
                            TReadReport* report = nullptr);
    // The same over lines taken one by one (those of a loaded platform::TextFile): the one
    // reading path, which the other entry points feed.
    // Of `callbacks` it takes the load and item callbacks and the report.
    static int ParseLines(platform::LineCursor lines, const std::string& filename,
                          const TImportCallbacks& callbacks);

    // Loads the file as UTF-8, else (nothing loaded) in the ANSI code page, then reads it.
    // Throws std::runtime_error when the file cannot be read at all.
    static int ParseFile(const std::string& filename, const TLoadCallback& LoadCallback,
                         const TImportItemCallback& ViewCallback, TReadReport* report = nullptr);

    // "YYYYMMDDHHMMSS.XXX[offset:TZ]" (any tail may be missing) as a local day count;
    // the zone is ignored. 0 when the text names no valid moment.
    static TDateTime OFXStrToDate(const std::string& s);
};

// Every "&amp;" (any letter case) becomes "&", in one left-to-right pass; nothing else
// is decoded. The reader applies it to every value it keeps.
std::string ConvertSpecialCharacters(const std::string& s);

}  // namespace tessaline
