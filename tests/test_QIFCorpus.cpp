// The QIF reader on real files: every QIF file of the shared corpus, and a few of them
// (copied into tests/data) checked in detail.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/DateValue.h"
#include "platform/Text.h"
#include "tests/QIFReaderFixture.h"

namespace tessaline {
namespace {

namespace fs = std::filesystem;

double Ymd(int y, int m, int d) {
    double v = 0;
    EXPECT_TRUE(platform::TryEncodeDate(y, m, d, v));
    return v;
}

std::vector<std::string> CorpusQIFFiles() {
    std::vector<std::string> files;
    const fs::path root(TESSALINE_CORPUS);
    if (!fs::is_directory(root)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && platform::UpperAscii(entry.path().extension().string()) == ".QIF")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

TEST_F(QIFReaderTest, EveryCorpusFileReadsSanely) {
    const std::vector<std::string> files = CorpusQIFFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << TESSALINE_CORPUS;
    EXPECT_GE(files.size(), 40u);

    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        ParsedTransactionStart();
        DateHelperReset();
        items.clear();
        memorized.clear();
        categories.clear();
        loads.clear();

        // Rows in delivery order, both kinds of records together.
        std::vector<int> rows;
        auto keep = [&](std::vector<TParsedTransaction*>& into) {
            return [&rows, &into](TParsedTransaction* T) {
                rows.push_back(T->Row());
                into.push_back(T);
            };
        };
        const int result = TQIFParser::ParseFile(file, Load(), keep(items), ViewCategory(), keep(memorized),
                                                 nullptr, "m/d/y", "");

        EXPECT_EQ(static_cast<size_t>(result), items.size() + memorized.size());
        EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
        EXPECT_EQ(std::adjacent_find(rows.begin(), rows.end()), rows.end());
        if (!rows.empty()) {
            EXPECT_EQ(rows.front(), 1);
        }
        const auto& accounts = Accounts();
        for (const auto* list : {&items, &memorized})
            for (const TParsedTransaction* T : *list) {
                EXPECT_TRUE(T->isTouched());
                ASSERT_NE(T->Account(), nullptr);
                EXPECT_NE(std::find(accounts.begin(), accounts.end(), T->Account()), accounts.end());
                const auto& listed = T->Account()->Transactions();
                EXPECT_NE(std::find(listed.begin(), listed.end(), T), listed.end());
            }
        for (const TParsedAccount* A : accounts) EXPECT_TRUE(A->HasTransactions());
        ASSERT_FALSE(loads.empty());
        EXPECT_EQ(loads.front(), std::make_pair(0, 0));
        EXPECT_EQ(loads.back(), std::make_pair(2, 0));
    }
}

// An account list in an auto-switch block, empty sections, then two accounts each with a
// transfer to the other. The listed account and an account for the leading blank line
// are dropped; each transfer lands in its own account.
TEST_F(QIFReaderTest, CorpusAutoSwitchTransfer) {
    EXPECT_EQ(ReadFile(TESSALINE_TEST_DATA "/qif_autoswitch_transfer.qif"), 2);
    ASSERT_EQ(Accounts().size(), 2u);
    EXPECT_EQ(Accounts()[0]->AccountName(), "Checking");
    EXPECT_EQ(Accounts()[1]->AccountName(), "Savings");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->Account(), Accounts()[0]);
    EXPECT_EQ(items[0]->AmountIn(), 5);
    EXPECT_EQ(items[0]->RawCategory(), "[Savings]");
    EXPECT_EQ(std::floor(items[0]->Date()), Ymd(2009, 8, 17));
    EXPECT_EQ(items[1]->Account(), Accounts()[1]);
    EXPECT_EQ(items[1]->AmountOut(), 5);
    EXPECT_EQ(items[1]->Balance(), -5);
    EXPECT_EQ(items[1]->Row(), 2);
}

// Quicken's apostrophe year, "U" and "T" totals, and a two-part split.
TEST_F(QIFReaderTest, CorpusSplitWithApostropheDate) {
    EXPECT_EQ(ReadFile(TESSALINE_TEST_DATA "/qif_split_apostrophe_date.qif"), 1);
    ASSERT_EQ(items.size(), 1u);
    const TParsedTransaction* T = items[0];
    EXPECT_EQ(T->RawDate(), "1/ 1'00");
    EXPECT_EQ(std::floor(T->Date()), Ymd(2000, 1, 1));
    EXPECT_EQ(T->AmountOut(), 10);
    EXPECT_EQ(T->Payee(), "A Payee");
    ASSERT_TRUE(T->SplitParent());
    ASSERT_EQ(items[0]->GetSplit().size(), 2u);
    EXPECT_EQ(items[0]->GetSplitCategory(0), "[An Account]");
    EXPECT_EQ(items[0]->GetSplitAmounts(0), -9);
    EXPECT_EQ(items[0]->GetSplitCategory(1), "A Category");
    EXPECT_EQ(items[0]->GetSplitAmounts(1), -1);
}

// CR LF lines, two "!Type:Cash" headers (one account), splits with a zero part.
TEST_F(QIFReaderTest, CorpusCashSplits) {
    EXPECT_EQ(ReadFile(TESSALINE_TEST_DATA "/qif_cash_splits_crlf.qif"), 2);
    ASSERT_EQ(Accounts().size(), 1u);
    EXPECT_EQ(Accounts()[0]->AccountName(), "Cash");
    EXPECT_EQ(Accounts()[0]->AccountType(), 3);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->Payee(), "Virgil Dupras");
    EXPECT_EQ(items[0]->Cleared(), "X");
    EXPECT_EQ(items[0]->AmountOut(), 1000);
    ASSERT_EQ(items[0]->GetSplit().size(), 2u);
    EXPECT_EQ(items[0]->GetSplitAmounts(1), 0);
    EXPECT_EQ(items[1]->Memo(), "dupeGuru");
    EXPECT_NEAR(items[1]->Balance(), -981.05, 1e-9);
}

TEST_F(QIFReaderTest, CorpusEmptyFile) {
    EXPECT_EQ(ReadFile(TESSALINE_TEST_DATA "/qif_empty.qif"), 0);
    EXPECT_TRUE(Accounts().empty());
    EXPECT_EQ(loads, (std::vector<std::pair<int, int>>{{0, 0}, {2, 0}}));
}

}  // namespace
}  // namespace tessaline
