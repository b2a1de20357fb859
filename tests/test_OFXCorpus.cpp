// Real OFX-family files written by other programs: every one must read without a crash
// and give a consistent result; a few chosen ones are checked field by field.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/OFXParser.h"
#include "platform/DateValue.h"
#include "platform/Encoding.h"
#include "platform/Text.h"
#include "tests/EngineFixture.h"

using namespace tessaline;
namespace fs = std::filesystem;

namespace {

// calls keeps every (mode, progress) pair the load callback got, in order; items keeps the
// transactions in the order they were delivered.
struct FileReading {
    int result = 0;
    std::vector<TParsedTransaction*> items;
    std::vector<std::pair<int, int>> calls;
};

// The load callback always answers true, so reading is never stopped by the host and every file is
// read to its end.
FileReading ReadFile(const std::string& path) {
    FileReading r;
    r.result = TOFXParser::ParseFile(
        path,
        [&](int mode, int progress) {
            r.calls.emplace_back(mode, progress);
            return true;
        },
        [&](TParsedTransaction* t) { r.items.push_back(t); });
    return r;
}

// Returns an empty list when the corpus directory is absent, which the test turns into a skip. The
// error_code forms of is_directory and of the iterator constructor report failure instead of
// throwing. Extensions are upper-cased first, so .ofx and .OFX both count, and sorting keeps the
// order the same from run to run.
std::vector<std::string> CorpusFiles() {
    std::vector<std::string> files;
    const fs::path root = TESSALINE_CORPUS;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = platform::UpperAscii(entry.path().extension().string());
        if (ext == ".OFX" || ext == ".QFX" || ext == ".QBO" || ext == ".OFC" || ext == ".ASO")
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string Data(const char* name) {
    return std::string(TESSALINE_TEST_DATA) + "/" + name;
}

// Gives the serial the reader should produce for a day and hour; an impossible date fails the
// calling test and yields 0.
double Day(int y, int m, int d, int hh = 0) {
    double v = 0;
    EXPECT_TRUE(platform::TryEncodeDateTime(y, m, d, hh, 0, 0, 0, v));
    return v;
}

using OFXCorpus = EngineTest;

TEST_F(OFXCorpus, EveryFileReadsConsistently) {
    const std::vector<std::string> files = CorpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << TESSALINE_CORPUS;
    // Floors of 90 files here and 80 files with transactions below keep a shrunken corpus from
    // passing with little to check.
    EXPECT_GE(files.size(), 90u);
    int filesWithTransactions = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        // Resets the engine's parsed state, so Accounts() and the row numbers below refer to this
        // file only.
        ParsedTransactionStop();
        ParsedTransactionStart();
        FileReading r;
        ASSERT_NO_THROW(r = ReadFile(file));
        // The returned count must equal the number delivered, and every delivered transaction
        // carries the reader's touched mark and its own file's name.
        EXPECT_EQ(r.result, static_cast<int>(r.items.size()));
        ASSERT_FALSE(r.calls.empty());
        EXPECT_EQ(r.calls.front(), std::make_pair(0, 0));
        EXPECT_EQ(r.calls.back(), std::make_pair(2, 0));
        std::vector<int> rows;
        for (const TParsedTransaction* t : r.items) {
            ASSERT_NE(t->Account(), nullptr);
            EXPECT_TRUE(t->isTouched());
            EXPECT_EQ(t->Account()->FileName(), fs::path(file).filename().string());
            // The reader splits each amount by sign into money in and money out, and neither part
            // is ever negative.
            EXPECT_GE(t->AmountIn(), 0);
            EXPECT_GE(t->AmountOut(), 0);
            rows.push_back(t->Row());
        }
        // After sorting, the rows must be exactly 1 to n, with no gap and no duplicate, whatever
        // order delivery took.
        std::sort(rows.begin(), rows.end());
        for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], static_cast<int>(i + 1));
        // Only accounts that received transactions are left (no card split in the corpus).
        for (const TParsedAccount* a : Accounts()) EXPECT_TRUE(a->HasTransactions());
        if (r.result > 0) ++filesWithTransactions;
    }
    EXPECT_GE(filesWithTransactions, 80);
}

TEST_F(OFXCorpus, AnsiFileFallsBackToTheCodePage) {
    const int saved = platform::AnsiCodePage();
    // Code page 1252 is forced, so bytes that are not UTF-8 decode the same on every machine. The
    // saved page is restored before any ASSERT could end the test early.
    platform::SetAnsiCodePage(1252);
    FileReading r = ReadFile(Data("ofx_cp1252_bank.qfx"));
    platform::SetAnsiCodePage(saved);
    ASSERT_EQ(r.result, 1);
    const TParsedTransaction& t = *r.items[0];
    // The expected texts are UTF-8: the reader converted the file's single-byte characters through
    // the code page.
    EXPECT_EQ(t.Payee(), "Caf\xC3\xA9 M\xC3\xA9tro \xE2\x82\xACuro");
    EXPECT_EQ(t.Memo(),
              "Paiement 5\xE2\x82\xAC \xE2\x80\x94 d\xC3\xA9"
              "bit");
    EXPECT_EQ(t.AmountOut(), 20.0);
    EXPECT_EQ(t.Date(), Day(2022, 10, 19, 12));
    EXPECT_EQ(t.GetAccountID(), "999-12345-0055666-EOP");
    EXPECT_EQ(t.Account()->FileName(), "ofx_cp1252_bank.qfx");
}

TEST_F(OFXCorpus, InvestmentActionsAndSecurities) {
    FileReading r = ReadFile(Data("ofx_investments.ofx"));
    ASSERT_EQ(r.result, 6);
    std::vector<std::string> actions;
    for (const TParsedTransaction* t : r.items) actions.emplace_back(t->InvestmentAction());
    // The sixth transaction has no action yet still carries money in, as checked below.
    EXPECT_EQ(actions, (std::vector<std::string>{"BUYMF", "BUYSTOCK", "INCOME", "REINVEST", "SELLMF", ""}));
    const TParsedTransaction& buy = *r.items[1];
    EXPECT_EQ(buy.Quantity(), 3);
    EXPECT_EQ(buy.Price(), 181.96);
    EXPECT_EQ(buy.AmountOut(), 545.88);
    EXPECT_EQ(buy.SecurityID(), "355055155");
    EXPECT_EQ(buy.SecurityType(), "CUSIP");
    EXPECT_EQ(buy.Account()->AccountType(), 4);
    // A sale's quantity comes out negative.
    EXPECT_EQ(r.items[4]->Quantity(), -1000);
    EXPECT_EQ(r.items[5]->AmountIn(), 1234.56);
}

TEST_F(OFXCorpus, TwoXmlStatementsGiveTwoAccounts) {
    FileReading r = ReadFile(Data("ofx_two_accounts_xml.ofx"));
    ASSERT_EQ(r.result, 3);
    ASSERT_EQ(Accounts().size(), 2u);
    EXPECT_EQ(Accounts()[0]->AccountID(), "546582659855");
    EXPECT_EQ(Accounts()[0]->AccountType(), 1);
    EXPECT_EQ(Accounts()[0]->TransactionCount(), 2u);
    EXPECT_EQ(Accounts()[1]->AccountID(), "21252344525548");
    // The savings statement's account gets the name SAVINGS and type 8, while the first account
    // counts only its own two transactions.
    EXPECT_EQ(Accounts()[1]->AccountName(), "SAVINGS");
    EXPECT_EQ(Accounts()[1]->AccountType(), 8);
    EXPECT_EQ(r.items[1]->Payee(), "RENT MONEY");
    EXPECT_EQ(r.items[1]->AmountIn(), 500);
}

TEST_F(OFXCorpus, OneLineDocumentNewestFirst) {
    FileReading r = ReadFile(Data("ofx_one_line.ofx"));
    ASSERT_EQ(r.result, 8);
    EXPECT_EQ(r.items[0]->Payee(), "FRAIS TRIMESTRIELS");
    EXPECT_EQ(r.items[0]->AmountOut(), 1.55);
    // Listed newest first: the ledger balance belongs to the first transaction.
    EXPECT_NEAR(r.items[0]->Balance(), 100.00, 1e-9);
    EXPECT_NEAR(r.items[1]->Balance(), 101.55, 1e-9);
    EXPECT_NEAR(r.items[7]->Balance(), 1966.10, 1e-9);
}

}  // namespace
