// Date knowledge shared by the readers and the window: date orders ("m/d/y", "d/m/y",
// "y/m/d"), the preferred and the confirmed order, separators, the current and default
// year, month names in several languages, and the date recogniser.
// One date context per process; DateHelperReset() restores the start-up state for tests.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ParsedTransaction.h"

namespace tessaline {

// Year for dates written without one; the window sets it at start-up.
extern int DefaultYear;

class TDateHelper {
  public:
    static const std::vector<std::string>& GetDefaultDateFormats();
    static const std::vector<std::string>& GetDateSeparators();
    static int GetDateFormatIndex(const std::string& aShortDateFormat);
    // list may be null: the date order list.
    static std::string GetDateFormatByIndex(int i, const std::vector<std::string>* list = nullptr);
    static std::string GetCurrentDateFormat();
    static std::string PreferredDateFormat();
    static std::string ConfirmedDateFormat();
    static void SetPreferredDateFormat(const std::string& s);
    static void SetConfirmedDateFormat(const std::string& s);
    static void SetConfirmedAsPreferredDateFormat();
    static bool RescanNeeded();
    static int CurrentYear();
    static void SetCurrentYear(int y);
    static void InitCurrentYear();
    static void ConsiderDotAsSeparator(bool value);
    static bool IsDotConsideredAsSeparator();
    static std::string NormalizeDateFormat(const std::string& s);
    static std::string MonthToEnglish(const std::string& s);
    static int LocateMonth(const std::string& s);
    static bool HasMonth(const std::string& s);

    static bool ConvertDate(const std::string& s, TDateTime& aDate, const std::string& aDateFormat,
                            int YearToUse);
    static bool ConvertDate(const std::string& s, TDateTime& aDate, int YearToUse);
    static bool IsDate(const std::string& s, bool ignorealphas);

    // Dates inside longer text, read in the preferred order (DateHelperInText.cpp).
    // The date that s ends with, read from the first word that can begin a date.
    static bool FindDate(const std::string& s, TDateTime& d1);
    // A period: two dates joined by "TO", "THROUGH", "THRU", a dash or "AU".
    static bool FindDateRange(const std::string& s, TDateTime& d1, TDateTime& d2);
    // "5 JAN 7 JAN" -> "5 JAN" and "7 JAN"; the outputs stay as they were on false.
    static bool TwoDatesTogether(const std::string& s, std::string& d1, std::string& d2);
};

// TDateHelper::ConvertDate for one reading of a file, where the same few thousand date
// texts come back record after record: each text is read once and its result remembered.
// A remembered text gives the date ConvertDate gives and confirms the date order where
// ConvertDate would. The memory is dropped when the date settings, the locale, the default
// year or the order asked for change, and when it grows past a bound; texts that read as
// no date are not kept.
class TDateTextCache {
  public:
    TDateTextCache();
    ~TDateTextCache();
    TDateTextCache(const TDateTextCache&) = delete;
    TDateTextCache& operator=(const TDateTextCache&) = delete;
    bool ConvertDate(std::string_view s, TDateTime& aDate, const std::string& aDateFormat, int YearToUse);
    // Asks for the memory ConvertDate(s, ...) will look at, so that other work can be done
    // while it comes: a statement's dates come in any order, and the look-up of one is
    // mostly a wait for memory. Changes nothing.
    void Prefetch(std::string_view s) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

// Module start: lists absent, current year from the clock, DefaultYear, preferred order
// from the locale's short date format.
void DateHelperStart();
void DateHelperReset();  // = stop + start

}  // namespace tessaline
