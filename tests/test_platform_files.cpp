// Reading text files, atomic writes, file names and the well-known folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "SmallDisk.h"
#include "Unprivileged.h"
#include "WatchedFifo.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/TextFile.h"

using namespace tessaline::platform;
using tessaline::FillInodes;
using tessaline::FillSpace;
using tessaline::RunOnSmallDisk;
using tessaline::SmallDiskRun;
using tessaline::WatchedFifo;
namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed afterwards.
class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "tessaline-files-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::string Write(const std::string& name, std::string_view bytes) const {
        std::string path = Path(name);
        EXPECT_TRUE(WriteFileAtomic(path, bytes));
        return path;
    }
    static std::string Read(const std::string& path) {
        std::string bytes;
        EXPECT_TRUE(ReadFileBytes(path, bytes));
        return bytes;
    }
    static mode_t Mode(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0);
        return st.st_mode & 07777;
    }
    std::string dir_;
};

using Lines = std::vector<std::string>;

Lines Collect(LineCursor cursor) {
    Lines out;
    for (std::string_view line; cursor.Next(line);) out.emplace_back(line);
    return out;
}

}  // namespace

// The first lines of a text and the count of the rest: what a LineCursor over the whole
// text hands out, however the text comes (in pieces that cut line ends, or as lines).
TEST(TextHead, TakesTheLinesALineCursorTakesAndCountsTheRest) {
    struct Case {
        const char* Name;
        std::string_view Bytes;
    };
    const Case cases[] = {
        {"LfEnds", "ab\ncd\nef\n"},
        {"CrLfEnds", "ab\r\ncd\r\n\r\nef\r\n"},
        {"CrEnds", "ab\rcd\r\ref"},
        {"MixedEndsAndEmptyLines", "\n\r\n\r\rx\n\r\n\r"},
        {"LastLineWithoutEnd", "ab\ncd\r\nlast"},
        {"Utf8Text", "K\xC3\xB6ln\r\nCaf\xC3\xA9\rend"},
        {"Empty", ""},
    };
    for (const Case& c : cases) {
        for (size_t limit : {0, 1, 2, 3, 100}) {
            SCOPED_TRACE(std::string(c.Name) + ", limit " + std::to_string(limit));
            LineCursor lines(c.Bytes);
            std::string expected;
            std::string_view line;
            for (size_t n = 0; n < limit && lines.Next(line); ++n) expected.append(line).append("\n");
            const size_t more = lines.SkipRest();
            for (size_t piece = 0; piece <= 5; ++piece) {  // 0: as lines
                TextHead head(limit, 1000, 1000);
                if (piece == 0) head.AddLines(LineCursor(c.Bytes));
                for (size_t at = 0; piece > 0 && at < c.Bytes.size(); at += piece)
                    head.Add(c.Bytes.substr(at, piece));
                const TextHead::Taken taken = head.Take();
                EXPECT_EQ(taken.Lines, expected) << "piece " << piece;
                EXPECT_EQ(taken.More, more) << "piece " << piece;
                EXPECT_FALSE(taken.Cut) << "piece " << piece;
            }
        }
    }
}

// The first line that passes the byte limit, or is longer than a line may be, is cut there,
// at a character's start, and ends what is shown (a statement may be one line of 200 MB); a
// limit that falls at a line's end cuts nothing.
TEST(TextHead, ALineTooLongIsCutAtACharactersStartAndEndsTheLinesShown) {
    struct Case {
        const char* Name;
        std::string_view Bytes;
        size_t LineLimit, ByteLimit, LineByteLimit;
        std::string_view Shown;
        size_t More;
        bool Cut;
    };
    const Case cases[] = {
        {"one long line", "abcdefgh", 100, 5, 100, "abcde\n", 0, true},
        {"a long line after a short one", "<?xml?>\nabcdefgh\nz", 100, 12, 100, "<?xml?>\nabcd\n", 1, true},
        {"byte limit at a line end", "abc\ndef\n", 100, 3, 100, "abc\n", 1, false},
        {"byte limit inside a CR LF", "abc\r\ndef", 100, 4, 100, "abc\n", 1, false},
        {"byte limit inside a character",
         "ab\xE2\x82\xAC"
         "cd",
         100, 4, 100, "ab\n", 0, true},
        {"line limit first", "a\nbcdefgh\n", 1, 4, 100, "a\n", 1, false},
        {"limits past the text", "abc\ndef", 100, 50, 100, "abc\ndef\n", 0, false},
        {"a line longer than a line may be", "ab\nabcdefgh\nz\n", 100, 100, 4, "ab\nabcd\n", 1, true},
        {"a line as long as a line may be", "abcd\r\nef", 100, 100, 4, "abcd\nef\n", 0, false},
        {"a long line cut inside a character", "a\xC3\xA9\xC3\xA9", 100, 100, 4, "a\xC3\xA9\n", 0, true},
    };
    for (const Case& c : cases) {
        for (size_t piece = 0; piece <= 5; ++piece) {  // 0: as lines
            SCOPED_TRACE(std::string(c.Name) + ", piece " + std::to_string(piece));
            TextHead head(c.LineLimit, c.ByteLimit, c.LineByteLimit);
            if (piece == 0) head.AddLines(LineCursor(c.Bytes));
            for (size_t at = 0; piece > 0 && at < c.Bytes.size(); at += piece)
                head.Add(c.Bytes.substr(at, piece));
            const TextHead::Taken taken = head.Take();
            EXPECT_EQ(taken.Lines, c.Shown);
            EXPECT_EQ(taken.More, c.More);
            EXPECT_EQ(taken.Cut, c.Cut);
        }
    }
}

// A copy of a cursor reads on by itself (a reader's look-ahead), and a cursor over a list
// hands out its entries as they stand, line ends inside them included.
TEST(LineCursor, CopiesReadOnIndependentlyAndListsPassThrough) {
    LineCursor cursor("a\r\nb\rc");
    std::string_view line;
    ASSERT_TRUE(cursor.Next(line));
    LineCursor ahead = cursor;
    EXPECT_EQ(Collect(ahead), (Lines{"b", "c"}));
    EXPECT_FALSE(cursor.AtEnd());
    ASSERT_TRUE(cursor.Next(line));
    EXPECT_EQ(line, "b");
    ASSERT_TRUE(cursor.Next(line));
    EXPECT_TRUE(cursor.AtEnd());
    EXPECT_FALSE(cursor.Next(line));
    EXPECT_EQ(line, "c");  // left as it was

    const std::vector<std::string_view> list = {"x\ry", "", "z\n"};
    EXPECT_EQ(Collect(LineCursor(list)), (Lines{"x\ry", "", "z\n"}));
    EXPECT_TRUE(LineCursor().AtEnd());
}

// Line ends split alike on short lines and on long ones (each found a different way),
// in any mix of CR LF, LF and CR, with or without an end after the last line.
TEST(LineCursor, SplitsAnyMixOfLineEndsOnShortAndLongLines) {
    uint32_t seed = 7;
    auto next = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    const char* const ends[] = {"\r\n", "\n", "\r", "\r\r", "\n\r"};
    for (int text = 0; text < 200; ++text) {
        std::string bytes;
        for (uint32_t n = next(6); n-- > 0;) {
            const uint32_t length = next(4) == 0 ? 100 + next(300) : next(20);
            for (uint32_t i = 0; i < length; ++i) bytes += static_cast<char>('a' + next(26));
            bytes += ends[next(5)];
        }
        if (next(2)) bytes += "tail";
        // The rule spelt out: a line ends at CR LF, LF or CR; an empty tail is no line.
        Lines expected;
        for (size_t at = 0; at < bytes.size();) {
            size_t end = bytes.find_first_of("\r\n", at);
            if (end == std::string::npos) end = bytes.size();
            expected.push_back(bytes.substr(at, end - at));
            at = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        }
        EXPECT_EQ(Collect(LineCursor(bytes)), expected) << bytes;
    }
}

// Skipping the rest counts the lines Next would hand out, from any line on, in any mix of
// line ends (a CR LF split across the scan's sixteen-byte steps included), and leaves the
// cursor at the end; a list counts its entries.
TEST(LineCursor, SkippingTheRestCountsTheLinesNextWouldGive) {
    uint32_t seed = 11;
    auto next = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    const char* const ends[] = {"\r\n", "\n", "\r", "\r\r", "\n\r", "\n\n"};
    for (int text = 0; text < 400; ++text) {
        std::string bytes;
        for (uint32_t n = next(12); n-- > 0;) {
            for (uint32_t length = next(4) == 0 ? next(60) : next(18); length-- > 0;)
                bytes += static_cast<char>('a' + next(26));
            bytes += ends[next(6)];
        }
        if (next(2)) bytes += "tail";
        const size_t all = Collect(LineCursor(bytes)).size();
        for (size_t taken = 0; taken <= all; ++taken) {
            LineCursor cursor(bytes);
            std::string_view line;
            for (size_t i = 0; i < taken; ++i) ASSERT_TRUE(cursor.Next(line));
            EXPECT_EQ(cursor.SkipRest(), all - taken) << bytes;
            EXPECT_TRUE(cursor.AtEnd());
            EXPECT_FALSE(cursor.Next(line));
        }
    }
    // Nothing but line ends: every byte of a sixteen-byte step counts, and the counts of the
    // scan's byte lanes are gathered every 255 steps.
    std::vector<size_t> counts;
    for (size_t n = 0; n <= 40; ++n) counts.push_back(n);
    counts.insert(counts.end(), {4079, 4080, 4081, 4097, 20000});
    for (const std::string_view end : {"\n", "\r", "\r\n"}) {
        for (const size_t n : counts) {
            std::string bytes;
            for (size_t i = 0; i < n; ++i) bytes += end;
            EXPECT_EQ(LineCursor(bytes).SkipRest(), n) << n << " of "
                                                       << (end == "\n"   ? "LF"
                                                           : end == "\r" ? "CR"
                                                                         : "CR LF");
        }
    }
    // Long texts of any mix of line ends.
    for (int text = 0; text < 20; ++text) {
        std::string bytes;
        while (bytes.size() < 20000) {
            for (uint32_t length = next(6); length-- > 0;) bytes += static_cast<char>('a' + next(26));
            bytes += ends[next(6)];
        }
        EXPECT_EQ(LineCursor(bytes).SkipRest(), Collect(LineCursor(bytes)).size());
    }
    const std::vector<std::string_view> list = {"a", "", "b"};
    LineCursor cursor(list);
    std::string_view line;
    ASSERT_TRUE(cursor.Next(line));
    EXPECT_EQ(cursor.SkipRest(), 2u);
    EXPECT_TRUE(cursor.AtEnd());
}

// Without a code page: a byte-order mark decides, else the bytes must be UTF-16 or strict UTF-8.
TEST_F(FilesTest, StrictTextFileLetsTheByteOrderMarkDecide) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string bytes;
        TextLoad status;
        Lines lines;
    };
    const Case cases[] = {
        {"plain UTF-8", "a\r\nb\xC3\xA9\n", TextLoad::Ok, {"a", "b\xC3\xA9"}},
        {"UTF-8 mark stripped", "\xEF\xBB\xBF<OFX>\n", TextLoad::Ok, {"<OFX>"}},
        {"UTF-16 LE",
         "\xFF\xFE"
         "a\0\r\0\n\0\xE9\0"s,
         TextLoad::Ok,
         {"a", "\xC3\xA9"}},
        {"UTF-16 BE", "\xFE\xFF\0a\0\n\0b"s, TextLoad::Ok, {"a", "b"}},
        {"UTF-16 odd length",
         "\xFF\xFE"
         "a\0b"s,
         TextLoad::CouldNotDecode,
         {}},
        {"UTF-16 LE without mark", "a\0\r\0\n\0\xE9\0"s, TextLoad::Ok, {"a", "\xC3\xA9"}},
        {"UTF-16 BE without mark", "\0a\0\n\0b"s, TextLoad::Ok, {"a", "b"}},
        {"UTF-16 without mark, lone surrogate", "a\0b\0c\0\x00\xDE"s, TextLoad::CouldNotDecode, {}},
        {"Latin-1 without mark", "caf\xE9\n", TextLoad::CouldNotDecode, {}},
        {"UTF-8 mark, damaged byte",
         "\xEF\xBB\xBF"
         "caf\xE9",
         TextLoad::CouldNotDecode,
         {}},
        {"empty file", "", TextLoad::Ok, {}},
    };
    TextFile file;  // one object: each load replaces what the last one left
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(file.Load(Write("in.txt", c.bytes), kStrictUtf8), c.status);
        EXPECT_EQ(Collect(file.Lines()), c.lines);
    }
}

TEST_F(FilesTest, TextFileDecodesTheCodePage) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string bytes;
        int codePage;
        TextLoad status;
        Lines lines;
    };
    const Case cases[] = {
        {"1252", "caf\xE9\r\n\x80 5", 1252, TextLoad::Ok, {"caf\xC3\xA9", "\xE2\x82\xAC 5"}},
        {"1251", "\xCF\xF0\xE8", 1251, TextLoad::Ok, {"\xD0\x9F\xD1\x80\xD0\xB8"}},
        {"UTF-16 mark still decides",
         "\xFF\xFE"
         "a\0"s,
         1251,
         TextLoad::Ok,
         {"a"}},
        {"UTF-8 mark: damaged byte replaced",
         "\xEF\xBB\xBF"
         "caf\xE9",
         1252,
         TextLoad::Ok,
         {"caf\xEF\xBF\xBD"}},
        {"UTF-16 mark, odd length: the last byte dropped",
         "\xFF\xFE"
         "a\0\n\0b\0c"s,
         1252,
         TextLoad::Ok,
         {"a", "b"}},
        {"UTF-16 without mark, lone surrogate replaced",
         "a\0b\0c\0\x00\xDE\n\0d\0"s,
         1252,
         TextLoad::Ok,
         {"abc\xEF\xBF\xBD", "d"}},
        {"undecodable", "ok\xFF", 1253, TextLoad::CouldNotDecode, {}},
    };
    TextFile file;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(file.Load(Write("in.txt", c.bytes), c.codePage), c.status);
        EXPECT_EQ(Collect(file.Lines()), c.lines);
    }
}

// Only a regular file (or a link to one) is opened. Anything else counts as missing and is
// never opened: a FIFO would hold the reader until some other process writes to it.
TEST_F(FilesTest, WhatIsNoRegularFileCountsAsMissingAndIsNotOpened) {
    const std::string file = Write("in.qif", "D1/2/2024\n");
    WatchedFifo fifo(Path("pipe.qif"));
    ASSERT_TRUE(fifo.Ready());
    ASSERT_EQ(symlink(file.c_str(), Path("link.qif").c_str()), 0);
    ASSERT_EQ(symlink(Path("pipe.qif").c_str(), Path("link-to-pipe.qif").c_str()), 0);
    ASSERT_EQ(symlink(Path("gone").c_str(), Path("dangling.qif").c_str()), 0);
    struct Case {
        std::string path;
        bool openable;
    };
    const Case cases[] = {
        {file, true},
        {Path("link.qif"), true},
        {Path("pipe.qif"), false},
        {Path("link-to-pipe.qif"), false},
        {"/dev/null", false},  // a device
        {dir_, false},
        {Path("dangling.qif"), false},
        {Path("absent.ofx"), false},
        {Path("absent/x.qif"), false},
        {"", false},
    };
    TextFile text;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsOpenableInputFile(c.path), c.openable);
        EXPECT_EQ(FileExists(c.path), c.openable);
        const int fd = OpenInputFile(c.path);
        EXPECT_EQ(fd >= 0, c.openable);
        if (fd >= 0) {
            EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);  // reads as usual
            close(fd);
        } else {
            EXPECT_EQ(errno, ENOENT);
        }
        EXPECT_EQ(text.Load(c.path, kStrictUtf8), c.openable ? TextLoad::Ok : TextLoad::NotFound);
        std::string bytes = "stale";
        EXPECT_EQ(ReadFileBytes(c.path, bytes), c.openable);
        EXPECT_EQ(bytes, c.openable ? "D1/2/2024\n" : "");
    }
    EXPECT_FALSE(fifo.Opened());
}

// A file streamed through small buffers gives the lines TextFile gives, whatever the
// buffers cut (a CR LF, a UTF-8 sequence, a long line); a text that needs decoding is left to
// TextFile. Each row is read with buffers of several sizes.
TEST_F(FilesTest, StreamedFileGivesTheLinesTheTextFileGives) {
    using namespace std::string_literals;
    std::string longLine(5000, 'x');
    longLine[2500] = ' ';
    struct Case {
        const char* name;
        std::string bytes;
        TextStream::Opened opened;
    };
    const Case cases[] = {
        {"short lines, every line end", "a\r\nb\nc\rd\r\r\n\ne", TextStream::Opened::Ok},
        {"CR LF pairs everywhere", std::string(300, '\r') + std::string(300, '\n') + "z\r\n",
         TextStream::Opened::Ok},
        {"UTF-8 sequences across buffers",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n" + std::string(40, 'a') + "\xE2\x82\xAC",
         TextStream::Opened::Ok},
        {"UTF-8 mark stripped", "\xEF\xBB\xBF<OFX>\n<A>1", TextStream::Opened::Ok},
        {"a long line", "<OFX>" + longLine + "\n" + longLine + "\r\n", TextStream::Opened::Ok},
        {"empty tail is no line", "a\n\n", TextStream::Opened::Ok},
        {"empty file", "", TextStream::Opened::Ok},
        {"UTF-16 mark",
         "\xFF\xFE"
         "a\0\n\0"s,
         TextStream::Opened::NeedsDecoding},
        {"UTF-16 without mark", "a\0\r\0\n\0b\0"s, TextStream::Opened::NeedsDecoding},
        {"Latin-1", "caf\xE9\n", TextStream::Opened::NeedsDecoding},
        {"UTF-8 mark, damaged byte",
         "\xEF\xBB\xBF"
         "caf\xE9",
         TextStream::Opened::NeedsDecoding},
        {"sequence cut off by the end", "ab\xE2\x82", TextStream::Opened::NeedsDecoding},
        {"damaged byte past the first buffers", std::string(3000, 'a') + "\xFF",
         TextStream::Opened::NeedsDecoding},
        // The first reading takes 1,024 bytes at a time: a CR last in them, before an LF and
        // before another byte.
        {"CRs cut by the first reading",
         std::string(1023, 'a') + "\r\n" + std::string(1022, 'b') + "\rx\n" + std::string(1023, 'c') + "\r",
         TextStream::Opened::Ok},
    };
    TextFile file;
    for (const Case& c : cases) {
        const std::string path = Write("in.ofx", c.bytes);
        const Lines expected = file.Load(path, kStrictUtf8) == TextLoad::Ok ? Collect(file.Lines()) : Lines{};
        for (size_t buffer : {16, 17, 64, 1000, 1 << 20}) {
            SCOPED_TRACE(std::string(c.name) + ", buffer " + std::to_string(buffer));
            TextStream stream;
            ASSERT_EQ(stream.Open(path, buffer), c.opened);
            if (c.opened == TextStream::Opened::Ok) {
                EXPECT_EQ(Collect(stream.Lines()), expected);
            }
            // The first reading also gives the first lines and counts the others, after the mark.
            if (c.opened != TextStream::Opened::Ok) continue;
            for (size_t limit : {0, 2, 100}) {
                TextStream withHead;
                TextHead head(limit, size_t{1} << 20, size_t{1} << 20);
                ASSERT_EQ(withHead.Open(path, buffer, &head), c.opened);
                std::string shown;
                for (size_t n = 0; n < std::min(limit, expected.size()); ++n) shown += expected[n] + "\n";
                const TextHead::Taken taken = head.Take();
                EXPECT_EQ(taken.Lines, shown) << "limit " << limit;
                EXPECT_EQ(taken.More, expected.size() - std::min(limit, expected.size()))
                    << "limit " << limit;
                EXPECT_EQ(Collect(withHead.Lines()), expected);
            }
        }
    }
    TextStream missing, folder;
    EXPECT_EQ(missing.Open(Path("absent.ofx")), TextStream::Opened::NotFound);
    EXPECT_EQ(folder.Open(dir_), TextStream::Opened::NotFound);  // as TextFile: no regular file
}

// A streamed line stays valid while three more lines are handed out (a reader keeps the
// line before the last), Peek shows the next line without taking it, and a long line comes in
// pieces where pieces are asked for: each ends after a printable character, and together they
// are the line.
TEST_F(FilesTest, StreamedLinesStayValidAndLongOnesComeInPieces) {
    std::string bytes;
    for (int i = 0; i < 300; ++i) bytes += "line " + std::to_string(i) + "\n";
    const std::string path = Write("lines.qif", bytes);
    TextStream stream;
    ASSERT_EQ(stream.Open(path, 32), TextStream::Opened::Ok);
    LineCursor lines = stream.Lines();
    std::vector<std::string_view> last;
    std::string_view line, peeked;
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(lines.Peek(peeked));
        ASSERT_TRUE(lines.Next(line));
        EXPECT_EQ(peeked.data(), line.data());
        last.push_back(line);
        for (size_t back = 0; back < std::min<size_t>(last.size(), 4); ++back)
            EXPECT_EQ(last[last.size() - 1 - back], "line " + std::to_string(i - static_cast<int>(back)));
    }
    EXPECT_FALSE(lines.Peek(peeked));
    EXPECT_TRUE(lines.AtEnd());

    std::string longLine;
    for (int i = 0; i < 2000; ++i) longLine += (i % 7 == 0) ? "  \xC3\xA9 " : "<A>b";
    const std::string piecesPath = Write("one-line.ofx", " " + longLine + "  \nnext");
    TextStream pieces;
    ASSERT_EQ(pieces.Open(piecesPath, 64), TextStream::Opened::Ok);
    LineCursor cursor = pieces.Lines();
    std::string joined;
    std::string_view piece;
    bool ends = false;
    int count = 0;
    while (!ends && cursor.NextPiece(piece, ends)) {
        if (!ends) {
            ASSERT_FALSE(piece.empty());
            EXPECT_GT(piece.back(), ' ');
            EXPECT_LT(static_cast<unsigned char>(piece.back()), 0x7F);
        }
        joined += piece;
        ++count;
    }
    EXPECT_EQ(joined, " " + longLine + "  ");
    EXPECT_GT(count, 10);
    ASSERT_TRUE(cursor.NextPiece(piece, ends));
    EXPECT_EQ(piece, "next");
    EXPECT_TRUE(ends);
}

// Bytes that no longer read as UTF-8 when the lines are read (the file changed after the
// first reading) end the reading with an error, never with a damaged text.
TEST_F(FilesTest, StreamedFileThatChangesEndsWithAnError) {
    const std::string path = Write("changing.qif", std::string(4000, 'a') + "\n");
    TextStream stream;
    ASSERT_EQ(stream.Open(path, 64), TextStream::Opened::Ok);
    {
        std::FILE* f = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fseek(f, 2000, SEEK_SET);
        std::fputc(0xFF, f);
        std::fclose(f);
    }
    EXPECT_THROW(Collect(stream.Lines()), std::runtime_error);
}

TEST_F(FilesTest, AtomicWriteReplacesContentAndKeepsPermissions) {
    std::string path = Write("out.qif", "first");
    EXPECT_EQ(Mode(path), 0644u);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    EXPECT_TRUE(WriteFileAtomic(path, "second"));
    EXPECT_EQ(Read(path), "second");
    EXPECT_EQ(Mode(path), 0600u);
    // Nothing but the target is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
}

TEST_F(FilesTest, AtomicWriteThroughALinkKeepsTheLink) {
    std::string real = Write("real.qif", "old");
    std::string link = Path("link.qif");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    EXPECT_TRUE(WriteFileAtomic(link, "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(real), "new");
}

TEST_F(FilesTest, AtomicWriteFailureLeavesTheTargetAlone) {
    EXPECT_FALSE(WriteFileAtomic(Path("no/such/folder/out.qif"), "x"));
    EXPECT_FALSE(WriteFileAtomic(dir_, "x"));  // a folder is no file
    EXPECT_TRUE(DirectoryExists(dir_));
    EXPECT_FALSE(WriteFileAtomic("", "x"));

    // Neither a temporary file beside it nor the file itself may be written.
    std::string path = Write("kept.qif", "old");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
    EXPECT_TRUE(tessaline::RunUnprivileged([&] { return !WriteFileAtomic(path, "new"); }));
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
}

TEST_F(FilesTest, WritableFileInAFolderWithoutCreateRightsIsRewrittenInPlace) {
    std::string path = Write("out.qif", "old and longer");
    std::string link = Path("link.qif");
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
    EXPECT_TRUE(tessaline::RunUnprivileged([&] {
        return WriteFileAtomic(path, "new") && WriteFileAtomic(link, "newer") &&
               !WriteFileAtomic(Path("absent.qif"), "x");
    }));
    EXPECT_EQ(Read(path), "newer");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Mode(path), 0666u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 2);
}

// Only a folder that refuses new files lets the old file be rewritten in place; any other
// failure to make the temporary file (a full disk, no free inode, no descriptor left)
// leaves the old file as it was.
TEST_F(FilesTest, TemporaryFileThatCannotBeMadeGivesInPlaceOnlyWhenTheFolderRefusesNewFiles) {
    struct Case {
        int error;
        bool inPlace;
    };
    const Case cases[] = {
        {EACCES, true},  {EPERM, true},   {EROFS, true},         {ENOSPC, false},
        {EDQUOT, false}, {EMFILE, false}, {ENAMETOOLONG, false}, {EIO, false},
    };
    static int failWith;  // what the next temporary file fails with
    const auto failing = [](char*) {
        errno = failWith;
        return -1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(strerror(c.error));
        const std::string path = Write("out.qif", "old");
        failWith = c.error;
        AtomicFileWriter writer(failing);
        EXPECT_EQ(writer.Open(path) && writer.Write("new") && writer.Commit(), c.inPlace);
        EXPECT_EQ(writer.Error(), c.inPlace ? 0 : c.error);
        EXPECT_EQ(Read(path), c.inPlace ? "new" : "old");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
    }
    // A file that is not there cannot be written in place.
    failWith = EACCES;
    AtomicFileWriter writer(failing);
    EXPECT_FALSE(writer.Open(Path("new.qif")));
    EXPECT_EQ(writer.Error(), EACCES);
    EXPECT_FALSE(FileExists(Path("new.qif")));
}

// A name near the folder's limit still gets its temporary file beside it, so the save
// replaces the file by renaming: the visible part of the temporary name is cut between
// characters, the random part kept whole.
TEST_F(FilesTest, LongNamesStillSaveByRenaming) {
    static std::string made;  // the temporary name last made
    const auto recording = [](char* pattern) {
        const int fd = mkstemp(pattern);
        made = pattern;
        return fd;
    };
    std::string accented;
    while (accented.size() < 250) accented += "\xC3\xA9";
    for (const std::string& name :
         {std::string(248, 'n') + ".QIF", accented + ".QIF", std::string(255, 'x')}) {
        SCOPED_TRACE(name.size());
        const std::string path = Path(name);
        std::ofstream(path) << "old";
        const auto inode = [&] {
            struct stat st {};
            EXPECT_EQ(stat(path.c_str(), &st), 0);
            return st.st_ino;
        };
        const ino_t before = inode();
        AtomicFileWriter writer(recording);
        EXPECT_TRUE(writer.Open(path) && writer.Write("new") && writer.Commit());
        EXPECT_NE(inode(), before);  // renamed over, not rewritten
        EXPECT_EQ(Read(path), "new");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
        const std::string temp = ExtractFileName(made);
        EXPECT_LE(temp.size(), 255u);
        EXPECT_TRUE(IsValidUtf8(temp));
        ASSERT_GT(temp.size(), 8u);
        EXPECT_EQ(temp[0], '.');
        EXPECT_TRUE(name.starts_with(temp.substr(1, temp.size() - 8))) << temp;
        EXPECT_EQ(temp.substr(temp.size() - 7, 1), ".");
        EXPECT_NE(temp.substr(temp.size() - 6), "XXXXXX");  // filled in
        EXPECT_TRUE(DeleteFile(path));
    }
    EXPECT_TRUE(WriteFileAtomic(Path(std::string(250, 'w')), "made"));  // a new file too
}

// A file the user made read-only is refused and left as it was, although the folder would
// let the rename replace it. Root may write every file, so the check runs as a plain user.
TEST_F(FilesTest, ReadOnlyTargetIsRefusedAndLeftAlone) {
    const std::string path = Write("kept.qif", "old");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    EXPECT_TRUE(tessaline::RunUnprivileged([&] {
        int error = 0;
        return !WriteFileAtomic(path, "new", &error) && error == EACCES;
    }));
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(Mode(path), 0444u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
}

// A save killed half way leaves the old file whole and at most its temporary file, which
// does not stand in the way of the next save.
TEST_F(FilesTest, SaveKilledHalfWayLeavesTheOldFile) {
    const std::string path = Write("out.qif", "old");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        AtomicFileWriter writer;
        const char written =
            writer.Open(path) && writer.Write(std::string(3 << 20, 'n')) && writer.Flush(false) ? '1' : '0';
        if (write(ready[1], &written, 1) == 1) pause();
        _exit(0);
    }
    char written = 0;
    EXPECT_EQ(read(ready[0], &written, 1), 1);
    EXPECT_EQ(written, '1');
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(Read(path), "old");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(names[0].starts_with(".out.qif.")) << names[0];
    EXPECT_EQ(names[1], "out.qif");
    EXPECT_TRUE(WriteFileAtomic(path, "new"));
    EXPECT_EQ(Read(path), "new");
}

// On a disk that is really full a save fails and the old file stays whole, with nothing
// left beside it; also where the folder refuses new files and the file is written in place.
TEST_F(FilesTest, FullDiskLeavesTheOldFileWhole) {
    struct Case {
        const char* name;
        const char* options;
        bool fillSpace, fillInodes, folderRefusesNewFiles;
    };
    const Case cases[] = {
        {"no space left", "size=64k,nr_inodes=64", true, false, false},
        {"no inode left", "size=1m,nr_inodes=8", false, true, false},
        {"neither space nor inode left", "size=64k,nr_inodes=64", true, true, false},
        {"no space left, written in place", "size=64k,nr_inodes=64", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SmallDiskRun run = RunOnSmallDisk(dir_, c.options, [&] {
            const std::string path = Path("out.qif");
            std::ofstream(path) << "old";
            if (c.fillSpace) FillSpace(dir_);
            if (c.fillInodes) FillInodes(dir_);
            const std::string bigger(256 << 10, 'n');  // more than the disk holds
            bool refused;
            if (c.folderRefusesNewFiles) {
                refused = chmod(path.c_str(), 0666) == 0 && chmod(dir_.c_str(), 0555) == 0 &&
                          tessaline::RunUnprivileged([&] { return !WriteFileAtomic(path, bigger); });
            } else {
                int error = 0;
                refused = !WriteFileAtomic(path, bigger, &error) && error == ENOSPC;
            }
            std::string bytes;
            bool stray = false;
            for (const auto& entry : fs::directory_iterator(dir_))
                stray = stray || entry.path().filename().string().starts_with(".out.qif");
            return refused && ReadFileBytes(path, bytes) && bytes == "old" && !stray;
        });
        if (run == SmallDiskRun::NotPermitted) GTEST_SKIP() << "no tmpfs can be mounted here";
        EXPECT_EQ(run, SmallDiskRun::Passed);
    }
}

TEST_F(FilesTest, ExistenceFoldersAndDeletion) {
    std::string file = Write("f.txt", "x");
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(dir_));
    EXPECT_TRUE(DirectoryExists(dir_));
    EXPECT_FALSE(DirectoryExists(file));
    EXPECT_TRUE(ForceDirectories(Path("a/b/c")));
    EXPECT_TRUE(DirectoryExists(Path("a/b/c")));
    EXPECT_TRUE(ForceDirectories(Path("a/b/c")));  // already there
    EXPECT_FALSE(ForceDirectories(file + "/sub"));
    EXPECT_FALSE(ForceDirectories(""));
    EXPECT_FALSE(DeleteFile(Path("a")));
    EXPECT_TRUE(DeleteFile(file));
    EXPECT_FALSE(FileExists(file));
    EXPECT_FALSE(DeleteFile(file));
}

TEST(FileNames, PartsOfAPath) {
    struct Case {
        const char* path;
        const char* filePath;
        const char* dir;
        const char* name;
        const char* ext;
        const char* changed;  // ChangeFileExt(path, ".QIF")
    };
    const Case cases[] = {
        {"/home/u/bank.ofx", "/home/u/", "/home/u", "bank.ofx", ".ofx", "/home/u/bank.QIF"},
        {"bank.tar.gz", "", "", "bank.tar.gz", ".gz", "bank.tar.QIF"},
        {".qif", "", "", ".qif", ".qif", ".QIF"},
        {"/data.d/statement", "/data.d/", "/data.d", "statement", "", "/data.d/statement.QIF"},
        {"name.", "", "", "name.", ".", "name.QIF"},
        {"/x.ofx", "/", "/", "x.ofx", ".ofx", "/x.QIF"},
        {"dir/", "dir/", "dir", "", "", "dir/.QIF"},
        {"", "", "", "", "", ".QIF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExtractFilePath(c.path), c.filePath);
        EXPECT_EQ(ExtractFileDir(c.path), c.dir);
        EXPECT_EQ(ExtractFileName(c.path), c.name);
        EXPECT_EQ(ExtractFileExt(c.path), c.ext);
        EXPECT_EQ(ChangeFileExt(c.path, ".QIF"), c.changed);
    }
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
}

// ---------------------------------------------------------------- folders

namespace {

// Points HOME and XDG_CONFIG_HOME at a temporary folder and restores them afterwards.
class FoldersTest : public FilesTest {
  protected:
    void SetUp() override {
        FilesTest::SetUp();
        for (const char* var : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* v = std::getenv(var);
            saved_.emplace_back(var, v ? std::optional<std::string>(v) : std::nullopt);
        }
        setenv("HOME", dir_.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override {
        for (const auto& [var, value] : saved_) {
            if (value)
                setenv(var.c_str(), value->c_str(), 1);
            else
                unsetenv(var.c_str());
        }
        SetAppSupportFolderOverride(std::nullopt);
        SetDownloadsFolderOverride(std::nullopt);
        SetExecutableFolderOverride(std::nullopt);
        FilesTest::TearDown();
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

TEST_F(FoldersTest, FromTheEnvironment) {
    EXPECT_EQ(AppSupportFolder(), Path(".config"));
    EXPECT_EQ(DownloadsFolder(), Path("Downloads"));

    setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not absolute: ignored
    EXPECT_EQ(AppSupportFolder(), Path(".config"));

    setenv("XDG_CONFIG_HOME", (Path("cfg") + "/").c_str(), 1);
    EXPECT_EQ(AppSupportFolder(), Path("cfg"));
    ASSERT_TRUE(ForceDirectories(Path("cfg")));
    Write("cfg/user-dirs.dirs",
          "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n"
          "XDG_DOWNLOAD_DIR=\"$HOME/Herunterladen/\"\n");
    EXPECT_EQ(DownloadsFolder(), Path("Herunterladen"));
    Write("cfg/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"/srv/dl\"\n");
    EXPECT_EQ(DownloadsFolder(), "/srv/dl");
    Write("cfg/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"somewhere\"\n");  // relative: ignored
    EXPECT_EQ(DownloadsFolder(), Path("Downloads"));
    // A FIFO in its place is not waited on: it is not even opened.
    ASSERT_TRUE(DeleteFile(Path("cfg/user-dirs.dirs")));
    WatchedFifo fifo(Path("cfg/user-dirs.dirs"));
    ASSERT_TRUE(fifo.Ready());
    EXPECT_EQ(DownloadsFolder(), Path("Downloads"));
    EXPECT_FALSE(fifo.Opened());

    std::string exe = ExecutableFolder();
    EXPECT_TRUE(DirectoryExists(exe));
    EXPECT_NE(exe.back(), '/');
}

TEST_F(FoldersTest, Overrides) {
    SetAppSupportFolderOverride("/tmp/app/");
    SetDownloadsFolderOverride("/tmp/dl");
    SetExecutableFolderOverride("/opt/tessaline");
    EXPECT_EQ(AppSupportFolder(), "/tmp/app");
    EXPECT_EQ(DownloadsFolder(), "/tmp/dl");
    EXPECT_EQ(ExecutableFolder(), "/opt/tessaline");
    SetDownloadsFolderOverride(std::nullopt);
    EXPECT_EQ(DownloadsFolder(), Path("Downloads"));
}
