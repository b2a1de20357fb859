#include "app/core/workbook/Workbook.h"

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <pugixml.hpp>

#include "app/core/workbook/XlsReader.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace tessaline::workbook {
namespace {

constexpr uint32_t kMaxRows = 1048576;
constexpr uint32_t kMaxCols = 16384;

// ------------------------------------------------------------------ a small XML scanner
// Enough XML for the two large parts (sheet, shared strings): elements with attributes,
// character data, the five entities and character references, CDATA, comments and
// processing instructions. A document type declaration is an error.

std::string_view LocalName(std::string_view name) {
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// A character reference's code point; NUL, which XML cannot carry, becomes U+FFFD.
void AppendUtf8(std::string& out, uint32_t cp) {
    platform::AppendUtf8(out, cp == 0 ? 0xFFFD : cp);
}

// Appends `raw` with its entities decoded; an unknown entity stays as written.
void AppendDecoded(std::string& out, std::string_view raw) {
    size_t i = 0;
    while (i < raw.size()) {
        const size_t amp = raw.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(raw.substr(i));
            return;
        }
        out.append(raw.substr(i, amp - i));
        const size_t semi = raw.find(';', amp);
        if (semi == std::string_view::npos || semi - amp > 12) {
            out += '&';
            i = amp + 1;
            continue;
        }
        const std::string_view name = raw.substr(amp + 1, semi - amp - 1);
        if (name == "amp")
            out += '&';
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else if (name.size() > 1 && name[0] == '#') {
            uint32_t cp = 0;
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
            if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) {
                out.append(raw.substr(amp, semi - amp + 1));
            } else {
                AppendUtf8(out, cp);
            }
        } else {
            out.append(raw.substr(amp, semi - amp + 1));
        }
        i = semi + 1;
    }
}

// Spreadsheet strings escape characters XML cannot carry as "_xHHHH_" ("_x005F_" is "_").
void DecodeEscapes(std::string& s) {
    if (s.find("_x") == std::string::npos) return;
    std::string out;
    out.reserve(s.size());
    auto hex = [](char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); };
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && hex(s[i + 2]) && hex(s[i + 3]) &&
            hex(s[i + 4]) && hex(s[i + 5]) && s[i + 6] == '_') {
            AppendUtf8(out, static_cast<uint32_t>(std::stoul(s.substr(i + 2, 4), nullptr, 16)));
            i += 6;
        } else {
            out += s[i];
        }
    }
    s.swap(out);
}

struct XmlEvent {
    enum Kind { Start, End, Text, Eof, Error, Incomplete } kind = Eof;
    std::string_view name;   // local name
    std::string_view attrs;  // raw attribute text of a start tag
    bool empty = false;      // <x/>
    std::string_view text;   // raw character data
    bool cdata = false;
};

// Scans one buffer. Unless it is the last piece of the document, a construct cut by the
// buffer's end gives Incomplete and stays unread (Position() is its start), so the caller
// can append more and scan on; in the last piece it is an Error.
class XmlScanner {
  public:
    XmlScanner(std::string_view s, bool last) : s_(s), last_(last) {}
    size_t Position() const { return i_; }

    XmlEvent Next() {
        XmlEvent ev;
        if (pendingEnd_) {
            pendingEnd_ = false;
            ev.kind = XmlEvent::End;
            ev.name = pendingName_;
            return ev;
        }
        while (true) {
            if (i_ >= s_.size()) return ev;
            if (s_[i_] != '<') {
                const size_t lt = s_.find('<', i_);
                if (lt == std::string_view::npos && !last_) return Cut();
                const size_t stop = lt == std::string_view::npos ? s_.size() : lt;
                ev.kind = XmlEvent::Text;
                ev.text = s_.substr(i_, stop - i_);
                i_ = stop;
                return ev;
            }
            if (s_.size() - i_ < 9 && !last_) return Cut();  // too short to tell "<![CDATA[" apart
            if (s_.compare(i_, 4, "<!--") == 0) {
                const size_t end = s_.find("-->", i_ + 4);
                if (end == std::string_view::npos) return last_ ? Err() : Cut();
                i_ = end + 3;
                continue;
            }
            if (s_.compare(i_, 9, "<![CDATA[") == 0) {
                const size_t end = s_.find("]]>", i_ + 9);
                if (end == std::string_view::npos) return last_ ? Err() : Cut();
                ev.kind = XmlEvent::Text;
                ev.cdata = true;
                ev.text = s_.substr(i_ + 9, end - i_ - 9);
                i_ = end + 3;
                return ev;
            }
            if (s_.compare(i_, 2, "<!") == 0) return Err();  // DOCTYPE and other declarations
            if (s_.compare(i_, 2, "<?") == 0) {
                const size_t end = s_.find("?>", i_ + 2);
                if (end == std::string_view::npos) return last_ ? Err() : Cut();
                i_ = end + 2;
                continue;
            }
            // A tag: find its end outside quoted attribute values.
            size_t j = i_ + 1;
            char quote = 0;
            for (; j < s_.size(); ++j) {
                const char c = s_[j];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (j >= s_.size()) return last_ ? Err() : Cut();
            std::string_view body = s_.substr(i_ + 1, j - i_ - 1);
            i_ = j + 1;
            if (!body.empty() && body[0] == '/') {
                ev.kind = XmlEvent::End;
                body.remove_prefix(1);
                while (!body.empty() && static_cast<unsigned char>(body.back()) <= ' ') body.remove_suffix(1);
                ev.name = LocalName(body);
                return ev;
            }
            ev.kind = XmlEvent::Start;
            if (!body.empty() && body.back() == '/') {
                ev.empty = true;
                body.remove_suffix(1);
            }
            size_t n = 0;
            while (n < body.size() && static_cast<unsigned char>(body[n]) > ' ') ++n;
            if (n == 0) return Err();
            ev.name = LocalName(body.substr(0, n));
            ev.attrs = body.substr(n);
            if (ev.empty) {
                pendingEnd_ = true;
                pendingName_ = ev.name;
            }
            return ev;
        }
    }

  private:
    XmlEvent Err() {
        XmlEvent ev;
        ev.kind = XmlEvent::Error;
        i_ = s_.size();
        return ev;
    }
    XmlEvent Cut() {
        XmlEvent ev;
        ev.kind = XmlEvent::Incomplete;
        return ev;
    }
    std::string_view s_;
    bool last_;
    size_t i_ = 0;
    bool pendingEnd_ = false;
    std::string_view pendingName_;
};

// Runs `handle` on every event of a document that `read` hands over in pieces (bytes read,
// 0 at the end, -1 on failure); only the unread tail of a piece is kept. False on damage,
// on a failed read or when `handle` says so.
template <class Handler>
bool ScanXml(const TPartReader& read, Handler&& handle) {
    // Pieces start small and double: a short part costs no megabyte of zeroed buffer,
    // a long one still reads in 1 MB steps.
    constexpr size_t kLargestPiece = 1u << 20;
    size_t piece = 16u << 10;
    std::string buf;
    bool last = false;
    while (true) {
        if (!last) {
            const size_t old = buf.size();
            buf.resize(old + piece);
            const long long n = read(buf.data() + old, piece);
            piece = std::min(piece * 2, kLargestPiece);
            if (n < 0) return false;
            buf.resize(old + static_cast<size_t>(n));
            last = n == 0;
        }
        XmlScanner sc(buf, last);
        for (XmlEvent ev = sc.Next();; ev = sc.Next()) {
            if (ev.kind == XmlEvent::Error) return false;
            if (ev.kind == XmlEvent::Eof) {
                if (last) return true;
                break;
            }
            if (ev.kind == XmlEvent::Incomplete) break;
            if (!handle(ev)) return false;
        }
        buf.erase(0, sc.Position());
    }
}

TPartReader ReaderOf(std::string_view bytes) {
    return [bytes, at = size_t{0}](char* out, size_t size) mutable -> long long {
        const size_t n = std::min(size, bytes.size() - at);
        std::memcpy(out, bytes.data() + at, n);
        at += n;
        return static_cast<long long>(n);
    };
}

// The raw value of the attribute with this local name; nullopt-like empty + found flag.
bool FindAttr(std::string_view attrs, std::string_view local, std::string_view& value) {
    size_t i = 0;
    while (i < attrs.size()) {
        while (i < attrs.size() && static_cast<unsigned char>(attrs[i]) <= ' ') ++i;
        const size_t eq = attrs.find('=', i);
        if (eq == std::string_view::npos) return false;
        std::string_view name = attrs.substr(i, eq - i);
        while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ') name.remove_suffix(1);
        size_t q = eq + 1;
        while (q < attrs.size() && static_cast<unsigned char>(attrs[q]) <= ' ') ++q;
        if (q >= attrs.size() || (attrs[q] != '"' && attrs[q] != '\'')) return false;
        const size_t end = attrs.find(attrs[q], q + 1);
        if (end == std::string_view::npos) return false;
        if (LocalName(name) == local) {
            value = attrs.substr(q + 1, end - q - 1);
            return true;
        }
        i = end + 1;
    }
    return false;
}

bool ParseUInt(std::string_view s, uint64_t& v) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// "B12" -> column 2, row 12; false when it is not a cell reference.
bool ParseCellRef(std::string_view ref, uint32_t& row, uint32_t& col) {
    size_t i = 0;
    uint64_t c = 0;
    while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
        c = c * 26 + static_cast<uint64_t>((ref[i] | 0x20) - 'a' + 1);
        if (c > kMaxCols) return false;
        ++i;
    }
    if (i < ref.size() && ref[i] == '$') ++i;
    uint64_t r = 0;
    if (c == 0 || !ParseUInt(ref.substr(i), r) || r == 0 || r > kMaxRows) return false;
    row = static_cast<uint32_t>(r);
    col = static_cast<uint32_t>(c);
    return true;
}

bool ParseDouble(std::string_view s, double& v) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

// ------------------------------------------------------------------ the zip container

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    // A shared_ptr calls its deleter on a null pointer too (a part that cannot be opened).
    void operator()(zip_file_t* f) const {
        if (f) zip_fclose(f);
    }
};

class ZipArchive {
  public:
    ZipArchive(const TWorkbookLimits& limits) : limits_(limits) {}

    bool Open(std::string_view bytes) {
        zip_error_t err;
        zip_error_init(&err);
        zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
        if (!src) return false;
        zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &err);
        zip_error_fini(&err);
        if (!z) {
            zip_source_free(src);
            return false;
        }
        zip_.reset(z);
        const zip_int64_t n = zip_get_num_entries(z, 0);
        return n >= 0 && static_cast<uint64_t>(n) <= limits_.MaxEntries;
    }

    bool Has(const std::string& name) const {
        return zip_name_locate(zip_.get(), name.c_str(), ZIP_FL_NOCASE) >= 0;
    }

    // The part in pieces, within the size, total and ratio caps; an empty reader when the
    // part is missing or beyond the caps.
    TPartReader Stream(const std::string& name) {
        const zip_int64_t index = zip_name_locate(zip_.get(), name.c_str(), ZIP_FL_NOCASE);
        if (index < 0) return {};
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip_.get(), static_cast<zip_uint64_t>(index), 0, &st) != 0) return {};
        if (!(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE)) return {};
        if (!Allowed(st.size, st.comp_size)) return {};
        std::shared_ptr<zip_file_t> f(zip_fopen_index(zip_.get(), static_cast<zip_uint64_t>(index), 0),
                                      ZipFileCloser());
        if (!f) return {};
        total_ += st.size;
        // Never more than the header said: a part that lies about its size is damaged.
        return [f, left = st.size](char* out, size_t size) mutable -> long long {
            if (left == 0) {
                char extra;
                return zip_fread(f.get(), &extra, 1) == 0 ? 0 : -1;
            }
            const zip_int64_t n = zip_fread(f.get(), out, std::min<uint64_t>(size, left));
            if (n <= 0) return -1;
            left -= static_cast<uint64_t>(n);
            return n;
        };
    }

    // The part's bytes, within the size, total and ratio caps.
    bool Read(const std::string& name, std::string& out) {
        const zip_int64_t index = zip_name_locate(zip_.get(), name.c_str(), ZIP_FL_NOCASE);
        if (index < 0) return false;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip_.get(), static_cast<zip_uint64_t>(index), 0, &st) != 0) return false;
        if (!(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE)) return false;
        if (!Allowed(st.size, st.comp_size)) return false;
        std::unique_ptr<zip_file_t, ZipFileCloser> f(
            zip_fopen_index(zip_.get(), static_cast<zip_uint64_t>(index), 0));
        if (!f) return false;
        out.clear();
        out.resize(static_cast<size_t>(st.size));
        uint64_t got = 0;
        while (got < st.size) {
            const zip_int64_t n = zip_fread(f.get(), out.data() + got, st.size - got);
            if (n <= 0) return false;
            got += static_cast<uint64_t>(n);
        }
        char extra;
        if (zip_fread(f.get(), &extra, 1) != 0) return false;  // more than the header said
        total_ += st.size;
        return true;
    }

  private:
    bool Allowed(uint64_t size, uint64_t compressed) const {
        if (size > limits_.MaxPartBytes || total_ + size > limits_.MaxTotalBytes) return false;
        if (size > (1u << 20) && size / std::max<uint64_t>(compressed, 1) > limits_.MaxRatio) return false;
        return true;
    }

    const TWorkbookLimits& limits_;
    std::unique_ptr<zip_t, ZipCloser> zip_;
    uint64_t total_ = 0;
};

// Parts named relative to a folder inside the archive ("xl/"), or absolute ("/xl/...").
std::string ResolvePart(const std::string& baseDir, std::string_view target) {
    std::string path =
        !target.empty() && target[0] == '/' ? std::string(target.substr(1)) : baseDir + std::string(target);
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(i, slash - i);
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
    const pugi::xml_parse_result r =
        doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_doctype);
    if (!r) return false;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_doctype) return false;
    return true;
}

bool SameLocal(const char* name, std::string_view local) {
    return LocalName(name) == local;
}

pugi::xml_node Child(pugi::xml_node node, std::string_view local) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && SameLocal(c.name(), local)) return c;
    return {};
}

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
    std::map<std::string, std::string> byId;
    std::vector<std::pair<std::string, std::string>> typed;  // type, target
    std::string OfType(std::string_view suffix) const {
        for (const auto& [type, target] : typed)
            if (EndsWith(type, suffix)) return target;
        return {};
    }
};

bool ReadRelationships(ZipArchive& zip, const std::string& name, Relationships& rels) {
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
        if (!target) continue;
        if (id) rels.byId[id] = target;
        if (type) rels.typed.emplace_back(type, target);
    }
    return true;
}

}  // namespace

TWorkbook::TWorkbook(const TWorkbookLimits& limits) : limits_(limits) {}

bool TWorkbook::Fail(std::string* error, const char* reason) {
    if (error) *error = reason;
    return false;
}

uint32_t TWorkbook::AddFormat(const std::string& code) {
    for (size_t i = 0; i < formatCodes_.size(); ++i)
        if (formatCodes_[i] == code) return static_cast<uint32_t>(i);
    formatCodes_.push_back(code);
    formats_.emplace_back(code);
    return static_cast<uint32_t>(formats_.size() - 1);
}

bool TWorkbook::Open(const std::string& path, std::string* error) {
    std::string head;
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return Fail(error, "cannot read the file");
        char buf[8] = {};
        const size_t n = std::fread(buf, 1, sizeof buf, f);
        std::fclose(f);
        head.assign(buf, n);
    }
    if (head.size() >= 4 && head.compare(0, 4, "PK\x03\x04") == 0) {
        std::string bytes;
        if (!platform::ReadFileBytes(path, bytes)) return Fail(error, "cannot read the file");
        if (bytes.size() > limits_.MaxFileBytes) return Fail(error, "file too large");
        return OpenXlsx(bytes, error);
    }
    if (head.size() == 8 && head == std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return ReadXls(path, error);
    return Fail(error, "not a workbook");
}

bool TWorkbook::OpenXlsx(std::string_view bytes, std::string* error) {
    *this = TWorkbook(limits_);
    ZipArchive zip(limits_);
    if (!zip.Open(bytes)) return Fail(error, "damaged archive or too many entries");

    Relationships root;
    if (!ReadRelationships(zip, "_rels/.rels", root)) return Fail(error, "damaged package relationships");
    std::string workbookPart = ResolvePart("", root.OfType("/officeDocument"));
    if (workbookPart.empty()) workbookPart = "xl/workbook.xml";
    const size_t slash = workbookPart.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : workbookPart.substr(0, slash + 1);
    const std::string relsName =
        dir + "_rels/" + workbookPart.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";

    std::string bytesOf;
    pugi::xml_document wb;
    if (!zip.Read(workbookPart, bytesOf) || !LoadXml(bytesOf, wb))
        return Fail(error, "no readable workbook part");
    pugi::xml_node workbook = Child(wb, "workbook");
    if (!workbook) return Fail(error, "no workbook element");
    if (const char* d = Attr(Child(workbook, "workbookPr"), "date1904"))
        date1904_ = std::strcmp(d, "1") == 0 || std::strcmp(d, "true") == 0;
    uint64_t activeTab = 0;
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
    const auto sheetTarget = rels.byId.find(sheetIds[activeTab]);
    if (sheetTarget == rels.byId.end()) return Fail(error, "active sheet not found");

    // Styles: each cell style's number format.
    formatCodes_.clear();
    formats_.clear();
    AddFormat("General");
    const std::string stylesTarget = rels.OfType("/styles");
    if (!stylesTarget.empty() && zip.Has(ResolvePart(dir, stylesTarget))) {
        pugi::xml_document st;
        if (!zip.Read(ResolvePart(dir, stylesTarget), bytesOf) || !LoadXml(bytesOf, st))
            return Fail(error, "damaged styles");
        pugi::xml_node styleSheet = Child(st, "styleSheet");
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
            if (!idText || !ParseUInt(idText, id)) id = 0;
            const auto c = custom.find(id);
            const std::string code = c != custom.end()
                                         ? c->second
                                         : BuiltInFormatCode(static_cast<int>(std::min<uint64_t>(id, 1000)));
            styleFormat_.push_back(AddFormat(code));
        }
    }

    const std::string sstTarget = rels.OfType("/sharedStrings");
    if (!sstTarget.empty() && zip.Has(ResolvePart(dir, sstTarget))) {
        const TPartReader sst = zip.Stream(ResolvePart(dir, sstTarget));
        if (!sst) return Fail(error, "shared strings beyond the limits");
        if (!ParseSharedStrings(sst, error)) return false;
    }
    const TPartReader sheet = zip.Stream(ResolvePart(dir, sheetTarget->second));
    if (!sheet) return Fail(error, "sheet missing or beyond the limits");
    return ParseSheet(sheet, error) && Finish(error);
}

bool TWorkbook::ReadSheetXml(std::string_view xml, std::string* error) {
    *this = TWorkbook(limits_);
    AddFormat("General");
    return ParseSheet(ReaderOf(xml), error) && Finish(error);
}

bool TWorkbook::ParseSharedStrings(const TPartReader& read, std::string* error) {
    int depthRph = 0;
    bool inSi = false, inT = false;
    std::string current;
    const bool ok = ScanXml(read, [&](const XmlEvent& ev) {
        if (ev.kind == XmlEvent::Start) {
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
                DecodeEscapes(current);
                texts_.push_back(std::move(current));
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
    sharedCount_ = static_cast<uint32_t>(texts_.size());
    return true;
}

bool TWorkbook::ParseSheet(const TPartReader& read, std::string* error) {
    bool inData = false;
    uint32_t row = 0, nextCol = 1;
    // the cell being read
    bool inCell = false, inV = false, inIs = false, inT = false;
    int depthRph = 0;
    std::string type;
    uint32_t cellRow = 0, cellCol = 0, style = 0;
    std::string value;
    bool hasValue = false;
    const char* reason = "damaged sheet or beyond the limits";
    const auto fail = [&reason](const char* why) {
        reason = why;
        return false;
    };
    const bool ok = ScanXml(read, [&](const XmlEvent& ev) {
        if (ev.kind == XmlEvent::Start) {
            if (ev.name == "sheetData") {
                inData = true;
            } else if (!inData) {
                return true;
            } else if (ev.name == "row") {
                std::string_view r;
                uint64_t n = 0;
                if (FindAttr(ev.attrs, "r", r)) {
                    if (!ParseUInt(r, n) || n == 0 || n > kMaxRows) return fail("bad row number");
                    row = static_cast<uint32_t>(n);
                } else {
                    ++row;
                }
                if (row > kMaxRows) return fail("bad row number");
                nextCol = 1;
            } else if (ev.name == "c") {
                inCell = true;
                hasValue = false;
                value.clear();
                std::string_view r, s, t;
                if (FindAttr(ev.attrs, "r", r)) {
                    if (!ParseCellRef(r, cellRow, cellCol)) return fail("bad cell reference");
                } else {
                    cellRow = row == 0 ? 1 : row;
                    cellCol = nextCol;
                }
                if (cellCol > kMaxCols) return fail("bad cell reference");
                nextCol = cellCol + 1;
                if (row == 0) row = cellRow;
                uint64_t st = 0;
                style = FindAttr(ev.attrs, "s", s) && ParseUInt(s, st) && st < UINT32_MAX
                            ? static_cast<uint32_t>(st)
                            : 0;
                type = FindAttr(ev.attrs, "t", t) ? std::string(t) : std::string("n");
            } else if (inCell && ev.name == "v") {
                inV = true;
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
                if (!hasValue) return true;  // a styled empty cell holds nothing
                TCell cell;
                cell.Row = cellRow;
                cell.Col = static_cast<uint16_t>(cellCol);
                cell.Style = style;
                if (type == "s") {
                    uint64_t index = 0;
                    if (!ParseUInt(value, index) || index >= sharedCount_)
                        return fail("bad shared string index");
                    cell.Kind = TCellKind::Text;
                    cell.Text = static_cast<uint32_t>(index);
                } else if (type == "b") {
                    cell.Kind = TCellKind::Boolean;
                    cell.Number = value == "1" || value == "true" ? 1 : 0;
                } else if (type == "e") {
                    cell.Kind = TCellKind::Error;
                    cell.Text = static_cast<uint32_t>(texts_.size());
                    texts_.push_back(value);
                } else if (type == "n" || type.empty()) {
                    if (!ParseDouble(value, cell.Number)) {
                        if (value.empty()) return true;
                        return fail("bad number");
                    }
                } else {  // "str" (formula text), "inlineStr", "d" (ISO date text) and others
                    DecodeEscapes(value);
                    cell.Kind = TCellKind::Text;
                    cell.Text = static_cast<uint32_t>(texts_.size());
                    texts_.push_back(value);
                }
                cells_.push_back(cell);
            }
        } else if (ev.kind == XmlEvent::Text && (inV || inT)) {
            if (ev.cdata)
                value.append(ev.text);
            else
                AppendDecoded(value, ev.text);
        }
        return true;
    });
    return ok || Fail(error, reason);
}

bool TWorkbook::Finish(std::string* error) {
    const auto before = [](const TCell& a, const TCell& b) {
        return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col;
    };
    if (!std::is_sorted(cells_.begin(), cells_.end(), before))
        std::stable_sort(cells_.begin(), cells_.end(), before);
    lastRow_ = cells_.empty() ? 0 : cells_.back().Row;
    lastCol_ = 0;
    for (const TCell& c : cells_) lastCol_ = std::max<uint32_t>(lastCol_, c.Col);
    if (static_cast<uint64_t>(lastRow_) * lastCol_ > limits_.MaxFields)
        return Fail(error, "used range too large");
    return true;
}

bool TWorkbook::ReadXls(const std::string& path, std::string* error) {
    return ReadXlsFile(path, *this, error);
}

std::string TWorkbook::DisplayText(const TCell& cell) const {
    switch (cell.Kind) {
        case TCellKind::Boolean:
            return cell.Number != 0 ? "TRUE" : "FALSE";
        case TCellKind::Error:
            return cell.Text < texts_.size() ? texts_[cell.Text] : std::string();
        case TCellKind::Text: {
            static const std::string kNone;
            const std::string& text = cell.Text < texts_.size() ? texts_[cell.Text] : kNone;
            const uint32_t f = cell.Style < styleFormat_.size() ? styleFormat_[cell.Style] : 0;
            return f == 0 ? text : formats_[f].FormatText(text);
        }
        case TCellKind::Number:
            break;
    }
    const uint32_t f = cell.Style < styleFormat_.size() ? styleFormat_[cell.Style] : 0;
    return formats_.empty() ? FormatGeneral(cell.Number) : formats_[f].FormatNumber(cell.Number, date1904_);
}

void TWorkbook::WriteText(std::string& out, char delimiter, int codePage) const {
    out.clear();
    if (lastRow_ == 0) return;
    out.reserve(static_cast<size_t>(lastRow_) * lastCol_ * 4);
    size_t ci = 0;
    std::string line, field;
    const std::string special{delimiter, '"', '\r', '\n'};
    for (uint32_t r = 1; r <= lastRow_; ++r) {
        line.clear();
        uint32_t tabs = 0;  // delimiters written on this line
        while (ci < cells_.size() && cells_[ci].Row == r) {
            // a position listed twice keeps the later cell
            while (ci + 1 < cells_.size() && cells_[ci + 1].Row == r && cells_[ci + 1].Col == cells_[ci].Col)
                ++ci;
            const TCell& cell = cells_[ci++];
            line.append(cell.Col - 1 - tabs, delimiter);
            tabs = cell.Col - 1u;
            field = DisplayText(cell);
            if (field.find_first_of(special) == std::string::npos) {
                line += field;
            } else {
                line += '"';
                for (char c : field) {
                    if (c == '"') line += '"';
                    line += c;
                }
                line += '"';
            }
        }
        line.append(lastCol_ - 1 - tabs, delimiter);
        line += '\n';
        if (codePage == 0)
            out += line;
        else
            out += platform::EncodeAnsi(line, codePage);
    }
}

}  // namespace tessaline::workbook
