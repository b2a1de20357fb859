#include "app/core/workbook/XmlScanner.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/Text.h"

namespace tessaline::workbook {
namespace {

// A character reference's code point; NUL, which XML cannot carry, becomes U+FFFD.
void AppendUtf8(std::string& out, uint32_t cp) {
    platform::AppendUtf8(out, cp == 0 ? 0xFFFD : cp);
}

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
