// Deterministic OFX statements of a chosen size, for benchmarks and big-file checks.
// SGML styles write one tag per line after an OFX 1.02 header; XML styles write the
// whole document on one line after the XML and OFX processing instructions.
#pragma once

#include <cstddef>
#include <string>

namespace tessaline {

enum class OfxStyle { SgmlBank, XmlBank, SgmlInvestment, XmlInvestment };

// A statement of at least `targetBytes` bytes (a few hundred more at most), the same
// text for the same arguments. Investment styles end with a security list.
std::string GenerateOfxStatement(size_t targetBytes, OfxStyle style);

// Writes GenerateOfxStatement(targetBytes, style) to `path`; false when it cannot.
bool WriteOfxStatement(const std::string& path, size_t targetBytes, OfxStyle style);

}  // namespace tessaline
