// State shared by the two files of the OFX writer; not for other modules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/OFXParserWriter.h"

namespace tessaline::ofxwriter_detail {

TOFXWriterSettings& Settings();

// Deterministic references written in the current document: digest -> times written.
using TDocumentReferences = std::unordered_map<uint32_t, uint32_t>;
TDocumentReferences& DocumentReferences();

// Appends a value as it may stand on a line: CR and LF as blanks, "&", "<", ">" as entities.
void AppendLeafValue(std::string& out, std::string_view v);

}  // namespace tessaline::ofxwriter_detail
