// Number and date patterns, date values and the locale they read.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "TestLocales.h"
#include "platform/Clock.h"
#include "platform/DateValue.h"
#include "platform/Format.h"
#include "platform/Locale.h"

using namespace tessaline::platform;

namespace {

// The first field is the decimal separator and the second the grouping one, as the cases show:
// kDot writes 1,234,567.89 and kComma writes 1.234.567,89 for the same pattern.
const NumberFormatSettings kDot{".", ","};
const NumberFormatSettings kComma{",", "."};

using tessaline::testlocales::GermanLocale;

// Restores the process locale after each test.
class LocaleTest : public ::testing::Test {
  protected:
    // Tests here switch the process-wide locale, and FormatFloat without settings reads it, so
    // resetting to English keeps a German run from leaking into later tests.
    void TearDown() override { SetLocale(EnglishLocale()); }
};

// On a rejected date EXPECT_TRUE records a failure and v stays 0, which decodes as 1899-12-30, so
// a bad call shows up as a failure.
double Date(int y, int m, int d) {
    double v = 0;
    EXPECT_TRUE(TryEncodeDate(y, m, d, v));
    return v;
}

}  // namespace

// ---------------------------------------------------------------- numbers

TEST(FormatFloat, Patterns) {
    struct Case {
        const char* name;
        const char* pattern;
        double value;
        const char* dot;
        const char* comma;
    };
    // Rounding goes half away from zero on the decimal value: 1.005 and 2.675 are stored slightly
    // below themselves yet give 1.01 and 2.68. A negative value that rounds to zero loses its
    // minus, as -0.004 gives 0.00. The third section "nil" is taken for 0.001 because it rounds to
    // zero.
    const Case cases[] = {
        {"two decimals", "0.00;-0.00", 1234.5, "1234.50", "1234,50"},
        {"negative section", "0.00;-0.00", -12, "-12.00", "-12,00"},
        {"grouping", ",0.00;-,0.00", 1234567.891, "1,234,567.89", "1.234.567,89"},
        {"grouping negative", ",0.00;-,0.00", -1234.5, "-1,234.50", "-1.234,50"},
        {"grouping below a thousand", ",0.00;-,0.00", 999.999, "1,000.00", "1.000,00"},
        {"six decimals", "0.000000;-0.000000", 12.3456, "12.345600", "12,345600"},
        {"no decimals writes no separator", "0.;-0.", 12.4, "12", "12"},
        {"no decimals rounds half up", "0.;-0.", -12.5, "-13", "-13"},
        {"half away 1.005", "0.00;-0.00", 1.005, "1.01", "1,01"},
        {"half away 2.675", "0.00;-0.00", 2.675, "2.68", "2,68"},
        {"half away 0.125", "0.00;-0.00", 0.125, "0.13", "0,13"},
        {"half away negative", "0.00;-0.00", -0.125, "-0.13", "-0,13"},
        {"below half", "0.00;-0.00", 0.12499, "0.12", "0,12"},
        {"carry into new digit", "0.00;-0.00", 9.995, "10.00", "10,00"},
        {"small value", "0.00;-0.00", 0.001, "0.00", "0,00"},
        {"rounds to zero: no minus", "0.00;-0.00", -0.004, "0.00", "0,00"},
        {"negative zero", "0.00;-0.00", -0.0, "0.00", "0,00"},
        {"no negative section", "0.00", -3.5, "-3.50", "-3,50"},
        {"no negative section, rounds to zero", "0.00", -0.001, "0.00", "0,00"},
        {"optional digits", "0.##", 1.5, "1.5", "1,5"},
        {"literal prefix", "\"$\"0.00", 2, "$2.00", "$2,00"},
        {"zero section", "0.00;-0.00;\"nil\"", 0.001, "nil", "nil"},
        {"huge value", "0.00;-0.00", 1e20, "100000000000000000000.00", "100000000000000000000,00"},
        {"NaN", "0.00;-0.00", std::nan(""), "NAN", "NAN"},
        {"infinity", "0.00;-0.00", -std::numeric_limits<double>::infinity(), "-INF", "-INF"},
    };
    // Each row is checked under both separator settings, and SCOPED_TRACE puts the row's name on
    // any failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatFloat(c.pattern, c.value, kDot), c.dot);
        EXPECT_EQ(FormatFloat(c.pattern, c.value, kComma), c.comma);
    }
}

// A pattern read once formats value after value, each section as FormatFloat picks it,
// appending to what the buffer holds.
TEST(FormatFloat, PreparedPatternAppendsValueAfterValue) {
    // Sections are positive; negative; zero. The parentheses of the second section replace the
    // minus sign.
    const NumberPattern pattern(",0.00;(,0.00);\"nil\"");
    struct Case {
        const char* name;
        double value;
        const char* text;
    };
    // -0.004 is negative but rounds to 0.00, so the zero section gives "nil". 999.995 carries into
    // a new digit and a new group, giving 1,000.00.
    const Case cases[] = {{"positive", 1234.5, "1,234.50"}, {"negative section", -1234.567, "(1,234.57)"},
                          {"zero section", 0, "nil"},       {"rounds to zero", -0.004, "nil"},
                          {"carry", 999.995, "1,000.00"},   {"NaN", std::nan(""), "NAN"}};
    // Both strings start with ">" so a call that overwrote the buffer instead of appending would
    // fail the comparison.
    std::string out = ">";
    std::string expected = ">";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pattern.AppendTo(out, c.value, kDot);
        expected += c.text;
        EXPECT_EQ(out, expected);
        // The prepared pattern and the one-shot FormatFloat must give the same text for every row.
        EXPECT_EQ(FormatFloat(",0.00;(,0.00);\"nil\"", c.value, kDot), c.text);
    }
    std::string shortest;
    // An empty pattern writes the shortest form with the given separator, so 0.5 comes out as 0,5
    // under kComma.
    NumberPattern("").AppendTo(shortest, 0.5, kComma);
    EXPECT_EQ(shortest, "0,5");
}

// Values that are exactly a decimal of the pattern's places are formatted from that
// decimal's digits; every value must come out as the general rounding of its 15-digit text
// gives it. Named families of values, each drawn many times, in every section and grouping.
TEST(FormatFloat, ExactDecimalsWriteWhatTheGeneralRoundingWrites) {
    // The list covers a pattern with no negative section, one with a zero section, optional
    // digits, zero places, and four and six places.
    const char* const patterns[] = {"0.00;-0.00",     ",0.00;-,0.00", "0.000000;-0.000000",  "0.;-0.",
                                    "0.0000;-0.0000", "0.00",         "0.00;(0.00);\"nil\"", "0.##"};
    // A fixed seed makes every run draw the same values, so a reported mismatch can be reproduced.
    std::mt19937_64 random(20240529);
    const auto uniform = [&](double from, double to) {
        return std::uniform_real_distribution<>(from, to)(random);
    };
    // integer(below) draws a whole number from 0 to below - 1 and returns it as a double.
    const auto integer = [&](long long below) {
        return static_cast<double>(std::uniform_int_distribution<long long>(0, below - 1)(random));
    };
    struct Family {
        const char* name;
        std::function<double()> draw;
    };
    // Dividing a whole number by 100 or 1e6 gives the double nearest that decimal. A half plus a
    // whole number, divided the same way, lands near the tie between two rounded results. "next to
    // a cent" steps one representable value off a cent, toward 0 or toward 1e9.
    const Family families[] = {
        {"cents", [&] { return integer(100000000) / 100; }},
        {"cents, large", [&] { return integer(1000000000000000) / 100; }},
        {"cents near 10^13", [&] { return 1e13 - integer(1000) / 100; }},
        {"halves of a cent", [&] { return (integer(10000000) + 0.5) / 100; }},
        {"millionths", [&] { return integer(1000000000000) / 1e6; }},
        {"halves of a millionth", [&] { return (integer(100000000) + 0.5) / 1e6; }},
        {"whole numbers", [&] { return integer(1000000); }},
        {"any small value", [&] { return uniform(0, 1); }},
        {"any amount", [&] { return uniform(0, 1e6); }},
        {"any magnitude", [&] { return std::ldexp(uniform(1, 2), static_cast<int>(integer(140)) - 70); }},
        {"near 10^15", [&] { return 1e15 + uniform(-2, 2); }},
        {"next to a cent",
         [&] { return std::nextafter(integer(1000000) / 100, uniform(-1, 1) < 0 ? 0.0 : 1e9); }},
    };
    const NumberFormatSettings settings[] = {kDot, kComma};
    std::string exact, byText;
    for (const char* text : patterns) {
        const NumberPattern pattern(text);
        for (const Family& family : families) {
            SCOPED_TRACE(std::string(text) + ", " + family.name);
            int mismatches = 0;
            // At most five mismatches are reported per family so a broken formatter does not flood
            // the log.
            for (int i = 0; i < 20000 && mismatches < 5; ++i) {
                double value = family.draw();
                // Odd draws are negated so the negative section is used as often as the positive
                // one.
                if (i % 2 == 1) value = -value;
                // i % 4 / 2 runs 0, 0, 1, 1, so with the sign flip above i = 0..3 covers positive
                // dot, negative dot, positive comma and negative comma.
                const NumberFormatSettings& fs = settings[i % 4 / 2];
                exact.clear();
                byText.clear();
                pattern.AppendTo(exact, value, fs);
                pattern.AppendToByText(byText, value, fs);
                // WriteShort fills a fixed buffer of kShortText bytes and returns its end, or null
                // when it writes nothing; only a non-null result is compared.
                char shortText[NumberPattern::kShortText];
                if (const char* end = pattern.WriteShort(shortText, value, fs)) {
                    EXPECT_EQ(std::string_view(shortText, static_cast<size_t>(end - shortText)), byText);
                }
                // AppendToByText serves as the reference: the exact path must write the same text
                // for every drawn value.
                if (exact != byText) {
                    ++mismatches;
                    ADD_FAILURE() << std::hexfloat << value << ": " << exact << " instead of " << byText;
                }
            }
        }
        // Fixed edge values: both zeros, known ties, the carry at 9.995, magnitudes from 1e13 to
        // 1e20, and the smallest subnormal double.
        for (double value : {0.0, -0.0, 0.005, -0.005, 1.005, 2.675, 9.995, 999999999999.99, 1e13, 1e14, 1e15,
                             1e20, 5e-324}) {
            exact.clear();
            byText.clear();
            pattern.AppendTo(exact, value, kDot);
            pattern.AppendToByText(byText, value, kDot);
            EXPECT_EQ(exact, byText) << text << " " << value;
        }
    }
}

TEST(FormatFloat, HugeValueDoesNotCrash) {
    // -1e300 has 301 integer digits plus grouping, so only the leading "-1" and the trailing ".00"
    // are checked.
    std::string text = FormatFloat(",0.00;-,0.00", -1e300, kDot);
    EXPECT_EQ(text.substr(0, 2), "-1");
    EXPECT_EQ(text.substr(text.size() - 3), ".00");
}

// FormatFloat without settings and FloatToStr both take their separators from the current locale,
// so switching to German changes their output.
TEST_F(LocaleTest, FormatFloatReadsTheCurrentLocale) {
    SetLocale(GermanLocale());
    EXPECT_EQ(FormatFloat(",0.00;-,0.00", -1234.5), "-1.234,50");
    EXPECT_EQ(FloatToStr(0.1), "0,1");
    SetLocale(EnglishLocale());
    EXPECT_EQ(FormatFloat(",0.00;-,0.00", -1234.5), "-1,234.50");
}

TEST_F(LocaleTest, FloatToStrIsShortestRoundTrip) {
    struct Case {
        double value;
        const char* text;
    };
    // -0.0 writes plain 0. Exponents use a capital E with no plus sign or padding, so 1e20 gives
    // 1E20 and 1e-5 gives 1E-5.
    const Case cases[] = {{0.1, "0.1"},   {-12.5, "-12.5"}, {100, "100"}, {-0.0, "0"},
                          {1e20, "1E20"}, {1e-5, "1E-5"},   {0.3, "0.3"}, {1234567.25, "1234567.25"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatToStr(c.value), c.text);
    }
}

// ---------------------------------------------------------------- dates

TEST_F(LocaleTest, DatePatterns) {
    struct Case {
        const char* name;
        const char* pattern;
        bool german;
        const char* expected;
    };
    const double march5 = Date(2017, 3, 5);
    // An unquoted slash becomes the locale's date separator, which is "." under German, while a
    // quoted slash stays. The letter case of a field does not matter, single m and d write no
    // leading zero, and a single y writes two digits: 5.3.17.
    const Case cases[] = {
        {"short month name", "YYYY\"-\"MMM\"-\"DD", false, "2017-Mar-05"},
        {"German short month name", "YYYY\"-\"MMM\"-\"DD", true, "2017-Mär-05"},
        {"long month name", "d MMMM yyyy", true, "5 März 2017"},
        {"slash is the locale separator", "MM/DD/YYYY", true, "03.05.2017"},
        {"slash under English", "MM/DD/YYYY", false, "03/05/2017"},
        {"quoted slash stays", "MM\"/\"DD\"/\"YYYY", true, "03/05/2017"},
        {"single quotes", "DD'/'MM'/'YY", true, "05/03/17"},
        {"two-digit year", "DD/MM/YY", false, "05/03/17"},
        {"lower case letters", "m/dd/yyyy", false, "3/05/2017"},
        {"single letters", "d.m.y", false, "5.3.17"},
        {"other characters literal", "MM-DD YYYY!", false, "03-05 2017!"},
        {"apostrophe separator quoted", "MM/DD\"'\"YYYY", false, "03/05'2017"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLocale(c.german ? GermanLocale() : EnglishLocale());
        EXPECT_EQ(FormatDateTime(c.pattern, march5), c.expected);
    }
}

// A date pattern read once: letter runs longer than a field start the next field, and
// each value is appended.
TEST(FormatDateTime, PreparedPatternAppendsDateAfterDate) {
    const LocaleInfo en = EnglishLocale();
    // A letter run longer than a field splits into the longest field and a new one: DDD is DD then
    // D, giving 055, MMMMM is MMMM then M, giving March3, and YYYYY is YYYY then Y, giving 201717.
    const DatePattern pattern("DDD MMMMM YYYYY \"Y\"/");
    std::string out = ">";
    pattern.AppendTo(out, Date(2017, 3, 5), en);
    pattern.AppendTo(out, Date(1999, 12, 31), en);
    EXPECT_EQ(out, ">055 March3 201717 Y/3131 December12 199999 Y/");
    EXPECT_EQ(FormatDateTime("DDD MMMMM YYYYY \"Y\"/", Date(2017, 3, 5), en), "055 March3 201717 Y/");
}

TEST(FormatDateTime, ZeroDateAndTimeFields) {
    const LocaleInfo en = EnglishLocale();
    // Date value 0 is the epoch, 1899-12-30.
    EXPECT_EQ(FormatDateTime("YYYY-MM-DD", 0, en), "1899-12-30");
    double v = 0;
    ASSERT_TRUE(TryEncodeDateTime(2018, 3, 7, 13, 5, 9, 42, v));
    // HH, NN and SS are hours, minutes and seconds. The quoted ".000" is literal, while ZZZ writes
    // the 42 milliseconds padded to 042.
    EXPECT_EQ(FormatDateTime("yyyyMMDDHHNNSS\".000\"", v, en), "20180307130509.000");
    EXPECT_EQ(FormatDateTime("YYYYMMDDHHNNSSZZZ", v, en), "20180307130509042");
    // YYYY pads year 5 to four digits. YY keeps the year's last two digits, so 2005 gives 05.
    EXPECT_EQ(FormatDateTime("YYYY", Date(5, 1, 1), en), "0005");
    EXPECT_EQ(FormatDateTime("YY", Date(2005, 1, 1), en), "05");
}

TEST(DateValue, EncodeDecodeRoundTrips) {
    struct Case {
        int y, m, d;
        double value;
    };
    // Values count days from 1899-12-30, so 1900-01-01 is 2. 1900 has no February 29, which keeps
    // later values in line with real days.
    const Case cases[] = {
        {1899, 12, 30, 0},  {1899, 12, 31, 1},       {1899, 12, 29, -1},
        {1900, 1, 1, 2},    {2000, 2, 29, 36585},    {2024, 2, 29, 45351},
        {1, 1, 1, -693593}, {9999, 12, 31, 2958465}, {1800, 1, 1, -36522},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        double v = 0;
        ASSERT_TRUE(TryEncodeDate(c.y, c.m, c.d, v));
        EXPECT_EQ(v, c.value);
        int y, m, d;
        DecodeDate(v, y, m, d);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(d, c.d);
    }
}

TEST(DateValue, InvalidDatesAreRejected) {
    double v = 0;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, v));
    // 1900 divides by 100 but not by 400, so it has no February 29, while 2000 does.
    EXPECT_FALSE(TryEncodeDate(1900, 2, 29, v));
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, v));
    EXPECT_FALSE(TryEncodeDate(10000, 1, 1, v));
    EXPECT_FALSE(TryEncodeDate(2020, 13, 1, v));
    EXPECT_FALSE(TryEncodeDate(2020, 4, 31, v));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, v));
    // A month of 0 is out of range, and DaysInMonth answers 0 rather than failing.
    EXPECT_EQ(DaysInMonth(2020, 0), 0);
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
}

// The first and last valid days are the named range's ends; a day past either is no date.
TEST(DateValue, TheRangeOfValidDates) {
    struct Case {
        const char* name;
        int y, m, d;
        bool valid;
        double value;
    };
    // The named constants must equal the encodings of 0001-01-01 and 9999-12-31. The value field
    // is unused for the invalid rows.
    const Case cases[] = {{"FirstDay", 1, 1, 1, true, kFirstDateValue},
                          {"LastDay", 9999, 12, 31, true, kLastDateValue},
                          {"Epoch", 1899, 12, 30, true, 0},
                          {"BeforeFirst", 0, 12, 31, false, 0},
                          {"AfterLast", 10000, 1, 1, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double v = 0;
        ASSERT_EQ(TryEncodeDate(c.y, c.m, c.d, v), c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(v, c.value);
        int y, m, d;
        DecodeDate(v, y, m, d);
        // The fields are packed into one number so a single comparison covers them: 2017-03-05
        // becomes 20170305.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
    }
}

// The English month names every locale falls back to: the short name is the long one's
// first three letters.
TEST(Locale, EnglishMonthNames) {
    const LocaleInfo en = EnglishLocale();
    const char* kLong[12] = {"January", "February", "March",     "April",   "May",      "June",
                             "July",    "August",   "September", "October", "November", "December"};
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(kEnglishLongMonthNames[i], kLong[i]);
        // The short name is the long one cut to three bytes, so September gives Sep.
        EXPECT_EQ(kEnglishShortMonthNames[i], kEnglishLongMonthNames[i].substr(0, 3));
        EXPECT_EQ(en.LongMonthNames[i], kLong[i]);
        EXPECT_EQ(en.ShortMonthNames[i], kEnglishShortMonthNames[i]);
    }
}

TEST(DateValue, NegativeValuesKeepTheTimeAsMagnitude) {
    double v = 0;
    // Noon of 1899-12-29 is day -1 plus half a day, stored as -1.5: the sign covers the whole
    // value and the time is its fraction's magnitude.
    ASSERT_TRUE(TryEncodeDateTime(1899, 12, 29, 12, 0, 0, 0, v));
    EXPECT_EQ(v, -1.5);
    int y, m, d, h, n, s, ms;
    DecodeDate(v, y, m, d);
    DecodeTime(v, h, n, s, ms);
    EXPECT_EQ(d, 29);
    EXPECT_EQ(h, 12);
    // The last millisecond of a leap day must decode back to day 29 and millisecond 999, so the
    // decoded time is not rounded up into the next day.
    ASSERT_TRUE(TryEncodeDateTime(2020, 2, 29, 23, 59, 59, 999, v));
    DecodeDate(v, y, m, d);
    DecodeTime(v, h, n, s, ms);
    EXPECT_EQ(d, 29);
    EXPECT_EQ(ms, 999);
}

TEST(DateValue, OutOfRangeValuesDecodeAsZero) {
    int y, m, d;
    // 1e12 lies far past the last valid date, and decoding it or NaN gives zero fields. Formatting
    // then writes year 0000, an empty month name and day 00.
    DecodeDate(1e12, y, m, d);
    EXPECT_EQ(y, 0);
    DecodeDate(std::nan(""), y, m, d);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(FormatDateTime("YYYY-MMM-DD", 1e12, EnglishLocale()), "0000--00");
}

TEST(Clock, FixedValues) {
    SetFixedNow(Date(2021, 6, 1) + 0.5);
    // 4000000000 is above the signed 32-bit range, so the tick is checked as an unsigned value
    // that is kept whole.
    SetFixedTick(4000000000u);
    EXPECT_EQ(CurrentYear(), 2021);
    EXPECT_EQ(TickCount(), 4000000000u);
    // Passing nullopt releases both pins, so later tests read the real clock again.
    SetFixedNow(std::nullopt);
    SetFixedTick(std::nullopt);
    EXPECT_GE(CurrentYear(), 2024);
}

// ---------------------------------------------------------------- locale

TEST_F(LocaleTest, SetLocaleReplacesEverythingAndBumpsTheGeneration) {
    // SetLocale must raise the generation counter; the test only requires the counter to grow.
    uint64_t before = LocaleGeneration();
    SetLocale(GermanLocale());
    EXPECT_GT(LocaleGeneration(), before);
    EXPECT_EQ(CurrentLocale().DecimalSeparator, ",");
    // Month names are zero-based, so index 2 is March.
    EXPECT_EQ(CurrentLocale().ShortMonthNames[2], "Mär");
}

TEST(Locale, StrftimeDateFormats) {
    struct Case {
        const char* strftime;
        const char* pattern;
        const char* separator;
    };
    // Each strftime conversion maps to a pattern field: %d and %-d or %e become dd and d, %Y and
    // %y become yyyy and yy, %F expands to yyyy-MM-dd, and %b becomes MMM. Spaces and multi-byte
    // literal text are not taken as the separator, which then falls back to "/".
    const Case cases[] = {
        {"%m/%d/%Y", "MM/dd/yyyy", "/"},
        {"%d.%m.%Y", "dd.MM.yyyy", "."},
        {"%Y-%m-%d", "yyyy-MM-dd", "-"},
        {"%d/%m/%y", "dd/MM/yy", "/"},
        {"%F", "yyyy-MM-dd", "-"},
        {"%-d.%-m.%Y", "d.M.yyyy", "."},
        {"%e %b %Y", "d MMM yyyy", "/"},
        {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5",
         "yyyy\xE5\xB9\xB4MM\xE6\x9C\x88"
         "dd\xE6\x97\xA5",
         "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strftime);
        EXPECT_EQ(ShortDateFormatFromStrftime(c.strftime), c.pattern);
        EXPECT_EQ(DateSeparatorOf(ShortDateFormatFromStrftime(c.strftime)), c.separator);
    }
}

TEST(Locale, AnsiCodePageFromLocaleName) {
    struct Case {
        const char* name;
        int codePage;
    };
    // A codeset or modifier suffix does not change the answer: ru_RU.UTF-8 and ja_JP.eucJP match
    // by their language part. C, POSIX, an empty name and unlisted names all give 1252.
    const Case cases[] = {
        {"ru_RU.UTF-8", 1251}, {"pl_PL", 1250},      {"el_GR.UTF-8", 1253},
        {"tr_TR", 1254},       {"he_IL", 1255},      {"ar_EG", 1256},
        {"lv_LV", 1257},       {"vi_VN", 1258},      {"th_TH", 874},
        {"ja_JP.eucJP", 932},  {"zh_CN.UTF-8", 936}, {"zh_TW.UTF-8", 950},
        {"ko_KR", 949},        {"de_DE@euro", 1252}, {"C", 1252},
        {"POSIX", 1252},       {"", 1252},           {"en_US.UTF-8", 1252},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnsiCodePageForLocaleName(c.name), c.codePage);
    }
}

TEST_F(LocaleTest, CPosixEnvironmentGivesEnglish) {
    // The variable is set only for the initialisation and removed right after, so it does not
    // reach later tests. The locale read stays in effect until TearDown resets it.
    setenv("LC_ALL", "C", 1);
    InitLocaleFromEnvironment();
    unsetenv("LC_ALL");
    const LocaleInfo& l = CurrentLocale();
    EXPECT_EQ(l.DecimalSeparator, ".");
    EXPECT_EQ(l.ThousandSeparator, ",");
    EXPECT_EQ(l.ShortMonthNames[0], "Jan");
    EXPECT_EQ(l.LongMonthNames[11], "December");
    EXPECT_EQ(l.AnsiCodePage, 1252);
}
