// Hashing and comparing the short byte strings a statement is made of (tags, payees,
// dates), eight bytes at a time: a lookup in a table keyed by them costs one short pass over
// the text and mostly one comparison.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tessaline::platform {

namespace byte_hash_detail {

inline uint64_t Load64(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

inline uint32_t Load32(const char* p) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

}  // namespace byte_hash_detail

// A 32-bit hash of `s` that depends on every bit of it.
inline uint32_t HashBytes(std::string_view s) {
    namespace d = byte_hash_detail;
    constexpr uint64_t kMix = 0x9E3779B97F4A7C15u;
    const char* p = s.data();
    const size_t n = s.size();
    uint64_t h = n;
    // Each round folds the high half back, so every input bit reaches the whole word.
    auto round = [&](uint64_t w) {
        h = (h ^ w) * kMix;
        h ^= h >> 32;
    };
    if (n >= 8) {
        for (size_t i = 0; i + 8 <= n; i += 8) round(d::Load64(p + i));
        round(d::Load64(p + n - 8));  // the last bytes (again, when n divides by 8)
    } else if (n >= 4) {
        round((uint64_t{d::Load32(p)} << 32 | d::Load32(p + n - 4)) ^ (n << 61));
    } else {
        for (size_t i = 0; i < n; ++i) h = (h << 8) | static_cast<unsigned char>(p[i]);
        h *= kMix;
    }
    // The high half depends on every bit, but its low bits only on the input's earlier
    // ones (a product's bit k sees the factors' bits up to k): a table that takes its slot
    // from the low bits would crowd texts that differ in their last bytes alone
    // ("12/18/2019", "12/18/2020"). One more mix lets every bit reach the low ones.
    auto r = static_cast<uint32_t>(h >> 32);
    r ^= r >> 16;
    r *= 0x85EBCA6Bu;
    r ^= r >> 13;
    r *= 0xC2B2AE35u;
    return r ^ (r >> 16);
}

// Equal byte strings, compared a word at a time for short lengths (two overlapping loads
// cover 4 to 16 bytes).
inline bool SameBytes(std::string_view a, std::string_view b) {
    namespace d = byte_hash_detail;
    const size_t n = a.size();
    if (n != b.size()) return false;
    if (n > 16) return a == b;
    if (n >= 8)
        return d::Load64(a.data()) == d::Load64(b.data()) &&
               d::Load64(a.data() + n - 8) == d::Load64(b.data() + n - 8);
    if (n >= 4)
        return d::Load32(a.data()) == d::Load32(b.data()) &&
               d::Load32(a.data() + n - 4) == d::Load32(b.data() + n - 4);
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace tessaline::platform
