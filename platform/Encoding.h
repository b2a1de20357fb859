// Text encodings: strict UTF-8, byte-order marks, the system's ANSI code page.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline::platform {

// Rejects overlong forms, surrogates and code points above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);
// The length of the run of ASCII bytes `bytes` starts with (all of it for an ASCII text).
size_t AsciiPrefixLength(std::string_view bytes);
// Every byte of `s` is ASCII; for the short texts of a record, a few word loads inline.
inline bool IsAscii(std::string_view s) {
    const auto load = [&](size_t at, size_t width) {
        uint64_t w = 0;
        std::memcpy(&w, s.data() + at, width);
        return w;
    };
    const size_t n = s.size();
    uint64_t bits = 0;
    if (n >= 8) {
        if (n > 32) return AsciiPrefixLength(s) == n;
        for (size_t i = 0; i + 8 <= n; i += 8) bits |= load(i, 8);
        bits |= load(n - 8, 8);
    } else if (n >= 4) {
        bits = load(0, 4) | load(n - 4, 4);
    } else {
        for (size_t i = 0; i < n; ++i) bits |= static_cast<unsigned char>(s[i]);
    }
    return (bits & 0x8080808080808080u) == 0;
}

enum class Bom { None, Utf8, Utf16LE, Utf16BE };
Bom DetectBom(std::string_view bytes);
size_t BomLength(Bom bom);
// UTF-16 without a mark, told by where zero bytes fall in the first 512 bytes: Utf16LE or
// Utf16BE when at least a quarter of the units have a zero on one side and few on the
// other; None otherwise.
Bom DetectUnmarkedUtf16(std::string_view bytes);

// UTF-16 (without BOM) to UTF-8, as far as it is sound: a surrogate without its pair
// becomes U+FFFD and a last odd byte is dropped. `damaged`, when given, tells whether
// either happened.
std::string Utf16ToUtf8(std::string_view bytes, bool littleEndian, bool* damaged = nullptr);

// The ANSI code page: derived from the locale's language (1252 when it names no other).
// SetAnsiCodePage overrides the locale's value until it is called with 0.
int AnsiCodePage();
void SetAnsiCodePage(int codePage);  // tests; 0 returns to the locale's code page

// Decodes single-byte or multi-byte code page text to UTF-8. For 1252, the five
// undefined bytes 0x81, 0x8D, 0x8F, 0x90, 0x9D map to U+0081 ... instead of failing.
std::optional<std::string> DecodeAnsi(std::string_view bytes, int codePage);
// Encodes UTF-8 into the code page; a character the code page lacks becomes "?".
std::string EncodeAnsi(std::string_view utf8, int codePage);
// The same, a piece at a time, appending to `out`: text handed over in pieces that split it
// between characters comes out as EncodeAnsi writes it whole. Made once per file, it keeps
// the code page's converter open; one caller at a time.
class AnsiEncoder {
  public:
    explicit AnsiEncoder(int codePage);
    ~AnsiEncoder();
    AnsiEncoder(const AnsiEncoder&) = delete;
    AnsiEncoder& operator=(const AnsiEncoder&) = delete;
    void Append(std::string& out, std::string_view utf8) const;
    // ASCII text comes out as it is (every code page but EBCDIC and the like).
    bool KeepsAscii() const { return FAsciiAsIs; }

  private:
    struct IcuState;
    int FCodePage;
    bool FAsciiAsIs = false;         // ASCII text comes out unchanged
    std::unique_ptr<IcuState> FIcu;  // code pages other than 1252 and UTF-8
};
// Decodes text in a named character set (ICU names and aliases, e.g. "ISO-8859-1");
// nullopt when the set is unknown or the bytes do not decode.
std::optional<std::string> DecodeCharset(std::string_view bytes, const std::string& charset);
// 7-bit ASCII with "?" for every other character.
std::string ToAscii7(std::string_view utf8);

}  // namespace tessaline::platform
