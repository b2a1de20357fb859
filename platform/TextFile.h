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

#include "platform/ByteScan.h"
#include "platform/Files.h"

namespace tessaline::platform {

enum class TextLoad { Ok, NotFound, Unreadable, CouldNotDecode };

// Stands for a code page where text must be UTF-16 or strict UTF-8, nothing else.
inline constexpr int kStrictUtf8 = -1;

class TextStream;

// The buffers a TextStream reads through in turn.
inline constexpr int kStreamBuffers = 4;

// How far a line end is first sought inline, before the longer search.
inline constexpr size_t kNearSpan = 128;

// Hands out lines one at a time: those of a text, split by the rule above as they are
// asked for, the entries of a list of lines as they stand, or those of a TextStream. A
// copy of a text or list cursor goes on from the same place on its own; copies of a stream
// cursor share the stream, so a reader looks one line ahead with Peek. Every line is a view
// into the text, the list or the stream's buffers: the text and the list must outlive the
// cursor, and a line of a stream stays valid until three more lines (or pieces) have been
// handed out. Linear: no byte is looked at twice by one cursor.
class LineCursor {
  public:
    LineCursor() = default;
    explicit LineCursor(std::string_view text) : FText(text) {}
    explicit LineCursor(std::span<const std::string_view> lines) : FList(lines), FFromList(true) {}
    explicit LineCursor(TextStream& stream) : FStream(&stream) {}
    // A text cursor whose NextPiece hands out a line longer than `pieceLimit` in pieces of
    // about that size (for checking a reader on pieces).
    LineCursor(std::string_view text, size_t pieceLimit) : FText(text), FPieceLimit(pieceLimit) {}

    // The next line into `line`; false (and `line` as it was) when none is left.
    inline bool Next(std::string_view& line);
    // The line Next would hand out, without taking it; false when none is left.
    bool Peek(std::string_view& line);
    // The next piece of text: a whole line, or for a very long one a part of it, cut just
    // after a printable ASCII character (so the line's leading and trailing blanks each lie in
    // one piece). `ends` tells whether the piece ends its line. False when none is left.
    inline bool NextPiece(std::string_view& piece, bool& ends);
    // No line is left.
    inline bool AtEnd() const;
    // Takes every line left and tells how many there were (Next that many times, faster).
    size_t SkipRest();
    // Every line handed out stays valid as long as the text or the list (not a stream).
    bool HandsOutLasting() const { return FStream == nullptr; }
    // How often a stream went on to another of its buffers (0 for a text or a list). A line
    // lies in the buffer that was current when it was handed out, which is filled again
    // only kStreamBuffers moves later: a view of it holds while the count grows by less.
    inline size_t Moves() const;

  private:
    bool NextInText(std::string_view& line);
    bool NextPieceInText(std::string_view& piece, bool& ends);
    size_t Find(char c) const;

    static constexpr size_t kUnknown = static_cast<size_t>(-1);
    std::string_view FText;
    size_t FPos = 0;
    // On long lines: the next of each at or after FPos, or the end.
    size_t FNextLF = kUnknown, FNextCR = kUnknown;
    size_t FPieceLimit = 0;  // 0: pieces are whole lines
    std::span<const std::string_view> FList;
    size_t FIndex = 0;
    bool FFromList = false;
    TextStream* FStream = nullptr;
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

// The first lines of a text and the count of the others, gathered from its bytes as they
// are read, piece by piece (the Source tab of a statement read as a stream): at most
// `lineLimit` lines and `byteLimit` bytes of them. The first line that passes the byte
// limit, or is longer than `lineByteLimit`, is cut there at a character's start and ends
// them (a statement may be one line of 200 MB). Lines end as a LineCursor ends them; at
// most `byteLimit` bytes are kept, whatever the text's size. Linear: each byte is counted
// once.
class TextHead {
  public:
    TextHead(size_t lineLimit, size_t byteLimit, size_t lineByteLimit)
        : FLineLimit(lineLimit), FByteLimit(byteLimit), FLineByteLimit(lineByteLimit) {}

    // The next bytes of the text (after any mark).
    void Add(std::string_view bytes);
    // Every line of `lines` (and nothing else after them).
    void AddLines(LineCursor lines);

    struct Taken {
        std::string Lines;  // the lines shown, each ended by "\n"
        size_t More = 0;    // the lines not shown
        bool Cut = false;   // the last line shown is cut short
    };
    // After the last bytes (once).
    Taken Take();

  private:
    size_t FLineLimit, FByteLimit, FLineByteLimit;
    std::string FStart;       // the first bytes, until they hold `lineLimit` line ends or fill the byte limit
    bool FFull = false;       // bytes were left out of FStart for the byte limit
    bool FCutInLine = false;  // ... and the first of them lay inside a line
    size_t FEnds = 0;         // line ends counted so far
    bool FPendingCR = false;  // a CR last in a piece: a line end unless an LF follows
    char FLast = '\n';        // the last byte so far
};

// A statement file read through a few buffers that are reused, for a reader that keeps no
// view of the text beyond the last lines it was handed (it copies what it keeps): four
// buffers of 256 KB are held, however large the file (a million-transaction statement would
// take 160 to 210 MB whole: its peak memory is 1.3x its size instead of 2.5x,
// bench/speed_table.sh). The file is read twice: once to learn
// whether the rule above takes its bytes as they stand (UTF-8, with or without its mark, not
// UTF-16), once for the lines. A text that must be decoded is left to TextFile. The bytes
// are checked again as they come; a file that no longer reads as UTF-8 (changed between the
// two readings) ends the reading with an error.
class TextStream {
  public:
    enum class Opened { Ok, NeedsDecoding, NotFound, Unreadable };
    static constexpr size_t kBufferSize = size_t{1} << 18;  // the bytes read at a time

    TextStream() = default;
    ~TextStream() = default;
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;

    // `bufferSize`: the bytes read at a time (tests choose small ones). A `head` gathers the
    // first lines and counts the others in the first reading, complete when the file opens Ok.
    Opened Open(const std::string& path, size_t bufferSize = kBufferSize, TextHead* head = nullptr);
    // The lines, from the first (once).
    LineCursor Lines() { return LineCursor(*this); }

  private:
    friend class LineCursor;

    // Line(line, ends, true), with the usual short line found inline.
    bool Next(std::string_view& line, bool* ends) {
        const char* end = FindLineEndNear(FPos, FEnd, kNearSpan);
        // A CR last in the buffer may be the first half of a CR LF: left to Line.
        if (!end || (*end == '\r' && end + 1 == FEnd)) return Line(line, ends, true);
        line = std::string_view(FPos, static_cast<size_t>(end - FPos));
        if (ends) *ends = true;
        FPos = const_cast<char*>(end) + 1;
        if (*end == '\r' && *FPos == '\n') ++FPos;
        FHandedOut = true;
        return true;
    }
    static constexpr int kBuffers = kStreamBuffers;  // so a line stays valid while three more are handed out

    // The next line or piece; `piece` allows cutting a long line. `take` false only looks.
    bool Line(std::string_view& line, bool* ends, bool take);
    // Moves the unread bytes to the front of a buffer and reads more behind them: of the
    // next buffer once a line of this one was handed out, else of this one (made larger when
    // the unread bytes fill it). False when the file has no more.
    bool Refill();
    void CheckUtf8();
    bool AtEnd() { return FPos == FEnd && ReadsNoMore(); }
    bool ReadsNoMore();  // at the end of the buffer: nothing more to read

    ScopedFd FFd{-1};
    size_t FBufferSize = kBufferSize;
    struct Buffer {
        std::unique_ptr<char[]> bytes;
        size_t size = 0;
    };
    Buffer FBuffers[kBuffers];
    int FCurrent = 0;
    char* FPos = nullptr;  // the unread bytes of the current buffer
    char* FEnd = nullptr;
    char* FChecked = nullptr;  // bytes before it are known to be UTF-8
    bool FEof = false;
    bool FHandedOut = false;  // a line of the current buffer was handed out
    size_t FMoves = 0;        // refills into the next buffer
};

size_t LineCursor::Moves() const {
    return FStream ? FStream->FMoves : 0;
}

bool LineCursor::Next(std::string_view& line) {
    if (FFromList) {
        if (FIndex >= FList.size()) return false;
        line = FList[FIndex++];
        return true;
    }
    if (FStream) return FStream->Next(line, nullptr);
    // The usual short line of a text, found inline; the others out of line.
    const char* const text = FText.data();
    if (FPos >= FText.size()) return false;
    const char* near = FindLineEndNear(text + FPos, text + FText.size(), kNearSpan);
    if (!near) return NextInText(line);
    const auto end = static_cast<size_t>(near - text);
    line = std::string_view(text + FPos, end - FPos);
    FPos = end + 1;
    if (*near == '\r' && FPos < FText.size() && text[FPos] == '\n') ++FPos;  // CR LF
    return true;
}

bool LineCursor::AtEnd() const {
    if (FFromList) return FIndex >= FList.size();
    if (FStream) return FStream->AtEnd();
    return FPos >= FText.size();
}

bool LineCursor::NextPiece(std::string_view& piece, bool& ends) {
    if (FStream) return FStream->Next(piece, &ends);
    if (FPieceLimit != 0 && !FFromList) return NextPieceInText(piece, ends);
    ends = true;
    return Next(piece);
}

}  // namespace tessaline::platform
