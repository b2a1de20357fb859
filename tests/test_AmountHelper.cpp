/*
 * Tests the conversion of amount texts to doubles through TryConvertAmount, ConvertAmount and
 * ConvertAmountAt, and the format patterns from PrepareAmountFormat. Each test starts and ends in
 * the English locale, so a test that switches to comma separators cannot leak into the next one.
 * Table rows of AmountCase run through Check, which holds all three conversion calls to one
 * expected result, with 0.0 on failure. Further tests cover locale reads per call, a length limit
 * counted in characters, long digit runs, negative zero, and bit-exact agreement with
 * std::from_chars over random decimals.
 */
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "engine/AmountHelper.h"
#include "platform/Locale.h"
#include "tests/EngineFixture.h"

using namespace tessaline;

namespace {

using tessaline::PrintTo;  // table rows print as their names

// One table row; when ok is false the value field is ignored, because Check expects 0.0 for every
// failing row.
struct AmountCase {
    const char* name;
    std::string text;
    bool ok;
    double value;  // expected when ok
};

class AmountTest : public ::testing::Test {
  protected:
    // Both hooks set English, so each test starts from a known locale and any locale change made
    // inside a test is undone afterwards.
    void SetUp() override { platform::SetLocale(platform::EnglishLocale()); }
    void TearDown() override { platform::SetLocale(platform::EnglishLocale()); }

    // Copies the English locale and swaps only the two separators, so every other locale field
    // stays as in English.
    static void UseCommaLocale() {
        platform::LocaleInfo info = platform::EnglishLocale();
        info.DecimalSeparator = ",";
        info.ThousandSeparator = ".";
        platform::SetLocale(info);
    }

    static void Check(const AmountCase& c, bool strict) {
        // The seed is nonzero, so the 0.0 expectation on failing rows shows that TryConvertAmount
        // writes the output even when it returns false.
        double value = 12345;  // must be overwritten either way
        EXPECT_EQ(TryConvertAmount(c.text, value, strict), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.ok ? c.value : 0.0) << c.text;
        // ConvertAmount and ConvertAmountAt take no strict flag, so they are compared only on
        // non-strict rows and must return the same value, or 0.0 where the text fails.
        if (!strict) {
            EXPECT_DOUBLE_EQ(ConvertAmount(c.text), c.ok ? c.value : 0.0) << c.text;
            EXPECT_DOUBLE_EQ(ConvertAmountAt(c.text), c.ok ? c.value : 0.0) << c.text;  // where it stands
        }
    }
};

class DotLocaleAmounts : public AmountTest, public ::testing::WithParamInterface<AmountCase> {};
TEST_P(DotLocaleAmounts, Converts) {
    Check(GetParam(), false);
}

// In the dot locale a comma followed by exactly three digits is a thousands separator, while one,
// two or four digits make it the decimal point. DR with a blank negates, but without a blank it
// keeps the sign. Values up to 999999999999.99 pass with no lower bound, and invalid UTF-8 bytes
// are passed over when digits follow.
const AmountCase kDotLocale[] = {
    {"Plain", "1234.56", true, 1234.56},
    {"CommaThousands", "1,234.56", true, 1234.56},
    {"DotThousandsCommaDecimal", "1.234,56", true, 1234.56},
    {"BlankThousandsCommaDecimal", "1 234,56", true, 1234.56},
    {"ApostropheThousands", "12'345.50", true, 12345.5},
    {"NoBreakSpaceThousands", "12\u00A0345.50", true, 12345.5},
    {"CommaOneDecimal", "12,5", true, 12.5},
    {"CommaFourDecimals", "12,3456", true, 12.3456},
    {"CommaThreeDigitsIsThousands", "1,234", true, 1234},
    {"TwoCommaGroups", "1,234,567", true, 1234567},
    {"DotThousandsOneDecimalComma", "1.234,5", true, 1234.5},
    {"Brackets", "(45.00)", true, -45},
    {"BracketsAndMinus", "(-45.00)", true, -45},
    {"TrailingMinus", "45.00-", true, -45},
    {"LeadingMinus", "-45.00", true, -45},
    {"BlankDR", "100.00 DR", true, -100},
    {"BlankDRLowerCase", "100.00 dr", true, -100},
    {"BlankCR", "100.00 CR", true, -100},
    {"TrailingCR", "100.00CR", true, -100},
    {"LeadingCR", "CR 100.00", true, -100},
    {"TrailingDB", "100.00DB", true, -100},
    {"BlankD", "100 D", true, -100},
    {"TrailingD", "100D", true, -100},
    {"BlankOD", "100.00 OD", true, -100},
    {"TrailingCKeepsSign", "100.00 C", true, 100},
    {"DRWithoutBlankKeepsSign", "100.00DR", true, 100},
    {"USDCode", "USD 12.50", true, 12.5},
    {"DollarSign", "$12.50", true, 12.5},
    {"USDollarSign", "US$12.50", true, 12.5},
    {"EURCode", "12.50 EUR", true, 12.5},
    {"PoundSign", "\u00A312.50", true, 12.5},
    {"YenSign", "\u00A51250", true, 1250},
    {"POSPrefix", "POS 12.50", true, 12.5},
    {"EuroSignCommaDecimal", "\u20AC 12,50", true, 12.5},
    {"MisreadEuroSign", "\u00E2\u201A\u00AC12.50", true, 12.5},
    {"KTSuffix", "12.50 KT", true, 12.5},
    {"Plus", "+12.5", true, 12.5},
    {"DoubleMinus", "--12.5", true, 12.5},
    {"WindowsDash", "\u009612.5", true, -12.5},
    {"LeadingDot", ".5", true, 0.5},
    {"TrailingDot", "5.", true, 5},
    {"SurroundingControls", "\t 12.50 \r\n", true, 12.5},
    {"TextAroundIsCut", "Amount: 12.50 total", true, 12.5},
    {"NegativeZero", "-0.00", true, 0},
    {"LargestAccepted", "999999999999.99", true, 999999999999.99},
    {"NoLowerBound", "-1000000000000", true, -1000000000000.0},
    {"TooLarge", "1000000000000", false, 0},
    {"MisplacedDots", "1.234.56", false, 0},
    {"Empty", "", false, 0},
    {"DotAlone", ".", false, 0},
    {"LoneMinus", "-", false, 0},
    {"LonePlus", "+", false, 0},
    {"Exponent", "1E5", false, 0},
    {"Letters", "abc", false, 0},
    {"MinusInside", "12-34", false, 0},
    {"Infinity", "inf", false, 0},
    {"NotANumber", "nan", false, 0},
    {"Hex", "0x1A", false, 0},
    {"TwoSeparators", "1.2.3", false, 0},
    {"InvalidUtf8", "\xff\xfe 12", true, 12},
    {"OnlyInvalidUtf8", "\xc3\x28\xa0", false, 0},
};
// RowName turns each row's name field into the instance name.
INSTANTIATE_TEST_SUITE_P(Amounts, DotLocaleAmounts, ::testing::ValuesIn(kDotLocale), RowName());

class StrictAmounts : public AmountTest, public ::testing::WithParamInterface<AmountCase> {};
TEST_P(StrictAmounts, Converts) {
    Check(GetParam(), true);
}

// Strict mode still strips a currency code and applies sign markers, but any other leftover text
// before or after the number makes the conversion fail.
const AmountCase kStrict[] = {
    {"CodeAndBlankRemoved", "USD 12.50", true, 12.5},
    {"MarkerStillApplies", "100.00 DR", true, -100},
    {"TextAfter", "12.50 X", false, 0},
    {"TextBefore", "X 12.50", false, 0},
    {"DRWithoutBlankLeavesD", "100.00DR", false, 0},
};
INSTANTIATE_TEST_SUITE_P(Amounts, StrictAmounts, ::testing::ValuesIn(kStrict), RowName());

// The texts that fail in strict mode convert when strict is false, because the surrounding text is
// cut.
TEST_F(AmountTest, StrictOffCutsTheSameTexts) {
    Check({"TextAfter", "12.50 X", true, 12.5}, false);
    Check({"TextBefore", "X 12.50", true, 12.5}, false);
}

class CommaLocaleAmounts : public AmountTest, public ::testing::WithParamInterface<AmountCase> {
  protected:
    // Replaces the base SetUp without calling it, so the comma locale is set directly; the
    // inherited TearDown still restores English.
    void SetUp() override { UseCommaLocale(); }
};
TEST_P(CommaLocaleAmounts, Converts) {
    Check(GetParam(), false);
}

// With a comma decimal, "1,234" becomes 1.234. A lone dot before two digits is still read as the
// decimal point, and mixed separators are settled by which one comes last.
const AmountCase kCommaLocale[] = {
    {"DotBecomesLocaleSeparator", "1234.56", true, 1234.56},
    {"CommaThreeDigitsIsDecimal", "1,234", true, 1.234},
    {"DotThousandsCommaDecimal", "1.234,56", true, 1234.56},
    {"CommaThousandsDotDecimal", "1,234.56", true, 1234.56},
    {"BlankThousands", "1 234,56", true, 1234.56},
    {"Brackets", "(12,50)", true, -12.5},
    {"MisplacedDots", "1.234.56", false, 0},
    {"CommaAlone", ",", false, 0},
    {"Exponent", "1,5E3", false, 0},
};
INSTANTIATE_TEST_SUITE_P(Amounts, CommaLocaleAmounts, ::testing::ValuesIn(kCommaLocale), RowName());

// The same text gives 1234, then 1.234, then 1234 again, so the separators are not cached between
// calls.
TEST_F(AmountTest, LocaleSeparatorIsReadAtEveryCall) {
    EXPECT_DOUBLE_EQ(ConvertAmount("1,234"), 1234);
    UseCommaLocale();
    EXPECT_DOUBLE_EQ(ConvertAmount("1,234"), 1.234);
    platform::SetLocale(platform::EnglishLocale());
    EXPECT_DOUBLE_EQ(ConvertAmount("1,234"), 1234);
}

TEST_F(AmountTest, LengthLimitCountsCharacters) {
    // 120 characters are examined, 121 are refused whatever they hold.
    const std::string pad(116, ' ');
    // 116 blanks plus "12.5" make exactly 120 characters; one more blank makes 121, which is
    // refused.
    Check({"At120", pad + "12.5", true, 12.5}, false);
    Check({"At121", pad + " 12.5", false, 0}, false);
    // 100 euro signs are 300 bytes but 100 characters: still examined.
    std::string euros;
    for (int i = 0; i < 100; ++i) euros += "\u20AC";
    // 100 three-byte euro signs plus "12.5" are 304 bytes but only 104 characters.
    Check({"MultiByteUnderLimit", euros + "12.5", true, 12.5}, false);
    // 116 four-byte characters and "12.5": 468 bytes, 120 characters, still examined.
    std::string bags;
    // 116 four-byte characters plus "12.5" are 468 bytes and 120 characters, right at the limit.
    for (int i = 0; i < 116; ++i) bags += "\U0001F4B0";
    Check({"FourByteCharactersAt120", bags + "12.5", true, 12.5}, false);
    Check({"FourByteCharactersAt121",
           bags + "\U0001F4B0"
                  "12.5",
           false, 0},
          false);
}

TEST_F(AmountTest, LongDigitRunsFailCleanly) {
    // 200 nines exceed the length limit; 120 ones fit in length but exceed 999999999999.99, so
    // both rows fail.
    Check({"TwoHundredDigits", std::string(200, '9'), false, 0}, false);
    Check({"HundredTwentyDigits", std::string(120, '1'), false, 0}, false);
    // 110 leading zeros plus "1.5" make 113 characters, and the zeros add nothing to the
    // magnitude, so the result is 1.5.
    Check({"ManyZeros", std::string(110, '0') + "1.5", true, 1.5}, false);
}

TEST_F(AmountTest, NegativeZeroIsPlainZero) {
    double value = 1;
    ASSERT_TRUE(TryConvertAmount("-0.00", value, false));
    // "-0.00" must yield +0.0, so the sign bit is clear.
    EXPECT_FALSE(std::signbit(value));
}

// A plain decimal text gives the double nearest its value, bit for bit what the standard
// conversion gives, for short and long digit runs, many decimals, leading zeros and halves.
TEST_F(AmountTest, PlainDecimalsConvertToTheNearestDouble) {
    // The fixed seed makes every run draw the same 200000 texts.
    std::mt19937_64 random(4242);
    const auto digits = [&](int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += static_cast<char>('0' + random() % 10);
        return out;
    };
    for (int i = 0; i < 200000; ++i) {
        // Whole parts have 1 to 16 digits and decimals 0 to 7, and a quarter of the rows end in 5
        // to probe values that fall halfway.
        const int whole = 1 + static_cast<int>(random() % 16);
        const int decimals = static_cast<int>(random() % 8);
        std::string text = (random() % 2 ? "-" : "") + digits(whole);
        if (decimals > 0) text += "." + digits(decimals - 1) + (random() % 4 == 0 ? "5" : digits(1));
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected, std::chars_format::fixed);
        double value = 0;
        const bool ok = TryConvertAmount(text, value, false);
        // Texts with 13 to 16 whole digits can exceed the upper limit, and those must return
        // false.
        ASSERT_EQ(ok, expected <= 999999999999.99) << text;
        if (ok) {
            // Adding 0.0 turns a -0.0 from from_chars into +0.0, matching the negative-zero rule;
            // for example, "-0.0" gives -0.0 + 0.0 = +0.0.
            EXPECT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(expected + 0.0)) << text;
        }
        // Compared on every row, including failures, where both sides must be the +0.0 bit
        // pattern.
        EXPECT_EQ(std::bit_cast<uint64_t>(ConvertAmountAt(text)), std::bit_cast<uint64_t>(value)) << text;
    }
}

// The pattern is "0." followed by n zeros, then a semicolon and the same pattern with a minus
// sign; 0 leaves a bare point, and 200 is capped at 13 decimals.
TEST(PrepareAmountFormat, Patterns) {
    std::string fmt;
    PrepareAmountFormat(2, fmt);
    EXPECT_EQ(fmt, "0.00;-0.00");
    PrepareAmountFormat(6, fmt);
    EXPECT_EQ(fmt, "0.000000;-0.000000");
    PrepareAmountFormat(0, fmt);
    EXPECT_EQ(fmt, "0.;-0.");
    PrepareAmountFormat(200, fmt);
    EXPECT_EQ(fmt, "0.0000000000000;-0.0000000000000");
}

}  // namespace
