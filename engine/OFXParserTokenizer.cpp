#include "engine/OFXParserTokenizer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/ByteScan.h"
#include "platform/Text.h"

namespace tessaline {

namespace {

using platform::TrimView;  // every code of 32 or less (never part of a UTF-8 sequence)

// Appended whole, then upper-cased in place: one test per byte, no call per byte.
void AppendUpperAscii(std::string& out, std::string_view s) {
    const size_t from = out.size();
    out.append(s);
    for (char* c = out.data() + from; c != out.data() + out.size(); ++c)
        if (static_cast<unsigned char>(*c - 'a') < 26) *c = static_cast<char>(*c - 'a' + 'A');
}

// Some byte of `s` is an ASCII small letter; eight bytes a test (two overlapping words
// cover a tag of 8 to 16 bytes).
[[gnu::always_inline]] inline bool HasLowerAscii(std::string_view s) {
    constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    auto lower = [](const char* p) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        const uint64_t low7 = w & ~kHighs;
        // High bit per byte: at least 'a', above 'z', and the byte was ASCII.
        return ((low7 + (0x80 - 'a') * kOnes) & ~(low7 + (0x80 - 'z' - 1) * kOnes) & ~w & kHighs) != 0;
    };
    size_t i = 0;
    if (s.size() >= 8) {
        for (; i + 8 <= s.size(); i += 8)
            if (lower(s.data() + i)) return true;
        return i < s.size() && lower(s.data() + s.size() - 8);
    }
    for (char c : s)
        if (static_cast<unsigned char>(c - 'a') < 26) return true;
    return false;
}

constexpr std::string_view kStartMarkers[] = {"<OFX>", "<OFC>"};

}  // namespace

void TOFXTokenizer::Advance() {
    TakeLines();
    if (!TokenReady()) SeekPiece();
}

void TOFXTokenizer::TakeLines() {
    while (FMoreLines && FNeedMoreText) {
        // Here the text taken is used up: the open line and the line owed were fetched.
        FNeedMoreText = false;
        if (!FStartFound) {
            // Header lines are skipped; the marker's own line is followed by one more line.
            if (!FindStart()) {
                FMoreLines = false;
                break;
            }
            if (FLineOpen) {
                FLineOwed = true;  // fetched once the marker's line is used up
            } else if (!TakeLine()) {
                FMoreLines = false;
            }
            break;
        }
        if (!TakeLine()) FMoreLines = false;
    }
}

bool TOFXTokenizer::FindStart() {
    std::string window, afterOfc;  // a marker may straddle two pieces
    bool ofcSeen = false;
    std::string_view piece;
    for (bool ends = true; FLines.NextPiece(piece, ends);) {
        // The last four bytes of the line's piece before, then this piece.
        const size_t carried = window.size();
        window.append(piece);
        const size_t ofx = window.find(kStartMarkers[0]);
        if (ofx != std::string::npos) {
            const std::string_view rest = piece.substr(ofx + kStartMarkers[0].size() - carried);
            AppendPiece(rest, true, ends);
            FStartFound = true;
            return true;
        }
        if (ofcSeen) {
            afterOfc.append(piece);
        } else if (const size_t ofc = window.find(kStartMarkers[1]); ofc != std::string::npos) {
            ofcSeen = true;
            afterOfc.assign(window, ofc + kStartMarkers[1].size());
        }
        if (ends) {
            if (ofcSeen) {  // no "<OFX>" in the whole line: the text after its first "<OFC>"
                FStartLine = std::move(afterOfc);
                AppendPiece(FStartLine, true, true);
                FStartFound = true;
                return true;
            }
            window.clear();
            continue;
        }
        window.erase(0, window.size() > 4 ? window.size() - 4 : 0);
    }
    return false;
}

bool TOFXTokenizer::TakeLine() {
    std::string_view piece;
    bool ends = true;
    if (!FLines.NextPiece(piece, ends)) return false;
    AppendPiece(piece, true, ends);
    return true;
}

bool TOFXTokenizer::Extend() {
    if (FLineOpen) {
        std::string_view piece;
        bool ends = true;
        if (!FLines.NextPiece(piece, ends)) ends = true;  // cannot happen: the line has an end
        AppendPiece(piece, false, ends);
        return true;
    }
    if (FLineOwed) {
        FLineOwed = false;
        if (TakeLine()) return true;
        FMoreLines = false;
    }
    return false;
}

// A line is trimmed: a piece at its start loses its leading codes of 32 or less, a piece at
// its end its trailing ones (pieces are cut after a printable character, so no other piece
// has any to lose).
void TOFXTokenizer::AppendPiece(std::string_view piece, bool starts, bool ends) {
    FLineOpen = !ends;
    if (starts && ends) {
        piece = TrimView(piece);
    } else if (starts) {
        while (!piece.empty() && static_cast<unsigned char>(piece.front()) <= 32) piece.remove_prefix(1);
    } else if (ends) {
        while (!piece.empty() && static_cast<unsigned char>(piece.back()) <= 32) piece.remove_suffix(1);
    }
    Append(piece);
}

void TOFXTokenizer::Append(std::string_view line) {
    if (line.empty()) return;
    if (FPos >= Size()) {
        // Nothing pending: read the line where it stands.
        FHead = {};
        FHeadInCarry = false;
        FTail = line;
        FPos = FLtScanned = FGtScanned = 0;
        return;
    }
    size_t shift = FPos;
    if (FPos >= FHead.size()) {
        // The rest of the last line is pending: it stays where it stands, as the head.
        FHead = FTail.substr(FPos - FHead.size());
        FHeadInCarry = false;
    } else {
        // Pending text reaches back before the last line: gather it in the carry buffer,
        // dropping the consumed front only when it outweighs the rest (amortised linear).
        if (!FHeadInCarry)
            FCarry.assign(FHead.substr(FPos));
        else if (FPos > FCarry.size() / 2)
            FCarry.erase(0, FPos);
        else
            shift = 0;
        FCarry.append(FTail);
        FHead = FCarry;
        FHeadInCarry = true;
    }
    FTail = line;
    FLtScanned = FLtScanned > shift ? FLtScanned - shift : 0;
    FGtScanned = FGtScanned > shift ? FGtScanned - shift : 0;
    FPos -= shift;
}

std::string_view TOFXTokenizer::Piece(size_t from, size_t to, std::string& copy, bool upper) const {
    const size_t head = FHead.size();
    to = std::min(to, Size());
    if (to <= head || from >= head) {
        const std::string_view whole =
            to <= head ? FHead.substr(from, to - from) : FTail.substr(from - head, to - from);
        bool lower = false;
        if (upper) lower = HasLowerAscii(whole);
        if (!lower) return whole;
    }
    copy.clear();
    auto append = [&](std::string_view part) {
        if (upper)
            AppendUpperAscii(copy, part);
        else
            copy.append(part);
    };
    if (from < head) append(FHead.substr(from, std::min(to, head) - from));
    if (to > head) append(FTail.substr(std::max(from, head) - head, to - std::max(from, head)));
    return copy;
}

size_t TOFXTokenizer::FindFrom(char c, size_t& scanned) const {
    size_t from = std::max(FPos, scanned);
    const size_t head = FHead.size(), size = Size();
    if (from < head) {
        const char* at = platform::FindByte(FHead.data() + from, FHead.data() + head, c);
        if (at != FHead.data() + head) return scanned = static_cast<size_t>(at - FHead.data());
        from = head;
    }
    if (from < size) {
        const char* tail = FTail.data();
        const char* at = platform::FindByte(tail + (from - head), tail + FTail.size(), c);
        if (at != tail + FTail.size()) return scanned = head + static_cast<size_t>(at - tail);
    }
    scanned = size;
    return std::string_view::npos;
}

size_t TOFXTokenizer::FindOrEnd(char c, size_t& scanned) {
    for (;;) {
        const size_t at = FindFrom(c, scanned);
        if (at != std::string_view::npos) return at;
        if (!Extend()) break;
    }
    FNeedMoreText = true;
    // Past the text ("end") stands for a match only once no line is left.
    return FMoreLines ? std::string_view::npos : Size();
}

// The usual steps on the text where it stands, with the result SeekPiece would give: a
// tag that starts at the read position within the last line and ends in it; a value
// within the last line, or one that is the rest of the line before when the last line
// starts with the next tag. False leaves the step to SeekPiece.
bool TOFXTokenizer::SeekPieceInPlace() {
    const size_t head = FHead.size();
    if (!FTagHeld) {
        if (FPos < head || FTail[FPos - head] != '<') return false;
        const char* lt = FTail.data() + (FPos - head);
        const char* tailEnd = FTail.data() + FTail.size();
        // The ">" is sought where no search has looked yet; a miss is remembered for SeekPiece.
        const char* gt =
            platform::FindByte(FTail.data() + (std::max(FPos + 1, FGtScanned) - head), tailEnd, '>');
        if (gt == tailEnd) {
            FGtScanned = Size();
            return false;
        }
        const std::string_view tag(lt, static_cast<size_t>(gt - lt) + 1);
        FTagView = tag;
        if (HasLowerAscii(tag)) {
            FTag.clear();
            AppendUpperAscii(FTag, tag);
            FTagView = FTag;
        }
        FTagHeld = true;
        FLtScanned = FPos;
        FGtScanned = head + static_cast<size_t>(gt - FTail.data());
        FPos = FGtScanned + 1;
        return true;
    }
    size_t lt;
    if (FPos >= head) {
        const char* tailEnd = FTail.data() + FTail.size();
        const char* at = platform::FindByte(FTail.data() + (std::max(FPos, FLtScanned) - head), tailEnd, '<');
        if (at == tailEnd) {
            FLtScanned = Size();
            if (FLineOpen || FLineOwed) return false;  // more of the text taken comes first
            FNeedMoreText = true;
            if (FMoreLines) return true;  // the value may go on in the next line
            lt = Size();
        } else {
            lt = head + static_cast<size_t>(at - FTail.data());
        }
        FValueView = TrimView(FTail.substr(FPos - head, lt - FPos));
    } else {
        // No "<" in the rest of the line before (a search already passed it).
        if (FLtScanned < head || FTail.empty() || FTail[0] != '<') return false;
        lt = head;
        FValueView = TrimView(FHead.substr(FPos));
    }
    FValueHeld = true;
    FLtScanned = FPos = lt;
    return true;
}

void TOFXTokenizer::SeekPiece() {
    while (FPos >= Size()) {
        if (!Extend()) {
            FNeedMoreText = true;
            return;
        }
    }
    if (SeekPieceInPlace()) return;
    size_t lt = FindOrEnd('<', FLtScanned);
    if (lt == std::string_view::npos) return;
    if (FTagHeld) {
        // The value: trimmed of every code 32 or less (never part of a UTF-8 sequence).
        size_t b = FPos, e = lt;
        while (b < e && static_cast<unsigned char>(At(b)) <= 32) ++b;
        while (e > b && static_cast<unsigned char>(At(e - 1)) <= 32) --e;
        FValueView = Piece(b, e, FValue, false);
        FValueHeld = true;
        FPos = lt;
        return;
    }
    // The search may fetch more of the line, which moves positions with the read position.
    const size_t ltAhead = lt - FPos;
    const size_t gt = FindOrEnd('>', FGtScanned);
    if (gt == std::string_view::npos) return;
    lt = FPos + ltAhead;
    if (gt > lt) {
        FTagView = Piece(lt, gt + 1, FTag, true);
        FTagHeld = true;
    }
    // Either after the tag, or past a stray ">" that stood before any "<" (dropped).
    FPos = std::min(gt + 1, Size());
}

}  // namespace tessaline
