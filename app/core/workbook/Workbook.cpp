/*
 * Holds a workbook's cells, shared texts and parsed number formats, loads it by the signature at
 * the start of the file, and writes its used range as delimited text. Open picks the reader from
 * the first bytes: a zip archive is loaded whole and given to OpenXlsx, and the other signature
 * passes the path to ReadXlsFile. Finish must run before writing, because Field and WriteText need
 * the cells in row-major order and the used range that Finish records. WriteText renders each cell
 * through Field and its style's format, and quotes and pads it with delimiters. It checks a lower
 * bound from LeastTextBytes first, then hands output to a sink in pieces.
 */
#include "app/core/workbook/Workbook.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "app/core/workbook/XlsReader.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace tessaline::workbook {

TWorkbook::TWorkbook(const TWorkbookLimits& limits) : FLimits(limits) {}

// Sets the message only when the caller asked for one and always returns false, so a failing step
// can end with return Fail(error, reason).
bool TWorkbook::Fail(std::string* error, const char* reason) {
    if (error) *error = reason;
    return false;
}

// A code seen before gets its earlier index, so cells sharing a code share one parsed format; a
// new code takes the index FFormats.size() had before it is added.
uint32_t TWorkbook::AddFormat(const std::string& code) {
    const auto [it, added] = FFormatIndex.try_emplace(code, static_cast<uint32_t>(FFormats.size()));
    if (added) FFormats.emplace_back(code);
    return it->second;
}

bool TWorkbook::Open(const std::string& path, std::string* error) {
    // A regular file only, by the platform's rule: a FIFO or a device would block the
    // reading for ever.
    std::string head;
    uint64_t size = 0;
    {
        const int fd = platform::OpenInputFile(path);
        if (fd < 0) return Fail(error, "cannot read the file");
        struct stat st;
        char buf[8];
        ssize_t n = -1;
        // If fstat fails, n stays -1 and Open fails below; a read cut short by a signal is
        // retried. A file shorter than eight bytes gives a shorter head, which matches neither
        // signature.
        if (::fstat(fd, &st) == 0) {
            size = static_cast<uint64_t>(st.st_size);
            do n = ::read(fd, buf, sizeof buf);
            while (n < 0 && errno == EINTR);
        }
        ::close(fd);
        if (n < 0) return Fail(error, "cannot read the file");
        head.assign(buf, static_cast<size_t>(n));
    }
    // The fstat size rejects an oversized archive before it is read, and the bytes actually read
    // are checked again, since their count can differ from that size.
    if (head.size() >= 4 && head.compare(0, 4, "PK\x03\x04") == 0) {
        if (size > FLimits.MaxFileBytes) return Fail(error, "file too large");
        std::string bytes;
        if (!platform::ReadFileBytes(path, bytes)) return Fail(error, "cannot read the file");
        if (bytes.size() > FLimits.MaxFileBytes) return Fail(error, "file too large");
        return OpenXlsx(bytes, error);
    }
    if (head.size() == 8 && head == std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return ReadXlsFile(path, *this, error);
    return Fail(error, "not a workbook");
}

// The stable sort keeps two cells at one position in their loading order, so the later one stays
// after the earlier; the is_sorted test skips sorting input that is already in order.
bool TWorkbook::Finish(std::string* error) {
    const auto before = [](const TCell& a, const TCell& b) {
        return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col;
    };
    if (!std::is_sorted(FCells.begin(), FCells.end(), before))
        std::stable_sort(FCells.begin(), FCells.end(), before);
    FLastRow = FCells.empty() ? 0 : FCells.back().Row;
    FLastCol = 0;
    // The last cell gives the last row once sorted, but the widest column can be in any row, so
    // every cell is scanned.
    for (const TCell& c : FCells) FLastCol = std::max<uint32_t>(FLastCol, c.Col);
    // The product is taken in 64 bits: 1,048,576 rows times 16,384 columns is 2^34, past 32 bits.
    // It is the number of fields WriteText writes.
    if (static_cast<uint64_t>(FLastRow) * FLastCol > FLimits.MaxFields)
        return Fail(error, "used range too large");
    return true;
}

// A style index past the table means format 0, under which text shows as it stands. A text index
// past FTexts gives an empty field. The result may view scratch, so it is valid only until scratch
// changes.
std::string_view TWorkbook::Field(const TCell& cell, std::string& scratch) const {
    const uint32_t f = cell.Style < FStyleFormat.size() ? FStyleFormat[cell.Style] : 0;
    switch (cell.Kind) {
        case TCellKind::Boolean:
            return cell.Number != 0 ? "TRUE" : "FALSE";
        case TCellKind::Error:
            return cell.Text < FTexts.size() ? std::string_view(FTexts[cell.Text]) : std::string_view();
        case TCellKind::Text: {
            const std::string_view text =
                cell.Text < FTexts.size() ? std::string_view(FTexts[cell.Text]) : std::string_view();
            if (f == 0 || f >= FFormats.size()) return text;
            scratch = FFormats[f].FormatText(text);
            return scratch;
        }
        case TCellKind::Number:
            break;
    }
    scratch =
        f < FFormats.size() ? FFormats[f].FormatNumber(cell.Number, FDate1904) : FormatGeneral(cell.Number);
    return scratch;
}

// Lets WriteText refuse before writing anything. For example, 3 rows by 2 columns give 6
// separators; a plain text "héllo" adds its 6 UTF-8 bytes, or 5 characters in a code page.
uint64_t TWorkbook::LeastTextBytes(int codePage, uint64_t limit) const {
    // One delimiter or line end per field, and each plain text as it stands: in UTF-8 its
    // bytes, in a code page at least a byte per character (counted only when the bytes
    // alone pass the limit, each text once).
    const uint64_t separators = static_cast<uint64_t>(FLastRow) * FLastCol;
    const auto plainText = [this](size_t i) -> const std::string* {
        const TCell& c = FCells[i];
        // A cell followed by one at the same position is the copy WriteText skips, so only the
        // later copy counts.
        const bool hidden = i + 1 < FCells.size() && FCells[i + 1].Row == c.Row && FCells[i + 1].Col == c.Col;
        const uint32_t f = c.Style < FStyleFormat.size() ? FStyleFormat[c.Style] : 0;
        if (hidden || c.Kind != TCellKind::Text || f != 0 || c.Text >= FTexts.size()) return nullptr;
        return &FTexts[c.Text];
    };
    uint64_t bytes = separators;
    for (size_t i = 0; i < FCells.size(); ++i)
        if (const std::string* text = plainText(i)) bytes += text->size();
    if (bytes <= limit || codePage == 0) return bytes;
    // Counts are cached per text index, so a text shared by many cells is counted once.
    std::vector<uint64_t> chars(FTexts.size(), UINT64_MAX);
    uint64_t least = separators;
    for (size_t i = 0; i < FCells.size(); ++i) {
        if (plainText(i) == nullptr) continue;
        uint64_t& n = chars[FCells[i].Text];
        if (n == UINT64_MAX) n = platform::CharCount(FTexts[FCells[i].Text]);
        least += n;
    }
    return least;
}

bool TWorkbook::WriteText(const TTextSink& sink, char delimiter, int codePage, uint64_t maxBytes,
                          std::string* error) const {
    if (FLastRow == 0) return true;
    if (maxBytes != UINT64_MAX && LeastTextBytes(codePage, maxBytes) > maxBytes)
        return Fail(error, "text beyond the limits");
    // Text is handed on after a whole field or line reaches 1 MiB, so the encoder never gets part
    // of a field.
    constexpr size_t kPiece = size_t{1} << 20;
    std::optional<platform::AnsiEncoder> encoder;
    if (codePage != 0) encoder.emplace(codePage);
    std::string text, encoded, scratch;  // UTF-8 of whole fields; the same in the code page
    uint64_t written = 0;
    const auto handOn = [&]() {
        std::string_view piece = text;
        if (encoder) {
            encoded.clear();
            encoder->Append(encoded, text);
            piece = encoded;
        }
        written += piece.size();
        // written counts bytes after encoding, and crossing maxBytes stops before the piece
        // reaches the sink.
        if (written > maxBytes) return Fail(error, "text beyond the limits");
        if (!sink(piece)) return Fail(error, "cannot write the text");
        text.clear();
        return true;
    };
    const std::string special{delimiter, '"', '\r', '\n'};
    size_t ci = 0;
    for (uint32_t r = 1; r <= FLastRow; ++r) {
        uint32_t tabs = 0;  // delimiters written on this line
        while (ci < FCells.size() && FCells[ci].Row == r) {
            // a position listed twice keeps the later cell
            while (ci + 1 < FCells.size() && FCells[ci + 1].Row == r && FCells[ci + 1].Col == FCells[ci].Col)
                ++ci;
            const TCell& cell = FCells[ci++];
            // Columns start at 1 and tabs counts the delimiters already on the line. A first cell
            // in column 3 gets two delimiters and sets tabs to 2, and a next cell in column 5 adds
            // two more.
            text.append(cell.Col - 1 - tabs, delimiter);
            tabs = cell.Col - 1u;
            const std::string_view field = Field(cell, scratch);
            // A field holding the delimiter, a quote or a line break is quoted, with each quote
            // doubled: a"b becomes "a""b".
            if (field.find_first_of(special) == std::string_view::npos) {
                text += field;
            } else {
                text += '"';
                for (char c : field) {
                    if (c == '"') text += '"';
                    text += c;
                }
                text += '"';
            }
            if (text.size() >= kPiece && !handOn()) return false;
        }
        // Each line is padded to FLastCol - 1 delimiters, so every row has the same number of
        // fields.
        text.append(FLastCol - 1 - tabs, delimiter);
        text += '\n';
        if (text.size() >= kPiece && !handOn()) return false;
    }
    return text.empty() || handOn();
}

// UINT64_MAX skips the LeastTextBytes check and the byte limit, and this sink never refuses, so
// the result is ignored.
void TWorkbook::WriteText(std::string& out, char delimiter, int codePage) const {
    out.clear();
    WriteText(
        [&out](std::string_view piece) {
            out += piece;
            return true;
        },
        delimiter, codePage, UINT64_MAX);
}

}  // namespace tessaline::workbook
