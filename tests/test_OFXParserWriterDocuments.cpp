// Whole OFX documents: a bank, a card and an investment account with a security list,
// written under several versions and compared byte for byte with files written by hand;
// each account's document read by another program's reader (libofx's ofxdump); and real
// statements read, written and read again without loss.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "ConversionTestSupport.h"
#include "OFXWriterFixture.h"
#include "engine/AmountHelper.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/Text.h"
#include "platform/TextFile.h"

extern char** environ;

namespace tessaline {
namespace {

using tessaline::PrintTo;  // table rows print as their names

using namespace ofxwritertest;

// Builds the path of a test data file by joining the compile-time TESSALINE_TEST_DATA folder and
// `name` with a slash.
std::string TestData(const std::string& name) {
    return std::string(TESSALINE_TEST_DATA) + "/" + name;
}

// ------------------------------------------------------------------ the statement

TParsedTransaction* Add(const char* account, int row, double date, double amount, const char* payee,
                        const char* memo, const char* checkNum, const char* reference) {
    // Sets every field the writer reads from the arguments. The caller gets the pointer, and the
    // statement blocks hold it from then on.
    auto* T = new TParsedTransaction(account, "statement.ofx");
    T->SetRow(row);
    T->SetDate(date);
    T->SetAmount(amount);
    T->SetPayee(payee);
    T->SetMemo(memo);
    T->SetCheckNum(checkNum);
    T->SetReference(reference);
    return T;
}

// Builds a three-account statement: a checking account with three transactions, the last split in
// two; a card with one transaction whose payee holds markup-like text; and a brokerage account
// with one purchase. It also registers two securities. The blocks come back in the order bank,
// card, investment. AnotherReaderTest depends on that order, because it attaches the security list
// only to the last block.
std::vector<TOFXAccountBlock> MakeStatement() {
    std::vector<TParsedTransaction*> bank = {
        Add("Checking", 1, Moment(2024, 3, 1), 1000, "Salary ACME Corporation International Ltd", "March", "",
            "B1"),
        Add("Checking", 2, Moment(2024, 3, 5), -45.5, "", "", "1001", "B2"),
        Add("Checking", 3, Moment(2024, 3, 9, 14, 30), -30, "Caf\u00e9 Bleu", "lunch & coffee", "", "B3"),
    };
    // The split children hang off the third bank transaction, and their amounts add up to its own:
    // -20 + -10 = -30. The children carry date 0 and amount 0, and their share comes only from
    // SetSplitAmount.
    TParsedTransaction* parent = bank[2];
    for (auto [category, amount, ref] :
         {std::tuple{"Food", -20.0, "B3a"}, std::tuple{"Tips", -10.0, "B3b"}}) {
        auto* P = Add("Checking", 3, 0, 0, "", "", "", ref);
        P->SetRawCategory(category);
        P->SetSplitAmount(amount);
        parent->AddSplitTransaction(P);
    }
    // Account settings are made through the account of a block's first transaction, which is also
    // the account the block is built from at the end.
    TParsedAccount* checking = bank[0]->Account();
    checking->SetAccountID("12-34");
    checking->SetAccountType(1);
    checking->SetCurrency("usd");
    checking->SetBalance(250.75);

    std::vector<TParsedTransaction*> card = {
        Add("Visa", 4, Moment(2024, 3, 7), -80, "BOOKS <br>STORE", "", "55", "C1")};
    TParsedAccount* visa = card[0]->Account();
    visa->SetAccountID("4111");
    visa->SetAccountType(2);
    visa->SetBalance(-80);

    std::vector<TParsedTransaction*> broker = {
        Add("Broker", 5, Moment(2024, 3, 10), -500, "Buy FUND", "10 shares", "", "I1")};
    TParsedAccount* investment = broker[0]->Account();
    investment->SetAccountID("INV-9");
    // The corpus test counts account type 4 as an investment account.
    investment->SetAccountType(4);

    // Both securities go into the shared Securities() registry, which the document tests pass to
    // AddOFXDocument.
    TSecurity* fund = Securities().Add("RDG");
    fund->ID = "123456789";
    fund->TypeID = "CUSIP";
    fund->Name = "R&D Growth Fund";
    fund->Ticker = "RDG";
    TSecurity* bond = Securities().Add("XS1");
    bond->ID = "XS1";
    bond->TypeID = "ISIN";
    bond->Name = "Bond Ltd";

    return {{checking, bank}, {visa, card}, {investment, broker}};
}

// ------------------------------------------------------------------ golden documents

struct DocumentRow {
    const char* name;
    int version;
    // The test calls this after ChooseOFXVersion, so the option is set on top of the chosen
    // version.
    void (*configure)();
    const char* golden;  // in tests/data/ofx_write
};

// Each row pairs one version with at most one extra option. RowName uses `name` to label the
// instantiated test.
const DocumentRow kDocumentRows[] = {
    {"RegularWestern", kRegular, [] {}, "regular_western.ofx"},
    {"PeachTreeCloseAllTags", kPeachTree, [] { TOFXParser::SetCloseAllTags(true); },
     "peachtree_closealltags.ofx"},
    {"MSMoney99SplitsTogether", kMSMoney99, [] { TOFXParser::MakeSplitTransactionsSeparate(false); },
     "msmoney99_splits_together.ofx"},
    {"Dominio", kDominio, [] {}, "dominio.ofx"},
    {"XeroUtf8", kXero, [] { TOFXParser::SetEncoding("UTF8"); }, "xero_utf8.ofx"},
    {"YNAB", kYNAB, [] {}, "ynab.ofx"},
};

class DocumentTest : public OFXWriterTest, public ::testing::WithParamInterface<DocumentRow> {};

TEST_P(DocumentTest, MatchesTheHandWrittenFile) {
    const DocumentRow& r = GetParam();
    ChooseOFXVersion(r.version);
    r.configure();
    TOFXLines lines;
    // All three accounts go into one document, together with the security list.
    AddOFXDocument(lines, MakeStatement(), &Securities());
    // The comparison is byte for byte, so the encoding, line endings and tag closing must all
    // match the hand-written file.
    const std::string actual = EncodeOFXDocument(lines);
    std::string expected;
    // ASSERT stops the test when the hand-written file cannot be read, so nothing is compared
    // against an empty string.
    ASSERT_TRUE(platform::ReadFileBytes(TestData(std::string("ofx_write/") + r.golden), expected))
        << r.golden;
    // On a mismatch the whole written document is printed, so it can be diffed against the file.
    EXPECT_EQ(actual, expected) << "--- written ---\n" << actual;
}

INSTANTIATE_TEST_SUITE_P(Rows, DocumentTest, ::testing::ValuesIn(kDocumentRows), RowName());

// ------------------------------------------------------------------ another program's reader

struct Finished {
    bool started = false;
    // Stays -1 when the program never started, so a status of 0 always means a normal, successful
    // exit.
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string out, err;
};

// Runs argv[0] (looked up in PATH) with exactly these arguments, no shell involved; its
// standard output and error go to files in `folder`.
Finished RunProgram(const std::vector<std::string>& argv, const testing_support::TempFolder& folder) {
    // The child's output goes to files rather than pipes. The child therefore cannot block on a
    // full pipe while this process sits in waitpid.
    const std::string out = folder.File("stdout.txt"), err = folder.File("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // O_TRUNC makes each run overwrite the previous run's output in the same folder.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> args;
    // The argument strings live in `argv` for the whole call; const_cast only fits them to the
    // spawn signature.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    Finished f;
    pid_t pid = -1;
    // A nonzero result means no child was started. In that case status and output stay at their
    // defaults.
    f.started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!f.started) return f;
    int status = 0;
    // The wait is retried when a signal interrupts it; otherwise the child's status would go
    // unread.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal reports -1, so it can never pass as exit 0.
    f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The files are read only after the child has exited, so its output is complete.
    platform::ReadFileBytes(out, f.out);
    platform::ReadFileBytes(err, f.err);
    return f;
}

// The values ofxdump prints after `label` on its lines, in order.
std::vector<std::string> Printed(const std::string& text, const std::string& label) {
    std::vector<std::string> values;
    for (const std::string& line : platform::SplitLines(text))
        if (size_t at = line.find(label); at != std::string::npos)
            values.push_back(line.substr(at + label.size()));
    return values;
}

// The values of `tag` in the written lines, in order (without a closing tag).
std::vector<std::string> Written(const TOFXLines& lines, const std::string& tag) {
    std::vector<std::string> values;
    for (std::string_view line : lines.Lines()) {
        if (line.substr(0, tag.size()) != tag) continue;
        const std::string_view value = line.substr(tag.size());
        values.push_back(ConvertSpecialCharacters(std::string(value.substr(0, value.find('<')))));
    }
    return values;
}

struct ReaderRow {
    const char* name;
    int version;
    void (*configure)();
};

// Each row writes every account as its own document. Two of the rows add one writer option.
const ReaderRow kReaderRows[] = {
    {"Regular", kRegular, [] {}},
    {"CloseAllTags", kRegular, [] { TOFXParser::SetCloseAllTags(true); }},
    {"PeachTreeUtf8", kPeachTree, [] { TOFXParser::SetEncoding("UTF8"); }},
};

class AnotherReaderTest : public OFXWriterTest, public ::testing::WithParamInterface<ReaderRow> {};

// A bank, a card and an investment statement, one account each (the last with the security
// list), each read by libofx: no error, and every record and security as written.
TEST_P(AnotherReaderTest, ReadsEveryRecordOfEachAccountsDocument) {
    testing_support::TempFolder folder;
    ChooseOFXVersion(GetParam().version);
    GetParam().configure();
    const std::vector<TOFXAccountBlock> accounts = MakeStatement();
    for (size_t i = 0; i < accounts.size(); ++i) {
        SCOPED_TRACE(accounts[i].Account->AccountName());
        // The security list goes only into the last account's document. The count check below
        // expects zero securities for every other account.
        const bool last = i + 1 == accounts.size();
        TOFXLines lines;
        AddOFXDocument(lines, {accounts[i]}, last ? &Securities() : nullptr);
        // Every iteration reuses the same file name in the same folder, overwriting the previous
        // account's document.
        const std::string path = folder.Write("statement.ofx", EncodeOFXDocument(lines));
        const Finished dump = RunProgram({"ofxdump", path}, folder);
        // GTEST_SKIP returns from the whole test, so no account is checked when the program is
        // absent.
        if (!dump.started)
            GTEST_SKIP() << "ofxdump is not installed (Debian package \"ofx\"): no second reader";
        EXPECT_EQ(dump.status, 0) << dump.err;
        // Error text on standard error is checked separately from the exit status.
        EXPECT_EQ(dump.err.find("ERROR"), std::string::npos) << dump.err;
        const std::vector<std::string> fitids = Written(lines, "<FITID>");
        // Without this check, an empty list on both sides would pass the comparison below.
        EXPECT_FALSE(fitids.empty());
        // The written FITIDs must come back complete and in the order they were written.
        EXPECT_EQ(Printed(dump.out, "Financial institution's ID for this transaction: "), fitids);
        EXPECT_EQ(Printed(dump.out, "Name of the security: ").size(), last ? Securities().Count() : 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, AnotherReaderTest, ::testing::ValuesIn(kReaderRows), RowName());

// ------------------------------------------------------------------ round trip over the corpus

// What a comparison needs of one transaction, kept after its engine is gone.
struct Seen {
    // Everything is kept as text, so amounts compare at two decimals and dates to the second.
    std::string date, amount, reference, checkNum, payee, memo;
};
using SeenAccounts = std::vector<std::vector<Seen>>;

// Formats a date as fourteen digits down to the second. For example, 9 March 2024 14:30 gives
// "20240309143000".
std::string DateText(double d) {
    return platform::FormatDateTime("YYYYMMDDHHNNSS", d);
}

// The names in the security registry, in its order, as the writer writes them (cut to 255).
std::vector<std::string> SecurityNames() {
    std::vector<std::string> names;
    for (size_t i = 0; i < Securities().Count(); ++i)
        names.push_back(platform::LeftChars(Securities().At(i)->Name, 255));
    return names;
}

// Reads `lines` into a fresh engine: per account with transactions, in creation order.
std::vector<std::vector<TParsedTransaction*>> Read(const std::vector<std::string>& lines) {
    std::vector<TParsedTransaction*> delivered;
    TOFXParser::ParseStrings(
        lines, "statement.ofx", [](int, int) { return true; },
        [&](TParsedTransaction* T) { delivered.push_back(T); });
    std::vector<std::vector<TParsedTransaction*>> byAccount;
    std::vector<TParsedAccount*> order;
    for (TParsedTransaction* T : delivered) {
        size_t i = 0;
        while (i < order.size() && order[i] != T->Account()) ++i;  // a handful of accounts
        if (i == order.size()) {
            order.push_back(T->Account());
            byAccount.emplace_back();
        }
        byAccount[i].push_back(T);
    }
    return byAccount;
}

class CorpusRoundTrip : public OFXWriterTest {};

TEST_F(CorpusRoundTrip, WrittenStatementsReadBackWithoutLoss) {
    const std::filesystem::path corpus(TESSALINE_CORPUS);
    // The test is skipped, not failed, when the corpus folder does not exist.
    if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no corpus";
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(corpus)) {
        // The extension is upper-cased first, so ".ofx" and ".Qfx" match too.
        const std::string ext = platform::UpperAscii(e.path().extension().string());
        if (e.is_regular_file() && (ext == ".OFX" || ext == ".QFX" || ext == ".QBO"))
            files.push_back(e.path());
    }
    // Directory iteration order is unspecified; sorting keeps the file order, and so each
    // failure's trace, the same from run to run.
    std::sort(files.begin(), files.end());
    // Guards against a corpus that exists but holds too few statements to mean anything.
    ASSERT_GT(files.size(), 20u);

    size_t statements = 0, transactions = 0, securities = 0, investmentAccounts = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        ParsedTransactionStop();
        // Stopping and starting again gives each file a fresh engine before it is first read.
        ParsedTransactionStart();
        platform::TextFile text;
        // Files are loaded as code page 1252. A file that fails to load is skipped and not
        // counted.
        if (text.Load(file.string(), 1252) != platform::TextLoad::Ok) continue;
        const std::vector<std::string> source = platform::SplitLines(text.Text());
        const auto first = Read(source);
        // A file with no transactions is skipped and not counted as a statement.
        if (first.empty()) continue;

        // Write every account in order; keep what the writer shaped from its own lines.
        TOFXLines lines;
        // The document is assembled piece by piece instead of through AddOFXDocument, so each
        // transaction's own lines can be found from the line count before it was written.
        TOFXParser::AddOFXHeader(lines, "");
        SeenAccounts expected;
        for (const auto& list : first) {
            TParsedAccount* A = list.front()->Account();
            if (A->AccountType() == 4) ++investmentAccounts;
            TOFXParser::AddAccountTypeHeader(lines, A);
            TOFXParser::AddAccountHeader(lines, A);
            expected.emplace_back();
            for (TParsedTransaction* T : list) {
                const size_t from = lines.Count();
                TOFXParser::AddTransaction(lines, T);
                // A date of 0 is written as kNow, so kNow is what the reader must return. The
                // reference starts as the transaction's own; when that is empty it is filled from
                // the FITID the writer produced.
                Seen s{DateText(T->Date() == 0 ? kNow : T->Date()),
                       platform::FormatFloat("0.00", T->Amount()),
                       std::string(T->Reference()),
                       "",
                       "",
                       ""};
                const auto written = lines.Lines();
                for (size_t i = from; i < written.size(); ++i) {
                    const std::string line(written[i]);
                    // The value is everything after the tag up to the end of the line.
                    auto value = [&](const char* tag) { return line.substr(std::string(tag).size()); };
                    if (line.rfind("<CHECKNUM>", 0) == 0)
                        s.checkNum = ConvertSpecialCharacters(value("<CHECKNUM>"));
                    if (line.rfind("<NAME>", 0) == 0) s.payee = ConvertSpecialCharacters(value("<NAME>"));
                    if (line.rfind("<MEMO>", 0) == 0) s.memo = ConvertSpecialCharacters(value("<MEMO>"));
                    // Only the first FITID written counts, and only when the transaction had no
                    // reference of its own.
                    if (line.rfind("<FITID>", 0) == 0 && s.reference.empty()) s.reference = value("<FITID>");
                }
                expected.back().push_back(s);
            }
            TOFXParser::AddAccountFooter(lines, A);
            TOFXParser::AddAccountTypeFooter(lines, A);
        }
        // The security list comes after every account, and the names are taken once it has been
        // written.
        TOFXParser::OFXSecurities(lines, Securities());
        TOFXParser::AddOFXFooter(lines);
        const std::vector<std::string> names = SecurityNames();

        ParsedTransactionStop();
        // The engine is restarted again, so the second read starts empty.
        ParsedTransactionStart();
        const auto again = Read(platform::SplitLines(lines.Text()));
        EXPECT_EQ(SecurityNames(), names);
        securities += names.size();
        // The account count must match before the lists are indexed by position below.
        ASSERT_EQ(again.size(), expected.size());
        for (size_t a = 0; a < again.size(); ++a) {
            ASSERT_EQ(again[a].size(), expected[a].size()) << "account " << a;
            for (size_t i = 0; i < again[a].size(); ++i) {
                const TParsedTransaction* T = again[a][i];
                const Seen& e = expected[a][i];
                SCOPED_TRACE("account " + std::to_string(a) + ", transaction " + std::to_string(i));
                EXPECT_EQ(DateText(T->Date()), e.date);
                EXPECT_EQ(platform::FormatFloat("0.00", T->Amount()), e.amount);
                EXPECT_EQ(T->Reference(), e.reference);
                EXPECT_EQ(T->CheckNum(), e.checkNum);
                // The reader's memo enhancement sees what the writer shaped.
                TParsedTransaction shaped;
                shaped.SetPayee(e.payee);
                shaped.SetMemo(e.memo);
                shaped.EnhanceMemo();
                EXPECT_EQ(T->Payee(), shaped.Payee());
                EXPECT_EQ(T->Memo(), shaped.Memo());
            }
            transactions += again[a].size();
        }
        ++statements;
    }
    // RecordProperty adds these counts to the test's XML report.
    RecordProperty("statements", static_cast<int>(statements));
    RecordProperty("transactions", static_cast<int>(transactions));
    RecordProperty("securities", static_cast<int>(securities));
    RecordProperty("investment accounts", static_cast<int>(investmentAccounts));
    // These floors make sure the corpus actually exercised investment accounts and securities, not
    // only bank statements.
    EXPECT_GT(statements, 20u);
    EXPECT_GT(transactions, 200u);
    EXPECT_GT(securities, 20u);
    EXPECT_GT(investmentAccounts, 10u);
}

}  // namespace
}  // namespace tessaline
