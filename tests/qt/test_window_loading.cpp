// Loading statements into the window: Browse with several files, failures per file, the
// reload on an encoding change, the sign flip, the grid's cell texts, and the account
// mapping rows with what they remember.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <stdexcept>

#include "WindowTestSupport.h"
#include "app/core/StringConstantsFNC.h"
#include "app/core/TransactionValues.h"
#include "engine/ParsedTransactionColumnNames.h"

namespace tessaline {
namespace {

using testing_support::TestData;
using testing_support::WindowTest;

class LoadingTest : public WindowTest {
  protected:
    // What the Source tab shows when the user turns to it; the grid's tab comes back after.
    std::string Source() {
        form_->tcMain->setCurrentWidget(form_->tsSource);
        std::string text = form_->meSource->toPlainText().toStdString();
        form_->tcMain->setCurrentWidget(form_->tsTransactions);
        return text;
    }
    std::string FileNameShown() const { return form_->edFileName->text().toStdString(); }
    size_t MappingRows() const { return form_->accountMappingLayouts.size(); }
};

const std::string kBank = TestData("conversion_bank_sgml.ofx");  // 3 transactions, 1 account
const std::string kCard = TestData("conversion_card_xml.qfx");   // 3 transactions, 1 account
const std::string kTwoAccounts = TestData("conversion_two_accounts_alternating.qif");  // 3, 2 after merging
const std::string kSplits = TestData("conversion_splits_cp1252.qif");  // 4, CP1252, split parts
const std::string kBroker = TestData("qif_bank_and_broker_security_named_twice.qif");

TEST_F(LoadingTest, TwoFilesGatherInOneGridAndTheLastOneIsShown) {
    Open();
    Browse({kBank, kCard});
    EXPECT_EQ(form_->GridRowCount(), 6);
    EXPECT_EQ(form_->grTransactions->model()->rowCount(), 6);
    EXPECT_EQ(Cell(0, "Amount"), "-42.17");     // the bank file first
    EXPECT_EQ(Cell(5, "Amount"), "-1,234.56");  // the card file last
    EXPECT_EQ(MappingRows(), 2u);
    EXPECT_EQ(FileNameShown(), kCard);
    EXPECT_NE(Source().find("<CCACCTFROM>"), std::string::npos);
    EXPECT_EQ(Source().find("<BANKACCTFROM>"), std::string::npos);
    EXPECT_TRUE(dialogs_.Messages.empty());
    EXPECT_EQ(form_->OpenDialog1.FileName, kBank);  // the dialog's file name: the first chosen

    // Cancelling the next dialog keeps everything.
    dialogs_.OpenReplies.push_back(std::nullopt);
    form_->btBrowse->click();
    EXPECT_EQ(dialogs_.OpenRequests.size(), 2u);
    EXPECT_EQ(form_->GridRowCount(), 6);
    EXPECT_EQ(MappingRows(), 2u);
    EXPECT_EQ(FileNameShown(), kCard);

    // A new choice starts afresh; the File menu's Browse does the same as the button.
    dialogs_.OpenReplies.push_back(std::vector<std::string>{kTwoAccounts});
    form_->MenuItem5->trigger();
    EXPECT_EQ(form_->GridRowCount(), 3);
    EXPECT_EQ(MappingRows(), 2u);
    EXPECT_EQ(form_->Conversion().Transactions().Count(), 3u);
}

TEST_F(LoadingTest, WesternCodePageFileLoadsThroughTheFallback) {
    Open();
    Browse({kSplits});
    EXPECT_TRUE(dialogs_.Messages.empty());
    EXPECT_EQ(form_->GridRowCount(), 4);
    EXPECT_EQ(Cell(0, "Memo"), "Weekly shop, café");
    EXPECT_EQ(Cell(3, "Name"), "Stadtwerke Köln");
    EXPECT_NE(Source().find("Stadtwerke Köln"), std::string::npos);
}

// The encoding box names the code page of a statement that is not UTF-8; a change reads
// the file again in the new choice.
TEST_F(LoadingTest, EncodingBoxChoosesTheCodePageOfAFileThatIsNotUtf8) {
    Open();
    form_->cbOFXEncoding->setCurrentText("Polish");
    Browse({TestData("loading_polish_cp1250.qif")});
    EXPECT_TRUE(dialogs_.Messages.empty());
    EXPECT_EQ(Cell(0, "Name"), "Sklep Spożywczy Łódź");
    EXPECT_NE(Source().find("Zakupy żółte"), std::string::npos);
    form_->cbOFXEncoding->setCurrentText("Western (ANSI)");
    EXPECT_EQ(Cell(0, "Name"), "Sklep Spo¿ywczy £ódŸ");
}

TEST_F(LoadingTest, MissingFileAsksForARenameAndEmptiesTheSource) {
    Open();
    const std::string missing = folder_.File("Kontoauszug März.ofx");
    Browse({kBank, missing});
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{SRenameAccentedFile});
    EXPECT_EQ(Source(), "");
    EXPECT_EQ(FileNameShown(), missing);
    EXPECT_EQ(form_->GridRowCount(), 3);  // the first file's transactions stay
    EXPECT_EQ(MappingRows(), 1u);
}

TEST_F(LoadingTest, FileNoEncodingReadsIsSkippedAndTheNextOneIsRead) {
    Open();
    // Not UTF-8, and 0xFF is no character of the Hebrew code page.
    form_->cbOFXEncoding->setCurrentText("Hebrew");
    const std::string broken = folder_.Write("broken.qif", "!Type:Bank\nPCaf\xFF\n");
    Browse({kBank, broken, kCard});
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{SCouldNotLoadFile + broken});
    EXPECT_EQ(form_->GridRowCount(), 6);
    EXPECT_EQ(MappingRows(), 2u);
    EXPECT_EQ(FileNameShown(), kCard);
}

// A statement cut short: one notice naming the file as the other loading messages do; what
// was read is shown and the next file is still read.
TEST_F(LoadingTest, StatementCutShortGivesOneNoticeAndKeepsWhatWasRead) {
    Open();
    const std::string cut = TestData("ofx_cut_inside_second_transaction.ofx");
    Browse({cut, kCard});
    ASSERT_EQ(dialogs_.Messages.size(), 1u);
    EXPECT_EQ(dialogs_.Messages[0].Text,
              "The file " + cut + " ends before its statement is complete; 1 transactions were read.");
    EXPECT_EQ(dialogs_.Messages[0].Flags, 64);
    EXPECT_EQ(form_->GridRowCount(), 1 + 3);
    EXPECT_EQ(MappingRows(), 2u);
}

TEST_F(LoadingTest, UnknownExtensionShowsTheTextAndAddsNothing) {
    Open();
    const std::string csv = folder_.Write("statement.csv", "Date,Amount\n2024-01-01,5.00\n");
    Browse({kBank, csv});
    EXPECT_TRUE(dialogs_.Messages.empty());
    EXPECT_EQ(Source(), "Date,Amount\n2024-01-01,5.00\n");
    EXPECT_EQ(FileNameShown(), csv);
    EXPECT_EQ(form_->GridRowCount(), 3);
    EXPECT_EQ(MappingRows(), 1u);
}

// A huge statement: every transaction reaches the grid, the Source tab shows its first
// 100,000 lines and says how many more there are.
TEST_F(LoadingTest, HugeFileShowsTheStartOfItsText) {
    Open();
    std::string text;
    for (int i = 0; i < 25001; ++i) text += "D01/02/2024\nT-1.00\nPX\n^\n";  // 100,004 lines
    Browse({folder_.Write("huge.qif", text)});
    EXPECT_EQ(form_->GridRowCount(), 25001);
    const std::string source = Source();
    EXPECT_EQ(std::count(source.begin(), source.end(), '\n'), 100001);
    EXPECT_EQ(source.substr(source.size() - 53), "^\n[... 4 more lines of this file are not shown here]\n");
}

// A file of one line of 5 MB (a statement may be that): the Source tab shows its first
// 256 KB and says that the rest of the line is not shown.
TEST_F(LoadingTest, OneLineFileShowsTheStartOfItsLine) {
    Open();
    const std::string line = "Date,Amount," + std::string(size_t{5} << 20, 'x');
    Browse({folder_.Write("one line.csv", "Date,Amount\n" + line)});
    EXPECT_EQ(Source(), "Date,Amount\n" + line.substr(0, size_t{256} << 10) +
                            "\n[... the rest of this line is not shown here]\n");
    Browse({folder_.Write("one line and more.csv", "Date,Amount\n" + line + "\n1\n2")});
    EXPECT_EQ(Source(),
              "Date,Amount\n" + line.substr(0, size_t{256} << 10) +
                  "\n[... the rest of this line and 2 more lines of this file are not shown here]\n");
}

// A file read anew replaces whatever the memo held, typed or read: it starts at the top,
// unchanged, with nothing to undo, and the text typed before keeps no format of its own. So
// it is whether the Source tab is shown during the reading or turned to after it (a hidden
// memo is filled when its tab is shown).
TEST_F(LoadingTest, SourceTabStartsAfreshAtTheTopOfTheFileRead) {
    Open();
    QPlainTextEdit* memo = form_->meSource;
    for (QWidget* tabWhileReading : {form_->tsSource, form_->tsTransactions}) {
        // Read as it stands (UTF-8), and decoded (CP1252).
        for (const auto& [file, shown] :
             {std::pair{kBank, "<BANKACCTFROM>"}, std::pair{kSplits, "Stadtwerke Köln"}}) {
            SCOPED_TRACE(file + (tabWhileReading == form_->tsSource ? ", Source tab shown" : ", grid shown"));
            form_->tcMain->setCurrentWidget(form_->tsSource);
            memo->moveCursor(QTextCursor::End);
            memo->insertPlainText("typed\n");
            ASSERT_TRUE(memo->document()->isUndoAvailable());
            ASSERT_TRUE(memo->document()->isModified());
            form_->tcMain->setCurrentWidget(tabWhileReading);
            Browse({file});
            form_->tcMain->setCurrentWidget(form_->tsSource);
            EXPECT_EQ(memo->textCursor().position(), 0);
            EXPECT_FALSE(memo->textCursor().hasSelection());
            EXPECT_FALSE(memo->document()->isUndoAvailable());
            EXPECT_FALSE(memo->document()->isModified());
            const std::string source = memo->toPlainText().toStdString();
            EXPECT_EQ(memo->document()->blockCount(), std::count(source.begin(), source.end(), '\n') + 1);
            EXPECT_EQ(source.find("typed"), std::string::npos);
            EXPECT_NE(source.find(shown), std::string::npos);
        }
    }
}

// An error raised inside a reader is shown with the file's name; what was delivered
// before it stays, is counted by the grid and mapped, and the next file is still read.
TEST_F(LoadingTest, ReaderErrorKeepsWhatWasDeliveredAndGoesOn) {
    Open();
    bool thrown = false;
    form_->Conversion().SetProgressHook([&](int loadmode, int progress) {
        if (!thrown && loadmode == 1 && progress >= 2) {
            thrown = true;
            throw std::runtime_error("disk on fire");
        }
    });
    Browse({kTwoAccounts, kCard});
    ASSERT_EQ(dialogs_.Messages.size(), 1u);
    EXPECT_NE(dialogs_.Messages[0].Text.find(kTwoAccounts), std::string::npos);
    EXPECT_NE(dialogs_.Messages[0].Text.find("disk on fire"), std::string::npos);
    EXPECT_EQ(form_->GridRowCount(), 2 + 3);
    EXPECT_EQ(MappingRows(), 3u);
    EXPECT_EQ(MappingEdit(1)->text(), QString("Holiday Card"));
}

TEST_F(LoadingTest, EncodingChangeReloadsEveryFileOfTheLastLoadInOrder) {
    Open();
    Browse({kTwoAccounts, kBank, kCard});
    EXPECT_EQ(form_->GridRowCount(), 9);
    EXPECT_EQ(MappingRows(), 4u);
    const std::string first = Cell(0, "Amount");
    const std::string last = Cell(8, "Amount");
    form_->cbOFXEncoding->setCurrentIndex(2);
    EXPECT_EQ(form_->GridRowCount(), 9);
    EXPECT_EQ(Cell(0, "Amount"), first);
    EXPECT_EQ(Cell(8, "Amount"), last);
    EXPECT_EQ(Cell(3, "Amount"), "-42.17");  // the bank file second, as loaded
    EXPECT_EQ(MappingRows(), 4u);
    EXPECT_EQ(FileNameShown(), kCard);
    // A name typed since the load comes back alone.
    form_->edFileName->setText(QString::fromStdString(kBank));
    form_->cbOFXEncoding->setCurrentIndex(1);
    EXPECT_EQ(form_->GridRowCount(), 3);
    EXPECT_EQ(MappingRows(), 1u);
    // With an empty file name there is nothing to reload.
    form_->edFileName->clear();
    form_->cbOFXEncoding->setCurrentIndex(0);
    EXPECT_EQ(form_->GridRowCount(), 3);
}

// Reading shows the busy cursor, and a new load starts at the grid's first row and column.
TEST_F(LoadingTest, LoadShowsTheBusyCursorAndTheGridsTopLeft) {
    Open();
    form_->resize(600, 400);
    form_->show();
    Browse({kTwoAccounts});
    form_->grTransactions->horizontalScrollBar()->setValue(
        form_->grTransactions->horizontalScrollBar()->maximum());
    ASSERT_GT(form_->grTransactions->horizontalScrollBar()->value(), 0);
    std::vector<Qt::CursorShape> shapes;
    form_->Conversion().SetProgressHook([&](int, int) {
        const QCursor* c = QApplication::overrideCursor();
        shapes.push_back(c ? c->shape() : Qt::ArrowCursor);
    });
    Browse({kBank});
    ASSERT_FALSE(shapes.empty());
    EXPECT_TRUE(
        std::all_of(shapes.begin(), shapes.end(), [](Qt::CursorShape s) { return s == Qt::WaitCursor; }));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(form_->grTransactions->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(form_->grTransactions->verticalScrollBar()->value(), 0);
}

// The hidden date order box chooses the order the reader reads dates in.
TEST_F(LoadingTest, FilesAreReadWithTheDateOrderTheHiddenBoxShows) {
    Open();
    const std::string file = folder_.Write("dmy.qif", "!Type:Bank\nD05/03/2017\nT-1.00\n^\n");
    Browse({file});
    EXPECT_EQ(Cell(0, "Date"), "2017-May-03");
    form_->cbQIFDateFormat->setCurrentIndex(1);
    Browse({file});
    EXPECT_EQ(Cell(0, "Date"), "2017-Mar-05");
}

TEST_F(LoadingTest, ChangeAmountSignTwiceRestoresEveryAmountAndSplit) {
    Open();
    Browse({kSplits, kBroker});
    const std::vector<std::string> columns = {"Amount",  "Deposit", "Withdrawal",        "Split 1",
                                              "Split 2", "Price",   "Quantity of Shares"};
    auto snapshot = [&] {
        std::vector<std::string> cells;
        for (int row = 0; row < form_->GridRowCount(); ++row)
            for (const auto& c : columns) cells.push_back(Cell(row, c));
        return cells;
    };
    const auto before = snapshot();
    form_->btChangeAmountSign->click();
    EXPECT_EQ(Cell(0, "Amount"), "125.40");
    EXPECT_EQ(Cell(0, "Deposit"), "125.40");
    EXPECT_EQ(Cell(0, "Withdrawal"), "");
    EXPECT_EQ(Cell(0, "Split 1"), "100.40");
    EXPECT_EQ(Cell(0, "Split 2"), "25.00");
    EXPECT_EQ(Cell(1, "Amount"), "-1,500.00");
    EXPECT_EQ(Cell(1, "Withdrawal"), "1,500.00");
    EXPECT_EQ(Cell(5, "Split 1"), "-1,000.00");
    EXPECT_EQ(Cell(6, "Price"), "12.500000");  // prices and quantities keep their sign
    form_->btChangeAmountSign->click();
    EXPECT_EQ(snapshot(), before);
}

TEST_F(LoadingTest, CellTexts) {
    Open();
    const std::string file =
        folder_.Write("rent.qif",
                      "!Type:Bank\nD03/05/2017\nN77\nT-1234.50\nPRENT\nMMarch\nLHousing\n^\n"
                      "D03/06/2017\nT20.00\nPREFUND\nC*\n^\n");
    Browse({file, kBroker});
    const struct {
        int Row;
        const char* Column;
        const char* Text;
    } cells[] = {
        {0, "Row #", "1"},
        {0, "Date", "2017-Mar-05"},
        {0, "Amount", "-1,234.50"},
        {0, "Withdrawal", "1,234.50"},
        {0, "Deposit", ""},
        {0, "Name", "RENT"},
        {0, "Memo", "March"},
        {0, "Category", "Housing"},
        {0, "Doc #", "77"},
        {0, "Account Name", "Bank"},
        {0, "Account Type", "Bank"},
        {0, "Split 1", "0.00"},
        {1, "Row #", "2"},
        {1, "Deposit", "20.00"},
        {1, "Withdrawal", ""},
        {1, "Cleared", "*"},
        // A security named without a ticker gets the ticker from the registry on loading,
        // whatever the letter case of its name.
        {4, "Security Name", "Acme Corp"},
        {4, "Ticker", "ACME"},
        {4, "Price", "12.500000"},
        {4, "Quantity of Shares", "100.000000"},
        {4, "Investment Action", "Buy"},
        {5, "Security Name", "acme corp"},
        {5, "Ticker", "ACME"},
    };
    for (const auto& c : cells) EXPECT_EQ(Cell(c.Row, c.Column), c.Text) << c.Row << " " << c.Column;
    // Outside the grid: nothing.
    EXPECT_EQ(form_->grTransactionsGetValue(0, 99), "");
    EXPECT_EQ(form_->grTransactionsGetValue(26, 0), "");
    std::string cell;
    form_->grTransactions2GetCellData(2, 0, cell);
    EXPECT_EQ(cell, "-1,234.50");
    // The model hands the grid the same texts, numbers right-aligned.
    auto* model = form_->grTransactions->model();
    EXPECT_EQ(model->data(model->index(0, 2), Qt::DisplayRole).toString(), QString("-1,234.50"));
    EXPECT_TRUE(model->data(model->index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                Qt::AlignRight);
}

// Column numbers are compared with the index variables as integers: 255 is "no column"
// and 256 is not column 0.
TEST_F(LoadingTest, ColumnNumbersOutsideTheGridMatchNothing) {
    Open();
    TParsedTransaction T;
    T.SetAmountIn(5);
    EXPECT_EQ(GetTransactionValue(idxDate, &T, ""), "1899-Dec-30");  // a date never set
    EXPECT_EQ(GetTransactionValue(idxDate, &T, "DD/MM/YYYY"), "30/12/1899");
    EXPECT_EQ(GetTransactionValue(idxDeposit, &T, ""), "5.00");
    ASSERT_EQ(idxRowNumber, 0);
    ASSERT_EQ(idxEntryNo, NoColumn);
    for (int n : {-1, 26, 255, 256, 256 + 2}) EXPECT_EQ(GetTransactionValue(n, &T, ""), "") << n;
    EXPECT_EQ(GetTransactionValue(0, nullptr, ""), "");
}

TEST_F(LoadingTest, GivenFormatWritesAmountsWithoutGrouping) {
    Open();
    Browse({kCard});
    std::vector<std::string> values;
    form_->TransactionColumnValues(2, values);
    ASSERT_EQ(values.size(), 26u);
    EXPECT_EQ(values[2], "-1234.56");
    EXPECT_EQ(values[1], "2024-Feb-20");           // no input date order chosen
    form_->cbInputDateFormat->setCurrentIndex(1);  // "D/M/Y": day first
    form_->TransactionColumnValues(2, values);
    EXPECT_EQ(values[1].rfind("20/2", 0), 0u) << values[1];
    std::vector<std::string> headers;
    form_->TransactionColumns(headers);
    EXPECT_EQ(headers, form_->ColumnNames());
    form_->PrepareTransactionView(form_->PrepareTransactionList()[2], values, false);
    EXPECT_EQ(values.size(), 25u);
    EXPECT_EQ(values[1], "-1,234.56");
}

// ---------------------------------------------------------------- mapping rows

// A card account without a name, a named bank account and a nameless bank account.
constexpr const char* kThreeAccounts =
    "!Account\nTCCard\n^\n!Type:CCard\nD02/01/2024\nT-5.00\nPKIOSK\n^\n"
    "!Account\nNSavings Jar\nTBank\n^\n!Type:Bank\nD02/02/2024\nT7.00\nPINTEREST\n^\n"
    "!Account\nTBank\n^\n!Type:Bank\nD02/03/2024\nT-1.00\nPFEE\n^\n";
constexpr const char* kHeaderless = "D02/04/2024\nT-2.00\nPKIOSK\n^\n";

struct RowView {
    std::string Label, Name, Type;
    bool operator==(const RowView&) const = default;
};
std::ostream& operator<<(std::ostream& os, const RowView& r) {
    return os << "{" << r.Label << " | " << r.Name << " | " << r.Type << "}";
}

class MappingTest : public LoadingTest {
  protected:
    std::vector<RowView> Rows() const {
        std::vector<RowView> rows;
        for (int n = 0; n < static_cast<int>(form_->accountMappingLayouts.size()); ++n) {
            auto* label = form_->findChild<QLabel*>(QString("laAccountMapping%1").arg(n));
            rows.push_back({label->text().toStdString(), MappingEdit(n)->text().toStdString(),
                            MappingCombo(n)->currentText().toStdString()});
        }
        return rows;
    }
};

// A label wider than the panel is elided (whole as its tooltip); the name edit and the type
// box stay whole inside the panel.
TEST_F(MappingTest, LongLabelIsElidedAndTheRowFitsThePanel) {
    Open();
    form_->show();
    const std::string label = "Visa Platinum Rewards 4111111111111111 Premium Travel Card";
    Browse({folder_.Write("long.qif",
                          "!Account\nN" + label + "\nTCCard\n^\n!Type:CCard\nD02/01/2024\nT-5.00\nPX\n^\n")});
    QCoreApplication::processEvents();
    auto* shown = form_->findChild<QLabel*>("laAccountMapping0");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->toolTip().toStdString(), label);
    EXPECT_NE(shown->text().toStdString(), label);
    EXPECT_TRUE(shown->text().endsWith(QChar(0x2026)));
    const QWidget* viewport = form_->ScrollboxMap->viewport();
    for (QWidget* w : {static_cast<QWidget*>(shown), static_cast<QWidget*>(MappingEdit(0)),
                       static_cast<QWidget*>(MappingCombo(0))}) {
        const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
        EXPECT_TRUE(viewport->rect().contains(r)) << w->objectName().toStdString();
    }
}

TEST_F(MappingTest, AccountsWithTheSameLabelShareOneRow) {
    Open();
    Browse({kTwoAccounts});
    EXPECT_EQ(Rows(), (std::vector<RowView>{{"Everyday", "Everyday", "Bank"},
                                            {"Holiday Card", "Holiday Card", "CCard"}}));
    EXPECT_EQ(Cell(2, "Account Name"), "Everyday");  // moved out of "everyday"
    ASSERT_NE(form_->AccountMappingLabel, nullptr);
    EXPECT_EQ(form_->AccountMappingLabel->text(), QString("Map Account Names:"));
    EXPECT_EQ(form_->mappedAccounts().size(), 2u);
}

TEST_F(MappingTest, NamelessAccountsGetNamesByTypeAndRow) {
    Open();
    Browse({folder_.Write("three.qif", kThreeAccounts)});
    EXPECT_EQ(Rows(), (std::vector<RowView>{{"CCard", "CreditCard", "CCard"},
                                            {"Savings Jar", "Savings Jar", "Bank"},
                                            {"Bank", "Checking2", "Bank"}}));
    // Making the rows stored nothing.
    EXPECT_FALSE(ReadSettings().SectionExists("main"));
}

// A generated name becomes part of the account's label, so a nameless account of a later
// file gets a row of its own.
TEST_F(MappingTest, GeneratedNameKeepsALaterNamelessAccountApart) {
    Open();
    Browse({folder_.Write("a.qif", kHeaderless), folder_.Write("b.qif", kHeaderless)});
    EXPECT_EQ(Rows(),
              (std::vector<RowView>{{"Default", "Checking", "Bank"}, {"Default", "Checking1", "Bank"}}));
}

TEST_F(MappingTest, StoredNamesAndTypesStartTheRowsByPosition) {
    WriteSettings({"DefaultAccountName0=Travel Card", "DefaultAccountType0=Invst", "DefaultAccountType1=cash",
                   "DefaultAccountType2=Oth A"});
    Open();
    Browse({folder_.Write("three.qif", kThreeAccounts)});
    // Row 0: the card's type code decides its type; its label is the one from before the name.
    EXPECT_EQ(Rows(), (std::vector<RowView>{{"CCard", "Travel Card", "CCard"},
                                            {"Savings Jar", "Savings Jar", "Cash"},
                                            {"Bank", "Checking2", "Bank"}}));
    EXPECT_EQ(Setting("DefaultAccountName1"), "<absent>");
}

// The encoding box reads the same files again: the accounts that come back keep the names
// typed and the types chosen in their rows, which is what the saved file names them by.
TEST_F(MappingTest, EncodingChangeKeepsTypedNamesAndChosenTypes) {
    Open();
    Browse({kTwoAccounts, kBank});
    std::vector<RowView> expected = Rows();
    ASSERT_EQ(expected.size(), 3u);
    MappingEdit(1)->setText("My Visa");
    MappingCombo(0)->setCurrentIndex(2);
    expected[1].Name = "My Visa";
    expected[0].Type = "Cash";

    form_->cbOFXEncoding->setCurrentIndex(2);
    EXPECT_EQ(form_->GridRowCount(), 6);
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(form_->mappedAccounts()[1]->FTargetAccountName, "My Visa");
    EXPECT_EQ(form_->mappedAccounts()[0]->FTargetAccountRawType, "Cash");

    // A new choice of files starts from the statements again.
    Browse({kTwoAccounts});
    EXPECT_EQ(Rows()[1].Name, "Holiday Card");
}

TEST_F(MappingTest, UserChangesGoIntoTheAccountAndTheSettings) {
    Open();
    Browse({kTwoAccounts});
    TParsedAccount* everyday = form_->mappedAccounts()[0];
    MappingEdit(0)->setText("  Daily Spending  ");
    EXPECT_EQ(everyday->FTargetAccountName, "Daily Spending");
    EXPECT_EQ(Storage().ReadString("DefaultAccountName0", ""), "  Daily Spending  ");
    MappingCombo(0)->setCurrentIndex(2);
    EXPECT_EQ(everyday->FTargetAccountRawType, "Cash");
    EXPECT_EQ(Storage().ReadString("DefaultAccountType0", ""), "Cash");
    // No item chosen: nothing changes.
    MappingCombo(0)->setCurrentIndex(-1);
    EXPECT_EQ(everyday->FTargetAccountRawType, "Cash");
    EXPECT_EQ(Storage().ReadString("DefaultAccountType0", ""), "Cash");
    // A sender whose tag lies past the rows is ignored.
    QLineEdit strayEdit("Stray");
    strayEdit.setProperty("Tag", 2);
    form_->edQIFAccountMappingChange(&strayEdit);
    QComboBox strayCombo;
    strayCombo.addItem("Bank");
    strayCombo.setProperty("Tag", 7);
    form_->AccountTypeMappingChange(&strayCombo);
    EXPECT_EQ(Setting("DefaultAccountName2"), "<absent>");
    EXPECT_EQ(Setting("DefaultAccountType7"), "<absent>");
    // The next load starts again at row 0, with the stored values (as typed) for nameless
    // accounts.
    Browse({folder_.Write("c.qif", kHeaderless)});
    EXPECT_EQ(Rows(), (std::vector<RowView>{{"Default", "  Daily Spending  ", "Cash"}}));
}

}  // namespace
}  // namespace tessaline

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return tessaline::testing_support::RunWindowTests(argc, argv);
}
