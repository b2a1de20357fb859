#include "app/core/workbook/XmlScanner.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/Text.h"

namespace tessaline::workbook {
namespace {

// The longest entity or character reference AppendDecoded reads, "&" to ";" ("&#x10FFFF;"
// with room to spare): a ";" further on ends no entity.
constexpr size_t kLongestEntity = 12;

// A character reference's code point; NUL, which XML cannot carry, becomes U+FFFD.
void AppendUtf8(std::string& out, uint32_t cp) {
    platform::AppendUtf8(out, cp == 0 ? 0xFFFD : cp);
}

// Scans the document as its pieces are appended. A construct cut by the end of what has
// arrived gives Incomplete and stays unread, and the scanner remembers how far it searched
// for the construct's end (and whether it stopped inside a quoted value), so the next
// piece is searched from there: every byte is looked at a bounded number of times. Text is
// handed over as it arrives, so a long text is never held whole; only a tag (the handler
// needs its attributes together), a comment, CDATA or a processing instruction is. After
// the last piece a cut construct is an Error.
class XmlScanner {
  public:
    // Room for `size` more bytes at the end, to read into; then Added() with what was read.
    char* Room(size_t size) {
        Compact();
        FBuf.resize(FEnd + size);
        return FBuf.data() + FEnd;
    }
    void Added(size_t n) {
        FEnd += n;
        FBuf.resize(FEnd);
    }
    void SetLast() { FLast = true; }
    bool Last() const { return FLast; }

    XmlEvent Next() {
        XmlEvent ev;
        if (FPendingEnd) {
            FPendingEnd = false;
            ev.kind = XmlEvent::End;
            ev.name = FPendingName;
            return ev;
        }
        const std::string_view s(FBuf.data(), FEnd);
        while (true) {
            if (FStart >= s.size()) return ev;
            if (s[FStart] != '<') return TextUpTo(s, s.find('<', std::max(FStart, FResume)));
            if (s.size() - FStart < 9 && !FLast) return Cut(FStart);  // too short to tell "<![CDATA[" apart
            if (s.compare(FStart, 4, "<!--") == 0) {
                const size_t end = Find(s, "-->", FStart + 4);
                if (end == std::string_view::npos) return FLast ? Err() : Cut(s.size());
                Consumed(end + 3);
                continue;
            }
            if (s.compare(FStart, 9, "<![CDATA[") == 0) {
                const size_t end = Find(s, "]]>", FStart + 9);
                if (end == std::string_view::npos) return FLast ? Err() : Cut(s.size());
                ev.kind = XmlEvent::Text;
                ev.cdata = true;
                ev.text = s.substr(FStart + 9, end - FStart - 9);
                Consumed(end + 3);
                return ev;
            }
            if (s.compare(FStart, 2, "<!") == 0) return Err();  // DOCTYPE and other declarations
            if (s.compare(FStart, 2, "<?") == 0) {
                const size_t end = Find(s, "?>", FStart + 2);
                if (end == std::string_view::npos) return FLast ? Err() : Cut(s.size());
                Consumed(end + 2);
                continue;
            }
            // A tag: find its end outside quoted attribute values.
            size_t j = std::max(FStart + 1, FResume);
            char quote = FQuote;
            for (; j < s.size(); ++j) {
                const char c = s[j];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (j >= s.size()) {
                if (FLast) return Err();
                FQuote = quote;
                return Cut(j);
            }
            std::string_view body = s.substr(FStart + 1, j - FStart - 1);
            Consumed(j + 1);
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
                FPendingEnd = true;
                FPendingName = ev.name;
            }
            return ev;
        }
    }

  private:
    // Character data from `FStart` to `lt` (npos: to what has arrived). Before the last piece,
    // text that has not ended yet is handed over up to an entity that may still be cut
    // ("&am"): the first "&" among the last bytes that no ";" follows. An "&" further back
    // is too far from any later ";" to start an entity.
    XmlEvent TextUpTo(std::string_view s, size_t lt) {
        size_t stop = lt == std::string_view::npos ? s.size() : lt;
        if (lt == std::string_view::npos && !FLast) {
            size_t from = std::max(FStart, s.size() > kLongestEntity ? s.size() - kLongestEntity : 0);
            const size_t semi = s.substr(from).rfind(';');
            if (semi != std::string_view::npos) from += semi + 1;
            const size_t amp = s.find('&', from);
            if (amp != std::string_view::npos) stop = amp;
            if (stop == FStart) return Cut(s.size());
        }
        XmlEvent ev;
        ev.kind = XmlEvent::Text;
        ev.text = s.substr(FStart, stop - FStart);
        Consumed(stop);
        return ev;
    }
    // `what` from `from`, or from where the previous search for it stopped short.
    size_t Find(std::string_view s, std::string_view what, size_t from) const {
        if (FResume >= what.size() - 1) from = std::max(from, FResume - (what.size() - 1));
        return s.find(what, from);
    }
    void Consumed(size_t to) {
        FStart = to;
        FResume = 0;
        FQuote = 0;
    }
    XmlEvent Err() {
        XmlEvent ev;
        ev.kind = XmlEvent::Error;
        Consumed(FEnd);
        return ev;
    }
    // The construct at `FStart` goes on past what has arrived; its search went up to `searched`.
    XmlEvent Cut(size_t searched) {
        FResume = searched;
        XmlEvent ev;
        ev.kind = XmlEvent::Incomplete;
        return ev;
    }
    // Drops what was read once it is at least half the buffer, so a construct that spans
    // many pieces is not moved again with each piece.
    void Compact() {
        if (FStart == 0 || FStart < FEnd - FStart) return;
        FBuf.erase(0, FStart);
        FEnd -= FStart;
        if (FResume != 0) FResume -= FStart;
        FStart = 0;
    }

    std::string FBuf;
    size_t FEnd = 0;     // bytes that have arrived
    size_t FStart = 0;   // start of the first unread construct
    size_t FResume = 0;  // how far the search for the end of the construct at `FStart` went
    char FQuote = 0;     // the quote a tag's search stopped inside
    bool FLast = false;
    bool FPendingEnd = false;
    std::string_view FPendingName;
};

}  // namespace

std::string_view LocalName(std::string_view name) {
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

void AppendDecoded(std::string& out, std::string_view raw) {
    size_t i = 0;
    while (i < raw.size()) {
        const size_t amp = raw.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(raw.substr(i));
            return;
        }
        out.append(raw.substr(i, amp - i));
        // Only as far as an entity can reach: a text of "&" without ";" stays linear.
        const size_t reach = raw.substr(amp, kLongestEntity + 1).find(';');
        const size_t semi = reach == std::string_view::npos ? reach : amp + reach;
        if (semi == std::string_view::npos) {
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

bool ScanXml(const TPartReader& read, const std::function<bool(const XmlEvent&)>& handle) {
    // Pieces start small and double: a short part costs no megabyte of zeroed buffer,
    // a long one still reads in 1 MB steps.
    constexpr size_t kLargestPiece = 1u << 20;
    size_t piece = 16u << 10;
    XmlScanner sc;
    while (true) {
        if (!sc.Last()) {
            const long long n = read(sc.Room(piece), piece);
            piece = std::min(piece * 2, kLargestPiece);
            if (n < 0) return false;
            sc.Added(static_cast<size_t>(n));
            if (n == 0) sc.SetLast();
        }
        for (XmlEvent ev = sc.Next();; ev = sc.Next()) {
            if (ev.kind == XmlEvent::Error) return false;
            if (ev.kind == XmlEvent::Eof) {
                if (sc.Last()) return true;
                break;
            }
            if (ev.kind == XmlEvent::Incomplete) break;
            if (!handle(ev)) return false;
        }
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

}  // namespace tessaline::workbook
