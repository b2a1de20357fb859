// Deterministic QIF statements for benchmarks: an account list, then bank and credit-card
// accounts with records of every common field, a share of them split.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tessaline::benchgen {

// About `targetBytes` of QIF text (CR LF line ends); the same seed gives the same text.
std::string GenerateQif(size_t targetBytes, uint32_t seed = 1);

}  // namespace tessaline::benchgen
