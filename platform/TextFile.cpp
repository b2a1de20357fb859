#include "platform/TextFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/ByteScan.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace tessaline::platform {

size_t LineCursor::Find(char c) const {
    const void* hit = std::memchr(FText.data() + FPos, c, FText.size() - FPos);
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - FText.data()) : FText.size();
}

bool LineCursor::NextInText(std::string_view& line) {
    const size_t size = FText.size();
    if (FPos >= size) return false;  // an empty tail is no line
    size_t end;
    if (const char* near = FindLineEndNear(FText.data() + FPos, FText.data() + size, kNearSpan)) {
        // The usual short line: its end found inline, in one pass for both characters.
        end = static_cast<size_t>(near - FText.data());
    } else {
        // A long line: each search resumes only once the text has passed its last hit, so
        // every byte is looked at at most once per line-end character.
        if (FNextLF == kUnknown || FNextLF < FPos) FNextLF = Find('\n');
        if (FNextCR == kUnknown || FNextCR < FPos) FNextCR = Find('\r');
        end = std::min(FNextLF, FNextCR);
    }
    line = FText.substr(FPos, end - FPos);
    FPos = end + 1;
    if (end < size && FText[end] == '\r' && FPos < size && FText[FPos] == '\n') ++FPos;  // CR LF
    return true;
}

namespace {

// A piece of a long line ends just after a printable ASCII character: never inside a UTF-8
// sequence, and never in a run of blanks that may be the line's trailing ones.
bool EndsPiece(char c) {
    return c > ' ' && c < 0x7F;
}

// The bytes at the end of `s` that begin a UTF-8 sequence longer than what is left (0 to 3).
size_t IncompleteUtf8Tail(std::string_view s) {
    for (size_t k = 1; k <= 3 && k <= s.size(); ++k) {
        const auto c = static_cast<unsigned char>(s[s.size() - k]);
        if (c < 0x80) return 0;
        if (c >= 0xC0) {
            const size_t length = Utf8LengthOfLead(c);
            return length > k ? k : 0;
        }
    }
    return 0;
}

}  // namespace

bool LineCursor::Peek(std::string_view& line) {
    if (FStream) return FStream->Line(line, nullptr, false);
    LineCursor ahead = *this;
    return ahead.Next(line);
}

size_t LineCursor::SkipRest() {
    if (FFromList) {
        const size_t rest = FList.size() - std::min(FIndex, FList.size());
        FIndex = FList.size();
        return rest;
    }
    size_t count = 0;
    std::string_view line;
    if (FStream) {
        while (FStream->Next(line, nullptr)) ++count;
        return count;
    }
    if (FPos >= FText.size()) return 0;
    // Every line end counts a line, and so does a last line without one.
    count = CountLineEnds(FText.data() + FPos, FText.data() + FText.size());
    if (const char last = FText.back(); last != '\n' && last != '\r') ++count;
    FPos = FText.size();
    FNextLF = FNextCR = kUnknown;
    return count;
}

bool LineCursor::NextPieceInText(std::string_view& piece, bool& ends) {
    ends = true;
    LineCursor whole = *this;
    std::string_view line;
    if (!whole.Next(line)) return false;
    size_t cut = line.size() > FPieceLimit ? FPieceLimit : 0;
    while (cut > 0 && !EndsPiece(line[cut - 1])) --cut;
    if (cut == 0) {  // short enough, or nowhere to cut: the whole line
        *this = whole;
        piece = line;
        return true;
    }
    piece = line.substr(0, cut);
    FPos += cut;
    ends = false;
    return true;
}

// ---------------------------------------------------------------- TextHead

void TextHead::Add(std::string_view bytes) {
    if (bytes.empty()) return;
    if (FEnds < FLineLimit && !FFull) {
        const size_t room = FByteLimit - FStart.size();
        if (bytes.size() <= room) {
            FStart.append(bytes);
        } else {
            FStart.append(bytes.substr(0, room));
            FFull = true;
            FCutInLine = bytes[room] != '\n' && bytes[room] != '\r';
        }
    }
    if (FPendingCR && bytes.front() != '\n') ++FEnds;
    FPendingCR = bytes.back() == '\r';
    FEnds += CountLineEnds(bytes.data(), bytes.data() + bytes.size() - (FPendingCR ? 1 : 0));
    FLast = bytes.back();
}

void TextHead::AddLines(LineCursor lines) {
    std::string_view line;
    while (FEnds < FLineLimit && !FFull && lines.Next(line)) {
        Add(line);
        Add("\n");
    }
    FEnds += lines.SkipRest();
}

TextHead::Taken TextHead::Take() {
    Taken taken;
    taken.Lines.reserve(FStart.size() + std::min(FLineLimit, FEnds + 1));
    LineCursor lines(FStart);
    std::string_view line;
    size_t shown = 0;
    while (shown < FLineLimit && lines.Next(line)) {
        ++shown;
        // A line too long, or one whose end the byte limit left out, is shown up to a
        // character's start, and nothing after it.
        const bool cutHere = line.size() > FLineByteLimit ||
                             (FCutInLine && line.data() + line.size() == FStart.data() + FStart.size());
        if (cutHere) {
            line = line.substr(0, FLineByteLimit);
            line.remove_suffix(IncompleteUtf8Tail(line));
        }
        taken.Lines.append(line) += '\n';
        if (cutHere) {
            taken.Cut = true;
            break;
        }
    }
    // A CR last in the text ends a line; so does the end of a last line without one.
    const size_t all = FEnds + (FPendingCR || (FLast != '\n' && FLast != '\r') ? 1 : 0);
    taken.More = all - std::min(all, shown);
    FStart = std::string();
    return taken;
}

// ---------------------------------------------------------------- TextStream

TextStream::Opened TextStream::Open(const std::string& path, size_t bufferSize, TextHead* head) {
    FBufferSize = std::max<size_t>(bufferSize, 16);
    // Anything but a regular file counts as missing and is never opened (as TextFile::Load).
    FFd.Reset(OpenInputFile(path));
    struct stat st;
    if (FFd.get() < 0 || ::fstat(FFd.get(), &st) != 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        return missing ? Opened::NotFound : Opened::Unreadable;
    }
    // A small file takes one buffer of its size.
    if (static_cast<size_t>(st.st_size) < FBufferSize) FBufferSize = std::max<size_t>(st.st_size + 1, 16);

    // First reading: the whole file once, through one buffer, to apply the rule. The first
    // chunk holds what the mark and the zero bytes of UTF-16 are told by.
    Buffer& b = FBuffers[0];
    b.size = std::max<size_t>(FBufferSize, 1024);
    b.bytes.reset(new char[b.size]);
    size_t filled = 0;
    bool eof = false, first = true, utf8Mark = false;
    while (!eof) {
        const ptrdiff_t n = ReadFull(FFd.get(), b.bytes.get() + filled, b.size - filled);
        if (n < 0) return Opened::Unreadable;
        eof = filled + static_cast<size_t>(n) < b.size;
        filled += static_cast<size_t>(n);
        std::string_view chunk(b.bytes.get(), filled);
        if (first) {
            first = false;
            const Bom bom = DetectBom(chunk);
            if (bom == Bom::Utf16LE || bom == Bom::Utf16BE) return Opened::NeedsDecoding;
            utf8Mark = bom == Bom::Utf8;
            chunk.remove_prefix(BomLength(bom));
            if (!utf8Mark && DetectUnmarkedUtf16(chunk) != Bom::None) return Opened::NeedsDecoding;
        }
        // A sequence the next chunk completes waits for it.
        const size_t keep = eof ? 0 : IncompleteUtf8Tail(chunk);
        const std::string_view sound = chunk.substr(0, chunk.size() - keep);
        if (!IsValidUtf8(sound)) return Opened::NeedsDecoding;
        if (head) head->Add(sound);
        std::memmove(b.bytes.get(), chunk.data() + chunk.size() - keep, keep);
        filled = keep;
    }

    // Second reading, from the start (after the mark).
    if (::lseek(FFd.get(), utf8Mark ? 3 : 0, SEEK_SET) < 0) return Opened::Unreadable;
    FCurrent = 0;
    FPos = FEnd = FChecked = b.bytes.get();
    FEof = false;
    FHandedOut = false;
    return Opened::Ok;
}

bool TextStream::Refill() {
    if (FEof) return false;
    const size_t unread = static_cast<size_t>(FEnd - FPos);
    const size_t checked = FChecked > FPos ? static_cast<size_t>(FChecked - FPos) : 0;
    int target = FCurrent;
    if (FHandedOut) {  // the views handed out stay valid
        target = (FCurrent + 1) % kBuffers;
        ++FMoves;
    }
    Buffer& b = FBuffers[target];
    // Room for the unread bytes and at least as much again.
    const size_t need = std::max(FBufferSize, unread * 2);
    if (b.size < need) {
        std::unique_ptr<char[]> bigger(new char[need]);
        std::memcpy(bigger.get(), FPos, unread);
        b.bytes = std::move(bigger);
        b.size = need;
    } else {
        std::memmove(b.bytes.get(), FPos, unread);
    }
    FCurrent = target;
    FHandedOut = false;
    FPos = b.bytes.get();
    FEnd = FPos + unread;
    FChecked = FPos + checked;
    for (;;) {
        const ssize_t n = ::read(FFd.get(), FEnd, b.size - unread);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("the file could not be read to its end");
        }
        if (n == 0) FEof = true;
        FEnd += n;
        break;
    }
    CheckUtf8();
    return FEnd != FPos + unread;
}

// The bytes read since the last check must still be UTF-8 (the first reading found them so).
void TextStream::CheckUtf8() {
    const std::string_view fresh(FChecked, static_cast<size_t>(FEnd - FChecked));
    const size_t keep = FEof ? 0 : IncompleteUtf8Tail(fresh);
    if (!IsValidUtf8(fresh.substr(0, fresh.size() - keep)))
        throw std::runtime_error("the file changed while it was read");
    FChecked = FEnd - keep;
}

bool TextStream::ReadsNoMore() {
    while (FPos == FEnd && !FEof) Refill();
    return FPos == FEnd;
}

bool TextStream::Line(std::string_view& line, bool* ends, bool take) {
    for (;;) {
        const char* end = FindLineEndNear(FPos, FEnd, static_cast<size_t>(FEnd - FPos));
        // A CR last in the buffer may be the first half of a CR LF.
        if (end && !(*end == '\r' && end + 1 == FEnd && !FEof)) {
            line = std::string_view(FPos, static_cast<size_t>(end - FPos));
            if (ends) *ends = true;
            if (take) {
                FPos = const_cast<char*>(end) + 1;
                if (*end == '\r' && FPos < FEnd && *FPos == '\n') ++FPos;
            }
            FHandedOut = true;
            return true;
        }
        if (FEof && !end) {
            if (FPos == FEnd) return false;  // an empty tail is no line
            line = std::string_view(FPos, static_cast<size_t>(FEnd - FPos));
            if (ends) *ends = true;
            if (take) FPos = FEnd;
            FHandedOut = true;
            return true;
        }
        // A long line goes out in pieces where pieces are asked for, once half a buffer of it is in.
        const size_t unread = static_cast<size_t>(FEnd - FPos);
        if (ends && !end && unread >= FBuffers[FCurrent].size / 2) {
            size_t cut = unread;
            while (cut > 0 && !EndsPiece(FPos[cut - 1])) --cut;
            if (cut > 0) {
                line = std::string_view(FPos, cut);
                *ends = false;
                if (take) FPos += cut;
                FHandedOut = true;
                return true;
            }
        }
        Refill();
    }
}

void TextFile::Clear() {
    FBytes.reset();
    FSize = 0;
    FDecoded.reset();
    FText = {};
}

std::shared_ptr<const void> TextFile::Keeper() const {
    if (FDecoded) return FDecoded;
    return FBytes;
}

TextLoad TextFile::Load(const std::string& path, int ansiCodePage) {
    Clear();
    // Anything but a regular file counts as missing and is never opened.
    ScopedFd fd(OpenInputFile(path));
    struct stat st;
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        return missing ? TextLoad::NotFound : TextLoad::Unreadable;
    }
    // Sized from the file; a file that grows while it is read gets the rest appended.
    size_t capacity = static_cast<size_t>(st.st_size) + 1;
    FBytes = std::shared_ptr<char[]>(new char[capacity]);
    AdviseHugePages(FBytes.get(), capacity);
    for (;;) {
        if (FSize == capacity) {
            std::shared_ptr<char[]> bigger(new char[capacity * 2]);
            std::memcpy(bigger.get(), FBytes.get(), FSize);
            FBytes = std::move(bigger);
            capacity *= 2;
        }
        const ptrdiff_t n = ReadFull(fd.get(), FBytes.get() + FSize, capacity - FSize);
        if (n < 0) {
            Clear();
            return TextLoad::Unreadable;
        }
        FSize += static_cast<size_t>(n);
        if (FSize < capacity) break;  // the end of the file
    }
    return DecodeRead(ansiCodePage);
}

TextLoad TextFile::Decode(std::string_view bytes, int ansiCodePage) {
    Clear();
    FBytes = std::shared_ptr<char[]>(new char[bytes.size() + 1]);
    if (!bytes.empty()) std::memcpy(FBytes.get(), bytes.data(), bytes.size());
    FSize = bytes.size();
    return DecodeRead(ansiCodePage);
}

TextLoad TextFile::DecodeRead(int ansiCodePage) {
    std::string_view bytes(FBytes.get(), FSize);
    Bom bom = DetectBom(bytes);
    bytes.remove_prefix(BomLength(bom));
    if (bom == Bom::None) bom = DetectUnmarkedUtf16(bytes);  // told by its zero bytes
    bool decoded = true, inPlace = false;
    switch (bom) {
        case Bom::Utf16LE:
        case Bom::Utf16BE: {
            // Read as far as it is sound, as after a UTF-8 mark.
            bool damaged = false;
            FDecoded = std::make_shared<std::string>(Utf16ToUtf8(bytes, bom == Bom::Utf16LE, &damaged));
            decoded = !damaged || ansiCodePage != kStrictUtf8;
            break;
        }
        case Bom::Utf8:
            // The mark decides: a damaged byte becomes U+FFFD rather than failing.
            if (IsValidUtf8(bytes))
                inPlace = true;
            else if (ansiCodePage != kStrictUtf8)
                FDecoded = std::make_shared<std::string>(ReplaceInvalidUtf8(bytes, "\xEF\xBF\xBD"));
            else
                decoded = false;
            break;
        case Bom::None:
            if (IsValidUtf8(bytes))
                inPlace = true;
            else if (ansiCodePage == kStrictUtf8)
                decoded = false;
            else if (auto text = DecodeAnsi(bytes, ansiCodePage))
                FDecoded = std::make_shared<std::string>(std::move(*text));
            else
                decoded = false;
            break;
    }
    if (!decoded) {
        Clear();
        return TextLoad::CouldNotDecode;
    }
    if (inPlace) {
        FText = bytes;
    } else {
        FBytes.reset();  // the decoded copy replaces the bytes
        FSize = 0;
        FText = *FDecoded;
    }
    return TextLoad::Ok;
}

}  // namespace tessaline::platform
