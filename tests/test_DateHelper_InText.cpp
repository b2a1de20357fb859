// Dates inside longer text: the date a memo ends with, statement periods, two short dates.
// Preferred order "m/d/y", DefaultYear 2026, dots as separators (the fixture's defaults).
#include <gtest/gtest.h>

#include <string>

#include "DateTestSupport.h"
#include "EngineFixture.h"
#include "engine/DateHelper.h"

using namespace tessaline;
using tessaline::testing::DateHelperTest;
using tessaline::testing::RecognisedDate;

namespace {

using tessaline::PrintTo;  // table rows print as their names

struct Day {
    int year = 0, month = 0, day = 0;  // year 0: no date
    double Value() const { return year == 0 ? 0.0 : RecognisedDate(year, month, day); }
};

constexpr Day kNone{};

// ---------------------------------------------------------------------------- FindDate

struct FindCase {
    const char* name;
    std::string text;
    Day date;
};

class FindDateTable : public DateHelperTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindDateTable, Reads) {
    const FindCase& c = GetParam();
    TDateTime d1 = -1;
    EXPECT_EQ(TDateHelper::FindDate(c.text, d1), c.date.year != 0) << c.text;
    EXPECT_DOUBLE_EQ(d1, c.date.Value()) << c.text;
}

const FindCase kFindDates[] = {
    {"SlashDateAfterWords", "Payment on 12/05/2020", {2020, 12, 5}},
    {"DayMonthNameYear", "Paid 5 JAN 2020", {2020, 1, 5}},
    {"MonthNameFirst", "DEC 25 2020", {2020, 12, 25}},
    {"WholeTextIsDate", "12/05/2020", {2020, 12, 5}},
    {"LeadingBlanks", "  12/05/2020", {2020, 12, 5}},
    {"FullMonthName", "Due JANUARY 5, 2020", {2020, 1, 5}},
    {"SpanishDicBegins", "Pago diciembre 5, 2020", {2020, 12, 5}},
    {"DottedMonthBegins", "Due Dec. 5, 2020", {2020, 12, 5}},
    {"NoYear", "Memo Jan 5", kNone},
    {"WordsAfterDate", "Statement 01/15/2020 thanks", kNone},
    {"MonthLikeWordDecides", "MAYBE 12/05/2020", kNone},
    {"NumberDecides", "ref 123 12/05/2020", kNone},
    // Words are tested as written: the French month cannot begin a date, the day after it
    // is tried alone.
    {"FrenchMonthCannotBegin", "Paid juin 15 2020", kNone},
    {"Empty", "", kNone},
    {"OnlyBlanks", "   ", kNone},
    // Byte offsets never leak into the search: accents and a euro sign before the date.
    {"AccentsAndEuroBefore", "Caf\u00e9 \u20ac12 pay\u00e9 12/05/2020", {2020, 12, 5}},
    // A zone word before the bracketed zone: the date before the first blank is read.
    {"ZoneWordAfterDate", "Posted 2020-10-15 CET (UTC+01:00)", {2020, 10, 15}},
};

INSTANTIATE_TEST_SUITE_P(DateHelper, FindDateTable, ::testing::ValuesIn(kFindDates), RowName());

TEST_F(DateHelperTest, FindDateReadsInPreferredOrder) {
    TDateHelper::SetPreferredDateFormat("d/m/y");
    TDateTime d1 = 0;
    ASSERT_TRUE(TDateHelper::FindDate("Payment on 12/05/2020", d1));
    EXPECT_DOUBLE_EQ(d1, RecognisedDate(2020, 5, 12));
}

// ----------------------------------------------------------------------- FindDateRange

struct RangeCase {
    const char* name;
    std::string text;
    Day first, last;  // both kNone: no period
};

class FindDateRangeTable : public DateHelperTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(FindDateRangeTable, Reads) {
    const RangeCase& c = GetParam();
    TDateTime d1 = -1, d2 = -1;
    EXPECT_EQ(TDateHelper::FindDateRange(c.text, d1, d2), c.first.year != 0) << c.text;
    EXPECT_DOUBLE_EQ(d1, c.first.Value()) << c.text;
    EXPECT_DOUBLE_EQ(d2, c.last.Value()) << c.text;
}

const RangeCase kRanges[] = {
    {"FromTo", "FROM 01/01/2020 TO 01/31/2020", {2020, 1, 1}, {2020, 1, 31}},
    {"LowerCaseFromTo", "from 01/01/2020 to 01/31/2020", {2020, 1, 1}, {2020, 1, 31}},
    {"DashBetweenBlanks", "Statement period 01/01/2020 - 01/31/2020", {2020, 1, 1}, {2020, 1, 31}},
    {"Through", "01/01/2020 THROUGH 01/31/2020", {2020, 1, 1}, {2020, 1, 31}},
    {"DashWithoutBlanks", "01/01/2020-01/31/2020", {2020, 1, 1}, {2020, 1, 31}},
    {"FrenchAu", "DU 1/10/2020 AU 31/10/2020", {2020, 1, 10}, {2020, 10, 31}},
    {"OnlyFirstDate", "period: 01/01/2020 thru", {2020, 1, 1}, {2020, 1, 1}},
    {"OnlySecondDate", "Account 12 - 01/31/2020", {2020, 1, 31}, {2020, 1, 31}},
    {"RangeWordFirst", "TO 01/31/2020", kNone, kNone},
    {"NothingHere", "nothing here", kNone, kNone},
    {"RangeWordWithoutDates", "ONE TO TWO", kNone, kNone},
    {"Empty", "", kNone, kNone},
    // Range words count only as words of their own.
    {"MonthNamesHoldTo", "FROM OCTOBER 1, 2020 TO OCTOBER 31, 2020", {2020, 10, 1}, {2020, 10, 31}},
    {"AugustHoldsAu", "DU 1 AUGUST 2020 AU 31 AUGUST 2020", {2020, 8, 1}, {2020, 8, 31}},
    {"AutopayHoldsAuAndTo", "PERIOD AUTOPAY 1 SEP 2020 AU 30 SEP 2020", {2020, 9, 1}, {2020, 9, 30}},
    {"ThruwayHoldsThru", "NYS THRUWAY 01/01/2020 THRU 01/31/2020", {2020, 1, 1}, {2020, 1, 31}},
    // A dash alone between blanks beats the dashes inside the dates.
    {"DashesInsideIsoDates", "2020-01-01 - 2020-01-31", {2020, 1, 1}, {2020, 1, 31}},
    {"DashesInsideMdyDates", "01-01-2020 - 01-31-2020", {2020, 1, 1}, {2020, 1, 31}},
    // Counting by characters: accents, a euro sign, a no-break space after the range word.
    {"AccentsAndEuroBefore", "Relev\u00e9 \u20ac 01/01/2020 - 01/31/2020", {2020, 1, 1}, {2020, 1, 31}},
    {"NoBreakSpaceAfterTo", "01/01/2020 TO\u00a001/31/2020", {2020, 1, 1}, {2020, 1, 31}},
    {"AccentedFrom", "P\u00e9riode FROM 01/01/2020 TO 01/31/2020", {2020, 1, 1}, {2020, 1, 31}},
};

INSTANTIATE_TEST_SUITE_P(DateHelper, FindDateRangeTable, ::testing::ValuesIn(kRanges), RowName());

// -------------------------------------------------------------------- TwoDatesTogether

struct TogetherCase {
    const char* name;
    std::string text;
    std::string first, last;  // both empty: false, outputs untouched
};

class TwoDatesTogetherTable : public DateHelperTest, public ::testing::WithParamInterface<TogetherCase> {};

TEST_P(TwoDatesTogetherTable, Splits) {
    const TogetherCase& c = GetParam();
    std::string d1 = "kept 1", d2 = "kept 2";
    const bool ok = TDateHelper::TwoDatesTogether(c.text, d1, d2);
    EXPECT_EQ(ok, !c.first.empty()) << c.text;
    EXPECT_EQ(d1, ok ? c.first : "kept 1") << c.text;
    EXPECT_EQ(d2, ok ? c.last : "kept 2") << c.text;
}

const TogetherCase kTogether[] = {
    {"DayMonthTwice", "5 JAN 7 JAN", "5 JAN", "7 JAN"},
    {"DefaultYear", "21 MAR 22 MAR", "21 MAR", "22 MAR"},
    {"RunsOfBlanks", "  5 JAN   7 JAN ", "5 JAN", "7 JAN"},
    {"YearInsteadOfSecondDay", "21 MAR 2020 X", "", ""},
    {"ZeroDay", "0 MAR 22 MAR", "", ""},
    {"LetterDay", "A MAR 22 MAR", "", ""},
    {"SecondHalfNoDate", "5 JAN 7 XYZ", "", ""},
    {"FiveWords", "5 JAN 7 JAN 8", "", ""},
    {"ThreeWords", "5 JAN 7", "", ""},
    {"Empty", "", "", ""},
};

INSTANTIATE_TEST_SUITE_P(DateHelper, TwoDatesTogetherTable, ::testing::ValuesIn(kTogether), RowName());

}  // namespace
