/*
 * Tests the message-box and file-dialog helpers, the conversion of filter text into Qt name
 * filters, and the Downloads folder lookup. The fixture installs scripted dialogs, so MesBox,
 * MesBoxYN and Dialogs() record each request and answer from queued replies in order. The
 * QtMessageBox cases skip the fixture and build real Qt boxes on the offscreen platform.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "app/Dialogs.h"
#include "app/utils_fm.h"
#include "platform/Folders.h"

namespace tessaline {
namespace {

// Scripted dialogs are installed before each case and removed after it, so no case leaks queued
// replies into the next one or into the real Qt boxes below.
class UtilsFmTest : public ::testing::Test {
  protected:
    void SetUp() override { SetDialogs(&scripted); }
    void TearDown() override { SetDialogs(nullptr); }
    ScriptedDialogs scripted;
};

TEST_F(UtilsFmTest, MesBoxReturnsScriptedAnswerAndRecordsWhatWasShown) {
    scripted.MessageReplies = {mrYes, mrNo};
    EXPECT_EQ(MesBox("File a.iif exists. Overwrite?", 4, "Caption"), mrYes);
    EXPECT_EQ(MesBox("Again?", 36, ""), mrNo);
    // Without a scripted answer: No for a question, OK for a notice.
    EXPECT_EQ(MesBox("Still?", 4, ""), mrNo);
    EXPECT_EQ(MesBox("a.iif is created.", 64, ""), mrOk);
    ASSERT_EQ(scripted.Messages.size(), 4u);
    EXPECT_EQ(scripted.Messages[0].Text, "File a.iif exists. Overwrite?");
    EXPECT_EQ(scripted.Messages[0].Flags, 4);
    EXPECT_EQ(scripted.Messages[0].Caption, "Caption");
    EXPECT_EQ(scripted.Messages[3].Flags, 64);
}

// MesBoxYN returns true only for mrYes; the third reply, mrOk, counts as false just as mrNo does.
TEST_F(UtilsFmTest, MesBoxYNAsksYesNoWithoutCaption) {
    scripted.MessageReplies = {mrYes, mrNo, mrOk};
    EXPECT_TRUE(MesBoxYN("Continue?"));
    EXPECT_FALSE(MesBoxYN("Continue?"));
    EXPECT_FALSE(MesBoxYN("Continue?"));
    ASSERT_EQ(scripted.Messages.size(), 3u);
    // MesBoxYN passes flags 36 and an empty caption, whatever the text.
    EXPECT_EQ(scripted.Messages[0].Flags, 36);
    EXPECT_EQ(scripted.Messages[0].Caption, "");
}

TEST_F(UtilsFmTest, ScriptedFileDialogsAnswerInTurnThenCancel) {
    scripted.OpenReplies.push_back(std::vector<std::string>{"/a.ofx", "/b.qfx"});
    scripted.SaveReplies.push_back("/out.QIF");
    OpenFileRequest open;
    open.Title = "Please select a bank file to convert";
    EXPECT_EQ(Dialogs().OpenFiles(open), (std::vector<std::string>{"/a.ofx", "/b.qfx"}));
    // No open reply is left, so the call returns nullopt, as a cancelled dialog does, but it is
    // still recorded, which makes OpenRequests two long.
    EXPECT_EQ(Dialogs().OpenFiles(open), std::nullopt);
    EXPECT_EQ(Dialogs().SaveFile(SaveFileRequest{}), "/out.QIF");
    EXPECT_EQ(Dialogs().SaveFile(SaveFileRequest{}), std::nullopt);
    ASSERT_EQ(scripted.OpenRequests.size(), 2u);
    EXPECT_EQ(scripted.OpenRequests[0].Title, open.Title);
    EXPECT_EQ(scripted.SaveRequests.size(), 2u);
}

TEST(QtMessageBox, ButtonsFollowFlagFourAndIconIsAlwaysQuestion) {
    struct Row {
        int flags;
        QMessageBox::StandardButtons buttons;
    };
    // Flags 4 and 36 both give Yes and No, while 64 and 0 give OK. The title is "Confirm" in every
    // row.
    for (Row r : {Row{4, QMessageBox::Yes | QMessageBox::No}, Row{36, QMessageBox::Yes | QMessageBox::No},
                  Row{64, QMessageBox::Ok}, Row{0, QMessageBox::Ok}}) {
        auto box = QtDialogs::MakeMessageBox("Text", r.flags);
        EXPECT_EQ(box->standardButtons(), r.buttons) << r.flags;
        EXPECT_EQ(box->icon(), QMessageBox::Question) << r.flags;
        EXPECT_EQ(box->text(), QString("Text"));
        EXPECT_EQ(box->windowTitle(), QString("Confirm"));
    }
}

// The real modal box, answered by clicking its button from the event loop.
TEST(QtMessageBox, ModalResultCodes) {
    struct Row {
        int flags;
        QMessageBox::StandardButton click;
        int expected;
    };
    QtDialogs dialogs;
    for (Row r :
         {Row{4, QMessageBox::Yes, mrYes}, Row{4, QMessageBox::No, mrNo}, Row{64, QMessageBox::Ok, mrOk}}) {
        // A zero-delay timer fires only once the modal box's own event loop runs, so it finds the
        // box as the active modal widget and clicks it. Without it, MessageBox would wait forever.
        // The click is captured by value because r changes each pass.
        QTimer::singleShot(0, [click = r.click] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->button(click)) box->button(click)->click();
        });
        EXPECT_EQ(dialogs.MessageBox("Question", r.flags, "not shown"), r.expected) << r.flags;
    }
}

// Each pattern shows once, in the brackets Qt takes the patterns from.
TEST(QtFilters, PairsBecomeNameFilters) {
    // Semicolons between patterns become spaces inside brackets. A caption that already lists its
    // pattern, as "(All Files) *.*" does, loses that copy, giving "(All Files) (*.*)".
    EXPECT_EQ(ToQtNameFilters("(OFX files)|*.ofx;*.ofc|(All Files) *.*|*.*"),
              (std::vector<std::string>{"(OFX files) (*.ofx *.ofc)", "(All Files) (*.*)"}));
    EXPECT_EQ(ToQtNameFilters("(*.QIF)|*.QIF"), std::vector<std::string>{"(*.QIF)"});
    EXPECT_EQ(ToQtNameFilters("*.txt|*.txt|Text *.txt *.csv|*.txt;*.csv|Notes.txt|*.txt"),
              (std::vector<std::string>{"(*.txt)", "Text (*.txt *.csv)", "Notes.txt (*.txt)"}));
    // Text with no pattern part after a bar gives no filters at all.
    EXPECT_TRUE(ToQtNameFilters("").empty());
    EXPECT_TRUE(ToQtNameFilters("caption without patterns").empty());
}

TEST(DownloadsFolder, ComesFromPlatform) {
    platform::SetDownloadsFolderOverride("/tmp/some user/Downloads");
    EXPECT_EQ(GetDownloadsFolder(), "/tmp/some user/Downloads");
    // The override is cleared so later cases see the platform's own folder.
    platform::SetDownloadsFolderOverride(std::nullopt);
}

}  // namespace
}  // namespace tessaline

int main(int argc, char** argv) {
    // The variable must be set before QApplication is built, and the widget tests need that
    // QApplication.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
