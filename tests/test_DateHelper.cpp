// Date orders, separators, years and month names.
#include <gtest/gtest.h>

#include "DateTestSupport.h"
#include "engine/DateHelper.h"

using namespace tessaline;
using tessaline::testing::DateHelperTest;

namespace {

using tessaline::PrintTo;  // table rows print as their names

using Strings = std::vector<std::string>;

// The clock year is pinned before the reset so the test can show where the reset takes its year
// from: both the helper's current year and the global DefaultYear come from the clock. With the
// fixture's locale, the preferred and confirmed orders both start as m/d/y and dots count as
// separators. The default formats come as month-first, day-first, then year-first.
TEST_F(DateHelperTest, StartsFromClockAndEnglishLocale) {
    tessaline::testing::FixClockYear(2031);
    DateHelperReset();
    EXPECT_EQ(TDateHelper::CurrentYear(), 2031);
    EXPECT_EQ(DefaultYear, 2031);
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), "m/d/y");
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), "m/d/y");
    EXPECT_TRUE(TDateHelper::IsDotConsideredAsSeparator());
    EXPECT_EQ(TDateHelper::GetDefaultDateFormats(), (Strings{"m/d/y", "d/m/y", "y/m/d"}));
}

// SetCurrentYear changes only the helper's stored year. platform::CurrentYear still reports the
// fixture's clock year, 2026, and InitCurrentYear copies that clock year back.
TEST_F(DateHelperTest, CurrentYearAndClockYearAreSeparate) {
    TDateHelper::SetCurrentYear(1999);
    EXPECT_EQ(TDateHelper::CurrentYear(), 1999);
    EXPECT_EQ(platform::CurrentYear(), 2026);
    TDateHelper::InitCurrentYear();
    EXPECT_EQ(TDateHelper::CurrentYear(), 2026);
}

struct StartCase {
    const char* name;
    std::string shortDateFormat;
    std::string preferred;
};

class StartOrder : public DateHelperTest, public ::testing::WithParamInterface<StartCase> {};

// Only the locale's short date format changes. ResetWith then sets up the helper again, so both
// orders are derived anew from that format.
TEST_P(StartOrder, FollowsLocaleShortDateFormat) {
    platform::LocaleInfo locale = platform::EnglishLocale();
    locale.ShortDateFormat = GetParam().shortDateFormat;
    ResetWith(locale);
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), GetParam().preferred);
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), GetParam().preferred);
}

// The rows show the derivation: a format whose first field is the day, in either case, gives
// d/m/y. Year-first, month-first, unrecognised and empty formats all give m/d/y, so no row here
// yields y/m/d.
INSTANTIATE_TEST_SUITE_P(DateHelper, StartOrder,
                         ::testing::Values(StartCase{"YearFirst", "yyyy-MM-dd", "m/d/y"},
                                           StartCase{"YearFirstUpper", "YYYY/MM/DD", "m/d/y"},
                                           StartCase{"DayFirst", "dd.MM.yyyy", "d/m/y"},
                                           StartCase{"DayFirstUpper", "DD/MM/YY", "d/m/y"},
                                           StartCase{"MonthFirst", "M/d/yyyy", "m/d/y"},
                                           StartCase{"Unknown", "G y", "m/d/y"},
                                           StartCase{"Empty", "", "m/d/y"}),
                         tessaline::testing::CaseName());

// With d/m/y preferred, an empty text maps to 1, the preferred order's place in the default list.
// Case, field width and a dot separator are ignored ("Y/M/D" gives 2, "mm/dd/yyyy" gives 0). A
// leading blank, an unknown letter or a lone byte outside ASCII gives -1.
TEST_F(DateHelperTest, GetDateFormatIndex) {
    TDateHelper::SetPreferredDateFormat("d/m/y");
    EXPECT_EQ(TDateHelper::GetDateFormatIndex(""), 1);
    EXPECT_EQ(TDateHelper::GetDateFormatIndex("Y/M/D"), 2);
    EXPECT_EQ(TDateHelper::GetDateFormatIndex("dd.MM.yyyy"), 1);
    EXPECT_EQ(TDateHelper::GetDateFormatIndex("mm/dd/yyyy"), 0);
    EXPECT_EQ(TDateHelper::GetDateFormatIndex("x"), -1);
    EXPECT_EQ(TDateHelper::GetDateFormatIndex(" m/d/y"), -1);
    EXPECT_EQ(TDateHelper::GetDateFormatIndex("\xc3"), -1);
}

// A negative index reads as index 0 and an index past the end gives an empty string. A caller's
// own list replaces the defaults under the same bounds, so index 2 of a two-entry list is empty.
TEST_F(DateHelperTest, GetDateFormatByIndex) {
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(-3), "m/d/y");
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(2), "y/m/d");
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(3), "");
    const Strings own = {"a", "b"};
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(1, &own), "b");
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(2, &own), "");
}

TEST_F(DateHelperTest, PreferredAndConfirmedOrder) {
    // Setting the preferred order in any case and width stores its canonical lower-case form and
    // resets the confirmed order to match.
    TDateHelper::SetPreferredDateFormat("DD/MM/YYYY");
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), "d/m/y");
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), "d/m/y");
    EXPECT_EQ(TDateHelper::GetCurrentDateFormat(), "d/m/y");

    // The confirmed order is moved away first so the next line can show that an empty setting
    // pulls it back to the preferred one.
    TDateHelper::SetConfirmedDateFormat("y/m/d");
    TDateHelper::SetPreferredDateFormat("");  // keeps the preferred order, resets the confirmed
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), "d/m/y");
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), "d/m/y");

    // An unrecognised format does not keep the previous d/m/y; the preferred order falls back to
    // m/d/y.
    TDateHelper::SetPreferredDateFormat("Q");
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), "m/d/y");
}

// A rescan is reported here once an order other than the preferred m/d/y is confirmed.
// SetConfirmedAsPreferredDateFormat makes the confirmed order the preferred one, after which no
// rescan is reported.
TEST_F(DateHelperTest, RescanAfterConfirmingAnotherOrder) {
    EXPECT_FALSE(TDateHelper::RescanNeeded());
    TDateHelper::SetConfirmedDateFormat("d/m/y");
    EXPECT_TRUE(TDateHelper::RescanNeeded());
    TDateHelper::SetConfirmedAsPreferredDateFormat();
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), "d/m/y");
    EXPECT_FALSE(TDateHelper::RescanNeeded());
}

// With the fixture's "/" as the locale separator, the list runs "/", "-", ".", "'". In every list
// shown, the locale's own separator leads and the apostrophe comes last.
TEST_F(DateHelperTest, SeparatorList) {
    EXPECT_EQ(TDateHelper::GetDateSeparators(), (Strings{"/", "-", ".", "'"}));

    // With "-" as the locale separator, "-" moves to the front and "/" follows it. The dot, once
    // switched off, is left out entirely.
    platform::LocaleInfo dash = platform::EnglishLocale();
    dash.DateSeparator = "-";
    ResetWith(dash);
    TDateHelper::ConsiderDotAsSeparator(false);
    EXPECT_FALSE(TDateHelper::IsDotConsideredAsSeparator());
    EXPECT_EQ(TDateHelper::GetDateSeparators(), (Strings{"-", "/", "'"}));

    platform::LocaleInfo dot = platform::EnglishLocale();
    dot.DateSeparator = ".";
    ResetWith(dot);
    EXPECT_EQ(TDateHelper::GetDateSeparators(), (Strings{".", "/", "-", "'"}));
    TDateHelper::ConsiderDotAsSeparator(false);  // the locale's own dot stays
    EXPECT_EQ(TDateHelper::GetDateSeparators(), (Strings{".", "/", "-", "'"}));
}

// Each separator character, including one outside ASCII, is wrapped in double quotes so it is read
// literally. Quotes already in the input are dropped ("\"DD\"" gives DD), letters keep their case,
// and an empty format stays empty.
TEST_F(DateHelperTest, NormalizeDateFormat) {
    EXPECT_EQ(TDateHelper::NormalizeDateFormat("D.M.Y"), "D\".\"M\".\"Y");
    EXPECT_EQ(TDateHelper::NormalizeDateFormat("MM/DD/YYYY"), "MM\"/\"DD\"/\"YYYY");
    EXPECT_EQ(TDateHelper::NormalizeDateFormat("\"DD\""), "DD");
    EXPECT_EQ(TDateHelper::NormalizeDateFormat("yyyy-mm-dd"), "yyyy\"-\"mm\"-\"dd");
    EXPECT_EQ(TDateHelper::NormalizeDateFormat(""), "");
    // A character outside ASCII is quoted whole.
    EXPECT_EQ(TDateHelper::NormalizeDateFormat("D\u00b7M"), "D\"\u00b7\"M");
}

struct TextCase {
    const char* name;
    std::string in;
    std::string out;
};

class MonthToEnglishTable : public DateHelperTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(MonthToEnglishTable, Translates) {
    EXPECT_EQ(TDateHelper::MonthToEnglish(GetParam().in), GetParam().out);
}

// A foreign month name, accented or not and in any case, becomes the capitalised English name. An
// English name is left as written, and text without a name, or empty text, is returned unchanged.
// Replacement also reaches inside longer words ("Meister" becomes "Mayster").
INSTANTIATE_TEST_SUITE_P(
    DateHelper, MonthToEnglishTable,
    ::testing::Values(
        TextCase{"GermanJanuary", "Januar 2020", "January 2020"},
        TextCase{"JanuaryLeftAlone", "JANUARY 2020", "JANUARY 2020"},
        TextCase{"AfrikaansNotDoubled", "Januarie 2020", "January 2020"},
        TextCase{"FebruaryLeftAlone", "february", "february"},
        TextCase{"FrenchUpperCase", "15 MARS 2020", "15 March 2020"},
        TextCase{"FrenchAccentUpperCase", "3 F\u00c9VRIER 2021", "3 February 2021"},
        TextCase{"FrenchAccentLowerCase", "3 f\u00e9vrier 2021", "3 February 2021"},
        TextCase{"GermanUmlautUpperCase", "1 M\u00c4RZ 2021", "1 March 2021"},
        TextCase{"PortugueseCedilla", "MAR\u00c7O", "March"}, TextCase{"FrenchAugust", "AO\u00dbT", "August"},
        TextCase{"OneOccurrencePerRow", "juin juin", "June Jun"},
        TextCase{"InsideLongerWord", "Meister", "Mayster"}, TextCase{"SpanishShort", "5 DIC", "5 Dec"},
        TextCase{"SeveralWordsAmongAccents", "d\u00e9cembre, f\u00e9vrier et ao\u00fbt",
                 "December, February et August"},
        TextCase{"AccentsAfterAShorterWord", "juillet \u00e9t\u00e9 ao\u00fbt", "July \u00e9t\u00e9 August"},
        TextCase{"NothingToDo", "12/05/2020", "12/05/2020"}, TextCase{"Empty", "", ""}),
    tessaline::testing::CaseName());

// Here month 0 means no month was found.
struct MonthCase {
    const char* name;
    std::string text;
    int month;
};

class LocateMonthTable : public DateHelperTest, public ::testing::WithParamInterface<MonthCase> {};

// HasMonth must agree with LocateMonth: it is true exactly when a month number above zero is
// found.
TEST_P(LocateMonthTable, English) {
    EXPECT_EQ(TDateHelper::LocateMonth(GetParam().text), GetParam().month);
    EXPECT_EQ(TDateHelper::HasMonth(GetParam().text), GetParam().month > 0);
}

// The trimmed text must be a month name or abbreviation and nothing else, so "JANUARY 5" gives 0.
// Two letters are too short, "Maybe" is not taken as May, a French name counts, and invalid UTF-8
// gives 0.
INSTANTIATE_TEST_SUITE_P(DateHelper, LocateMonthTable,
                         ::testing::Values(MonthCase{"TooShort", "se", 0}, MonthCase{"Sept", "SEPT", 9},
                                           MonthCase{"Maybe", "Maybe", 0}, MonthCase{"FrenchMars", "mars", 3},
                                           MonthCase{"Jun", "JUN", 6}, MonthCase{"LowerDec", "dec", 12},
                                           MonthCase{"FullName", "  november ", 11},
                                           MonthCase{"MoreAfterTheMonth", "JANUARY 5", 0},
                                           MonthCase{"FrenchAccent", "F\u00c9VRIER", 2},
                                           MonthCase{"Digits", "123", 0}, MonthCase{"Empty", "", 0},
                                           MonthCase{"InvalidUtf8", "\xff\xfe\xfd", 0}),
                         tessaline::testing::CaseName());

// ResetWith(GermanLocale()) adds the locale's month names, and case folding applies to them as
// well as to the text. Resetting to English removes those names, so the same texts then give 0.
TEST_F(DateHelperTest, LocateMonthUsesTheLocaleNamesFoldedAlike) {
    ResetWith(GermanLocale());
    EXPECT_EQ(TDateHelper::LocateMonth("M\u00c4R"), 3);  // upper-cased text, locale "Mär"
    EXPECT_EQ(TDateHelper::LocateMonth("m\u00e4r"), 3);
    EXPECT_EQ(TDateHelper::LocateMonth("OKT"), 10);
    EXPECT_EQ(TDateHelper::LocateMonth("Dez"), 12);
    EXPECT_TRUE(TDateHelper::HasMonth("MAI"));
    // Back to English: the German names are gone.
    ResetWith(platform::EnglishLocale());
    EXPECT_EQ(TDateHelper::LocateMonth("M\u00c4R"), 0);
    EXPECT_EQ(TDateHelper::LocateMonth("OKT"), 0);
}

}  // namespace
