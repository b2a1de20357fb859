// Binary .xls workbooks made at run time: BIFF8 records written here, wrapped in a compound
// document by libgsf's own writer. Enough of the format for the reader's tests, its fuzz
// seeds and the bench generator (values, formats, shared strings split across CONTINUE
// records, formula results); not a general writer.
#pragma once

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Text.h"

namespace tessaline::testing_support::xls {

inline std::string U8(uint8_t v) {
    return std::string(1, static_cast<char>(v));
}
inline std::string U16(uint16_t v) {
    return U8(v & 0xFF) + U8(v >> 8);
}
inline std::string U32(uint32_t v) {
    return U16(v & 0xFFFF) + U16(v >> 16);
}
inline std::string F64(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return U32(static_cast<uint32_t>(bits)) + U32(static_cast<uint32_t>(bits >> 32));
}

inline std::string Record(uint16_t type, std::string_view body) {
    return U16(type) + U16(static_cast<uint16_t>(body.size())) + std::string(body);
}

// A text as UTF-16 code units.
inline std::u16string Units(std::string_view utf8) {
    std::u16string units;
    for (char32_t cp : platform::ToU32(utf8)) {
        if (cp >= 0x10000) {
            units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(cp);
        }
    }
    return units;
}

inline bool NeedsWide(std::u16string_view units) {
    for (char16_t u : units)
        if (u > 0xFF) return true;
    return false;
}

inline std::string Chars(std::u16string_view units, bool wide) {
    std::string out;
    for (char16_t u : units) out += wide ? U16(u) : U8(static_cast<uint8_t>(u));
    return out;
}

// A 16-bit character count, the flag byte, the characters (8-bit when every one fits).
inline std::string String16(std::string_view utf8) {
    const std::u16string units = Units(utf8);
    const bool wide = NeedsWide(units);
    return U16(static_cast<uint16_t>(units.size())) + U8(wide ? 1 : 0) + Chars(units, wide);
}

// Cell records: row and column 0-based, `xf` the index of the cell's XF record.
inline std::string Cell(uint16_t type, uint16_t row, uint16_t col, uint16_t xf, std::string_view rest) {
    return Record(type, U16(row) + U16(col) + U16(xf) + std::string(rest));
}
inline std::string Number(uint16_t row, uint16_t col, uint16_t xf, double v) {
    return Cell(0x0203, row, col, xf, F64(v));
}
// RK values: a 30-bit integer, or the top 30 bits of a double; either divided by 100.
inline uint32_t RkInt(int32_t v, bool div100 = false) {
    return (static_cast<uint32_t>(v) << 2) | 2u | (div100 ? 1u : 0u);
}
inline uint32_t RkDouble(double v, bool div100 = false) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return (static_cast<uint32_t>(bits >> 32) & ~3u) | (div100 ? 1u : 0u);
}
inline std::string Rk(uint16_t row, uint16_t col, uint16_t xf, uint32_t rk) {
    return Cell(0x027E, row, col, xf, U32(rk));
}
inline std::string MulRk(uint16_t row, uint16_t firstCol,
                         const std::vector<std::pair<uint16_t, uint32_t>>& xfRk) {
    std::string body = U16(row) + U16(firstCol);
    for (const auto& [xf, rk] : xfRk) body += U16(xf) + U32(rk);
    return Record(0x00BD, body + U16(static_cast<uint16_t>(firstCol + xfRk.size() - 1)));
}
inline std::string LabelSst(uint16_t row, uint16_t col, uint16_t xf, uint32_t index) {
    return Cell(0x00FD, row, col, xf, U32(index));
}
inline std::string Label(uint16_t row, uint16_t col, uint16_t xf, std::string_view text) {
    return Cell(0x0204, row, col, xf, String16(text));
}
inline std::string Bool(uint16_t row, uint16_t col, uint16_t xf, bool v) {
    return Cell(0x0205, row, col, xf, U8(v) + U8(0));
}
inline std::string Error(uint16_t row, uint16_t col, uint16_t xf, uint8_t code) {
    return Cell(0x0205, row, col, xf, U8(code) + U8(1));
}
inline std::string Blank(uint16_t row, uint16_t col, uint16_t xf) {
    return Cell(0x0201, row, col, xf, "");
}
inline std::string MulBlank(uint16_t row, uint16_t firstCol, uint16_t lastCol, uint16_t xf) {
    std::string body = U16(row) + U16(firstCol);
    for (uint16_t c = firstCol; c <= lastCol; ++c) body += U16(xf);
    return Record(0x00BE, body + U16(lastCol));
}
inline std::string Dimensions(uint32_t rows, uint16_t cols) {
    return Record(0x0200, U32(0) + U32(rows) + U16(0) + U16(cols) + U16(0));
}

// A formula (the token list "=1") with its cached result: a number, or the special forms
// (kind 0 text that a STRING record follows, 1 Boolean, 2 error, 3 empty text).
inline std::string FormulaResult(uint16_t row, uint16_t col, uint16_t xf, std::string_view value8) {
    const std::string tokens = U8(0x1E) + U16(1);  // an integer constant
    return Cell(0x0006, row, col, xf,
                std::string(value8) + U16(0) + U32(0) + U16(static_cast<uint16_t>(tokens.size())) + tokens);
}
inline std::string FormulaNumber(uint16_t row, uint16_t col, uint16_t xf, double v) {
    return FormulaResult(row, col, xf, F64(v));
}
inline std::string FormulaSpecial(uint16_t row, uint16_t col, uint16_t xf, uint8_t kind, uint8_t value = 0) {
    return FormulaResult(row, col, xf, U8(kind) + U8(0) + U8(value) + U8(0) + U16(0) + U16(0xFFFF));
}
inline std::string FormulaText(uint16_t row, uint16_t col, uint16_t xf, std::string_view text) {
    return FormulaSpecial(row, col, xf, 0) + Record(0x0207, String16(text));
}

// One shared string: its text, and formatting runs or phonetic bytes the reader skips.
struct SstString {
    std::string Text;
    uint16_t Runs = 0;
    uint32_t ExtBytes = 0;
};

// The SST record and its CONTINUE records, none longer than `maxBody` bytes. A string's
// header is never split; its characters may be, and each continuing piece starts with
// the flag byte of the characters it holds (8-bit when every remaining one fits).
inline std::string Sst(const std::vector<SstString>& strings, size_t maxBody = 8224) {
    std::vector<std::string> pieces{U32(static_cast<uint32_t>(strings.size())) +
                                    U32(static_cast<uint32_t>(strings.size()))};
    const auto room = [&] { return maxBody - pieces.back().size(); };
    for (const SstString& s : strings) {
        const std::u16string units = Units(s.Text);
        bool wide = NeedsWide(units);
        std::string header = U16(static_cast<uint16_t>(units.size())) +
                             U8((wide ? 1 : 0) | (s.ExtBytes ? 4 : 0) | (s.Runs ? 8 : 0));
        if (s.Runs) header += U16(s.Runs);
        if (s.ExtBytes) header += U32(s.ExtBytes);
        if (room() < header.size()) pieces.emplace_back();
        pieces.back() += header;
        for (size_t i = 0; i < units.size(); ++i) {
            if (room() < (wide ? 2u : 1u)) {
                wide = NeedsWide(std::u16string_view(units).substr(i));
                pieces.emplace_back(U8(wide ? 1 : 0));
            }
            pieces.back() += wide ? U16(units[i]) : U8(static_cast<uint8_t>(units[i]));
        }
        std::string tail(4u * s.Runs + s.ExtBytes, '\x11');
        while (!tail.empty()) {
            if (room() == 0) pieces.emplace_back();
            const size_t n = std::min(room(), tail.size());
            pieces.back() += tail.substr(0, n);
            tail.erase(0, n);
        }
    }
    std::string out = Record(0x00FC, pieces[0]);
    for (size_t i = 1; i < pieces.size(); ++i) out += Record(0x003C, pieces[i]);
    return out;
}

inline std::string Bof(uint16_t kind, uint16_t version = 0x0600) {
    return Record(0x0809, U16(version) + U16(kind) + U16(0x0DBB) + U16(1996) + U32(0) + U32(6));
}
inline std::string Eof() {
    return Record(0x000A, "");
}

struct Sheet {
    std::string Name;
    std::string Cells;  // the records between the sheet's BOF and EOF
};

// A workbook stream: globals (BOF, extra records, DATEMODE, WINDOW1, FORMAT, XF, BOUNDSHEET,
// SST, EOF), then each sheet's substream.
struct Book {
    bool Date1904 = false;
    uint16_t ActiveSheet = 0;
    std::vector<std::pair<uint16_t, std::string>> Formats;  // id, code
    std::vector<uint16_t> XfFormats{0};                     // one XF per entry: its format id
    std::vector<SstString> Strings;
    size_t SstMaxBody = 8224;
    std::string ExtraGlobals;  // right after the BOF (FILEPASS and the like)
    std::vector<Sheet> Sheets;

    std::string Stream() const {
        std::vector<uint32_t> offsets(Sheets.size(), 0);
        std::string globals = Globals(offsets);
        uint32_t at = static_cast<uint32_t>(globals.size());
        std::string sheets;
        for (size_t i = 0; i < Sheets.size(); ++i) {
            offsets[i] = at + static_cast<uint32_t>(sheets.size());
            sheets += Bof(0x0010) + Sheets[i].Cells + Eof();
        }
        return Globals(offsets) + sheets;
    }

  private:
    std::string Globals(const std::vector<uint32_t>& offsets) const {
        std::string g = Bof(0x0005) + ExtraGlobals;
        g += Record(0x0022, U16(Date1904 ? 1 : 0));
        g += Record(0x003D, U16(0) + U16(0) + U16(0x4000) + U16(0x2000) + U16(0x38) + U16(ActiveSheet) +
                                U16(0) + U16(1) + U16(600));
        for (const auto& [id, code] : Formats) g += Record(0x041E, U16(id) + String16(code));
        for (uint16_t f : XfFormats) g += Record(0x00E0, U16(0) + U16(f) + std::string(16, '\0'));
        for (size_t i = 0; i < Sheets.size(); ++i) {
            const std::u16string units = Units(Sheets[i].Name);
            const bool wide = NeedsWide(units);
            g += Record(0x0085, U32(offsets[i]) + U8(0) + U8(0) + U8(static_cast<uint8_t>(units.size())) +
                                    U8(wide ? 1 : 0) + Chars(units, wide));
        }
        if (!Strings.empty()) g += Sst(Strings, SstMaxBody);
        return g + Eof();
    }
};

// Writes `stream` as the stream `name` of a compound document at `path`.
inline bool WriteCompoundDocument(const std::string& path, std::string_view stream,
                                  const char* name = "Workbook") {
    GError* err = nullptr;
    GsfOutput* sink = gsf_output_stdio_new(path.c_str(), &err);
    if (!sink) {
        g_clear_error(&err);
        return false;
    }
    GsfOutfile* ole = gsf_outfile_msole_new(sink);
    GsfOutput* child = gsf_outfile_new_child(ole, name, FALSE);
    bool ok = child && gsf_output_write(child, stream.size(), reinterpret_cast<const guint8*>(stream.data()));
    if (child) {
        ok = gsf_output_close(child) && ok;
        g_object_unref(child);
    }
    ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;  // closes the file too
    g_object_unref(ole);
    g_object_unref(sink);
    return ok;
}

}  // namespace tessaline::testing_support::xls
