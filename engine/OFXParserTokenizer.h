// Tokenizer of the OFX reader: turns the lines of an OFX-family file into a flat run of
// (tag, value) pairs. A tag is the text from a "<" to the next ">", upper-cased (ASCII);
// its value is the trimmed text up to the next "<". SGML leaves and XML elements read
// alike because a closing tag simply arrives with an empty value.
//
// Reading starts after the first "<OFX>" or "<OFC>" (case-sensitive); the lines after it
// are trimmed and joined without a separator, so a value broken over two lines is joined.
// Lines are taken one at a time, only when the pending text cannot yield the next piece.
//
// Linear on any input: the pending text is kept as a read position (no cutting from the
// front), and a search for "<" or ">" never looks at the same text twice. Lines are
// referenced where they stand: the pending text is the unread rest of the line before
// (also a view) followed by the line taken last, so a value that ends a line and the
// next tag cost no copy. Only text pending over three or more lines is gathered into a
// buffer of its own.
//
// A very long line (a whole XML statement often is one) may come in pieces (LineCursor::
// NextPiece), so the file is never held whole: a piece is fetched when a search reaches the
// end of the pending text inside a line the reading already took, which is invisible to the
// reading steps. So is the line after the start marker's, taken with it but fetched when
// the text reaches it. The lines and steps come out as with whole lines.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ByteScan.h"
#include "platform/Text.h"
#include "platform/TextFile.h"

namespace tessaline {

// Texts a reader keeps across lines (an open transaction's fields): each where it stands,
// or in a copy of its own. A text that stands in a stream's buffer is referred to there
// until the stream goes on to another buffer (the tokenizer reports it at once), then
// copied: the buffer it lies in is filled again only later (platform::LineCursor::Moves),
// so a field costs no copy of its own while its record lies in one buffer.
class TKeptTexts {
  public:
    explicit TKeptTexts(size_t count) : FViews(count), FCopies(count) {}  // count <= 32

    std::string_view operator[](size_t i) const { return FViews[i]; }
    void Clear() {  // only the texts set: a record sets a few of many
        for (uint32_t set = FSet; set != 0; set &= set - 1)
            FViews[static_cast<size_t>(std::countr_zero(set))] = {};
        FSet = FReferred = 0;
    }
    // A text that outlives the reading, or one the stream holds (`moves`: its count now).
    void Lasting(size_t i, std::string_view text) {
        FViews[i] = text;
        FSet |= uint32_t{1} << i;
        FReferred &= ~(uint32_t{1} << i);
    }
    void Refer(size_t i, std::string_view text, size_t moves) {
        if (FReferred == 0) FReferredAt = moves;
        FViews[i] = text;
        FSet |= uint32_t{1} << i;
        FReferred |= uint32_t{1} << i;
    }
    void Copy(size_t i, std::string_view text) {
        FCopies[i].assign(text);
        Lasting(i, FCopies[i]);
    }
    // The stream's count of moves now: after a move every text referred to is copied.
    void InputMoved(size_t moves) {
        if (FReferred != 0 && moves != FReferredAt) CopyReferred();
    }

  private:
    void CopyReferred() {
        for (size_t i = 0; i < FViews.size(); ++i)
            if (FReferred >> i & 1) Copy(i, FViews[i]);
    }

    std::vector<std::string_view> FViews;
    std::vector<std::string> FCopies;
    uint32_t FSet = 0;       // by index: the text was set since Clear
    uint32_t FReferred = 0;  // by index: the text is referred to in the stream
    size_t FReferredAt = 0;  // the stream's count of moves when the first was
};

class TOFXTokenizer {
  public:
    // What `lines` reads (the file's text, or a list of lines) must outlive the tokenizer;
    // it is only read.
    explicit TOFXTokenizer(platform::LineCursor lines) : FLines(lines) {}
    explicit TOFXTokenizer(std::span<const std::string_view> lines) : FLines(lines) {}

    // Lines remain or pending text is left.
    bool HasInput() {
        while (FPos >= Size() && Extend()) {
        }
        return FMoreLines || FPos < Size();
    }

    // One step: takes lines when more text is needed, then seeks at most one piece
    // (the next tag, or the value of the tag held). Does nothing to a complete token.
    // The usual step (a tag, or a value, that stands in the last line taken, or a value
    // that is the rest of the line before) is made here, inline; the others out of line.
    void Advance() {
        if (FNeedMoreText && FMoreLines) TakeLines();
        if (FTagHeld && FValueHeld) return;
        if (FPos < Size() && SeekPieceInPlace()) return;
        SeekPiece();
    }

    bool TokenReady() const { return FTagHeld && FValueHeld; }
    // Views over the input where the text stands in one piece (and, for a tag, is already
    // upper-case), else over the tokenizer's own copy; valid until the next Release().
    std::string_view Tag() {  // e.g. "<STMTTRN>", "</STMTTRN>"
        if (!FTagUpper) {
            FTagUpper = true;
            if (HasLowerAscii(FTagView)) FTagView = UpperCopy(FTagView);
        }
        return FTagView;
    }
    // The tag as it stands in the text, before Tag() upper-cases it (where it must).
    std::string_view TagAsRead() const { return FTagView; }
    std::string_view Value() const { return FValueView; }  // trimmed, case kept
    // Drops the token so that the next tag is sought; without it the token stays for
    // another dispatch.
    void Release() { FTagHeld = FValueHeld = false; }

    bool StartFound() const { return FStartFound; }
    // The value lies in the text the cursor reads, which outlives the reading (a text or a
    // list, not a stream), rather than in a copy the tokenizer made.
    bool ValueStands() const { return FValueView.empty() || (FLines.HandsOutLasting() && ValueInInput()); }
    // The value lies in the text the cursor reads (maybe a stream's buffer), not in a copy
    // the tokenizer made.
    bool ValueInInput() const { return !In(FValueView, FCarry) && !In(FValueView, FValue); }
    size_t InputMoves() const { return FLines.Moves(); }
    // Texts kept across lines that refer to the input: the tokenizer tells them whenever it
    // takes more input (null: none).
    void KeepAcrossLines(TKeptTexts* kept) { FKept = kept; }
    // A tag still waiting for its value (at the end of the input, the last tag), else empty.
    std::string_view HeldTag() { return FTagHeld && !FValueHeld ? Tag() : std::string_view(); }

  private:
    static bool In(std::string_view v, const std::string& buffer) {
        return v.data() >= buffer.data() && v.data() < buffer.data() + buffer.capacity() + 1;
    }
    // The cursor's next piece; texts kept across lines hear of it.
    bool NextPiece(std::string_view& piece, bool& ends) {
        const bool got = FLines.NextPiece(piece, ends);
        if (FKept) FKept->InputMoved(FLines.Moves());
        return got;
    }
    // The pending text is FHead followed by FTail; positions count from FHead's start.
    size_t Size() const { return FHead.size() + FTail.size(); }
    char At(size_t i) const { return i < FHead.size() ? FHead[i] : FTail[i - FHead.size()]; }
    // The pending text [from, to): a view where it stands in one piece (and holds no
    // lower-case letter when `upper`), else copied into `copy` (ASCII upper-cased when `upper`).
    std::string_view Piece(size_t from, size_t to, std::string& copy, bool upper) const;
    void TakeLines() {
        if (!FStartFound || FLineOwed) return TakeFirstLines();
        FNeedMoreText = false;  // the text taken is used up here: the open line was fetched
        if (!TakeLine()) FMoreLines = false;
    }
    void TakeFirstLines();
    // The start marker's line, piece by piece: true with the text after the marker pending.
    bool FindStart();
    // The first piece of the next line, trimmed where it may; false when no line is left.
    bool TakeLine() {
        std::string_view piece;
        bool ends = true;
        if (!NextPiece(piece, ends)) return false;
        AppendPiece(piece, true, ends);
        return true;
    }
    // More of the text already taken, while the pending text is used up: the next piece of
    // the open line, or the first of the line owed. False when there is none.
    bool Extend() { return (FLineOpen || FLineOwed) && ExtendTaken(); }
    bool ExtendTaken();
    // A line is trimmed: a piece at its start loses its leading codes of 32 or less, a piece
    // at its end its trailing ones (pieces are cut after a printable character, so no other
    // piece has any to lose).
    void AppendPiece(std::string_view piece, bool starts, bool ends) {
        FLineOpen = !ends;
        while (starts && !piece.empty() && static_cast<unsigned char>(piece.front()) <= 32)
            piece.remove_prefix(1);
        while (ends && !piece.empty() && static_cast<unsigned char>(piece.back()) <= 32)
            piece.remove_suffix(1);
        Append(piece);
    }
    void Append(std::string_view line) {
        if (line.empty()) return;
        if (FPos >= Size()) {
            // Nothing pending: read the line where it stands.
            FHead = {};
            FHeadInCarry = false;
            FTail = line;
            FPos = FLtScanned = FGtScanned = 0;
            return;
        }
        if (FPos < FHead.size()) return AppendToCarry(line);
        // The rest of the last line is pending: it stays where it stands, as the head.
        const size_t shift = FPos;
        FHead = FTail.substr(FPos - FHead.size());
        FHeadInCarry = false;
        FTail = line;
        FLtScanned = FLtScanned > shift ? FLtScanned - shift : 0;
        FGtScanned = FGtScanned > shift ? FGtScanned - shift : 0;
        FPos = 0;
    }
    void AppendToCarry(std::string_view line);
    void SeekPiece();
    // The usual steps on the text where it stands, with the result SeekPiece would give: a
    // tag that starts at the read position within the last line and ends in it; a value
    // within the last line, or one that is the rest of the line before when the last line
    // starts with the next tag. False leaves the step to SeekPiece. Needs pending text.
    bool SeekPieceInPlace() {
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
            FTagUpper = false;
            FTagHeld = true;
            FLtScanned = FPos;
            FGtScanned = head + static_cast<size_t>(gt - FTail.data());
            FPos = FGtScanned + 1;
            return true;
        }
        size_t lt;
        if (FPos >= head) {
            const char* tailEnd = FTail.data() + FTail.size();
            const char* at =
                platform::FindByte(FTail.data() + (std::max(FPos, FLtScanned) - head), tailEnd, '<');
            if (at == tailEnd) {
                FLtScanned = Size();
                if (FLineOpen || FLineOwed) return false;  // more of the text taken comes first
                FNeedMoreText = true;
                if (FMoreLines) return true;  // the value may go on in the next line
                lt = Size();
            } else {
                lt = head + static_cast<size_t>(at - FTail.data());
            }
            FValueView = platform::TrimView(FTail.substr(FPos - head, lt - FPos));
        } else {
            // No "<" in the rest of the line before (a search already passed it).
            if (FLtScanned < head || FTail.empty() || FTail[0] != '<') return false;
            lt = head;
            FValueView = platform::TrimView(FHead.substr(FPos));
        }
        FValueHeld = true;
        FLtScanned = FPos = lt;
        return true;
    }
    // Some byte of `s` is an ASCII small letter; eight bytes a test (two overlapping words
    // cover a tag of 8 to 16 bytes, two halves of one word a tag of 4 to 7).
    static bool HasLowerAscii(std::string_view s) {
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
        if (s.size() >= 4) {  // two overlapping halves in one word
            uint32_t a, b;
            std::memcpy(&a, s.data(), 4);
            std::memcpy(&b, s.data() + s.size() - 4, 4);
            const uint64_t w = uint64_t{a} << 32 | b;
            return lower(reinterpret_cast<const char*>(&w));
        }
        for (char c : s)
            if (static_cast<unsigned char>(c - 'a') < 26) return true;
        return false;
    }
    std::string_view UpperCopy(std::string_view tag);  // into FTag
    // Index of the next `c` at or after FPos, or npos; `scanned` remembers how far a
    // failed search already looked.
    size_t FindFrom(char c, size_t& scanned) const;
    // FindFrom; on a miss asks for more text and gives the end of the pending text
    // once no line is left, npos while lines remain.
    size_t FindOrEnd(char c, size_t& scanned);

    platform::LineCursor FLines;
    TKeptTexts* FKept = nullptr;
    bool FMoreLines = true;
    bool FNeedMoreText = true;
    bool FStartFound = false;
    bool FLineOpen = false;  // more pieces of the last line taken are to come
    bool FLineOwed = false;  // the line after the start marker's is taken but not fetched

    // Pending text: (FHead + FTail)[FPos..]. FTail is a line of the input; FHead is the rest
    // of the line before it, or FCarry when more than that was pending.
    std::string_view FHead, FTail;
    std::string FCarry;
    bool FHeadInCarry = false;
    std::string FStartLine;  // the rest of a start line read in pieces, after its "<OFC>"
    size_t FPos = 0;
    size_t FLtScanned = 0;  // no "<" in [FPos, FLtScanned)
    size_t FGtScanned = 0;  // no ">" in [FPos, FGtScanned)

    std::string FTag, FValue;  // copies, when a piece is not taken where it stands
    std::string_view FTagView, FValueView;
    bool FTagHeld = false, FValueHeld = false;
    bool FTagUpper = true;  // FTagView holds no lower-case letter (else Tag() sees to it)
};

}  // namespace tessaline
