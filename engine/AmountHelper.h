// Amounts as statements write them: currency marks, brackets, trailing minus, DR/CR
// markers, either decimal separator, thousands separators.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessaline {

void PrepareAmountFormat(uint8_t Decimals, std::string& Fmt);
bool TryConvertAmount(const std::string& s, double& Value, bool Strict);
double ConvertAmount(const std::string& s);
// The same for a text where it stands (the usual plain amount is read without a copy).
double ConvertAmountAt(std::string_view s);

}  // namespace tessaline
