// Searches for one byte, for a line end, for any of three bytes, or for two blanks in a
// row (and counts line ends), over the short distances a statement's lines, tags and
// texts span. A library memchr pays a call and its set-up per search, which outweighs the
// search itself when the hit is a few bytes away; these look at sixteen bytes a step
// (SSE2; else eight) inline, and leave long distances to memchr. Both look at each byte at
// most once and never read outside [from, to).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tessaline::platform {

namespace byte_scan_detail {

constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;

// A high bit set in each byte of `w` that is zero (and, above the lowest such byte,
// possibly in others): the lowest set bit is exact.
inline uint64_t ZeroBytes(uint64_t w) {
    return (w - kOnes) & ~w & kHighs;
}

inline uint64_t Load(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Bytes handled inline before a search hands over to memchr.
constexpr size_t kInlineSpan = 64;

}  // namespace byte_scan_detail

// The first `c` in [from, to), or `to`. A span too short for another full step is finished
// with one step over its last bytes, overlapping those already looked at (which hold no
// `c`), instead of byte by byte.
inline const char* FindByte(const char* from, const char* to, char c) {
    namespace d = byte_scan_detail;
    const size_t n = static_cast<size_t>(to - from);
#ifdef __SSE2__
    if (n >= 16) {
        const __m128i pattern = _mm_set1_epi8(c);
        const auto hits = [&](const char* at) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, pattern)));
        };
        const char* inlineEnd = n > d::kInlineSpan ? from + d::kInlineSpan : to;
        for (; inlineEnd - from >= 16; from += 16)
            if (const unsigned h = hits(from)) return from + std::countr_zero(h);
        if (from == to) return to;
        if (inlineEnd == to) {
            const unsigned h = hits(to - 16);
            return h ? to - 16 + std::countr_zero(h) : to;
        }
        const void* hit = std::memchr(from, c, static_cast<size_t>(to - from));
        return hit ? static_cast<const char*>(hit) : to;
    }
#endif
    const char* inlineEnd = n > d::kInlineSpan ? from + d::kInlineSpan : to;
    if constexpr (std::endian::native == std::endian::little) {
        const uint64_t pattern64 = d::kOnes * static_cast<unsigned char>(c);
        if (n >= 8 && n <= 16) {  // two words, the second overlapping the first
            if (const uint64_t hits = d::ZeroBytes(d::Load(from) ^ pattern64))
                return from + (std::countr_zero(hits) >> 3);
            if (const uint64_t hits = d::ZeroBytes(d::Load(to - 8) ^ pattern64))
                return to - 8 + (std::countr_zero(hits) >> 3);
            return to;
        }
        for (; inlineEnd - from >= 8; from += 8)
            if (const uint64_t hits = d::ZeroBytes(d::Load(from) ^ pattern64))
                return from + (std::countr_zero(hits) >> 3);
    }
    for (; from != inlineEnd; ++from)
        if (*from == c) return from;
    if (from == to) return to;
    const void* hit = std::memchr(from, c, static_cast<size_t>(to - from));
    return hit ? static_cast<const char*>(hit) : to;
}

// Whether `c` occurs in [from, to). Made for the short texts of fields, which mostly hold
// no such byte: up to sixteen bytes are looked at in two overlapping words, without a loop;
// longer spans go to FindByte.
inline bool ContainsByte(const char* from, const char* to, char c) {
    namespace d = byte_scan_detail;
    const size_t n = static_cast<size_t>(to - from);
    if (n < 4) {
        for (; from != to; ++from)
            if (*from == c) return true;
        return false;
    }
    if (n > 16) return FindByte(from, to, c) != to;
    // Two overlapping words cover the span; a zero byte of (word ^ pattern) is a hit.
    uint64_t w;
    if (n >= 8) {
        w = d::ZeroBytes(d::Load(from) ^ (d::kOnes * static_cast<unsigned char>(c))) |
            d::ZeroBytes(d::Load(to - 8) ^ (d::kOnes * static_cast<unsigned char>(c)));
    } else {
        uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, to - 4, 4);
        w = d::ZeroBytes((uint64_t{head} << 32 | tail) ^ (d::kOnes * static_cast<unsigned char>(c)));
    }
    return w != 0;
}

// The first CR or LF within the first `limit` bytes of [from, to), or null when there is
// none in that span.
inline const char* FindLineEndNear(const char* from, const char* to, size_t limit) {
    namespace d = byte_scan_detail;
    const char* end = static_cast<size_t>(to - from) > limit ? from + limit : to;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; end - from >= 16; from += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i eq = _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr));
        if (const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(eq)))
            return from + std::countr_zero(hits);
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        const uint64_t lf64 = d::kOnes * '\n', cr64 = d::kOnes * '\r';
        for (; end - from >= 8; from += 8) {
            const uint64_t w = d::Load(from);
            if (const uint64_t hits = d::ZeroBytes(w ^ lf64) | d::ZeroBytes(w ^ cr64))
                return from + (std::countr_zero(hits) >> 3);
        }
    }
    for (; from != end; ++from)
        if (*from == '\n' || *from == '\r') return from;
    return nullptr;
}

// One of the bytes `a`, `b`, `c` is somewhere in `s`; sixteen bytes a test (SSE2).
inline bool ContainsAnyOf(std::string_view s, char a, char b, char c) {
    const char* p = s.data();
    const char* end = p + s.size();
#ifdef __SSE2__
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
    const auto any = [&](const char* at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)),
                                              _mm_cmpeq_epi8(v, vc))) != 0;
    };
    if (end - p >= 16) {
        for (; end - p > 16; p += 16)
            if (any(p)) return true;
        return any(end - 16);  // the last sixteen, overlapping those before
    }
#endif
    for (; p != end; ++p)
        if (*p == a || *p == b || *p == c) return true;
    return false;
}

// Two blanks (" ") stand next to each other somewhere in `s`; eight bytes a test, the
// words overlapping by a byte so no pair falls between them.
inline bool HasBlankPair(std::string_view s) {
    namespace d = byte_scan_detail;
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    const auto blanks = [](uint64_t w) {  // exactly the high bit of each blank byte
        const uint64_t x = w ^ (d::kOnes * ' ');
        return ~(((x & kLow7) + kLow7) | x | kLow7);
    };
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= s.size(); i += 7) {
            const uint64_t b = blanks(d::Load(s.data() + i));
            if (b & (b >> 8)) return true;
        }
    }
    for (i = i == 0 ? 1 : i; i < s.size(); ++i)
        if (s[i] == ' ' && s[i - 1] == ' ') return true;
    return false;
}

// How many lines end in [from, to): each LF, and each CR not followed by an LF (a CR LF ends
// one line; a CR last in the span ends one). Sixteen bytes a step (SSE2): a huge statement's
// lines are counted at memory speed where taking them one by one costs some 30 instructions
// a line (bench/window_table.sh, the load of a 1M statement shows 100,000 of 8M lines).
inline size_t CountLineEnds(const char* from, const char* to) {
    size_t count = 0;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; to - from >= 17; from += 16) {  // the byte after the sixteen tells a CR LF
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
        const auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
        const unsigned lfAfter = lfs >> 1 | (from[16] == '\n' ? 1u << 15 : 0u);
        // A byte is LF or CR, never both, so one mask holds every line end of the sixteen.
        // Counted by halves, not std::popcount: without the POPCNT instruction (not in the
        // x86-64 baseline) that is a library call per step, 2% of loading a 1M statement.
        unsigned ends = lfs | (crs & ~lfAfter);
        ends -= ends >> 1 & 0x5555u;
        ends = (ends & 0x3333u) + (ends >> 2 & 0x3333u);
        ends = (ends + (ends >> 4)) & 0x0F0Fu;
        count += (ends + (ends >> 8)) & 0x1Fu;
    }
#endif
    for (; from != to; ++from)
        if (*from == '\n' || (*from == '\r' && (from + 1 == to || from[1] != '\n'))) ++count;
    return count;
}

}  // namespace tessaline::platform
