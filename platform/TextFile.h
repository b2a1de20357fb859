// The one way a statement file is loaded: read once into one buffer sized from the file,
// decoded by one rule, and handed out line by line as views over that buffer (no list of
// lines is ever made for the whole file).
//
// The rule: a byte-order mark decides (damaged text is read as far as it is sound: after a
// UTF-8 mark a bad byte, in UTF-16 a surrogate without its pair becomes U+FFFD, and a last
// odd byte of UTF-16 is dropped); without one, text whose zero bytes show UTF-16 is read as
// such, strict UTF-8 is taken as it is, and anything else is read in the given ANSI code
// page. Text that is already UTF-8 is never copied. Lines end in CR LF, LF or CR; a last
// line without an end counts, an empty tail does not. With kStrictUtf8 in place of a code
// page there is neither fallback nor repair: text must be sound UTF-16 or valid UTF-8,
// also after a UTF-8 mark.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline::platform {

enum class TextLoad { Ok, NotFound, Unreadable, CouldNotDecode };

// Stands for a code page where text must be UTF-16 or strict UTF-8, nothing else.
inline constexpr int kStrictUtf8 = -1;

// Hands out lines one at a time: those of a text, split by the rule above as they are
// asked for, or the entries of a list of lines as they stand. A copy goes on from the
// same place on its own, so a reader can look one line ahead. Every line is a view into
// the text or the list, which must outlive the cursor. Linear: no byte is looked at
// twice by one cursor.
class LineCursor {
  public:
    LineCursor() = default;
    explicit LineCursor(std::string_view text) : FText(text) {}
    explicit LineCursor(std::span<const std::string_view> lines) : FList(lines), FFromList(true) {}

    // The next line into `line`; false (and `line` as it was) when none is left.
    bool Next(std::string_view& line) {
        if (FFromList) {
            if (FIndex >= FList.size()) return false;
            line = FList[FIndex++];
            return true;
        }
        return NextInText(line);
    }
    // No line is left.
    bool AtEnd() const { return FFromList ? FIndex >= FList.size() : FPos >= FText.size(); }

  private:
    bool NextInText(std::string_view& line);
    size_t Find(char c) const;

    static constexpr size_t kUnknown = static_cast<size_t>(-1);
    static constexpr size_t kNearSpan = 128;  // a line end is first sought this far inline
    std::string_view FText;
    size_t FPos = 0;
    // On long lines: the next of each at or after FPos, or the end.
    size_t FNextLF = kUnknown, FNextCR = kUnknown;
    std::span<const std::string_view> FList;
    size_t FIndex = 0;
    bool FFromList = false;
};

class TextFile {
  public:
    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Replaces what the object holds. On failure it holds no text and no lines. A path that
    // names no regular file (a folder, a FIFO, a device) is NotFound and is not opened.
    TextLoad Load(const std::string& path, int ansiCodePage);
    // Decodes bytes already in memory by the same rule (they are copied once).
    TextLoad Decode(std::string_view bytes, int ansiCodePage);

    std::string_view Text() const { return FText; }
    // Owns the bytes Text() shows: a holder keeps them valid after this object is loaded
    // again or destroyed. Empty when there is no text.
    std::shared_ptr<const void> Keeper() const;
    // The lines of Text(), from the first; they stay valid while the object lives and is
    // not loaded again.
    LineCursor Lines() const { return LineCursor(FText); }

  private:
    void Clear();
    TextLoad DecodeRead(int ansiCodePage);

    std::shared_ptr<char[]> FBytes;  // the file as read
    size_t FSize = 0;
    std::shared_ptr<std::string> FDecoded;  // used when the file was not UTF-8 already
    std::string_view FText;
};

}  // namespace tessaline::platform
