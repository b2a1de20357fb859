// State shared by the two files of the OFX writer; not for other modules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/OFXParserWriter.h"
#include "platform/Text.h"

namespace tessaline::ofxwriter_detail {

TOFXWriterSettings& Settings();

// The kind of account a block is written as: its type code, else (atNone, or no account)
// the code the setting DefaultAccountType names.
uint8_t AccountKind(const TParsedAccount* A);

// Deterministic references written in the current document: digest -> times written.
using TDocumentReferences = std::unordered_map<uint32_t, uint32_t>;
TDocumentReferences& DocumentReferences();

// Appends a value as it may stand on a line: control characters (C0 and DEL) as blanks,
// "&", "<", ">" as entities.
void AppendLeafValue(std::string& out, std::string_view v, bool dropAngles = false);
// One leaf line: the value trimmed (and, for record leaves, without "<" and ">"); an empty
// value writes nothing; the closing tag under CloseAllTags or when asked.
void AddLeaf(TOFXLines& L, std::string_view tag, std::string_view value, bool closeThis, bool dropAngles);

using platform::TrimView;

}  // namespace tessaline::ofxwriter_detail

namespace tessaline {
// The writer's files append to a line list in place.
struct TOFXLinesAccess {
    static std::string& OpenLine(TOFXLines& L) { return L.OpenLine(); }
    static void EndLine(TOFXLines& L) { L.EndLine(); }
};
}  // namespace tessaline
