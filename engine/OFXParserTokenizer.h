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
// front), a line is referenced rather than copied while nothing else is pending, and a
// search for "<" or ">" never looks at the same text twice.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline {

class TOFXTokenizer {
  public:
    // `lines` (views over the file's text) must outlive the tokenizer; they are only read.
    explicit TOFXTokenizer(std::span<const std::string_view> lines);

    // Lines remain or pending text is left.
    bool HasInput() const { return FMoreLines || FPos < Data().size(); }

    // One step: takes lines when more text is needed, then seeks at most one piece
    // (the next tag, or the value of the tag held). Does nothing to a complete token.
    void Advance();

    bool TokenReady() const { return FTagHeld && FValueHeld; }
    const std::string& Tag() const { return FTag; }      // e.g. "<STMTTRN>", "</STMTTRN>"
    const std::string& Value() const { return FValue; }  // trimmed, case kept
    // Drops the token so that the next tag is sought; without it the token stays for
    // another dispatch.
    void Release() { FTagHeld = FValueHeld = false; }

    bool StartFound() const { return FStartFound; }

  private:
    std::string_view Data() const { return FInBuffer ? std::string_view(FBuffer) : FLine; }
    void TakeLines();
    void Append(std::string_view line);
    void SeekPiece();
    // Index of the next `c` at or after FPos, or npos; `scanned` remembers how far a
    // failed search already looked.
    size_t FindFrom(char c, size_t& scanned) const;
    // FindFrom; on a miss asks for more text and gives the end of the pending text
    // once no line is left, npos while lines remain.
    size_t FindOrEnd(char c, size_t& scanned);

    std::span<const std::string_view> FLines;
    size_t FNext = 0;
    bool FMoreLines = true;
    bool FNeedMoreText = true;
    bool FStartFound = false;

    // Pending text: Data()[FPos..]. Either a line of the input itself or FBuffer.
    std::string_view FLine;
    std::string FBuffer;
    bool FInBuffer = false;
    size_t FPos = 0;
    size_t FLtScanned = 0;  // no "<" in [FPos, FLtScanned)
    size_t FGtScanned = 0;  // no ">" in [FPos, FGtScanned)

    std::string FTag, FValue;
    bool FTagHeld = false, FValueHeld = false;
};

}  // namespace tessaline
