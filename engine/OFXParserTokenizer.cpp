#include "engine/OFXParserTokenizer.h"

#include <algorithm>

#include "platform/ByteScan.h"

namespace tessaline {

namespace {

constexpr std::string_view kStartMarkers[] = {"<OFX>", "<OFC>"};

// a..z to A..Z in place: one test per byte, no call per byte.
void UpperAsciiInPlace(char* from, char* to) {
    for (; from != to; ++from)
        if (static_cast<unsigned char>(*from - 'a') < 26) *from = static_cast<char>(*from - 'a' + 'A');
}

}  // namespace

std::string_view TOFXTokenizer::UpperCopy(std::string_view tag) {
    FTag.assign(tag);
    UpperAsciiInPlace(FTag.data(), FTag.data() + FTag.size());
    return FTag;
}

void TOFXTokenizer::TakeFirstLines() {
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
    for (bool ends = true; NextPiece(piece, ends);) {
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

bool TOFXTokenizer::ExtendTaken() {
    if (FLineOpen) {
        std::string_view piece;
        bool ends = true;
        if (!NextPiece(piece, ends)) ends = true;  // cannot happen: the line has an end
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

// Pending text reaches back before the last line: it is gathered in the carry buffer, whose
// consumed front is dropped only when it outweighs the rest (amortised linear).
void TOFXTokenizer::AppendToCarry(std::string_view line) {
    size_t shift = FPos;
    if (!FHeadInCarry)
        FCarry.assign(FHead.substr(FPos));
    else if (FPos > FCarry.size() / 2)
        FCarry.erase(0, FPos);
    else
        shift = 0;
    FCarry.append(FTail);
    FHead = FCarry;
    FHeadInCarry = true;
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
        const size_t from = copy.size();
        copy.append(part);
        if (upper) UpperAsciiInPlace(copy.data() + from, copy.data() + copy.size());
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
        FTagUpper = true;
        FTagHeld = true;
    }
    // Either after the tag, or past a stray ">" that stood before any "<" (dropped).
    FPos = std::min(gt + 1, Size());
}

}  // namespace tessaline
