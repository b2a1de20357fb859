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
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TextFile.h"

namespace tessaline {

class TOFXTokenizer {
  public:
    // What `lines` reads (the file's text, or a list of lines) must outlive the tokenizer;
    // it is only read.
    explicit TOFXTokenizer(platform::LineCursor lines) : FLines(lines) {}
    explicit TOFXTokenizer(std::span<const std::string_view> lines) : FLines(lines) {}

    // Lines remain or pending text is left.
    bool HasInput() const { return FMoreLines || FPos < Size(); }

    // One step: takes lines when more text is needed, then seeks at most one piece
    // (the next tag, or the value of the tag held). Does nothing to a complete token.
    void Advance();

    bool TokenReady() const { return FTagHeld && FValueHeld; }
    // Views over the input where the text stands in one piece (and, for a tag, is already
    // upper-case), else over the tokenizer's own copy; valid until the next Release().
    std::string_view Tag() const { return FTagView; }      // e.g. "<STMTTRN>", "</STMTTRN>"
    std::string_view Value() const { return FValueView; }  // trimmed, case kept
    // Drops the token so that the next tag is sought; without it the token stays for
    // another dispatch.
    void Release() { FTagHeld = FValueHeld = false; }

    bool StartFound() const { return FStartFound; }
    // A tag still waiting for its value (at the end of the input, the last tag), else empty.
    std::string_view HeldTag() const { return FTagHeld && !FValueHeld ? FTagView : std::string_view(); }

  private:
    // The pending text is FHead followed by FTail; positions count from FHead's start.
    size_t Size() const { return FHead.size() + FTail.size(); }
    char At(size_t i) const { return i < FHead.size() ? FHead[i] : FTail[i - FHead.size()]; }
    // The pending text [from, to): a view where it stands in one piece (and holds no
    // lower-case letter when `upper`), else copied into `copy` (ASCII upper-cased when `upper`).
    std::string_view Piece(size_t from, size_t to, std::string& copy, bool upper) const;
    void TakeLines();
    void Append(std::string_view line);
    void SeekPiece();
    bool SeekPieceInPlace();
    // Index of the next `c` at or after FPos, or npos; `scanned` remembers how far a
    // failed search already looked.
    size_t FindFrom(char c, size_t& scanned) const;
    // FindFrom; on a miss asks for more text and gives the end of the pending text
    // once no line is left, npos while lines remain.
    size_t FindOrEnd(char c, size_t& scanned);

    platform::LineCursor FLines;
    bool FMoreLines = true;
    bool FNeedMoreText = true;
    bool FStartFound = false;

    // Pending text: (FHead + FTail)[FPos..]. FTail is a line of the input; FHead is the rest
    // of the line before it, or FCarry when more than that was pending.
    std::string_view FHead, FTail;
    std::string FCarry;
    bool FHeadInCarry = false;
    size_t FPos = 0;
    size_t FLtScanned = 0;  // no "<" in [FPos, FLtScanned)
    size_t FGtScanned = 0;  // no ">" in [FPos, FGtScanned)

    std::string FTag, FValue;  // copies, when a piece is not taken where it stands
    std::string_view FTagView, FValueView;
    bool FTagHeld = false, FValueHeld = false;
};

}  // namespace tessaline
