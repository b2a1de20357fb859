// The QIF file around the records: output name proposals, security blocks, the account
// list wrapper, and saving that never leaves a half-written or lost file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ConversionTestSupport.h"
#include "Unprivileged.h"
#include "app/core/QifAssembly.h"
#include "app/core/TransactionList.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Locale.h"

namespace tessaline {
namespace {

TEST(QIFFileName, ProposalKeepsTheFolderAndMarksQifInputs) {
    struct Case {
        const char* Name;
        const char* Input;
        const char* Folder;
        const char* File;
    };
    const Case cases[] = {
        {"Ofx", "/home/ann/F/statement.ofx", "/home/ann/F/", "statement.QIF"},
        {"QifGetsNew", "/home/ann/F/statement.qif", "/home/ann/F/", "statement-new.QIF"},
        {"UpperQifGetsNew", "/F/Report.QIF", "/F/", "Report-new.QIF"},
        {"TwoDots", "/F/a.b.ofx", "/F/", "a.QIF"},
        {"NoExtension", "/F/export", "/F/", "export.QIF"},
        {"NoFolder", "statement.qfx", "", "statement.QIF"},
        {"DotInFolderOnly", "/old.ofx/data", "/old.ofx/", "data.QIF"},
        {"NothingNamed", "", "", "Untitled.QIF"},
        {"FolderOnly", "/F/", "/F/", "Untitled.QIF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TQIFFileProposal p = ProposeQIFFileName(c.Input);
        EXPECT_EQ(p.Folder, c.Folder);
        EXPECT_EQ(p.FileName, c.File);
    }
}

TEST(QIFFileName, ChosenNameEndsInQifInTheLetterCaseChosen) {
    const std::pair<const char*, const char*> cases[] = {
        {"/F/out.txt", "/F/out.QIF"},        {"/F/out", "/F/out.QIF"},     {"/F/out.qif", "/F/out.qif"},
        {"/F/out.Qif", "/F/out.Qif"},        {"/F/out.QIF", "/F/out.QIF"}, {"/F.d/out", "/F.d/out.QIF"},
        {"/F/out.qif.txt", "/F/out.qif.QIF"}};
    for (const auto& [chosen, saved] : cases) EXPECT_EQ(ForceQIFExtension(chosen), saved) << chosen;
}

class QIFAssembly : public testing_support::ConversionTest<> {
  protected:
    void SetUp() override {
        ConversionTest::SetUp();
        account_ = new TParsedAccount("broker.qif");
        account_->SetAccountName("Brokerage");
        account_->SetAccountRawType("Invst");
        account_->SetAccountType(4);
    }
    void TearDown() override {
        list_.Clear();
        ConversionTest::TearDown();
    }

    TParsedTransaction* Add(const std::string& security, const std::string& ticker) {
        auto* T = new TParsedTransaction(account_);
        T->SetDate(45352);  // 2024-03-01
        T->SetAmount(-10);
        T->SetSecurityName(security);
        T->SetTicker(ticker);
        list_.Add(T);
        return T;
    }

    TParsedAccount* account_ = nullptr;
    TTransactionList list_;
};

TEST_F(QIFAssembly, OneSecurityBlockPerNameWithTickerInFirstAppearance) {
    Add("Acme Corp", "ACME");
    Add("ACME CORP", "ACM2");  // same name in other letter case: no second block
    Add("No Ticker Fund", "");
    Add("Beta Fund", "BETA");
    const std::string text = AssembleQIFText(list_, 4, "MM/DD/YYYY");  // MS Money: no account list
    const std::string expectedStart =
        "!Type:Security\nNAcme Corp\nSACME\n^\n"
        "!Type:Security\nNBeta Fund\nSBETA\n^\n"
        "!Type:Invst\nD03/01/2024\n";
    EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
    EXPECT_EQ(text.find("No Ticker Fund\nS"), std::string::npos);
}

TEST_F(QIFAssembly, AccountListWrapsOnlyWhenTheTargetTakesOne) {
    Add("", "");
    const std::string quicken2018 = AssembleQIFText(list_, 0, "");
    EXPECT_EQ(quicken2018.rfind(
                  "!Option:AutoSwitch\n!ACCOUNT\nNBrokerage\nTInvst\n^\n!Clear:AutoSwitch\n!Type:Invst\n", 0),
              0u)
        << quicken2018;
    account_->SetAccountType(1);
    account_->SetAccountRawType("Bank");
    const std::string bankForQuicken2018 = AssembleQIFText(list_, 0, "");
    EXPECT_EQ(bankForQuicken2018.rfind("!Type:Bank\n", 0), 0u) << bankForQuicken2018;
}

TEST_F(QIFAssembly, DatesKeepThePatternSeparatorsWhateverTheLocale) {
    Add("", "");
    platform::LocaleInfo dotted = platform::EnglishLocale();
    dotted.DateSeparator = ".";
    dotted.ShortDateFormat = "dd.MM.yyyy";
    platform::SetLocale(dotted);
    struct Case {
        const char* Name;
        int Target;
        const char* Chosen;
        const char* DateLine;
    };
    const Case cases[] = {
        {"ChosenSlashes", 4, "MM/DD/YYYY", "D03/01/2024\n"},
        {"ChosenDashes", 8, "YYYY-MM-DD", "D2024-03-01\n"},
        {"FixedQuickenPattern", 0, "YYYY-MM-DD", "D03/01'2024\n"},
        {"FixedMyobPattern", 6, "MM/DD/YYYY", "D01/03/24\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string text = AssembleQIFText(list_, static_cast<uint8_t>(c.Target), c.Chosen);
        EXPECT_NE(text.find(std::string("!Type:Invst\n") + c.DateLine), std::string::npos) << text;
    }
}

TEST_F(QIFAssembly, EmptyConversionWritesAnEmptyFile) {
    const std::string path = folder_.Write("out.QIF", "old content");
    ASSERT_TRUE(SaveQIFFile(list_, path, 2, "MM/DD'YYYY"));
    std::string bytes{"x"};
    ASSERT_TRUE(platform::ReadFileBytes(path, bytes));
    EXPECT_TRUE(bytes.empty());
}

// The file is written a chunk at a time: a file of several chunks, with characters the
// code page encodes, holds exactly the assembled text in the ANSI code page.
TEST_F(QIFAssembly, LargeFileIsTheAssembledTextInTheAnsiCodePage) {
    for (int i = 0; i < 20000; ++i)
        Add("Fonds \xC3\xA9t\xC3\xA9 " + std::to_string(i % 7), "F" + std::to_string(i % 7));
    const std::string path = folder_.File("large.QIF");
    ASSERT_TRUE(SaveQIFFile(list_, path, 0, "MM/DD'YYYY"));
    const std::string text = AssembleQIFText(list_, 0, "MM/DD'YYYY");
    ASSERT_GT(text.size(), size_t{1} << 20);  // more than one chunk of each stage
    std::string bytes;
    ASSERT_TRUE(platform::ReadFileBytes(path, bytes));
    EXPECT_TRUE(bytes == platform::EncodeAnsi(text, platform::AnsiCodePage()));
}

// Values are encoded as the records are written: the file is still the assembled text in the
// code page, for code pages that keep ASCII as it is and one that does not.
TEST_F(QIFAssembly, SavedFileIsTheAssembledTextInEachCodePage) {
    account_->SetAccountName("Courtage \xC3\xA9t\xC3\xA9");
    TParsedTransaction* T = Add("Fonds \xE6\xBC\xA2", "FX");
    T->SetPayee("Caf\xC3\xA9 *Nord* \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
    T->SetMemo("\xE2\x82\xAC 5 \xF0\x9F\x98\x80 bad \xFF");
    T = Add("", "");
    T->SetPayee("Market");
    for (const char* memo : {"L\xC3\xA9gumes", "Caf\xC3\xA9's"}) {
        auto* part = new TParsedTransaction(account_);
        part->SetMemo(memo);
        part->SetSplitAmount(-5);
        T->AddSplitTransaction(part);
    }
    struct Case {
        const char* Name;
        int CodePage;
    };
    const Case cases[] = {
        {"Western", 1252}, {"Cyrillic", 1251}, {"ShiftJis", 932}, {"Utf8", 65001}, {"Ebcdic", 37}};
    const std::string text = AssembleQIFText(list_, 0, "MM/DD'YYYY");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        platform::SetAnsiCodePage(c.CodePage);
        const std::string path = folder_.File(std::string(c.Name) + ".QIF");
        const bool saved = SaveQIFFile(list_, path, 0, "MM/DD'YYYY");
        platform::SetAnsiCodePage(0);
        ASSERT_TRUE(saved);
        std::string bytes;
        ASSERT_TRUE(platform::ReadFileBytes(path, bytes));
        EXPECT_EQ(bytes, platform::EncodeAnsi(text, c.CodePage));
    }
}

TEST_F(QIFAssembly, NoTargetChosenCountsAsTheFirstTarget) {
    Add("", "");
    EXPECT_EQ(AssembleQIFText(list_, QIFTargetFromIndex(-1), "YYYY-MM-DD"), AssembleQIFText(list_, 0, ""));
    EXPECT_EQ(QIFTargetFromIndex(13), 13);
}

TEST_F(QIFAssembly, FailedSaveLeavesTheOldFileAsItWas) {
    Add("", "");
    const std::string old = "!Type:Bank\nD01/01'2020\nT1.00\n^\n";
    const std::string missingFolder = folder_.File("no/such/folder/out.QIF");
    EXPECT_FALSE(SaveQIFFile(list_, missingFolder, 1, ""));
    EXPECT_FALSE(platform::FileExists(missingFolder));

    const std::string folderAsTarget = folder_.File("a-folder.QIF");
    std::filesystem::create_directory(folderAsTarget);
    EXPECT_FALSE(SaveQIFFile(list_, folderAsTarget, 1, ""));
    EXPECT_TRUE(platform::DirectoryExists(folderAsTarget));

    // A folder the writer may read but not write. Root ignores permissions, so as root the
    // save runs in a child process that has given up its privileges.
    const std::string path = folder_.Write("kept.QIF", old);
    namespace fs = std::filesystem;
    fs::permissions(folder_.Path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
    EXPECT_TRUE(RunUnprivileged([&] { return !SaveQIFFile(list_, path, 1, ""); }))
        << "the save did not fail as it should";
    fs::permissions(folder_.Path(), fs::perms::owner_all);
    std::string bytes;
    ASSERT_TRUE(platform::ReadFileBytes(path, bytes));
    EXPECT_EQ(bytes, old);
}

// Records in a row that share a day (or, for a pattern with a time, the time too) write the
// same date text; any other date gets its own (also days 16384 apart, which the writer's
// table of days keeps in one place), and a date outside the calendar zeros.
TEST_F(QIFAssembly, EachRecordWritesItsOwnDate) {
    for (double date : {45352.25, 45352.75, 45353.0, 45352.5, 45352.5 + 1.0 / 86400, -1.5, 3e6,
                        45352.25 + 16384, 45352.25 - 16384, 45352.0})
        Add("", "")->SetDate(date);
    const auto dates = [&](const std::string& pattern) {
        std::string lines;
        const std::string text = AssembleQIFText(list_, 4, pattern);
        for (size_t at = text.find("\nD"); at != std::string::npos; at = text.find("\nD", at + 1))
            lines += text.substr(at + 2, text.find('\n', at + 1) - at - 2) + "|";
        return lines;
    };
    EXPECT_EQ(dates("MM/DD/YYYY"),
              "03/01/2024|03/01/2024|03/02/2024|03/01/2024|03/01/2024|12/29/1899|00/00/0000|"
              "01/08/2069|04/23/1979|03/01/2024|");
    EXPECT_EQ(dates("DD/MMM/YYYY"),
              "01/Mar/2024|01/Mar/2024|02/Mar/2024|01/Mar/2024|01/Mar/2024|29/Dec/1899|00//0000|"
              "08/Jan/2069|23/Apr/1979|01/Mar/2024|");
    EXPECT_EQ(dates("YYYYMMDDHHNNSS"),
              "20240301060000|20240301180000|20240302000000|20240301120000|20240301120001|"
              "18991229120000|00000000000000|20690108060000|19790423060000|20240301000000|");
}

}  // namespace
}  // namespace tessaline
