#include "app/core/workbook/XlsReader.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/core/workbook/Workbook.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace tessaline::workbook {
namespace {

// Record types.
enum : uint16_t {
    kFormula = 0x0006,
    kEof = 0x000A,
    kDateMode = 0x0022,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kWindow1 = 0x003D,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kMulBlank = 0x00BE,
    kRString = 0x00D6,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kDimensions = 0x0200,
    kBlank = 0x0201,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kRk = 0x027E,
    kFormat = 0x041E,
    kBof = 0x0809,
    // the beginning of a BIFF2, BIFF3 or BIFF4 stream
    kBof2 = 0x0009,
    kBof3 = 0x0209,
    kBof4 = 0x0409,
};

constexpr uint32_t kMaxCols = 16384;
// The window holds the longest record a 16-bit length allows.
constexpr size_t kWindow = 128u << 10;

uint16_t Le16(const char* p) {
    return static_cast<uint16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
}
uint32_t Le32(const char* p) {
    return Le16(p) | static_cast<uint32_t>(Le16(p + 2)) << 16;
}
double LeDouble(const char* p) {
    const uint64_t bits = Le32(p) | static_cast<uint64_t>(Le32(p + 4)) << 32;
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// An RK value: a 30-bit integer or the top 30 bits of a double, either maybe divided by 100.
double RkValue(uint32_t rk) {
    double v = 0;
    if (rk & 2) {
        v = static_cast<int32_t>(rk) >> 2;
    } else {
        const uint64_t bits = static_cast<uint64_t>(rk & ~3u) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return rk & 1 ? v / 100 : v;
}

const char* ErrorText(uint8_t code) {
    switch (code) {
        case 0x00:
            return "#NULL!";
        case 0x07:
            return "#DIV/0!";
        case 0x0F:
            return "#VALUE!";
        case 0x17:
            return "#REF!";
        case 0x1D:
            return "#NAME?";
        case 0x24:
            return "#NUM!";
        case 0x2B:
            return "#GETTING_DATA";
        default:
            return "#N/A";
    }
}

struct GObjectUnref {
    void operator()(void* object) const {
        if (object) g_object_unref(object);
    }
};
using InputPtr = std::unique_ptr<GsfInput, GObjectUnref>;
using InfilePtr = std::unique_ptr<GsfInfile, GObjectUnref>;

// The records of a stream, read in order through a window of the stream.
class TRecords {
  public:
    enum Status { Ok, End, Damaged };

    explicit TRecords(GsfInput* in)
        : FIn(in), FSize(static_cast<uint64_t>(std::max<gsf_off_t>(gsf_input_size(in), 0))) {
        // no record is longer than the stream
        FBuf.resize(static_cast<size_t>(std::min<uint64_t>(kWindow, FSize)));
    }
    uint64_t Left() const { return FSize - FPos; }

    // False when `offset` is beyond the stream.
    bool Seek(uint64_t offset) {
        if (offset > FSize || gsf_input_seek(FIn, static_cast<gsf_off_t>(offset), G_SEEK_SET)) return false;
        FPos = offset;
        FAt = FEnd = 0;
        return true;
    }

    // The next record; its body stays valid until the next call. Damaged when the stream
    // ends inside a record.
    Status Next(uint16_t& type, std::string_view& body) {
        if (FPos == FSize) return End;
        if (!Ensure(4)) return Damaged;
        type = Le16(&FBuf[FAt]);
        const size_t length = Le16(&FBuf[FAt + 2]);
        if (!Ensure(4 + length)) return Damaged;
        body = std::string_view(&FBuf[FAt + 4], length);
        FAt += 4 + length;
        FPos += 4 + length;
        return Ok;
    }

    // The type of the next record, without reading it; false at the end of the stream.
    bool PeekType(uint16_t& type) {
        if (!Ensure(4)) return false;
        type = Le16(&FBuf[FAt]);
        return true;
    }

    // `first` and the bodies of the CONTINUE records after it, in `bytes`; `ends` gets
    // where each piece ends.
    Status Continued(std::string_view first, std::string& bytes, std::vector<size_t>& ends) {
        bytes.assign(first);
        ends.assign(1, bytes.size());
        uint16_t type = 0;
        while (PeekType(type) && type == kContinue) {
            std::string_view body;
            if (Next(type, body) != Ok) return Damaged;
            bytes.append(body);
            ends.push_back(bytes.size());
        }
        return Ok;
    }

  private:
    // Makes `n` bytes from the position available in the window; false past the stream.
    bool Ensure(size_t n) {
        const size_t have = FEnd - FAt;
        if (have >= n) return true;
        if (n > Left()) return false;
        std::memmove(FBuf.data(), FBuf.data() + FAt, have);
        FAt = 0;
        FEnd = have;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(FBuf.size() - FEnd, Left() - have));
        if (!gsf_input_read(FIn, want, reinterpret_cast<guint8*>(FBuf.data() + FEnd))) return false;
        FEnd += want;
        return true;
    }

    GsfInput* FIn;
    uint64_t FSize;
    uint64_t FPos = 0;  // stream offset of FBuf[FAt]
    std::vector<char> FBuf;
    size_t FAt = 0, FEnd = 0;
};

// Bytes read in order across a record and its CONTINUE records. Numbers and skipped bytes
// run on across pieces; the characters of a string that a piece cuts go on in the next
// piece after a flag byte of their own (8-bit or UTF-16).
class TPieces {
  public:
    TPieces(std::string_view bytes, const std::vector<size_t>& ends) : FBytes(bytes), FEnds(ends) {}
    explicit TPieces(std::string_view bytes) : FBytes(bytes), FSingle{bytes.size()}, FEnds(FSingle) {}

    bool AtEnd() const { return FAt == FBytes.size(); }
    bool Skip(uint64_t n) {
        if (n > FBytes.size() - FAt) return false;
        FAt += static_cast<size_t>(n);
        return true;
    }
    bool U8(uint8_t& v) {
        if (FBytes.size() - FAt < 1) return false;
        v = static_cast<uint8_t>(FBytes[FAt++]);
        return true;
    }
    bool U16(uint16_t& v) {
        if (FBytes.size() - FAt < 2) return false;
        v = Le16(&FBytes[FAt]);
        FAt += 2;
        return true;
    }
    bool U32(uint32_t& v) {
        if (FBytes.size() - FAt < 4) return false;
        v = Le32(&FBytes[FAt]);
        FAt += 4;
        return true;
    }

    // A count, a flag byte and the characters (XLUnicodeString), as UTF-8.
    bool String16(std::string& out) {
        uint16_t count = 0;
        uint8_t flags = 0;
        return U16(count) && U8(flags) && Chars(count, flags & 1, out);
    }

    // A shared string (XLUnicodeRichExtendedString): formatting runs and phonetic text
    // are skipped.
    bool RichString(std::string& out) {
        uint16_t count = 0, runs = 0;
        uint8_t flags = 0;
        uint32_t extBytes = 0;
        if (!U16(count) || !U8(flags)) return false;
        if ((flags & 8) && !U16(runs)) return false;
        if ((flags & 4) && !U32(extBytes)) return false;
        return Chars(count, flags & 1, out) && Skip(4ull * runs + extBytes);
    }

  private:
    bool Chars(size_t count, bool wide, std::string& out) {
        FUnits.clear();
        bool ascii = true;
        while (true) {
            while (FPiece + 1 < FEnds.size() && FEnds[FPiece] < FAt) ++FPiece;
            const size_t width = wide ? 2 : 1;
            const size_t n = std::min(count, (FEnds[FPiece] - FAt) / width);
            for (size_t i = 0; i < n; ++i, FAt += width) {
                const unsigned char lo = static_cast<unsigned char>(FBytes[FAt]);
                const unsigned char hi = wide ? static_cast<unsigned char>(FBytes[FAt + 1]) : 0;
                ascii = ascii && lo < 0x80 && hi == 0;
                FUnits += static_cast<char>(lo);
                FUnits += static_cast<char>(hi);
            }
            count -= n;
            if (count == 0) break;
            // The characters go on in the next piece, after its flag byte.
            if (FAt != FEnds[FPiece] || FPiece + 1 >= FEnds.size() || FAt == FEnds[FPiece + 1]) return false;
            ++FPiece;
            wide = FBytes[FAt++] & 1;
        }
        if (ascii) {
            for (size_t i = 0; i < FUnits.size(); i += 2) out += FUnits[i];
            return true;
        }
        // A surrogate without its partner becomes U+FFFD.
        out += platform::Utf16ToUtf8(FUnits, true);
        return true;
    }

    std::string_view FBytes;
    std::vector<size_t> FSingle;
    const std::vector<size_t>& FEnds;
    size_t FAt = 0;
    size_t FPiece = 0;
    std::string FUnits;  // UTF-16LE
};

}  // namespace

// Fills a TWorkbook's storage from the records (a friend of TWorkbook).
class TXlsReader {
  public:
    explicit TXlsReader(TWorkbook& book) : FBook(book) {
        static const bool started = (gsf_init(), true);
        (void)started;
        FBook = TWorkbook(FBook.FLimits);
        FBook.AddFormat("General");
    }

    bool ReadCompound(GsfInput* file, std::string* error) {
        if (static_cast<uint64_t>(gsf_input_size(file)) > FBook.FLimits.MaxFileBytes)
            return Fail(error, "file too large");
        GError* err = nullptr;
        const InfilePtr ole(gsf_infile_msole_new(file, &err));
        g_clear_error(&err);
        if (!ole) return Fail(error, "damaged workbook");
        InputPtr stream;
        bool older = false;
        for (int i = 0; i < gsf_infile_num_children(ole.get()) && !stream; ++i) {
            const char* name = gsf_infile_name_by_index(ole.get(), i);
            const bool biff8 = name && platform::SameTextAscii(name, "Workbook");
            older = older || (name && platform::SameTextAscii(name, "Book"));
            if (!biff8) continue;
            InputPtr child(gsf_infile_child_by_index(ole.get(), i));
            // a storage of that name is not the stream
            if (child &&
                (!GSF_IS_INFILE(child.get()) || gsf_infile_num_children(GSF_INFILE(child.get())) < 0))
                stream = std::move(child);
        }
        if (!stream)
            return Fail(error, older ? "Excel 5 or 95 workbook (BIFF5), not read" : "no workbook stream");
        if (static_cast<uint64_t>(gsf_input_size(stream.get())) > FBook.FLimits.MaxPartBytes)
            return Fail(error, "workbook stream beyond the limits");
        return ReadStream(stream.get(), error);
    }

    bool ReadStream(GsfInput* stream, std::string* error) {
        TRecords records(stream);
        return ReadGlobals(records, error) && ReadSheet(records, error) && FBook.Finish(error);
    }

    bool Fail(std::string* error, const char* reason) { return FBook.Fail(error, reason); }

  private:
    bool ReadGlobals(TRecords& records, std::string* error) {
        uint16_t type = 0;
        std::string_view body;
        if (records.Next(type, body) != TRecords::Ok) return Fail(error, "damaged workbook stream");
        if (type == kBof2 || type == kBof3 || type == kBof4)
            return Fail(error, "Excel 2 to 4 workbook, not read");
        if (type != kBof || body.size() < 4) return Fail(error, "damaged workbook stream");
        if (Le16(body.data()) <= 0x0500) return Fail(error, "Excel 5 or 95 workbook (BIFF5), not read");
        std::map<uint16_t, std::string> codes;  // FORMAT records
        std::vector<uint16_t> xfFormats;        // each XF's format id
        std::string bytes;
        std::vector<size_t> ends;
        bool haveWindow = false;
        while (true) {
            const TRecords::Status status = records.Next(type, body);
            if (status != TRecords::Ok)
                return Fail(error, status == TRecords::End ? "workbook stream ends early" : "damaged record");
            const char* p = body.data();
            switch (type) {
                case kFilePass:
                    return Fail(error, "encrypted workbook, not read");
                case kBoundSheet:
                    if (body.size() < 6) return Fail(error, "damaged sheet list");
                    FSheets.push_back(Le32(p));
                    break;
                case kWindow1:
                    if (body.size() < 12) return Fail(error, "damaged window record");
                    if (!haveWindow) FActiveSheet = Le16(p + 10);
                    haveWindow = true;
                    break;
                case kDateMode:
                    if (body.size() < 2) return Fail(error, "damaged date mode");
                    FBook.FDate1904 = Le16(p) != 0;
                    break;
                case kFormat: {
                    TPieces in(body);
                    uint16_t id = 0;
                    std::string code;
                    if (!in.U16(id) || !in.String16(code)) return Fail(error, "damaged number format");
                    codes[id] = std::move(code);
                    break;
                }
                case kXf:
                    if (body.size() < 4) return Fail(error, "damaged cell style");
                    xfFormats.push_back(Le16(p + 2));
                    break;
                case kSst:
                    if (FBook.FSharedCount != 0 || !FBook.FTexts.empty()) break;  // only the first
                    if (records.Continued(body, bytes, ends) != TRecords::Ok ||
                        !ReadSharedStrings(bytes, ends))
                        return Fail(error, "damaged shared strings");
                    break;
                case kEof:
                    SetStyles(codes, xfFormats);
                    return true;
                default:
                    break;
            }
        }
    }

    // Strings until the count the SST gives, or its bytes, run out.
    bool ReadSharedStrings(const std::string& bytes, const std::vector<size_t>& ends) {
        TPieces in(bytes, ends);
        uint32_t total = 0, unique = 0;
        if (!in.U32(total) || !in.U32(unique)) return false;
        std::vector<std::string>& texts = FBook.FTexts;
        texts.reserve(std::min<size_t>(unique, bytes.size() / 3));  // a string takes 3 bytes at least
        for (uint32_t i = 0; i < unique && !in.AtEnd(); ++i) {
            std::string& text = texts.emplace_back();
            if (!in.RichString(text)) return false;
        }
        FBook.FSharedCount = static_cast<uint32_t>(texts.size());
        return true;
    }

    // One number format per distinct format id in use: the workbook's own code, else the
    // built-in one.
    void SetStyles(const std::map<uint16_t, std::string>& codes, const std::vector<uint16_t>& xfFormats) {
        std::unordered_map<uint16_t, uint32_t> formatOf;
        FBook.FStyleFormat.reserve(xfFormats.size());
        for (uint16_t id : xfFormats) {
            auto [it, added] = formatOf.try_emplace(id, 0);
            if (added) {
                const auto code = codes.find(id);
                it->second = FBook.AddFormat(code != codes.end() ? code->second : BuiltInFormatCode(id));
            }
            FBook.FStyleFormat.push_back(it->second);
        }
    }

    bool ReadSheet(TRecords& records, std::string* error) {
        if (FSheets.empty()) return Fail(error, "no sheets");
        const uint32_t offset = FSheets[FActiveSheet < FSheets.size() ? FActiveSheet : 0];
        uint16_t type = 0;
        std::string_view body;
        if (!records.Seek(offset) || records.Next(type, body) != TRecords::Ok || type != kBof)
            return Fail(error, "active sheet not found");
        std::string bytes;
        std::vector<size_t> ends;
        int depth = 1;  // charts inside the sheet come as substreams of their own
        while (true) {
            const TRecords::Status status = records.Next(type, body);
            if (status != TRecords::Ok)
                return Fail(error, status == TRecords::End ? "sheet ends early" : "damaged record");
            if (type == kBof) {
                ++depth;
                continue;
            }
            if (type == kEof) {
                if (--depth == 0) return true;
                continue;
            }
            if (depth > 1) continue;
            const char* p = body.data();
            const size_t n = body.size();
            const char* reason = nullptr;
            switch (type) {
                case kNumber:
                    if (n < 14)
                        reason = "damaged number";
                    else
                        reason = Add(p, Number(LeDouble(p + 6)));
                    break;
                case kRk:
                    if (n < 10)
                        reason = "damaged number";
                    else
                        reason = Add(p, Number(RkValue(Le32(p + 6))));
                    break;
                case kMulRk: {
                    // row, first column, (style, value) per cell, last column
                    if (n < 12 || (n - 6) % 6 != 0) {
                        reason = "damaged number";
                        break;
                    }
                    const uint16_t row = Le16(p), first = Le16(p + 2);
                    for (size_t i = 0; i < (n - 6) / 6 && !reason; ++i) {
                        const char* rk = p + 4 + 6 * i;
                        reason = Add(row, first + i, Le16(rk), Number(RkValue(Le32(rk + 2))));
                    }
                    break;
                }
                case kLabelSst:
                    if (n < 10)
                        reason = "damaged text cell";
                    else if (Le32(p + 6) >= FBook.FSharedCount)
                        reason = "bad shared string index";
                    else
                        reason = Add(p, {TCellKind::Text, 0, Le32(p + 6)});
                    break;
                case kLabel:
                case kRString: {
                    std::string text;
                    if (records.Continued(body, bytes, ends) != TRecords::Ok)
                        return Fail(error, "damaged record");
                    TPieces in(bytes, ends);
                    if (n < 6 || !in.Skip(6) || !in.String16(text))
                        reason = "damaged text cell";
                    else
                        reason = Add(bytes.data(), Text(std::move(text)));
                    break;
                }
                case kBoolErr:
                    if (n < 8)
                        reason = "damaged Boolean or error cell";
                    else if (p[7])
                        reason = Add(p, Error(static_cast<uint8_t>(p[6])));
                    else
                        reason = Add(p, {TCellKind::Boolean, p[6] != 0 ? 1.0 : 0.0, 0});
                    break;
                case kFormula:
                    if (n < 14)
                        reason = "damaged formula";
                    else
                        reason = AddFormulaResult(p);
                    break;
                case kString: {
                    std::string text;
                    if (records.Continued(body, bytes, ends) != TRecords::Ok)
                        return Fail(error, "damaged record");
                    TPieces in(bytes, ends);
                    if (!in.String16(text)) {
                        reason = "damaged formula text";
                    } else if (FPendingText < FBook.FCells.size()) {
                        FBook.FCells[FPendingText].Text = NewText(std::move(text));
                        FPendingText = kNone;
                    }
                    break;
                }
                case kBlank:
                case kMulBlank:
                    FPendingText = kNone;  // a blank cell holds nothing
                    break;
                case kDimensions:
                    // Only a hint: never more room than the rest of the stream can fill
                    // (a MULRK cell takes 6 bytes) or the limits allow.
                    if (n >= 12) {
                        const uint64_t cells =
                            static_cast<uint64_t>(Le32(p + 4) - std::min(Le32(p), Le32(p + 4))) *
                            (Le16(p + 10) - std::min(Le16(p + 8), Le16(p + 10)));
                        FBook.FCells.reserve(static_cast<size_t>(
                            std::min({cells, records.Left() / 6, FBook.FLimits.MaxFields})));
                    }
                    break;
                default:
                    break;
            }
            if (reason) return Fail(error, reason);
        }
    }

    struct Value {
        TCellKind Kind;
        double Number;
        uint32_t Text;
    };

    // A number that no double can show (infinite, not a number) shows as the spreadsheet's error.
    Value Number(double v) { return std::isfinite(v) ? Value{TCellKind::Number, v, 0} : Error(0x24); }
    Value Text(std::string text) { return {TCellKind::Text, 0, NewText(std::move(text))}; }
    Value Error(uint8_t code) {
        const std::string text = ErrorText(code);
        auto [it, added] = FErrorTexts.try_emplace(text, 0);
        if (added) it->second = NewText(text);
        return {TCellKind::Error, 0, it->second};
    }
    uint32_t EmptyText() {
        if (FEmptyText == kNoText) FEmptyText = NewText(std::string());
        return FEmptyText;
    }
    uint32_t NewText(std::string text) {
        FBook.FTexts.push_back(std::move(text));
        return static_cast<uint32_t>(FBook.FTexts.size() - 1);
    }

    // The cached result of a formula: a number, or a special form (text that a STRING
    // record follows, Boolean, error, empty text) marked by 0xFFFF in its last two bytes.
    const char* AddFormulaResult(const char* p) {
        if (Le16(p + 12) != 0xFFFF) return Add(p, Number(LeDouble(p + 6)));
        switch (static_cast<uint8_t>(p[6])) {
            case 0: {  // text in the STRING record that follows; empty until then
                const char* reason = Add(p, {TCellKind::Text, 0, EmptyText()});
                FPendingText = FBook.FCells.size() - 1;
                return reason;
            }
            case 1:
                return Add(p, {TCellKind::Boolean, p[8] != 0 ? 1.0 : 0.0, 0});
            case 2:
                return Add(p, Error(static_cast<uint8_t>(p[8])));
            case 3:
                return Add(p, {TCellKind::Text, 0, EmptyText()});
            default:
                FPendingText = kNone;
                return nullptr;
        }
    }

    // A cell at the row, column and style a cell record starts with.
    const char* Add(const char* p, const Value& v) { return Add(Le16(p), Le16(p + 2), Le16(p + 4), v); }

    // nullptr, or the reason the cell refuses the sheet.
    const char* Add(uint32_t row, uint32_t col, uint16_t style, const Value& v) {
        FPendingText = kNone;
        if (col >= kMaxCols) return "bad cell reference";
        if (FBook.FCells.size() >= FBook.FLimits.MaxFields) return "used range too large";
        TCell cell;
        cell.Row = row + 1;
        cell.Col = static_cast<uint16_t>(col + 1);
        cell.Kind = v.Kind;
        cell.Style = style;
        cell.Text = v.Text;
        cell.Number = v.Number;
        FBook.FCells.push_back(cell);
        return nullptr;
    }

    static constexpr size_t kNone = SIZE_MAX;
    TWorkbook& FBook;
    std::vector<uint32_t> FSheets;  // where each sheet's BOF record starts in the stream
    uint16_t FActiveSheet = 0;
    size_t FPendingText = kNone;  // the formula cell a STRING record gives its text
    static constexpr uint32_t kNoText = UINT32_MAX;
    uint32_t FEmptyText = kNoText;
    std::map<std::string, uint32_t> FErrorTexts;
};

bool ReadXlsFile(const std::string& path, TWorkbook& book, std::string* error) {
    TXlsReader reader(book);
    // A regular file only (a FIFO would wait for a writer), opened by the platform's rule
    // and handed to the container reader as it is, so nothing else opens the path.
    const int fd = platform::OpenInputFile(path);
    std::FILE* stream = fd < 0 ? nullptr : ::fdopen(fd, "rb");
    if (!stream) {
        if (fd >= 0) ::close(fd);
        return reader.Fail(error, "cannot read the file");
    }
    const InputPtr file(gsf_input_stdio_new_FILE(path.c_str(), stream, FALSE));
    if (!file) {
        std::fclose(stream);
        return reader.Fail(error, "cannot read the file");
    }
    return reader.ReadCompound(file.get(), error);
}

bool ReadXlsBytes(std::string_view file, TWorkbook& book, std::string* error) {
    TXlsReader reader(book);
    const InputPtr in(gsf_input_memory_new(reinterpret_cast<const guint8*>(file.data()),
                                           static_cast<gsf_off_t>(file.size()), FALSE));
    return in ? reader.ReadCompound(in.get(), error) : reader.Fail(error, "damaged workbook");
}

bool ReadXlsStream(std::string_view stream, TWorkbook& book, std::string* error) {
    TXlsReader reader(book);
    const InputPtr in(gsf_input_memory_new(reinterpret_cast<const guint8*>(stream.data()),
                                           static_cast<gsf_off_t>(stream.size()), FALSE));
    return in ? reader.ReadStream(in.get(), error) : reader.Fail(error, "damaged workbook stream");
}

}  // namespace tessaline::workbook
