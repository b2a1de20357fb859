// Searches for one byte, for a line end, for any of three bytes, or for two blanks in a
// row (and counts line ends), over the short distances a statement's lines, tags and
// texts span. A library memchr pays a call and its set-up per search, which outweighs the
// search itself when the hit is a few bytes away; these look at sixteen bytes a step
// (SSE2; else eight) inline, and leave long distances to memchr. Both look at each byte at
// most once and never read outside [from, to).
#pragma once

#include <algorithm>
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

// One of the bytes `a`, `b`, `c` is somewhere in `s`; sixteen bytes a test (SSE2), a shorter
// text in two overlapping words.
[[gnu::always_inline]] inline bool ContainsAnyOf(std::string_view s, char a, char b, char c) {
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
    if (end - p >= 4) {
        // Two overlapping words cover a short span; a zero byte of (word ^ pattern) is a hit.
        namespace d = byte_scan_detail;
        const uint64_t pa = d::kOnes * static_cast<unsigned char>(a),
                       pb = d::kOnes * static_cast<unsigned char>(b),
                       pc = d::kOnes * static_cast<unsigned char>(c);
        const auto hits = [ pa, pb, pc ](uint64_t w) __attribute__((always_inline)) {
            return d::ZeroBytes(w ^ pa) | d::ZeroBytes(w ^ pb) | d::ZeroBytes(w ^ pc);
        };
        if (end - p >= 8) {
            for (; end - p > 8; p += 8)
                if (hits(d::Load(p))) return true;
            return hits(d::Load(end - 8)) != 0;
        }
        uint32_t head, tail;
        std::memcpy(&head, p, 4);
        std::memcpy(&tail, end - 4, 4);
        return hits(uint64_t{head} << 32 | tail) != 0;
    }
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
// one line; a CR last in the span ends one). Sixteen bytes a step (SSE2), each byte lane
// counting the ends at its place for up to 255 steps before the lanes are summed: about
// ten instructions per sixteen bytes, where taking lines one by one costs some 30 a line
// (bench/window_table.sh: the Source tab of a 1M statement counts the 8M lines it does not
// show).
inline size_t CountLineEnds(const char* from, const char* to) {
    size_t count = 0;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    // Each step also reads the byte after its sixteen, which tells a CR LF.
    while (to - from >= 17) {
        const size_t steps = std::min<size_t>(255, static_cast<size_t>(to - from - 1) / 16);
        __m128i lanes = _mm_setzero_si128();
        for (size_t step = 0; step < steps; ++step, from += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 1));
            // A byte is LF or CR, never both: a lane gains at most one a step.
            const __m128i crAlone = _mm_andnot_si128(_mm_cmpeq_epi8(after, lf), _mm_cmpeq_epi8(v, cr));
            lanes = _mm_sub_epi8(lanes, _mm_or_si128(_mm_cmpeq_epi8(v, lf), crAlone));
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());  // two sums of eight lanes
        count +=
            static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
    }
#endif
    for (; from != to; ++from)
        if (*from == '\n' || (*from == '\r' && (from + 1 == to || from[1] != '\n'))) ++count;
    return count;
}

}  // namespace tessaline::platform
