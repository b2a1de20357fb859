// The date recogniser: texts as banks and people write dates.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DateTestSupport.h"
#include "engine/DateHelper.h"

using namespace tessaline;
using tessaline::testing::DateHelperTest;
using tessaline::testing::DateOf;
using tessaline::testing::RecognisedDate;

namespace {

using tessaline::PrintTo;  // table rows print as their names

// Each row gives a text, the order passed to ConvertDate, the expected date and the confirmed
// order afterwards. A year of 0 means ConvertDate must return false and set the output to 0. An
// empty "confirms" means the order stays at m/d/y, the fixture's starting confirmed order.
struct DateCase {
    const char* name;
    std::string text;
    std::string order;     // as passed to ConvertDate
    int year, month, day;  // year 0: rejected
    std::string confirms;  // the confirmed order afterwards ("" = unchanged, "m/d/y")
};

class ConvertDateTable : public DateHelperTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(ConvertDateTable, Reads) {
    const DateCase& c = GetParam();
    // The output starts at -1, so a failed read can be seen to write 0 rather than leave the value
    // as it was.
    TDateTime date = -1;
    const bool ok = TDateHelper::ConvertDate(c.text, date, c.order, 0);
    if (c.year == 0) {
        EXPECT_FALSE(ok) << c.text;
        EXPECT_EQ(date, 0.0) << c.text;
    } else {
        ASSERT_TRUE(ok) << c.text;
        EXPECT_DOUBLE_EQ(date, RecognisedDate(c.year, c.month, c.day)) << c.text;
    }
    // This is checked for rejected rows too, so a failed read must leave the confirmed order
    // alone.
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), c.confirms.empty() ? "m/d/y" : c.confirms) << c.text;
}

// A read confirms an order only when the text proves it. Under m/d/y, "25/12/2020" fails because
// 25 cannot be a month, succeeds as d/m/y and confirms it. "05/06/2020" fits either order, so it
// confirms nothing. Texts that begin with a currency sign, a plus, a time or a word that is not a
// weekday or month are rejected. With clock year 2026, the two-digit year in "25/01/24" confirms
// d/m/y.
const DateCase kDates[] = {
    {"MonthDayYear", "12/25/2020", "m/d/y", 2020, 12, 25, "m/d/y"},
    {"DayFirstFallsBack", "25/12/2020", "m/d/y", 2020, 12, 25, "d/m/y"},
    {"DayBelow13ConfirmsNothing", "05/06/2020", "d/m/y", 2020, 6, 5, ""},
    {"IsoWithTime", "2020-01-15T10:30:00", "m/d/y", 2020, 1, 15, "y/m/d"},
    {"EightDigitsYearFirst", "20200115", "m/d/y", 2020, 1, 15, "y/m/d"},
    {"EightDigitsMonthFirst", "01152020", "m/d/y", 2020, 1, 15, ""},
    {"SixDigitsDayFirst", "150120", "d/m/y", 2020, 1, 15, ""},
    {"NoYearTakesDefault", "Jan 5", "m/d/y", 2026, 1, 5, ""},
    {"DayMonthNameYear", "15 JAN 2020", "m/d/y", 2020, 1, 15, "d/m/y"},
    {"MonthNameDayCommaYear", "December 25, 2020", "m/d/y", 2020, 12, 25, "m/d/y"},
    {"DotDateWithoutYear", "1.5", "m/d/y", 2026, 1, 5, ""},
    {"CanonicalUpperOrder", "05/06/2020", "D/M/Y", 2020, 6, 5, ""},
    {"UnknownOrderTextStartsAtMonthFirst", "05/06/2020", "dd/mm/yyyy", 2020, 5, 6, ""},
    {"DotsMonthFirst", "12.05.2020", "m/d/y", 2020, 12, 5, ""},
    {"OpeningBalance", "Opening Balance", "m/d/y", 0, 0, 0, ""},
    {"BalanceWithDate", "BALANCE 12/05/2020", "m/d/y", 0, 0, 0, ""},
    {"DollarBeforeDigits", "$12/05/2020", "m/d/y", 0, 0, 0, ""},
    {"PoundBeforeDigits", "\u00a312/05/2020", "m/d/y", 0, 0, 0, ""},
    {"PlusBeforeDigits", "+12/05/2020", "m/d/y", 0, 0, 0, ""},
    {"YearWindowRejects56", "01/15/56", "m/d/y", 0, 0, 0, ""},
    {"YearWindowKeeps55", "01/15/55", "m/d/y", 1955, 1, 15, ""},
    {"ShortYear70", "01/15/70", "m/d/y", 1970, 1, 15, ""},
    {"ShortYear20ConfirmsNothing", "01/15/20", "m/d/y", 2020, 1, 15, ""},
    {"ShortYear24Confirms", "25/01/24", "d/m/y", 2024, 1, 25, "d/m/y"},
    {"Year1901Rejected", "01/15/1901", "m/d/y", 0, 0, 0, ""},
    {"Year1902Kept", "01/15/1902", "m/d/y", 1902, 1, 15, ""},
    {"OrdinalTakesSTOfAugust", "AUGUST 1ST, 2020", "m/d/y", 0, 0, 0, ""},
    {"MonthDayCommaYear", "AUGUST 1, 2020", "m/d/y", 2020, 8, 1, ""},
    {"Ordinal", "JUL 4TH 2021", "m/d/y", 2021, 7, 4, ""},
    {"FrenchMonth", "15 mars 2020", "m/d/y", 2020, 3, 15, "d/m/y"},
    {"WeekdayFirst", "Thu 15 Oct 2020", "m/d/y", 2020, 10, 15, "d/m/y"},
    {"FullWeekday", "Monday 5 October 2020", "d/m/y", 2020, 10, 5, ""},
    {"Hyphens", "15-Oct-2020", "m/d/y", 2020, 10, 15, "d/m/y"},
    {"SlashesWithZone", "15/10/2020 (UTC+1)", "m/d/y", 2020, 10, 15, "d/m/y"},
    {"ZoneAfterMonthName", "15 Oct 2020 (UTC+1)", "m/d/y", 2020, 10, 15, "d/m/y"},
    // Mended: a zone word before the bracket spoils the cut at "("; the date before the
    // first blank is read instead.
    {"ZoneWordBeforeBracket", "2020-10-15 CET (UTC+01:00)", "m/d/y", 2020, 10, 15, "y/m/d"},
    {"ZoneWordAfterDayFirst", "15/10/2020 GMT (UTC+1)", "m/d/y", 2020, 10, 15, "d/m/y"},
    {"TimeWithAmPm", "01/15/2020 9:30 AM", "m/d/y", 2020, 1, 15, "m/d/y"},
    {"StartsWithTime", "10:30 01/15/2020", "m/d/y", 0, 0, 0, ""},
    {"RepeatedMonth", "DEC12/DEC15", "m/d/y", 2026, 12, 12, ""},
    {"Apostrophes", "15'10'2020", "d/m/y", 2020, 10, 15, "d/m/y"},
    {"CompactMonthWord", "15JAN2020", "m/d/y", 2020, 1, 15, "d/m/y"},
    {"SpanishShortMonth", "5 dic 2020", "d/m/y", 2020, 12, 5, ""},
    // Mended: impossible days fail every order instead of succeeding without a date.
    {"NoLeapDay", "02/29/2021", "m/d/y", 0, 0, 0, ""},
    {"LeapDay", "02/29/2024", "m/d/y", 2024, 2, 29, ""},
    {"ThirtyFirstApril", "31/04/2020", "d/m/y", 0, 0, 0, ""},
    // Mended: a year field that is no number fails the order.
    {"YearNotANumber", "DEC 25 ATM", "m/d/y", 0, 0, 0, ""},
    {"Empty", "", "m/d/y", 0, 0, 0, ""},
    {"Blanks", "   ", "m/d/y", 0, 0, 0, ""},
    {"LoneSign", "-", "m/d/y", 0, 0, 0, ""},
    {"LoneSlash", "/", "m/d/y", 0, 0, 0, ""},
    {"Zeros", "00/00/0000", "m/d/y", 0, 0, 0, ""},
    {"TooManyFields", "1/2/3/4", "m/d/y", 0, 0, 0, ""},
    {"MonthOutOfRange", "13/13/2020", "m/d/y", 0, 0, 0, ""},
    {"DayFieldTooLong", "123/12/2020", "m/d/y", 0, 0, 0, ""},
    {"YearTooLarge", "01/15/10000", "m/d/y", 0, 0, 0, ""},
    {"InvalidUtf8", "\xff\xfe/\xc3", "m/d/y", 0, 0, 0, ""},
    {"Overflowing", "99999999999/1/1", "m/d/y", 0, 0, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(DateHelper, ConvertDateTable, ::testing::ValuesIn(kDates),
                         tessaline::testing::CaseName());

// A day above 12 read under m/d/y confirms d/m/y. That differs from the preferred m/d/y, so a
// rescan is reported.
TEST_F(DateHelperTest, DayFirstConfirmationNeedsRescan) {
    TDateTime date = 0;
    ASSERT_TRUE(TDateHelper::ConvertDate("25/12/2020", date, "m/d/y", 0));
    EXPECT_TRUE(TDateHelper::RescanNeeded());
}

// The last argument picks the year for a text without one. A positive value is used as given. -1
// makes a yearless text fail and zero the output. 0 takes the global DefaultYear, read at call
// time, so changing it affects the next read.
TEST_F(DateHelperTest, YearToUse) {
    TDateTime date = 0;
    ASSERT_TRUE(TDateHelper::ConvertDate("Jan 5", date, "m/d/y", 2019));
    EXPECT_DOUBLE_EQ(date, RecognisedDate(2019, 1, 5));
    EXPECT_FALSE(TDateHelper::ConvertDate("Jan 5", date, "m/d/y", -1));
    EXPECT_EQ(date, 0.0);
    DefaultYear = 2011;
    ASSERT_TRUE(TDateHelper::ConvertDate("Jan 5", date, "m/d/y", 0));
    EXPECT_DOUBLE_EQ(date, RecognisedDate(2011, 1, 5));
}

// A four-digit year below 1900 is still accepted. The result equals DateOf rather than
// RecognisedDate and is negative.
TEST_F(DateHelperTest, YearBelow1900KeepsNoTime) {
    TDateTime date = 0;
    ASSERT_TRUE(TDateHelper::ConvertDate("01/15/0120", date, "m/d/y", 0));
    EXPECT_DOUBLE_EQ(date, DateOf(120, 1, 15));
    EXPECT_LT(date, 0.0);
}

// With dots switched off, "25.12.2020" fails in m/d/y because its leading field cannot be a month.
TEST_F(DateHelperTest, DotsWhenTheDotIsNoSeparator) {
    TDateHelper::ConsiderDotAsSeparator(false);
    TDateTime date = 0;
    EXPECT_FALSE(TDateHelper::ConvertDate("25.12.2020", date, "m/d/y", 0));
    EXPECT_EQ(date, 0.0);
    // The leading field is month-like, so the dots become slashes before the check.
    ASSERT_TRUE(TDateHelper::ConvertDate("12.05.2020", date, "m/d/y", 0));
    EXPECT_DOUBLE_EQ(date, RecognisedDate(2020, 12, 5));
}

// The overload without an order and the one given an empty order both read in the preferred order,
// here d/m/y. IsDate accepts a day with a month name whatever its bool argument, and rejects plain
// words and a date that follows other words.
TEST_F(DateHelperTest, OverloadsReadInThePreferredOrder) {
    TDateHelper::SetPreferredDateFormat("d/m/y");
    TDateTime date = 0;
    ASSERT_TRUE(TDateHelper::ConvertDate("05/06/2020", date, 0));
    EXPECT_DOUBLE_EQ(date, RecognisedDate(2020, 6, 5));
    ASSERT_TRUE(TDateHelper::ConvertDate("05/06/2020", date, "", 0));
    EXPECT_DOUBLE_EQ(date, RecognisedDate(2020, 6, 5));
    EXPECT_TRUE(TDateHelper::IsDate("5 Jan", true));
    EXPECT_TRUE(TDateHelper::IsDate("5 Jan", false));
    EXPECT_FALSE(TDateHelper::IsDate("ACME STORE", false));
    EXPECT_FALSE(TDateHelper::IsDate("Closing balance 12/05", false));
}

// With the fixture's current year 2026, the two-digit year 35 reads as 2035. The window follows
// SetCurrentYear, so with 2000 the same text is rejected.
TEST_F(DateHelperTest, CurrentYearDrivesTheYearWindow) {
    TDateTime date = 0;
    ASSERT_TRUE(TDateHelper::ConvertDate("01/15/35", date, "m/d/y", 0));
    EXPECT_DOUBLE_EQ(date, RecognisedDate(2035, 1, 15));
    TDateHelper::SetCurrentYear(2000);  // window ends before 2030
    EXPECT_FALSE(TDateHelper::ConvertDate("01/15/35", date, "m/d/y", 0));
}

// Confirmation follows the clock year, not the current year. With clock 2026, "25/01/28" is read
// only as d/m/y yet confirms nothing. Moving the clock to 2030 brings 28 into range, so the same
// read confirms d/m/y.
TEST_F(DateHelperTest, ClockYearDrivesConfirmation) {
    TDateTime date = 0;
    ASSERT_TRUE(TDateHelper::ConvertDate("25/01/28", date, "d/m/y", 0));
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), "m/d/y");  // 28 is not among 22..26
    tessaline::testing::FixClockYear(2030);
    ASSERT_TRUE(TDateHelper::ConvertDate("25/01/28", date, "d/m/y", 0));
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), "d/m/y");
    EXPECT_DOUBLE_EQ(date, RecognisedDate(2028, 1, 25));
}

// An empty order makes ExpectRead use the preferred order that the German reset leaves in place.
// The rows cover a short name in mixed case, a day followed by a dot, and a full name in upper
// case.
TEST_F(DateHelperTest, GermanLocaleMonthNames) {
    ResetWith(GermanLocale());
    // Upper-cased "Mär" must meet the locale's own name.
    ExpectRead("15 M\u00e4r 2020", "", 2020, 3, 15);
    ExpectRead("3. Okt 2021", "", 2021, 10, 3);
    ExpectRead("1 M\u00c4RZ 2021", "", 2021, 3, 1);
    ExpectRead("24.12.2020", "", 2020, 12, 24);  // the locale's date separator
}

// French names match with accents in either case, in full ("FÉVRIER", "août") and short ("déc").
TEST_F(DateHelperTest, FrenchMonthNamesWithAccents) {
    ExpectRead("3 F\u00c9VRIER 2021", "d/m/y", 2021, 2, 3);
    ExpectRead("14 ao\u00fbt 2019", "d/m/y", 2019, 8, 14);
    ExpectRead("1 d\u00e9c 2019", "d/m/y", 2019, 12, 1);
}

// Each text is read in all three orders and also given to IsDate. The only check is that the
// output ends as 0 or positive, so no text may leave the -1 start or produce a negative date. The
// texts include an embedded NUL, a cut-off UTF-8 sequence and long runs.
TEST_F(DateHelperTest, HostileTextsFailCleanly) {
    const std::string texts[] = {
        std::string(200, '1'),
        std::string(200, '/'),
        std::string(5000, ' ') + "1",
        "\x80\x80\x80\x80\x80\x80\x80\x80",
        std::string("1\0/2/2020", 9),
        "((((UTC",
        ":::::",
        "T:",
        "1 (UTC",
        "\xe2\x82",
    };
    for (const std::string& text : texts) {
        TDateTime date = -1;
        for (const char* order : {"m/d/y", "d/m/y", "y/m/d"}) {
            TDateHelper::ConvertDate(text, date, order, 0);
            EXPECT_TRUE(date == 0.0 || date > 0.0);
        }
        TDateHelper::IsDate(text, false);
    }
}

}  // namespace

namespace {

// Texts without letters skip the letter steps; a weekday in front sends the same date
// through every step. Both roads must give the same result.
TEST_F(DateHelperTest, DigitTextsReadAlikeWithAndWithoutLetters) {
    // Each text is read once bare and once after "Sunday ", in each of four orders. Outcome, date
    // and confirmed order must all match between the two reads.
    const std::string texts[] = {
        "12/25/2020", "25/12/2020", "05.06.2020",    "2020-01-15", "20200115",
        "01152020",   "150120",     "1.5",           "3/7",        "01/15/56",
        "02/29/2021", "12 05 2020", "5 6",           "1,5,2020",   "$12/05/2020",
        "00/00/00",   "1/2/3/4",    "9:30 1/2/2020", "15'10'2020", "# 12 - 05 - 2020",
        "12.2020",    "31/04/2020", "7-4-21",        "1 12 2020",
    };
    for (const std::string& text : texts)
        for (const char* order : {"m/d/y", "d/m/y", "y/m/d", "Y/M/D"}) {
            TDateTime plain = 0, withDay = 0;
            TDateHelper::SetPreferredDateFormat("m/d/y");
            const bool a = TDateHelper::ConvertDate(text, plain, order, 0);
            const std::string confirmedA = TDateHelper::ConfirmedDateFormat();
            // Setting the preferred order also resets the confirmed one, so the second read starts
            // from the same state as the first.
            TDateHelper::SetPreferredDateFormat("m/d/y");
            const bool b = TDateHelper::ConvertDate("Sunday " + text, withDay, order, 0);
            EXPECT_EQ(a, b) << text << " " << order;
            EXPECT_EQ(plain, withDay) << text << " " << order;
            EXPECT_EQ(confirmedA, TDateHelper::ConfirmedDateFormat()) << text << " " << order;
        }
}

// A reading remembers the date texts of a file (TDateTextCache): every read through it must
// give the date, the outcome and the confirmed order ConvertDate gives at that point, also
// when the settings or the clock change between reads.
struct CacheStep {
    // This is the text read at this step. Rows repeat a text so that the later reads can come from
    // the cache.
    std::string text;
    std::function<void()> before;  // a change made before the read, if any
};
struct CacheCase {
    const char* name;
    std::vector<CacheStep> steps;
};

class DateTextCacheTable : public DateHelperTest, public ::testing::WithParamInterface<CacheCase> {
  protected:
    // These are the three results captured after each read, all of which the cache must reproduce.
    struct Read {
        bool ok;
        TDateTime date;
        std::string confirmed;
    };
    // Runs the steps from a fresh date context, each read through `read`.
    std::vector<Read> Run(const std::function<bool(const std::string&, TDateTime&)>& read) {
        // Each run starts from the English locale, so the cached run does not inherit the
        // confirmed order or locale left behind by the direct run.
        ResetWith(platform::EnglishLocale());
        std::vector<Read> out;
        for (const CacheStep& step : GetParam().steps) {
            if (step.before) step.before();
            TDateTime date = -1;
            const bool ok = read(step.text, date);
            // The confirmed order is read after every step, because a cached read must confirm an
            // order just as ConvertDate does.
            out.push_back({ok, date, TDateHelper::ConfirmedDateFormat()});
        }
        return out;
    }
};

TEST_P(DateTextCacheTable, ReadsAsConvertDate) {
    const std::vector<Read> direct =
        Run([](const std::string& s, TDateTime& d) { return TDateHelper::ConvertDate(s, d, "m/d/y", 0); });
    // One cache serves the whole run, so later steps can be answered from texts it remembered
    // earlier.
    TDateTextCache cache;
    const std::vector<Read> cached =
        Run([&cache](const std::string& s, TDateTime& d) { return cache.ConvertDate(s, d, "m/d/y", 0); });
    ASSERT_EQ(direct.size(), cached.size());
    for (size_t i = 0; i < direct.size(); ++i) {
        EXPECT_EQ(direct[i].ok, cached[i].ok) << "read " << i;
        EXPECT_EQ(direct[i].date, cached[i].date) << "read " << i;
        EXPECT_EQ(direct[i].confirmed, cached[i].confirmed) << "read " << i;
    }
}

// Each row changes one input between reads of the same text: the confirmed order, clock year, dot
// rule, DefaultYear, current year or locale month names. A remembered answer must not be reused
// once any of these moves.
const CacheCase kCacheCases[] = {
    // The second read of a proving text confirms its order again after another order was set.
    {"RepeatedProofConfirmsAgain",
     {{"25/12/2020", {}},
      {"12/25/2020", [] { TDateHelper::SetConfirmedDateFormat("m/d/y"); }},
      {"25/12/2020", {}}}},
    // A two-digit year proves the order only near the clock's year: the clock is asked again.
    {"ProofFollowsTheClockYear",
     {{"25/12/20", {}},
      {"25/12/20", [] { tessaline::testing::FixClockYear(2021); }},
      {"25/12/20", [] { tessaline::testing::FixClockYear(2026); }}}},
    {"DotRuleChangeRereads",
     {{"2020.05.12", {}}, {"2020.05.12", [] { TDateHelper::ConsiderDotAsSeparator(false); }}}},
    {"DefaultYearChangeRereads", {{"Jan 5", {}}, {"Jan 5", [] { DefaultYear = 2019; }}}},
    {"CurrentYearChangeRereads", {{"01/15/54", {}}, {"01/15/54", [] { TDateHelper::SetCurrentYear(2020); }}}},
    {"LocaleChangeRereads",
     {{"15 Qrs 2020",
       [] {
           // One short month name is replaced with a made-up one, and the locale is set through
           // platform::SetLocale rather than ResetWith.
           platform::LocaleInfo locale = platform::EnglishLocale();
           locale.ShortMonthNames[2] = "Qrs";
           platform::SetLocale(locale);
       }},
      {"15 Qrs 2020", [] { platform::SetLocale(platform::EnglishLocale()); }}}},
    {"FailuresStayFailures", {{"Opening Balance", {}}, {"Opening Balance", {}}, {"31/04/2020", {}}}},
};
INSTANTIATE_TEST_SUITE_P(Rows, DateTextCacheTable, ::testing::ValuesIn(kCacheCases),
                         tessaline::testing::CaseName());

// Thousands of distinct texts, each read twice: the remembered ones stay apart as the
// memory grows, and asking for a text's memory ahead changes no reading.
TEST_F(DateHelperTest, DateTextCacheKeepsManyTextsApart) {
    TDateTextCache cache;
    std::vector<std::string> texts;
    // This builds 8 years × 12 months × 31 days = 2976 texts. Impossible days such as 2/30/2020
    // are included and must fail through the cache as well.
    for (int year = 2015; year <= 2022; ++year)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= 31; ++day)
                texts.push_back(std::to_string(month) + "/" + std::to_string(day) + "/" +
                                std::to_string(year));
    // The first pass fills the cache and the second must answer from it with the same results.
    for (int pass = 0; pass < 2; ++pass)
        for (const std::string& text : texts) {
            TDateTime direct = -1, cached = -1;
            const bool ok = TDateHelper::ConvertDate(text, direct, "m/d/y", 0);
            cache.Prefetch(text);  // only asks for memory
            // ASSERT stops at the first mismatch instead of reporting thousands of them.
            ASSERT_EQ(cache.ConvertDate(text, cached, "m/d/y", 0), ok) << text;
            ASSERT_EQ(cached, direct) << text;
        }
}

}  // namespace
