// The user's locale: separators, the short date format and month names.
// Initialised once from the process environment; tests replace it in one call.
// Engine code reads the current values at every use.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tessaline::platform {

struct LocaleInfo {
    std::string DecimalSeparator = ".";   // one character, UTF-8
    std::string ThousandSeparator = ",";  // one character, UTF-8 (may be a no-break space)
    std::string DateSeparator = "/";      // one character, UTF-8
    std::string ShortDateFormat = "M/d/yyyy";
    std::array<std::string, 12> ShortMonthNames{};
    std::array<std::string, 12> LongMonthNames{};
    int AnsiCodePage = 1252;
};

// English names, "." decimal, "," thousands, "/" dates, "M/d/yyyy".
LocaleInfo EnglishLocale();

const LocaleInfo& CurrentLocale();
void SetLocale(const LocaleInfo& info);
// Reads LC_ALL / LC_NUMERIC / LC_TIME / LANG through newlocale + nl_langinfo;
// falls back to EnglishLocale() for what the environment does not give.
void InitLocaleFromEnvironment();
// Bumped by every SetLocale; modules that cache locale-derived tables compare it.
uint64_t LocaleGeneration();

}  // namespace tessaline::platform
