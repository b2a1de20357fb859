// Converting from the window: the proposed name, the save dialog, the forced ".QIF"
// extension and its overwrite question, the file written for a target, failed saves and
// the target box's fixed date patterns.
#include <sys/stat.h>

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "../Unprivileged.h"
#include "WindowTestSupport.h"
#include "app/core/StringConstantsFNC.h"
#include "engine/QIFParser.h"

namespace tessaline {
namespace {

using tessaline::PrintTo;  // table rows print as their names

using testing_support::QtFilterView;
using testing_support::TestData;
using testing_support::TFilterView;
using testing_support::WindowTest;

const std::string kBroker = TestData("qif_bank_and_broker_security_named_twice.qif");

class SavingTest : public WindowTest {
  protected:
    // Loads the statement and answers the save dialog with `chosen`.
    void LoadAndChoose(const std::string& statement, const std::optional<std::string>& chosen) {
        Browse({statement});
        dialogs_.SaveReplies.push_back(chosen);
    }
    std::string FileText(const std::string& path) const {
        std::string bytes;
        EXPECT_TRUE(platform::ReadFileBytes(path, bytes)) << path;
        return bytes;
    }
    void SelectTarget(const char* name) {
        const int index = form_->cbQIFTarget->findText(name);
        ASSERT_GE(index, 0) << name;
        form_->cbQIFTarget->setCurrentIndex(index);
    }
    static std::string Golden() {
        std::string bytes;
        platform::ReadFileBytes(TestData("golden/bank_and_broker_renamed_cash_sign_flipped_quicken2017.qif"),
                                bytes);
        return bytes;
    }
};

// The whole road: the user renames and retypes an account, flips the sign, picks a target
// and presses Return; the file matches the one written by hand.
TEST_F(SavingTest, ConvertWritesTheExpectedFile) {
    Open();
    const std::string out = folder_.File("converted.QIF");
    LoadAndChoose(kBroker, out);
    MappingEdit(0)->setText("Daily Spending");
    MappingCombo(0)->setCurrentIndex(MappingCombo(0)->findText("Cash"));
    form_->btChangeAmountSign->click();
    SelectTarget("Quicken 2017 for PC");

    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form_->edFileName, &enter);  // the edit leaves Return to the window

    ASSERT_EQ(dialogs_.SaveRequests.size(), 1u);
    EXPECT_TRUE(dialogs_.Messages.empty());
    EXPECT_EQ(FileText(out), Golden());
    EXPECT_TRUE(launched_.empty());  // "Open after save" is remembered, not acted on
    EXPECT_EQ(form_->SaveDialog1.FileName, out);
}

// Return in the Source memo is the memo's own; nothing is converted.
TEST_F(SavingTest, ReturnInTheSourceMemoStaysThere) {
    Open();
    Browse({kBroker});
    form_->meSource->setPlainText("ab");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form_->meSource, &enter);
    EXPECT_TRUE(dialogs_.SaveRequests.empty());
    EXPECT_EQ(form_->meSource->toPlainText().count('\n'), 1);  // a new line in the memo
}

// Without an account list the file starts with the security block; a target without a
// fixed pattern takes the chosen date format.
TEST_F(SavingTest, TargetWithoutAccountListUsesTheChosenDateFormat) {
    Open();
    const std::string out = folder_.File("money.QIF");
    LoadAndChoose(kBroker, out);
    MappingEdit(0)->setText("Daily Spending");
    MappingCombo(0)->setCurrentIndex(2);
    form_->btChangeAmountSign->click();
    SelectTarget("MS Money or other");
    form_->cbQIFOutputDateFormat->setCurrentIndex(form_->cbQIFOutputDateFormat->findText("YYYY-MM-DD"));
    form_->MenuItem6->trigger();

    std::string expected = Golden();
    expected.erase(0, expected.find("!Type:Security"));
    for (const auto& [from, to] : {std::pair{"D03/01'2024", "D2024-03-01"},
                                   {"D03/05'2024", "D2024-03-05"},
                                   {"D03/06'2024", "D2024-03-06"},
                                   {"D03/07'2024", "D2024-03-07"}})
        expected.replace(expected.find(from), std::string(from).size(), to);
    EXPECT_EQ(FileText(out), expected);
}

// A target with a fixed pattern ignores the date box; NetSuite writes no cleared mark.
TEST_F(SavingTest, FixedPatternTargetIgnoresTheDateBox) {
    Open();
    const std::string out = folder_.File("netsuite.QIF");
    LoadAndChoose(TestData("conversion_two_accounts_alternating.qif"), out);
    SelectTarget("NetSuite");
    form_->cbQIFOutputDateFormat->setCurrentIndex(5);
    form_->btSave->click();
    EXPECT_EQ(FileText(out),
              "!Type:Bank\nD01/03/2024\nT-10.00\nPBAKERY\n^\n"
              "!Type:CCard\nD02/03/2024\nT-99.99\nPAIRLINE\n^\n"
              "!Type:Bank\nD03/03/2024\nT20.00\nPREFUND\n^\n");
}

struct ProposalCase {
    const char* Name;
    const char* Input;  // file name inside the test folder
    const char* Proposed;
};

class NameProposal : public SavingTest, public ::testing::WithParamInterface<ProposalCase> {};

TEST_P(NameProposal, DialogStartsInTheInputsFolderWithTheQifName) {
    const ProposalCase& c = GetParam();
    Open();
    form_->edFileName->setText(QString::fromStdString(folder_.File(c.Input)));
    form_->btSave->click();  // cancelled
    ASSERT_EQ(dialogs_.SaveRequests.size(), 1u);
    const SaveFileRequest& request = dialogs_.SaveRequests[0];
    EXPECT_EQ(request.InitialFolder, folder_.File(""));
    EXPECT_EQ(request.FileName, c.Proposed);
    EXPECT_EQ(request.Filter, "(*.QIF)|*.QIF");
    EXPECT_EQ(request.Title, "Please select folder and filename to save");
    EXPECT_TRUE(request.ConfirmOverwrite);
    EXPECT_TRUE(dialogs_.Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Inputs, NameProposal,
                         ::testing::Values(ProposalCase{"Ofx", "statement.ofx", "statement.QIF"},
                                           ProposalCase{"Qif", "statement.qif", "statement-new.QIF"},
                                           ProposalCase{"QifUpperCase", "Statement.QIF", "Statement-new.QIF"},
                                           ProposalCase{"TwoDots", "a.b.ofx", "a.QIF"},
                                           ProposalCase{"NoFileName", "", "Untitled.QIF"},
                                           ProposalCase{"NoExtension", "export", "export.QIF"}),
                         RowName());

// The save dialog lists its one pattern once.
TEST_F(SavingTest, SaveDialogShowsItsPatternOnce) {
    Open();
    form_->btSave->click();  // cancelled
    ASSERT_EQ(dialogs_.SaveRequests.size(), 1u);
    EXPECT_EQ(QtFilterView(dialogs_.SaveRequests[0].Filter), (TFilterView{{"(*.QIF)", "*.QIF"}}));
}

TEST_F(SavingTest, ChosenNameGetsTheQifExtensionUnlessItHasOneInAnyCase) {
    Open();
    Browse({kBroker});
    const struct {
        const char* Typed;
        const char* Written;
        const char* NotWritten;
    } rows[] = {{"out.txt", "out.QIF", "out.txt"},
                {"plain", "plain.QIF", "plain"},
                {"lower.qif", "lower.qif", "lower.QIF"},
                {"Mixed.Qif", "Mixed.Qif", "Mixed.QIF"}};
    for (const auto& r : rows) {
        dialogs_.SaveReplies.push_back(folder_.File(r.Typed));
        form_->btSave->click();
        EXPECT_TRUE(platform::FileExists(folder_.File(r.Written))) << r.Typed;
        EXPECT_FALSE(platform::FileExists(folder_.File(r.NotWritten))) << r.Typed;
    }
    EXPECT_TRUE(dialogs_.Messages.empty());
}

// The dialog confirmed the name the user typed; replacing the file of the changed name
// needs its own yes.
TEST_F(SavingTest, ForcedExtensionAsksBeforeReplacingAnotherFile) {
    Open();
    Browse({kBroker});
    const std::string existing = folder_.Write("report.QIF", "keep me");
    const std::string question = "File " + existing + " exists. Overwrite?";

    dialogs_.SaveReplies.push_back(folder_.File("report.txt"));
    dialogs_.MessageReplies.push_back(mrNo);
    form_->btSave->click();
    ASSERT_EQ(MessageTexts(), std::vector<std::string>{question});
    EXPECT_EQ(FileText(existing), "keep me");

    dialogs_.SaveReplies.push_back(folder_.File("report.txt"));
    dialogs_.MessageReplies.push_back(mrYes);
    form_->btSave->click();
    EXPECT_EQ(dialogs_.Messages.size(), 2u);
    EXPECT_EQ(FileText(existing).rfind("!Option:AutoSwitch\n!ACCOUNT\nNBroker\n", 0), 0u);

    // A name that already ends in ".QIF" was confirmed by the dialog itself.
    dialogs_.SaveReplies.push_back(existing);
    form_->btSave->click();
    EXPECT_EQ(dialogs_.Messages.size(), 2u);
}

TEST_F(SavingTest, FailedSaveShowsTheMessageAndWritesNothing) {
    Open();
    Browse({kBroker});
    // The target name is a folder (with a file in it), then a name in a folder that does not exist.
    std::filesystem::create_directories(folder_.Path() / "taken.QIF");
    const std::string inside = folder_.Write("taken.QIF/old.txt", "old");
    const std::string missingFolder = folder_.File("no such folder/out.QIF");
    for (const std::string& target : {folder_.File("taken.QIF"), missingFolder}) {
        dialogs_.Messages.clear();
        dialogs_.SaveReplies.push_back(target);
        form_->btSave->click();
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{SCannotSaveToFile}) << target;
        EXPECT_FALSE(form_->SaveQIFFile(target)) << target;
    }
    EXPECT_EQ(FileText(inside), "old");
    EXPECT_FALSE(platform::FileExists(missingFolder));
}

// A folder the user may not create files in, holding a target the user may write: the
// file is replaced in place.
TEST_F(SavingTest, WritableTargetInAFolderWithoutCreateRightsIsReplaced) {
    Open();
    Browse({kBroker});
    const std::string target = folder_.Write("shared.QIF", "old");
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder_.Path().c_str(), 0555), 0);
    EXPECT_TRUE(RunUnprivileged([&] { return form_->SaveQIFFile(target); }));
    EXPECT_EQ(FileText(target).rfind("!Option:AutoSwitch\n", 0), 0u);
    EXPECT_TRUE(dialogs_.Messages.empty());
}

// A file the user made read-only is refused with the message and left as it was, though
// the folder would let it be replaced. Root may write every file: the save runs as a plain user.
TEST_F(SavingTest, ReadOnlyTargetIsRefusedWithTheMessage) {
    Open();
    Browse({kBroker});
    const std::string target = folder_.Write("kept.QIF", "old");
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(folder_.Path().c_str(), 0777), 0);
    EXPECT_TRUE(RunUnprivileged([&] {
        return !form_->SaveQIFFile(target) && MessageTexts() == std::vector<std::string>{SCannotSaveToFile};
    }));
    EXPECT_EQ(FileText(target), "old");
}

// A settings folder that cannot be written: one warning at start, then silence (no box per
// keystroke, per type change or on closing), and what the user types still reaches the file.
TEST_F(SavingTest, UnwritableSettingsWarnOnceAndTheMappingStillReachesTheFile) {
    platform::SetAppSupportFolderOverride(folder_.Write("not a folder", "x"));
    Open();
    ASSERT_EQ(MessageTexts().size(), 1u);
    EXPECT_EQ(MessageTexts()[0].rfind("The settings file cannot be used: ", 0), 0u) << MessageTexts()[0];
    const std::string out = folder_.File("converted.QIF");
    LoadAndChoose(kBroker, out);
    for (const char* typed : {"D", "Da", "Dai", "Dail", "Daily"}) MappingEdit(0)->setText(typed);
    MappingCombo(0)->setCurrentIndex(MappingCombo(0)->findText("Cash"));
    SelectTarget("Quicken 2017 for PC");  // one with an account list
    form_->btSave->click();
    EXPECT_NE(FileText(out).find("!ACCOUNT\nNDaily\nTCash\n"), std::string::npos) << FileText(out);
    form_->close();
    EXPECT_EQ(MessageTexts().size(), 1u);
}

TEST_F(SavingTest, CancelWritesNothingAndNoTransactionsWriteAnEmptyFile) {
    Open();
    LoadAndChoose(kBroker, std::nullopt);
    form_->btSave->click();
    ASSERT_EQ(dialogs_.SaveRequests.size(), 1u);
    EXPECT_EQ(dialogs_.SaveRequests[0].FileName, "qif_bank_and_broker_security_named_twice-new.QIF");
    EXPECT_FALSE(platform::FileExists(TestData("qif_bank_and_broker_security_named_twice-new.QIF")));

    form_->ClearListView();
    const std::string out = folder_.File("empty.QIF");
    EXPECT_TRUE(form_->SaveQIFFile(out));
    EXPECT_EQ(FileText(out), "");
}

// Choosing a target shows its fixed pattern in the date box's place, or the box.
TEST_F(SavingTest, TargetBoxShowsTheFixedPatternOrTheDateBox) {
    Open();
    form_->show();
    ASSERT_EQ(form_->cbQIFTarget->count(), 14);
    for (int i = 0; i < 14; ++i) {
        form_->cbQIFTarget->setCurrentIndex(i);
        const std::string pattern = TQIFParser::OutputDateFormatForTarget(static_cast<uint8_t>(i));
        EXPECT_EQ(form_->laQIFOutputDateFormat->text().toStdString(), pattern) << i;
        EXPECT_EQ(form_->laQIFOutputDateFormat->isVisible(), !pattern.empty()) << i;
        EXPECT_EQ(form_->cbQIFOutputDateFormat->isVisible(), pattern.empty()) << i;
        if (!pattern.empty()) {
            EXPECT_EQ(form_->laQIFOutputDateFormat->width(), form_->cbQIFTarget->width());
        }
    }
    // The patterns themselves, for a few targets.
    const struct {
        const char* Target;
        const char* Pattern;
    } rows[] = {{"Quicken 2018 for PC", "MM/DD'YYYY"},
                {"MYOB", "DD/MM/YY"},
                {"Reckon", "DD/MM/YYYY"},
                {"YNAB", ""},
                {"MS Money or other", ""}};
    for (const auto& r : rows) {
        SelectTarget(r.Target);
        EXPECT_EQ(form_->laQIFOutputDateFormat->text().toStdString(), r.Pattern) << r.Target;
    }
    form_->cbQIFTarget->setCurrentIndex(-1);  // no target: no pattern
    EXPECT_FALSE(form_->laQIFOutputDateFormat->isVisible());
    EXPECT_TRUE(form_->cbQIFOutputDateFormat->isVisible());
}

}  // namespace
}  // namespace tessaline

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return tessaline::testing_support::RunWindowTests(argc, argv);
}
