// Small text utilities shared by the engine and the window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessaline {

// A transform applied to each item by join; null takes items as they are.
using TPrepareFunction = std::string (*)(const std::string&);

// 32-bit FNV-1a over the UTF-8 bytes, as unsigned decimal text ("2166136261" for "").
std::string FNV1aHash(const std::string& s);
int32_t mymaxint(int32_t a, int32_t b);
// Both values are computed by the caller; this only chooses.
std::string iif(bool condition, const std::string& ifTrue, const std::string& ifFalse);
// The items, each passed through `prepare`, with `separator` between them (empty items
// keep their place: "a", "", "b" joined by "," is "a,,b").
std::string join(const std::string& separator, const std::vector<std::string>& list,
                 TPrepareFunction prepare = nullptr);

}  // namespace tessaline
