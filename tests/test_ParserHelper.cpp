// Reader choice by file extension. Needs both readers (OFX family and QIF).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ParserHelper.h"
#include "engine/QIFParser.h"
#include "platform/DateValue.h"
#include "tests/EngineFixture.h"

namespace tessaline {
namespace {

using Lines = std::vector<std::string>;

// A minimal OFX SGML statement with one debit of -12.50 in account 123; the tests expect exactly
// one transaction from it whenever the OFX reader runs.
const Lines kOFXStatement = {"OFXHEADER:100",
                             "DATA:OFXSGML",
                             "",
                             "<OFX>",
                             "<BANKMSGSRSV1>",
                             "<STMTTRNRS>",
                             "<STMTRS>",
                             "<CURDEF>USD",
                             "<BANKACCTFROM>",
                             "<BANKID>111",
                             "<ACCTID>123",
                             "<ACCTTYPE>CHECKING",
                             "</BANKACCTFROM>",
                             "<BANKTRANLIST>",
                             "<STMTTRN>",
                             "<TRNTYPE>DEBIT",
                             "<DTPOSTED>20180307",
                             "<TRNAMT>-12.50",
                             "<FITID>1",
                             "<NAME>ACME",
                             "</STMTTRN>",
                             "</BANKTRANLIST>",
                             "</STMTRS>",
                             "</STMTTRNRS>",
                             "</BANKMSGSRSV1>",
                             "</OFX>"};

// The same debit as a one-record QIF text; under m/d/y it is 7 March 2018 and under d/m/y it is 3
// July 2018.
const Lines kQIFStatement = {"!Type:Bank", "D03/07/2018", "T-12.50", "PACME", "^"};

// Only the part after the last dot of the last path component counts, compared without regard to
// case; a name with no dot or with a trailing dot has an empty extension, which these cases map to
// the OFX reader.
TEST(ReaderForFile, ExtensionChoosesTheReader) {
    struct Case {
        const char* name;
        TImportReader reader;
    } cases[] = {
        {"statement.qfx", TImportReader::OFX},
        {"STATEMENT.QFX", TImportReader::OFX},
        {"statement.Qbo", TImportReader::OFX},
        {"/u/x.ofx", TImportReader::OFX},
        {"x.OFC", TImportReader::OFX},
        {"x.aso", TImportReader::OFX},
        {"a.b.ofx", TImportReader::OFX},
        {"data", TImportReader::OFX},     // the empty extension occurs in the list
        {"data.fx", TImportReader::OFX},  // a tail of a listed name
        {"data.", TImportReader::OFX},
        {"x.OFX,QFX", TImportReader::OFX},     // consecutive names with their comma
        {"old.ofx/data", TImportReader::OFX},  // a folder's dot does not count ...
        {"old.qif/data", TImportReader::OFX},  // ... not even a QIF-looking one
        {"data.qif", TImportReader::QIF},
        {"data.QMTF", TImportReader::QIF},
        {"Data.Qif", TImportReader::QIF},
        {".qif", TImportReader::QIF},  // a leading dot still starts the extension
        {"/home/u/.qif", TImportReader::QIF},
        {"old.csv/data.QIF", TImportReader::QIF},
        {"data.csv", TImportReader::None},
        {"data.qi", TImportReader::None},
        {"data.qifx", TImportReader::None},
        {"archive.ofx.txt", TImportReader::None},
        {"archive.qif.bak", TImportReader::None},
        {"data.ofx ", TImportReader::None},  // no trimming
        {"x.OFX,CSV", TImportReader::None},
    };
    // Each name is printed in quotes, so a trailing blank such as the one in "data.ofx " shows in
    // a failure message.
    for (const Case& c : cases)
        EXPECT_EQ(TParserHelper::ReaderForFile(c.name), c.reader) << '"' << c.name << '"';
}

// Counts each kind of callback and keeps every delivered transaction, so the tests can inspect
// them after the import returns.
class ParserHelperTest : public EngineTest {
  protected:
    // One counter per callback passed to GetImportTransactions: progress, delivered item,
    // category, memorized item and reset.
    int loads = 0, items = 0, categories = 0, memorized = 0, resets = 0;
    // The fixture owns these pointers until TearDown; a test that frees them earlier must also
    // clear the vector so that nothing is deleted twice.
    std::vector<TParsedTransaction*> delivered;

    // Delivered transactions belong to the caller: freed before the engine frees the accounts.
    void TearDown() override {
        for (TParsedTransaction* T : delivered) delete T;
        EngineTest::TearDown();
    }

    // Runs both the reader choice and the read on an in-memory list of lines, and returns the
    // count that GetImportTransactions reports.
    int Import(Lines lines, const std::string& name, const std::string& dateOrder = "m/d/y",
               const std::string& currency = "") {
        return TParserHelper::GetImportTransactions(
            lines, name, dateOrder,
            [this](int, int) {
                // The progress callback always answers true, so no import stops early.
                ++loads;
                return true;
            },
            [this](TParsedTransaction* T) {
                ++items;
                delivered.push_back(T);
            },
            [this](TParsedCategory*) { ++categories; }, [this](TParsedTransaction*) { ++memorized; },
            [this] { ++resets; }, currency);
    }
};

// For every name mapped to OFX, the OFX text gives its one debit and the QIF text gives nothing,
// so the reader is chosen by the name alone and not by the content.
TEST_F(ParserHelperTest, OFXNamesGoToTheOFXReader) {
    for (const char* name :
         {"statement.qfx", "STATEMENT.OFX", "statement.Qbo", "a.b.ofx", "data", "old.ofx/data"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Import(kOFXStatement, name), 1);
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_DOUBLE_EQ(delivered.back()->Amount(), -12.5);
        EXPECT_EQ(delivered.back()->GetAccountID(), "123");
        // A QIF text under the same name reads nothing: the QIF reader did not run.
        EXPECT_EQ(Import(kQIFStatement, name), 0);
        // Freed here and not in TearDown, because the size check for each name needs an empty list
        // at the start.
        for (TParsedTransaction* T : delivered) delete T;
        delivered.clear();
    }
}

// The d/m/y case reads "03/07/2018" as 3 July; the currency argument, the empty one included, must
// come back unchanged on the transaction.
TEST_F(ParserHelperTest, QIFNamesGoToTheQIFReaderWithDateOrderAndCurrency) {
    double march7 = 0, july3 = 0;
    ASSERT_TRUE(platform::TryEncodeDate(2018, 3, 7, march7));
    ASSERT_TRUE(platform::TryEncodeDate(2018, 7, 3, july3));
    struct Case {
        const char *name, *order, *currency;
        double date;
    } cases[] = {{"data.qif", "m/d/y", "USD", march7},
                 {"data.QMTF", "d/m/y", "EUR", july3},
                 {".qif", "m/d/y", "", march7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Import(kQIFStatement, c.name, c.order, c.currency), 1);
        ASSERT_EQ(delivered.size(), 1u);
        TParsedTransaction* T = delivered.back();
        EXPECT_DOUBLE_EQ(T->Amount(), -12.5);
        // Only the integer part of each date value is compared, so a fraction for the time of day
        // cannot fail the check.
        EXPECT_EQ(static_cast<long>(T->Date()), static_cast<long>(c.date));
        EXPECT_EQ(T->GetCurrency(), c.currency);
        delete T;
        delivered.clear();
    }
}

// No reader matches these names, so both texts give zero.
TEST_F(ParserHelperTest, UnknownExtensionReadsNothingAndCallsNoCallback) {
    for (const char* name : {"data.csv", "data.qi", "archive.ofx.txt"}) {
        EXPECT_EQ(Import(kOFXStatement, name), 0) << name;
        EXPECT_EQ(Import(kQIFStatement, name), 0) << name;
    }
    // No progress or reset call happens either, and no account is created.
    EXPECT_EQ(loads + items + categories + memorized + resets, 0);
    EXPECT_TRUE(Accounts().empty());
}

}  // namespace
}  // namespace tessaline
