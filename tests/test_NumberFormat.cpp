// The number-format renderer: a value as the spreadsheet displays it under a format code,
// in the English locale unless a row says otherwise.
#include <gtest/gtest.h>

#include <string>

#include "EngineFixture.h"
#include "TestLocales.h"
#include "app/core/workbook/NumberFormat.h"
#include "platform/Locale.h"

namespace tessaline::workbook {
namespace {

using tessaline::PrintTo;  // table rows print as their names

// date1904 is passed as FormatNumber's second argument. Rows that leave it out use the default
// date system, where serial 1 is the first day; in the other system serial 0 is the first day.
struct NumberRow {
    std::string name;
    std::string code;
    double value;
    std::string shown;
    bool date1904 = false;
};

// Each row is one FormatNumber call, and the expected text is exact, trailing blanks included:
// "_)" and an unfilled "?" leave a blank, while a "*" fill adds nothing. Worked: 0.256 under "0%"
// is 25.6 percent, which rounds to 26. 999.5 under "#,##0" rounds to 1000 before the separator
// goes in. Each trailing comma divides by 1000, so 1234567 under "0.0,," is 1.234567, shown as
// 1.2. A negative section writes its own sign, so -1234 under "#,##0 ;(#,##0)" shows (1,234). A
// value of 0.75 is 18 hours, shown as 6:00 PM.
const NumberRow kNumberRows[] = {
    {"GeneralZero", "General", 0, "0"},
    {"GeneralInteger", "General", 1234567, "1234567"},
    {"GeneralDecimal", "General", 12345.6789, "12345.6789"},
    {"GeneralThirdFitsElevenCharacters", "General", 1.0 / 3, "0.333333333"},
    {"GeneralNegative", "General", -1.5, "-1.5"},
    {"GeneralLargeScientific", "General", 123456789012.0, "1.23457E+11"},
    {"GeneralTinyScientific", "General", 1e-10, "1E-10"},
    {"EmptyCodeIsGeneral", "", 2.5, "2.5"},
    {"IntegerRoundsHalfAwayFromZero", "0", 2.5, "3"},
    {"NegativeIntegerRoundsAway", "0", -2.5, "-3"},
    {"TwoDecimals", "0.00", 1.5, "1.50"},
    {"ThousandsAndDecimals", "#,##0.00", 1234567.891, "1,234,567.89"},
    {"ThousandsNegative", "#,##0.00", -1234.5, "-1,234.50"},
    {"ThousandsRoundsUp", "#,##0", 999.5, "1,000"},
    {"Percent", "0%", 0.256, "26%"},
    {"PercentDecimals", "0.00%", 0.5, "50.00%"},
    {"Scientific", "0.00E+00", 12345, "1.23E+04"},
    {"ScientificSmall", "0.00E+00", 0.00012, "1.20E-04"},
    {"Engineering", "##0.0E+0", 12345, "12.3E+3"},
    {"Fraction", "# ?/?", 1.5, "1 1/2"},
    {"FractionWholeOnly", "# ?/?", 3, "3"},
    {"NegativeSectionBrackets", "#,##0 ;(#,##0)", -1234, "(1,234)"},
    {"PositiveSectionTrailingSpace", "#,##0 ;(#,##0)", 1234, "1,234 "},
    {"NegativeSectionWritesItsMinus", "0.00;[Red]-0.00", -5, "-5.00"},
    {"ZeroSection", "0;-0;\"zero\"", 0, "zero"},
    {"QuotedLiteral", "\"USD \"0.00", 5, "USD 5.00"},
    {"EscapedLiteral", "\\$0.00", 5, "$5.00"},
    {"ScalingComma", "#,##0,", 1234567, "1,235"},
    {"ScalingTwoCommas", "0.0,,", 1234567, "1.2"},
    {"SpaceTheWidthOf", "0_);(0)", 5, "5 "},
    {"RepeatFillPrintsNothing", "0*-", 5, "5"},
    {"CurrencyLocaleTag", "[$\u20ac-407]#,##0.00", 5, "\u20ac5.00"},
    {"LocaleTagWithoutSymbol", "[$-409]0.0", 5, "5.0"},
    {"ConditionFirstSection", "[<100]0.0;0", 5, "5.0"},
    {"ConditionSecondSection", "[<100]0.0;0", 500, "500"},
    {"LiteralsBetweenDigits", "000-00-0000", 123456789, "123-45-6789"},
    {"LeadingZeros", "00000", 42, "00042"},
    {"PercentsPastTheDoubleRange", "0%%%%%", 1e300, "#NUM!"},
    {"ScientificOfADenormal", "0.0E+0", 5e-324, "4.9E-324"},
    {"ScientificNearTheTop", "0.0E+0", 1.7e308, "1.7E+308"},
    {"HashDecimalsDropZeros", "#.##", 1, "1."},
    {"HashDecimalsKeepDigits", "#.##", 1.5, "1.5"},
    {"QuestionDecimalsPadWithSpaces", "0.0?", 1.5, "1.5 "},
    {"NegativeRoundingToZeroKeepsMinus", "0", -0.1, "-0"},
    {"IsoDate", "yyyy-mm-dd", 45292, "2024-01-01"},
    {"ShortDate", "m/d/yyyy", 45292.5, "1/1/2024"},
    {"DayMonthNameYear", "d-mmm-yy", 45292, "1-Jan-24"},
    {"LongMonthName", "mmmm d, yyyy", 45292, "January 1, 2024"},
    {"WeekdayName", "dddd", 45292, "Monday"},
    {"TwelveHourClock", "h:mm AM/PM", 0.75, "6:00 PM"},
    {"MinutesAfterHours", "hh:mm:ss", 0.5 + 1.0 / 86400, "12:00:01"},
    {"MinutesBeforeSeconds", "mm:ss", 0.5 + 61.0 / 86400, "01:01"},
    {"MonthStaysMonth", "mm", 45292, "01"},
    {"ElapsedHours", "[h]:mm:ss", 1.5, "36:00:00"},
    {"TenthsOfSeconds", "mm:ss.0", 1.5 / 86400, "00:01.5"},
    {"FirstDay1900", "yyyy-mm-dd", 1, "1900-01-01"},
    {"PhantomLeapDay1900", "yyyy-mm-dd", 60, "1900-02-29"},
    {"DayAfterPhantom1900", "yyyy-mm-dd", 61, "1900-03-01"},
    {"FirstDay1904", "yyyy-mm-dd", 0, "1904-01-01", true},
    {"Date1904", "yyyy-mm-dd", 43830, "2024-01-01", true},
    {"NegativeDateCannotShow", "yyyy-mm-dd", -1, "#"},
    // Times round once, to the unit shown, in whole milliseconds; hours and minutes are the
    // ones the rounded second falls in.
    {"HalfSecondBeforeMidnightIsTheNextDay", "yyyy-mm-dd hh:mm:ss", 45292 + 86399.5 / 86400,
     "2024-01-02 00:00:00"},
    {"LessThanHalfASecondBeforeMidnight", "yyyy-mm-dd hh:mm:ss", 45292 + 86399.499 / 86400,
     "2024-01-01 23:59:59"},
    {"MinutesAreNotRoundedUp", "h:mm", 45292 + (9 * 3600 + 5 * 60 + 40) / 86400.0, "9:05"},
    {"ARoundedSecondCarriesIntoTheMinute", "h:mm", 45292 + (9 * 3600 + 5 * 60 + 59.6) / 86400, "9:06"},
    {"TenthsCarryIntoTheNextDay", "d hh:mm:ss.0", 45292 + 86399.96 / 86400, "2 00:00:00.0"},
    {"HundredthsOfASecond", "ss.00", 45292 + 12.345678 / 86400, "12.35"},
    {"ElapsedHoursOfRoundedSeconds", "[h]:mm:ss", 1 + 86399.6 / 86400, "48:00:00"},
    // A number under a format whose only section is for text shows as General.
    {"NumberUnderTextFormat", "@", 123.45, "123.45"},
    {"NegativeNumberUnderQuotedText", "\"Note: \"@", -7, "-7"},
    {"NumberBesideATextSection", "0.00;@", -5, "-5.00"},
    // Digits after the fraction bar are the denominator.
    {"FixedDenominatorHundred", "# ?\?/100", 0.4567, " 46/100"},
    {"FixedDenominatorTwenty", "# ?/20", 0.35, " 7/20"},
    {"FixedDenominatorWithWhole", "# ?/10", 2.32, "2 3/10"},
    {"FixedDenominatorWithoutWhole", "?/16", 1.5, "24/16"},
    // General: 11 characters besides the minus sign, 15 significant digits at most.
    {"GeneralMinusIsNotCounted", "General", -99999999.99, "-99999999.99"},
    {"GeneralThreeDigitExponentKeepsEleven", "General", 1.23456789e100, "1.2346E+100"},
    {"GeneralOfASum", "General", 0.1 + 0.2, "0.3"},
    {"FifteenSignificantDigits", "0", 123456789012345678.0, "123456789012346000"},
    {"DigitsPastTheFifteenthAreZeros", "0.000000000000000000", 0.1, "0.100000000000000000"},
    // Halves round on the 15-digit decimal form the cell shows, not on the binary double.
    {"HalfOfTheShownDecimal", "0.00", 1.005, "1.01"},
    {"HalfOfTheShownDecimalAgain", "0.00", 1.255, "1.26"},
    {"HalfWithThousands", "#,##0.00", 2345.075, "2,345.08"},
    {"HalfInScientificForm", "0.00E+00", 1.005e-5, "1.01E-05"},
    // Conditions: no condition met shows General; a minus sign goes only where the
    // section's condition says the value is negative.
    {"NoConditionMetShowsGeneral", "[>100]0;[<-100]0", 5, "5"},
    {"NoConditionMetNegative", "[>100]0.0", -5.5, "-5.5"},
    {"MinusKeptUnderAConditionNotAboutZero", "[>-10]#\" Big\"", -9, "-9 Big"},
    {"MinusKeptInTheThirdSection", "[>100]0;[<-100]0;0.0", -50, "-50.0"},
    {"MinusDroppedUnderLessThanZero", "[<0](0);0", -5, "(5)"},
    {"MinusDroppedAfterNotNegative", "[>=0]0;(0)", -5, "(5)"},
    // Smaller ones.
    {"DecimalsWithoutIntegerPlaceholders", ".00", 12.5, "12.50"},
    {"DecimalsWithoutIntegerPlaceholdersBelowOne", ".00", 0.5, ".50"},
    {"FirstSerialIsASunday", "dddd", 1, "Sunday"},
    {"WeekdayAfterThePhantomLeapDay", "ddd", 61, "Thu"},
    {"WeekdayIn1904", "dddd", 0, "Friday", true},
    {"LowerCaseAmPm", "h:mm am/pm", 0.75, "6:00 pm"},
    {"LowerCaseAP", "h:mm a/p", 0.2, "4:48 a"},
    {"UpperCaseAP", "h:mm A/P", 0.8, "7:12 P"},
};

// Gives the two-digit form of a clock part: 5 becomes "05" and 12 stays "12". Only values from 0
// to 99 reach it here.
std::string Pad(int v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}

class NumberFormatTest : public ::testing::TestWithParam<NumberRow> {
  protected:
    // Separators and month and weekday names come from the current locale, so each row starts from
    // English.
    void SetUp() override { platform::SetLocale(platform::EnglishLocale()); }
};

TEST_P(NumberFormatTest, Shows) {
    const NumberRow& row = GetParam();
    // The format code goes into the failure message, since the row name alone does not show it.
    EXPECT_EQ(TNumberFormat(row.code).FormatNumber(row.value, row.date1904), row.shown) << row.code;
}

INSTANTIATE_TEST_SUITE_P(Rows, NumberFormatTest, ::testing::ValuesIn(kNumberRows), RowName());

// The same built-in id 4 shows 1234.5 as 1,234.50 in English and as 1.234,50 in German, so ids
// resolve to codes through the current locale. Month names and the decimal separator of General
// switch along with it.
TEST(NumberFormat, BuiltInIdsAndTheLocale) {
    platform::SetLocale(platform::EnglishLocale());
    EXPECT_EQ(TNumberFormat(BuiltInFormatCode(14)).FormatNumber(45292), "1/1/2024");
    EXPECT_EQ(TNumberFormat(BuiltInFormatCode(22)).FormatNumber(45292.75), "1/1/2024 18:00");
    EXPECT_EQ(TNumberFormat(BuiltInFormatCode(4)).FormatNumber(1234.5), "1,234.50");
    EXPECT_EQ(TNumberFormat(BuiltInFormatCode(10)).FormatNumber(0.125), "12.50%");
    EXPECT_EQ(BuiltInFormatCode(7), "General");  // currency ids depend on the locale

    platform::SetLocale(testlocales::GermanLocale());
    EXPECT_EQ(TNumberFormat(BuiltInFormatCode(4)).FormatNumber(1234.5), "1.234,50");
    EXPECT_EQ(TNumberFormat(BuiltInFormatCode(14)).FormatNumber(45292), "01.01.2024");
    EXPECT_EQ(TNumberFormat("mmmm yyyy").FormatNumber(45352), "M\u00e4rz 2024");
    EXPECT_EQ(FormatGeneral(2.5), "2,5");
    // Put back because TextSections and BrokenCodes below set no locale of their own.
    platform::SetLocale(platform::EnglishLocale());
}

// Every whole second and minute of a 2024 day shows as itself.
TEST(NumberFormat, WholeSecondsAndMinutesOfADay) {
    // Set here because a plain TEST has no SetUp to do it.
    platform::SetLocale(platform::EnglishLocale());
    const TNumberFormat seconds("hh:mm:ss"), minutes("h:mm");
    int wrong = 0;
    // wrong stops both loops after five mismatches, so a broken rule reports a handful of failures
    // rather than 87840. Serial 45292 plus s/86400 is s seconds into that day; for example, s =
    // 3661 expects 01:01:01.
    for (int s = 0; s < 86400 && wrong < 5; ++s) {
        const std::string expected = Pad(s / 3600) + ":" + Pad(s / 60 % 60) + ":" + Pad(s % 60);
        const std::string shown = seconds.FormatNumber(45292 + s / 86400.0);
        wrong += shown != expected;
        EXPECT_EQ(shown, expected) << "second " << s;
    }
    for (int m = 0; m < 1440 && wrong < 5; ++m) {
        // The h field is not padded, so m = 65 expects 1:05 and m = 5 expects 0:05.
        const std::string expected = std::to_string(m / 60) + ":" + Pad(m % 60);
        const std::string shown = minutes.FormatNumber(45292 + m / 1440.0);
        wrong += shown != expected;
        EXPECT_EQ(shown, expected) << "minute " << m;
    }
}

// "mmmmm" shows the first character of the month's name, never its first byte.
TEST(NumberFormat, FirstLetterOfAMonthName) {
    platform::LocaleInfo locale = platform::EnglishLocale();
    // The first long month name, the month serial 45292 falls in, is replaced by one whose first
    // character takes two bytes in UTF-8, so showing a single byte would give half a character.
    locale.LongMonthNames[0] = "\u042f\u043d\u0432\u0430\u0440\u044c";
    platform::SetLocale(locale);
    EXPECT_EQ(TNumberFormat("mmmmm").FormatNumber(45292), "\u042f");
    // Restored so later tests that set no locale see English names again.
    platform::SetLocale(platform::EnglishLocale());
}

// FormatText uses the fourth section when there is one, or otherwise the section holding @, and
// shows the text unchanged under a code with no text section. A number under "0;0;0;@" falls into
// the negative section, which writes no minus, so -3 shows as 3. Built-in id 49 shows the number 5
// as 5.
TEST(NumberFormat, TextSections) {
    EXPECT_EQ(TNumberFormat("@").FormatText("abc"), "abc");
    EXPECT_EQ(TNumberFormat("\"Note: \"@").FormatText("x"), "Note: x");
    EXPECT_EQ(TNumberFormat("0;0;0;\"<\"@\">\"").FormatText("a"), "<a>");
    EXPECT_EQ(TNumberFormat("0.00").FormatText("plain"), "plain");
    EXPECT_EQ(TNumberFormat("0;0;0;@").FormatNumber(-3), "3");
    EXPECT_EQ(TNumberFormat(BuiltInFormatCode(49)).FormatNumber(5), "5");
}

// Broken codes still give text and never read outside the code.
TEST(NumberFormat, BrokenCodes) {
    // Each code stops partway through a quote, a bracket, an escape, a spacing or fill mark, an
    // elapsed-time field or an exponent, has an empty condition, or holds more sections than a
    // format uses. Only the lack of an exception is checked, not the text shown.
    for (const char* code : {"\"open", "[Red", "\\", "_", "*", "0.00E+", "[h", ";;;;;;", "#/", "E+0", "[<]0"})
        EXPECT_NO_THROW(TNumberFormat(code).FormatNumber(-12.5)) << code;
}

}  // namespace
}  // namespace tessaline::workbook
