// The hidden Excel command through its handler, with scripted dialogs: the open dialog's
// folder and name, the ".IIF" target beside the workbook, the overwrite question, the
// messages and their flags, and a failure that writes and deletes nothing.
#include <QAction>

#include "WindowTestSupport.h"
#include "app/core/workbook/WorkbookToIIF.h"

namespace tessaline {
namespace {

using testing_support::TestData;
using testing_support::WindowTest;

const char* const kExpectedText =
    "!TRNS\tDATE\tACCNT\tAMOUNT\tMEMO\n"
    "TRNS\t01/31/2024\tChecking\t-1,234.50\t\"Tab\there\"\n"
    "SPL\t2024-02-29\tGroceries\t1234.50\t\"5\"\"\"\n"
    "ENDTRNS\t\t\t\t\n";

class ExcelToIIFTest : public WindowTest {
  protected:
    // The committed workbook copied into the scratch folder under `name`.
    std::string Workbook(const std::string& name) {
        std::string bytes;
        EXPECT_TRUE(platform::ReadFileBytes(TestData("workbook_openpyxl_1904_dates.xlsx"), bytes));
        return folder_.Write(name, bytes);
    }
    void Run(const std::optional<std::vector<std::string>>& chosen) {
        dialogs_.OpenReplies.push_back(chosen);
        form_->miExcelToIIFClick();
    }
    std::string FileText(const std::string& path) const {
        std::string bytes;
        platform::ReadFileBytes(path, bytes);
        return bytes;
    }
    std::vector<int> MessageFlags() const {
        std::vector<int> flags;
        for (const auto& m : dialogs_.Messages) flags.push_back(m.Flags);
        return flags;
    }
};

TEST_F(ExcelToIIFTest, WritesTheIIFFileBesideTheWorkbook) {
    Open();
    struct Row {
        const char* name;
        const char* workbook;
        const char* target;
    };
    for (const Row& row :
         {Row{"Extension", "book.xlsx", "book.IIF"}, Row{"MacroWorkbook", "macros.xlsm", "macros.IIF"},
          Row{"NoExtension", "ledger", "ledger.IIF"}}) {
        dialogs_.Messages.clear();
        const std::string path = Workbook(row.workbook);
        Run(std::vector<std::string>{path});
        const std::string target = folder_.File(row.target);
        EXPECT_EQ(FileText(target), kExpectedText) << row.name;
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{target + " is created."}) << row.name;
        EXPECT_EQ(MessageFlags(), std::vector<int>{64}) << row.name;
        EXPECT_EQ(form_->OpenDialog1.FileName, path) << row.name;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << row.name;
    }
}

TEST_F(ExcelToIIFTest, ExistingTargetAsksFirst) {
    Open();
    const std::string path = Workbook("book.xlsx");
    const std::string target = folder_.Write("book.IIF", "old");
    const std::string question = "File " + target + " exists. Overwrite?";

    dialogs_.MessageReplies.push_back(mrNo);
    Run(std::vector<std::string>{path});
    EXPECT_EQ(FileText(target), "old");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{question});
    EXPECT_EQ(MessageFlags(), std::vector<int>{4});

    dialogs_.Messages.clear();
    dialogs_.MessageReplies.push_back(mrYes);
    Run(std::vector<std::string>{path});
    EXPECT_EQ(FileText(target), kExpectedText);
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{question, target + " is created."}));
    EXPECT_EQ(MessageFlags(), (std::vector<int>{4, 64}));
}

// A file that is not a workbook: the one long message, no question, nothing written and an
// existing ".IIF" file left as it was; the cursor is back to the default.
TEST_F(ExcelToIIFTest, UnreadableWorkbookShowsTheLongMessage) {
    Open();
    const std::string notes = folder_.Write("notes.xlsx", "not a workbook");
    const std::string damaged = folder_.Write("damaged.xlsx", std::string("PK\x03\x04", 4) + "broken");
    const std::string kept = folder_.Write("damaged.IIF", "kept");
    for (const std::string& path : {notes, damaged}) {
        dialogs_.Messages.clear();
        dialogs_.MessageReplies.push_back(mrYes);  // would overwrite, were it asked
        Run(std::vector<std::string>{path});
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{workbook::SCannotOpenExcelFile}) << path;
        EXPECT_EQ(MessageFlags(), std::vector<int>{64});
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(form_->cursor().shape(), Qt::ArrowCursor);
    }
    EXPECT_FALSE(platform::FileExists(folder_.File("notes.IIF")));
    EXPECT_EQ(FileText(kept), "kept");
    EXPECT_EQ(
        std::string(workbook::SCannotOpenExcelFile),
        "It looks like I cannot open this excel file. Please make sure it is not opened in Excel right now, "
        "otherwise save it as CSV or copy to clipboard (press CTRL+A, then CTRL+C) and click Paste from "
        "clipboard here.");
}

TEST_F(ExcelToIIFTest, CancelEndsSilently) {
    Open();
    Run(std::nullopt);
    EXPECT_TRUE(dialogs_.Messages.empty());
    EXPECT_EQ(dialogs_.OpenRequests.size(), 1u);
}

// The open dialog starts in the folder of the name typed in the edit (when the dialog has
// no folder yet), else in Downloads, and proposes the typed name.
TEST_F(ExcelToIIFTest, DialogFolderAndName) {
    Open();
    const std::string downloads = folder_.File("Downloads");
    const std::string app = folder_.File("App");
    struct Row {
        const char* name;
        std::string initialDir;
        std::string typed;
        std::string folder;
        std::string file;
    };
    const Row rows[] = {
        {"TypedFolderExists", "", "  " + app + "/book.xlsx ", app, "book.xlsx"},
        {"TypedFolderMissing", "", folder_.File("nowhere/book.xlsx"), downloads, "book.xlsx"},
        {"NothingTyped", "", "", downloads, "kept.xlsx"},
        {"FolderAlreadyChosen", app, folder_.File("nowhere/book.xlsx"), app, "book.xlsx"},
    };
    for (const Row& row : rows) {
        form_->OpenDialog1.InitialDir = row.initialDir;
        form_->OpenDialog1.FileName = "kept.xlsx";
        form_->edFileName->setText(QString::fromStdString(row.typed));
        dialogs_.OpenRequests.clear();
        Run(std::nullopt);
        ASSERT_EQ(dialogs_.OpenRequests.size(), 1u) << row.name;
        EXPECT_EQ(dialogs_.OpenRequests[0].InitialFolder, row.folder) << row.name;
        EXPECT_EQ(dialogs_.OpenRequests[0].FileName, row.file) << row.name;
        EXPECT_TRUE(dialogs_.OpenRequests[0].MultiSelect) << row.name;
    }
}

// The menu item stays hidden; its action still runs the command.
TEST_F(ExcelToIIFTest, HiddenMenuItemRunsTheCommand) {
    Open();
    EXPECT_FALSE(form_->miExcelToIIF->isVisible());
    const std::string path = Workbook("book.xlsx");
    dialogs_.OpenReplies.push_back(std::vector<std::string>{path});
    form_->miExcelToIIF->trigger();
    EXPECT_EQ(FileText(folder_.File("book.IIF")), kExpectedText);
}

}  // namespace
}  // namespace tessaline

int main(int argc, char** argv) {
    return tessaline::testing_support::RunWindowTests(argc, argv);
}
