// Whole conversions against QIF files written by hand: statement in, the exact bytes of
// the file the window would save for one target out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ConversionTestSupport.h"
#include "app/core/Conversion.h"
#include "engine/QIFParser.h"
#include "platform/Files.h"

namespace tessaline {
namespace {

using tessaline::PrintTo;  // table rows print as their names

using testing_support::TestData;

struct GoldenCase {
    const char* Name;
    const char* Statement;   // in tests/data
    const char* Target;      // the target's name as the target box lists it
    const char* DateFormat;  // the chosen output format (used when the target fixes none)
    const char* Golden;      // in tests/data/golden
};

// The payee lines carry the merchant that the memo clean-up moved out of a generic bank
// phrase ("POS PURCHASE ...", "DEBIT CARD PURCHASE"), as the grid shows it.
const GoldenCase kGoldenCases[] = {
    {"BankSgmlQuicken2017", "conversion_bank_sgml.ofx", "Quicken 2017 for PC", "MM/DD'YYYY",
     "bank_sgml_quicken2017.qif"},
    {"CardXmlMsMoneyIsoDates", "conversion_card_xml.qfx", "MS Money or other", "YYYY-MM-DD",
     "card_xml_msmoney_iso_dates.qif"},
    {"InvestmentSecurityListQuicken2018", "conversion_investment_seclist.ofx", "Quicken 2018 for PC",
     "MM/DD'YYYY", "investment_seclist_quicken2018.qif"},
    {"QifSplitsCp1252Myob", "conversion_splits_cp1252.qif", "MYOB", "MM/DD'YYYY", "splits_cp1252_myob.qif"},
    {"TwoAccountsAlternatingQuicken2017", "conversion_two_accounts_alternating.qif", "Quicken 2017 for PC",
     "MM/DD'YYYY", "two_accounts_alternating_quicken2017.qif"},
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
        std::vector<std::string> targets;
        AddQIFTargets(&targets);
        const auto target = std::find(targets.begin(), targets.end(), c.Target);
        ASSERT_NE(target, targets.end()) << c.Target;
        ASSERT_TRUE(conversion.SaveQIFFile(output, static_cast<int>(target - targets.begin()), c.DateFormat));
    }
    std::string actual;
    ASSERT_TRUE(platform::ReadFileBytes(output, actual));
    EXPECT_EQ(actual, expected) << "--- written ---\n" << actual << "--- expected ---\n" << expected;
}

INSTANTIATE_TEST_SUITE_P(Statements, ConversionGolden, ::testing::ValuesIn(kGoldenCases), RowName());

}  // namespace
}  // namespace tessaline
