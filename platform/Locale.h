// The user's locale: separators, the short date format and month names.
// Initialised once from the process environment; tests replace it in one call.
// Engine code reads the current values at every use.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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

// The English month names, January first: what a locale without names of its own shows, and
// what the date recognisers accept in every locale.
inline constexpr std::array<std::string_view, 12> kEnglishLongMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
inline constexpr std::array<std::string_view, 12> kEnglishShortMonthNames = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// English names, "." decimal, "," thousands, "/" dates, "M/d/yyyy".
LocaleInfo EnglishLocale();

const LocaleInfo& CurrentLocale();
void SetLocale(const LocaleInfo& info);
// Reads LC_ALL / LC_NUMERIC / LC_TIME / LANG through newlocale + nl_langinfo;
// falls back to EnglishLocale() for what the environment does not give.
void InitLocaleFromEnvironment();
// Bumped by every SetLocale; modules that cache locale-derived tables compare it.
uint64_t LocaleGeneration();

// Pieces of the environment reading, exposed for tests.
// "%m/%d/%Y" -> "MM/dd/yyyy", "%d.%m.%Y" -> "dd.MM.yyyy"; other characters are kept.
std::string ShortDateFormatFromStrftime(std::string_view strftimeFormat);
// The first punctuation character of a short date format ("/" when there is none).
std::string DateSeparatorOf(std::string_view shortDateFormat);
// The Windows ANSI code page of a POSIX locale name ("ru_RU.UTF-8" -> 1251); 1252 by default.
int AnsiCodePageForLocaleName(std::string_view localeName);

}  // namespace tessaline::platform
