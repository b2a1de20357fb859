// Whole conversions against QIF files written by hand: statement in, the exact bytes of
// the file the window would save for one target out.
#include <gtest/gtest.h>

#include <string>

#include "ConversionTestSupport.h"
#include "app/core/Conversion.h"
#include "platform/Files.h"

namespace tessaline {
namespace {

using testing_support::TestData;

struct GoldenCase {
    const char* Name;
    const char* Statement;   // in tests/data
    int Target;              // index in the target list
    const char* DateFormat;  // the chosen output format (used when the target fixes none)
    const char* Golden;      // in tests/data/golden
};

// The payee lines carry the merchant that the memo clean-up moved out of a generic bank
// phrase ("POS PURCHASE ...", "DEBIT CARD PURCHASE"), as the grid shows it.
const GoldenCase kGoldenCases[] = {
    {"BankSgmlQuicken2017", "conversion_bank_sgml.ofx", 1, "MM/DD'YYYY", "bank_sgml_quicken2017.qif"},
    {"CardXmlMsMoneyIsoDates", "conversion_card_xml.qfx", 4, "YYYY-MM-DD", "card_xml_msmoney_iso_dates.qif"},
    {"InvestmentSecurityListQuicken2018", "conversion_investment_seclist.ofx", 0, "MM/DD'YYYY",
     "investment_seclist_quicken2018.qif"},
    {"QifSplitsCp1252Myob", "conversion_splits_cp1252.qif", 6, "MM/DD'YYYY", "splits_cp1252_myob.qif"},
    {"TwoAccountsAlternatingQuicken2017", "conversion_two_accounts_alternating.qif", 1, "MM/DD'YYYY",
     "two_accounts_alternating_quicken2017.qif"},
};

using ConversionGolden = testing_support::ConversionTest<::testing::TestWithParam<GoldenCase>>;

TEST_P(ConversionGolden, SavedFileMatchesByteForByte) {
    const GoldenCase& c = GetParam();
    std::string expected;
    ASSERT_TRUE(platform::ReadFileBytes(TestData("golden/") + c.Golden, expected));

    const std::string output = folder_.File("out.QIF");
    {
        TConversion conversion;
        const TLoadResult load = conversion.LoadFile(TestData(c.Statement));
        ASSERT_EQ(load.Status, TLoadStatus::Ok) << load.Message;
        ASSERT_TRUE(conversion.SaveQIFFile(output, c.Target, c.DateFormat));
    }
    std::string actual;
    ASSERT_TRUE(platform::ReadFileBytes(output, actual));
    EXPECT_EQ(actual, expected) << "--- written ---\n" << actual << "--- expected ---\n" << expected;
}

INSTANTIATE_TEST_SUITE_P(Statements, ConversionGolden, ::testing::ValuesIn(kGoldenCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace tessaline
