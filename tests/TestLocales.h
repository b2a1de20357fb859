// Locales the tests switch to: a German one has "," decimals, "." dates and month names
// with letters outside ASCII.
#pragma once

#include "platform/Locale.h"

namespace tessaline::testlocales {

inline platform::LocaleInfo GermanLocale() {
    platform::LocaleInfo info = platform::EnglishLocale();
    info.DecimalSeparator = ",";
    info.ThousandSeparator = ".";
    info.DateSeparator = ".";
    info.ShortDateFormat = "dd.MM.yyyy";
    info.ShortMonthNames = {"Jan", "Feb", "M\u00e4r", "Apr", "Mai", "Jun",
                            "Jul", "Aug", "Sep",      "Okt", "Nov", "Dez"};
    info.LongMonthNames = {"Januar", "Februar", "M\u00e4rz", "April",   "Mai",      "Juni",
                           "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    return info;
}

}  // namespace tessaline::testlocales
