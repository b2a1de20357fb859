// Amounts as statements write them: currency marks, brackets, trailing minus, DR/CR
// markers, either decimal separator, thousands separators.
#pragma once

#include <cstdint>
#include <string>

namespace tessaline {

void PrepareAmountFormat(uint8_t Decimals, std::string& Fmt);
bool TryConvertAmount(const std::string& s, double& Value, bool Strict);
double ConvertAmount(const std::string& s);

}  // namespace tessaline
