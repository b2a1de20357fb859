#include "engine/OFXParserTokenizer.h"

#include <algorithm>
#include <cstring>

namespace tessaline {

namespace {

// Trims every character whose code is 32 or less (never part of a UTF-8 sequence).
std::string_view TrimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
    return s.substr(b, e - b);
}

// Appended whole, then upper-cased in place: one test per byte, no call per byte.
void AppendUpperAscii(std::string& out, std::string_view s) {
    const size_t from = out.size();
    out.append(s);
    for (char* c = out.data() + from; c != out.data() + out.size(); ++c)
        if (static_cast<unsigned char>(*c - 'a') < 26) *c = static_cast<char>(*c - 'a' + 'A');
}

constexpr std::string_view kStartMarkers[] = {"<OFX>", "<OFC>"};

}  // namespace

TOFXTokenizer::TOFXTokenizer(std::span<const std::string_view> lines) : FLines(lines) {}

void TOFXTokenizer::Advance() {
    TakeLines();
    if (!TokenReady()) SeekPiece();
}

void TOFXTokenizer::TakeLines() {
    while (FMoreLines && FNeedMoreText) {
        if (FNext >= FLines.size()) {
            FMoreLines = false;
            break;
        }
        std::string_view line = FLines[FNext++];
        FNeedMoreText = false;
        if (!FStartFound) {
            // Header lines are skipped; the marker's own line is followed by one more line.
            FNeedMoreText = true;
            size_t at = std::string_view::npos;
            for (std::string_view marker : kStartMarkers) {
                at = line.find(marker);
                if (at != std::string_view::npos) {
                    line.remove_prefix(at + marker.size());
                    break;
                }
            }
            if (at == std::string_view::npos) continue;
            FStartFound = true;
        }
        Append(TrimView(line));
    }
}

void TOFXTokenizer::Append(std::string_view line) {
    if (line.empty()) return;
    std::string_view data = Data();
    if (FPos >= data.size()) {
        // Nothing pending: read the line where it stands.
        FLine = line;
        FInBuffer = false;
        FBuffer.clear();
        FPos = FLtScanned = FGtScanned = 0;
        return;
    }
    size_t shift = 0;
    if (!FInBuffer) {
        FBuffer.assign(data.substr(FPos));
        FInBuffer = true;
        shift = FPos;
    } else if (FPos > FBuffer.size() / 2) {
        // Drop the consumed front only when it outweighs the rest: amortised linear.
        FBuffer.erase(0, FPos);
        shift = FPos;
    }
    if (shift) {
        FLtScanned = FLtScanned > shift ? FLtScanned - shift : 0;
        FGtScanned = FGtScanned > shift ? FGtScanned - shift : 0;
        FPos = 0;
    }
    FBuffer.append(line);
}

size_t TOFXTokenizer::FindFrom(char c, size_t& scanned) const {
    std::string_view data = Data();
    size_t from = std::max(FPos, scanned);
    if (from < data.size()) {
        const void* hit = std::memchr(data.data() + from, c, data.size() - from);
        if (hit) {
            size_t at = static_cast<const char*>(hit) - data.data();
            scanned = at;
            return at;
        }
    }
    scanned = data.size();
    return std::string_view::npos;
}

size_t TOFXTokenizer::FindOrEnd(char c, size_t& scanned) {
    const size_t at = FindFrom(c, scanned);
    if (at != std::string_view::npos) return at;
    FNeedMoreText = true;
    // Past the text ("end") stands for a match only once no line is left.
    return FMoreLines ? std::string_view::npos : Data().size();
}

void TOFXTokenizer::SeekPiece() {
    std::string_view data = Data();
    const size_t end = data.size();
    if (FPos >= end) {
        FNeedMoreText = true;
        return;
    }
    const size_t lt = FindOrEnd('<', FLtScanned);
    if (lt == std::string_view::npos) return;
    if (FTagHeld) {
        FValue.assign(TrimView(data.substr(FPos, lt - FPos)));
        FValueHeld = true;
        FPos = lt;
        return;
    }
    const size_t gt = FindOrEnd('>', FGtScanned);
    if (gt == std::string_view::npos) return;
    if (gt > lt) {
        FTag.clear();
        AppendUpperAscii(FTag, data.substr(lt, gt - lt + 1));
        FTagHeld = true;
    }
    // Either after the tag, or past a stray ">" that stood before any "<" (dropped).
    FPos = std::min(gt + 1, end);
}

}  // namespace tessaline
