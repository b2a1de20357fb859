/*
 * Converts text between UTF-8 and other encodings: code page 1252 and UTF-8 are handled by hand,
 * and every other code page or named character set goes through an ICU converter. Decoding through
 * ICU yields UTF-16 units, which are repacked as little-endian bytes and passed to Utf16ToUtf8.
 * AsciiRunEnd is the shared fast path: validation, 1252 decoding and AnsiEncoder::Append copy or
 * skip whole ASCII runs before doing any per-character work. AnsiCodePage takes the locale's value
 * unless a process-wide atomic override is set.
 */
#include "platform/Encoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/Locale.h"
#include "platform/Text.h"

namespace tessaline::platform {

namespace {

// The code page number that DecodeAnsi and AnsiEncoder treat as UTF-8: its bytes pass through
// after a validity check and never reach ICU.
constexpr int kUtf8CodePage = 65001;

// Code page 1252, bytes 0x80..0x9F. The five bytes the code page leaves undefined map to
// the C1 control of the same value, so every byte decodes and round-trips.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Where the run of ASCII bytes that starts at `from` ends; sixteen bytes at a time (SSE2;
// else eight), since such runs are the bulk of a statement.
size_t AsciiRunEnd(std::string_view bytes, size_t from) {
    const size_t n = bytes.size();
    size_t i = from;
#ifdef __SSE2__
    // movemask sets one bit for each byte whose high bit is set, and countr_zero finds the first
    // such byte; a block whose only high byte is at offset 5 gives 0b100000, so the function
    // returns i + 5.
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
        if (const int high = _mm_movemask_epi8(v))
            return i + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(high)));
    }
#endif
    for (uint64_t word; i + 8 <= n; i += 8) {
        std::memcpy(&word, bytes.data() + i, 8);
        // A hit here only says the word holds a high byte somewhere; i stays at the word's start
        // and the byte loop below finds the exact position.
        if (word & 0x8080808080808080ull) break;
    }
    while (i < n && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
    return i;
}

}  // namespace

size_t AsciiPrefixLength(std::string_view bytes) {
    return AsciiRunEnd(bytes, 0);
}

namespace {

// Never fails: each ASCII run is copied whole, then one high byte is mapped, so a text without
// high bytes costs one run scan and one append.
std::string DecodeCp1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const size_t end = AsciiRunEnd(bytes, i);
        out.append(bytes.data() + i, end - i);
        if (end == bytes.size()) break;
        const unsigned char b = static_cast<unsigned char>(bytes[end]);
        // 0x80..0x9F go through the table (0x80 is index 0, giving U+20AC); 0xA0..0xFF equal their
        // code points, so 0xE9 becomes U+00E9.
        AppendUtf8(out, b <= 0x9F ? kCp1252High[b - 0x80] : char32_t{b});
        i = end + 1;
    }
    return out;
}

// The reverse of DecodeCp1252, a linear search of the 32 table entries; a C1 control such as
// U+0085, which the table does not hold, becomes '?'.
char EncodeCp1252Char(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (size_t i = 0; i < kCp1252High.size(); ++i)
        if (kCp1252High[i] == cp) return static_cast<char>(0x80 + i);
    return '?';
}

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter OpenConverter(const std::string& name) {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* c = ucnv_open(name.c_str(), &err);
    if (U_FAILURE(err)) {
        if (c != nullptr) ucnv_close(c);
        return nullptr;
    }
    return Converter(c);
}

// Tries the "windows-N" name first, then "cpN"; the first converter that opens is returned.
Converter OpenCodePage(int codePage) {
    for (const std::string& name : {"windows-" + std::to_string(codePage), "cp" + std::to_string(codePage)}) {
        if (Converter c = OpenConverter(name)) return c;
    }
    return nullptr;
}

std::optional<std::string> DecodeWith(UConverter* conv, std::string_view bytes) {
    UErrorCode err = U_ZERO_ERROR;
    // With the STOP callback, an illegal or unmappable byte sequence fails the whole conversion,
    // so the caller gets nullopt rather than substituted text.
    ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    if (U_FAILURE(err)) return std::nullopt;
    std::u16string units(bytes.size() * 2 + 2, u'\0');  // a byte never gives more than 2 units
    int32_t n =
        ucnv_toUChars(conv, reinterpret_cast<UChar*>(units.data()), static_cast<int32_t>(units.size()),
                      bytes.data(), static_cast<int32_t>(bytes.size()), &err);
    if (U_FAILURE(err)) return std::nullopt;
    // The units are repacked as little-endian bytes so that Utf16ToUtf8 joins surrogate pairs and
    // turns lone surrogates into U+FFFD; U+20AC, for example, becomes the bytes 0xAC 0x20.
    units.resize(static_cast<size_t>(n));
    std::string le;
    le.reserve(units.size() * 2);
    for (char16_t u : units) {
        le += static_cast<char>(u & 0xFF);
        le += static_cast<char>(u >> 8);
    }
    return Utf16ToUtf8(le, true);
}

// Appends `utf8` in the converter's code page; false when the converter fails.
bool EncodeWith(UConverter* conv, std::string_view utf8, std::u16string& units, std::string& out) {
    units.clear();
    for (size_t i = 0; i < utf8.size();) {  // an invalid byte comes as U+FFFD, then "?"
        char32_t cp = 0;
        const size_t len = DecodeUtf8At(utf8, i, cp);
        if (len == 0) cp = U'\uFFFD';
        i += len == 0 ? 1 : len;
        // A code point above the BMP becomes a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(cp);
        }
    }
    UErrorCode err = U_ZERO_ERROR;
    // Characters the code page lacks become "?" instead of failing; err accumulates across both
    // calls and is checked once.
    ucnv_setSubstChars(conv, "?", 1, &err);
    ucnv_setFromUCallBack(conv, UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &err);
    if (U_FAILURE(err)) return false;
    const size_t start = out.size();
    out.resize(start + units.size() * 4 + 8);
    const int32_t n = ucnv_fromUChars(conv, out.data() + start, static_cast<int32_t>(out.size() - start),
                                      reinterpret_cast<const UChar*>(units.data()),
                                      static_cast<int32_t>(units.size()), &err);
    // On failure, out is cut back to its length on entry, so the caller's ASCII fallback appends
    // after untouched output.
    out.resize(U_FAILURE(err) ? start : start + static_cast<size_t>(n));
    return U_SUCCESS(err);
}

// Exactly one output byte per decoded character: "é", which is two UTF-8 bytes, gives a single
// '?', and an invalid byte gives '?' and advances by one.
void AppendAscii7(std::string& out, std::string_view utf8) {
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const size_t len = DecodeUtf8At(utf8, i, cp);
        out += len != 0 && cp < 0x80 ? static_cast<char>(cp) : '?';
        i += len == 0 ? 1 : len;
    }
}

// Read and written atomically, so any thread may set or read it without a lock.
std::atomic<int> g_codePageOverride{0};

}  // namespace

// Only the first byte after each ASCII run goes to DecodeUtf8At; a length of 0 means an invalid
// sequence.
bool IsValidUtf8(std::string_view bytes) {
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        i = AsciiRunEnd(bytes, i);
        if (i == n) break;
        char32_t cp;
        size_t len = DecodeUtf8At(bytes, i, cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

Bom DetectBom(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return Bom::Utf8;
    if (bytes.starts_with("\xFF\xFE")) return Bom::Utf16LE;
    if (bytes.starts_with("\xFE\xFF")) return Bom::Utf16BE;
    return Bom::None;
}

Bom DetectUnmarkedUtf16(std::string_view bytes) {
    // Text in UTF-16 has a zero byte in most units (ASCII letters, digits, spaces, line ends),
    // always on the same side; UTF-8 and the code pages have none.
    constexpr size_t kSample = 512;
    // A trailing odd byte is ignored; with fewer than 2 bytes, pairs is 0, dominant fails and None
    // is returned.
    const size_t pairs = std::min(bytes.size(), kSample) / 2;
    size_t zeroFirst = 0, zeroSecond = 0;
    for (size_t k = 0; k < pairs; ++k) {
        if (bytes[2 * k] == '\0') ++zeroFirst;
        if (bytes[2 * k + 1] == '\0') ++zeroSecond;
    }
    const auto dominant = [&](size_t side, size_t other) {
        // Over 256 pairs, a side needs at least 64 zero bytes, and the other side at most a
        // quarter as many; ASCII in little-endian form ("A\0") gives 256 against 0, so the result
        // is Utf16LE.
        return side > 0 && side * 4 >= pairs && other * 4 <= side;
    };
    if (dominant(zeroSecond, zeroFirst)) return Bom::Utf16LE;
    if (dominant(zeroFirst, zeroSecond)) return Bom::Utf16BE;
    return Bom::None;
}

size_t BomLength(Bom bom) {
    switch (bom) {
        case Bom::Utf8:
            return 3;
        case Bom::Utf16LE:
        case Bom::Utf16BE:
            return 2;
        case Bom::None:
            break;
    }
    return 0;
}

std::string Utf16ToUtf8(std::string_view bytes, bool littleEndian, bool* damaged) {
    const auto unit = [&](size_t k) -> char32_t {
        unsigned char a = static_cast<unsigned char>(bytes[2 * k]);
        unsigned char b = static_cast<unsigned char>(bytes[2 * k + 1]);
        return littleEndian ? (char32_t{b} << 8 | a) : (char32_t{a} << 8 | b);
    };
    const size_t count = bytes.size() / 2;
    // With an odd size, count = size / 2, so the last byte is never read; it only marks the text
    // damaged.
    bool bad = bytes.size() % 2 != 0;
    std::string out;
    out.reserve(bytes.size());
    for (size_t k = 0; k < count; ++k) {
        char32_t u = unit(k);
        if (u >= 0xD800 && u <= 0xDFFF) {
            // The next unit is read only after a high surrogate; otherwise low is 0, which fails
            // the range check, so a lone low surrogate also becomes U+FFFD. D83D DE00 gives
            // 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            const char32_t low = u <= 0xDBFF && k + 1 < count ? unit(k + 1) : 0;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                ++k;
            } else {
                u = 0xFFFD;  // the unit after a lone high surrogate is read on its own
                bad = true;
            }
        }
        AppendUtf8(out, u);
    }
    if (damaged) *damaged = bad;
    return out;
}

// The override is process-wide and wins over the locale; 0 clears it.
int AnsiCodePage() {
    int forced = g_codePageOverride.load();
    return forced != 0 ? forced : CurrentLocale().AnsiCodePage;
}

void SetAnsiCodePage(int codePage) {
    g_codePageOverride.store(codePage);
}

// 1252 always decodes; UTF-8 is returned as given only when valid; any other page needs an ICU
// converter and gives nullopt when none opens or the bytes do not decode.
std::optional<std::string> DecodeAnsi(std::string_view bytes, int codePage) {
    if (codePage == 1252) return DecodeCp1252(bytes);
    if (codePage == kUtf8CodePage) {
        if (!IsValidUtf8(bytes)) return std::nullopt;
        return std::string(bytes);
    }
    Converter conv = OpenCodePage(codePage);
    if (!conv) return std::nullopt;
    return DecodeWith(conv.get(), bytes);
}

struct AnsiEncoder::IcuState {
    Converter conv;  // null: the code page is unknown, only ASCII is kept
    std::u16string units;
};

AnsiEncoder::AnsiEncoder(int codePage) : FCodePage(codePage) {
    if (codePage == 1252 || codePage == kUtf8CodePage) {
        FAsciiAsIs = true;
        return;
    }
    // FIcu must exist before the probe below, because Append dereferences it for these code pages.
    FIcu = std::make_unique<IcuState>();
    FIcu->conv = OpenCodePage(codePage);
    // Most code pages keep ASCII as it is; for those a piece of ASCII text needs no converter.
    std::string ascii(0x80, '\0'), encoded;
    for (size_t c = 0; c < ascii.size(); ++c) ascii[c] = static_cast<char>(c);
    // The probe runs while FAsciiAsIs is still false, so all 128 ASCII bytes go through the
    // converter; with no converter, AppendAscii7 returns them unchanged, and FAsciiAsIs becomes
    // true.
    Append(encoded, ascii);
    FAsciiAsIs = encoded == ascii;
}

AnsiEncoder::~AnsiEncoder() = default;

// FIcu->units is reused as a scratch buffer despite const, so two callers must not share an
// encoder at once.
void AnsiEncoder::Append(std::string& out, std::string_view utf8) const {
    if (FAsciiAsIs) {
        const size_t ascii = AsciiRunEnd(utf8, 0);
        out.append(utf8.substr(0, ascii));
        utf8.remove_prefix(ascii);
        if (utf8.empty()) return;
    }
    if (FCodePage == 1252) {
        for (size_t i = 0; i < utf8.size();) {
            const unsigned char c = static_cast<unsigned char>(utf8[i]);
            if (c < 0x80) {
                out += static_cast<char>(c);
                ++i;
                continue;
            }
            char32_t cp = 0;
            const size_t len = DecodeUtf8At(utf8, i, cp);
            out += len == 0 ? '?' : EncodeCp1252Char(cp);
            i += len == 0 ? 1 : len;
        }
    } else if (FCodePage == kUtf8CodePage) {
        if (IsValidUtf8(utf8))
            out.append(utf8);
        else
            out += ReplaceInvalidUtf8(utf8, "?");
    } else if (!FIcu->conv || !EncodeWith(FIcu->conv.get(), utf8, FIcu->units, out)) {
        // An unknown code page still gives a file: its ASCII part.
        AppendAscii7(out, utf8);
    }
}

std::string EncodeAnsi(std::string_view utf8, int codePage) {
    std::string out;
    out.reserve(utf8.size());
    // A fresh encoder per call, so the converter is opened and closed each time.
    AnsiEncoder(codePage).Append(out, utf8);
    return out;
}

std::optional<std::string> DecodeCharset(std::string_view bytes, const std::string& charset) {
    Converter conv = OpenConverter(charset);
    if (!conv) return std::nullopt;
    return DecodeWith(conv.get(), bytes);
}

std::string ToAscii7(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    AppendAscii7(out, utf8);
    return out;
}

}  // namespace tessaline::platform
