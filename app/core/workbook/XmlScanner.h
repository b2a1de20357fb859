// A small streaming XML scanner for the large workbook parts (sheet, shared strings).
//
// Enough XML for them: elements with attributes, character data, the five entities and
// character references, CDATA, comments and processing instructions. A document type
// declaration is an error, so no entity is ever resolved. The document arrives in pieces
// from a `TPartReader`; only the unread tail of a piece is kept, and no document tree is
// built.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tessaline::workbook {

// Hands over a part in pieces: the bytes written to `out` (at most `size`), 0 at the end,
// -1 on failure.
using TPartReader = std::function<long long(char* out, size_t size)>;

// A reader over bytes held in memory.
TPartReader ReaderOf(std::string_view bytes);

struct XmlEvent {
    enum Kind { Start, End, Text, Eof, Error, Incomplete } kind = Eof;
    std::string_view name;   // local name
    std::string_view attrs;  // raw attribute text of a start tag
    bool empty = false;      // <x/>
    std::string_view text;   // raw character data
    bool cdata = false;
};

// Runs `handle` on every event of a document that `read` hands over in pieces. False on
// damage, on a failed read or when `handle` says so. An element written <x/> gives a Start
// (with `empty` set) and an End.
bool ScanXml(const TPartReader& read, const std::function<bool(const XmlEvent&)>& handle);

// The name without its namespace prefix.
std::string_view LocalName(std::string_view name);
// Appends `raw` with its entities decoded; an unknown entity stays as written, a character
// reference to NUL (which XML cannot carry) becomes U+FFFD.
void AppendDecoded(std::string& out, std::string_view raw);
// Spreadsheet strings escape characters XML cannot carry as "_xHHHH_" ("_x005F_" is "_").
void DecodeEscapes(std::string& s);
// The raw value of the attribute with this local name in a start tag's attribute text.
bool FindAttr(std::string_view attrs, std::string_view local, std::string_view& value);

}  // namespace tessaline::workbook
