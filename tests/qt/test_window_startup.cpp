// Start-up and closing of the main window: defaults of a first run, settings restored
// from a prepared file, the caption, the controls and grid columns, the first idle moment,
// and the settings written on closing.
#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <sstream>

#include "WindowTestSupport.h"
#include "engine/DateHelper.h"
#include "engine/ParsedTransactionColumnNames.h"
#include "engine/ParserHelper.h"

namespace tessaline {
namespace {

using tessaline::PrintTo;  // table rows print as their names

using testing_support::QtFilterView;
using testing_support::TFilterView;
using testing_support::WindowTest;

// Adds nothing to WindowTest; it gives the start-up tests their own suite name, with the folder,
// dialogs and settings helpers the fixture already provides.
class StartupTest : public WindowTest {};

// Lets the event loop run for a while (timers included).
void RunEventLoop(int ms) {
    // Pumps events in slices of at most 5 ms until `ms` have passed, so timers that fall due
    // inside the window get to fire. A plain processEvents call would only handle what is already
    // queued.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The reference point for the centring checks: the centre of the primary screen's available area,
// so the space taken by panels and docks is left out.
QPoint ScreenCentre() {
    return QGuiApplication::primaryScreen()->availableGeometry().center();
}

// With no settings file, each option must come from the window's own defaults, not from anything
// stored.
TEST_F(StartupTest, FirstRunWithoutSettings) {
    TfmMain& form = Open();
    EXPECT_EQ(form.windowTitle(), QString("Tessaline (3.2.8)"));
    EXPECT_EQ(form.size(), QSize(812, 584));
    // A window of 812 by 584 centred on a screen of odd size can land half a pixel off in each
    // direction; a Manhattan distance of at most 2 allows for that rounding.
    EXPECT_LE((form.geometry().center() - ScreenCentre()).manhattanLength(), 2);
    EXPECT_FALSE(form.isMaximized());
    EXPECT_TRUE(form.ckOpenAfterSave->isChecked());
    EXPECT_FALSE(form.ckProcessAsIs->isChecked());
    EXPECT_FALSE(form.ckSwitchPayeeMemo->isChecked());
    EXPECT_EQ(form.cbQIFTarget->count(), 14);
    EXPECT_EQ(form.cbQIFTarget->currentText(), QString("Quicken 2015-16 for PC"));
    EXPECT_EQ(form.cbQIFOutputDateFormat->currentText(), QString("MM/DD'YYYY"));
    EXPECT_EQ(form.OpenDialog1.InitialDir, folder_.File("Downloads"));
    EXPECT_EQ(form.OpenDialog1.FileName, "");
    // The first filter shows every file a reader takes; "All files" comes second.
    EXPECT_EQ(form.OpenDialog1.Filter,
              "(Statement files)|*.ofx;*.qfx;*.ofc;*.qbo;*.aso;*.qif;*.qmtf|(All Files) *.*|*.*");
    // Each extension in the filter's first group must have a reader. A pattern with no reader
    // (TImportReader::None) would offer files that cannot be converted.
    for (const char* ext : {"ofx", "qfx", "ofc", "qbo", "aso", "qif", "qmtf"})
        EXPECT_NE(TParserHelper::ReaderForFile(std::string("a.") + ext), TImportReader::None) << ext;
    // The dialog lists each pattern once.
    EXPECT_EQ(QtFilterView(form.OpenDialog1.Filter),
              (TFilterView{{"(Statement files) (*.ofx *.qfx *.ofc *.qbo *.aso *.qif *.qmtf)",
                            "*.ofx *.qfx *.ofc *.qbo *.aso *.qif *.qmtf"},
                           {"(All Files) (*.*)", "*.*"}}));
    EXPECT_EQ(form.OpenDialog1.Title, "Please select a bank file to convert");
    EXPECT_EQ(form.SaveDialog1.Title, "Please select folder and filename to save");
    EXPECT_EQ(form.GridRowCount(), 0);
    EXPECT_EQ(form.tcMain->currentWidget(), form.tsTransactions);
    EXPECT_TRUE(form.IsFirstTime());
    // The year box covers this year and the 20 before it.
    EXPECT_EQ(form.edYear->maximum(), 2024);
    EXPECT_EQ(form.edYear->minimum(), 2004);
    EXPECT_EQ(form.edYear->value(), 2024);
    EXPECT_EQ(DefaultYear, 2024);
    // The settings file exists as soon as the window is up, and creation wrote nothing.
    EXPECT_TRUE(platform::FileExists(IniPath()));
    // The file exists, but it has no "main" section until closing writes one.
    EXPECT_FALSE(ReadSettings().SectionExists("main"));
    EXPECT_TRUE(dialogs_.Messages.empty());
}

// Combo boxes that start without a choice have none; the others start at their first item.
TEST_F(StartupTest, ComboBoxesStartWithTheirDesignChoice) {
    TfmMain& form = Open();
    // Index -1 marks a box with no current item; cbCurrency has no items at all, hence count 0.
    const struct {
        QComboBox* Box;
        int Count, Index;
    } rows[] = {
        {form.cbOFXEncoding, 5, 0},         {form.cbQIFOutputDateFormat, 6, 0}, {form.cbQIFDateFormat, 3, 0},
        {form.cbOutputCSVDateFormat, 4, 0}, {form.cbInputDateFormat, 3, -1},    {form.cbEncoding, 6, -1},
        {form.PDFLibrary, 3, -1},           {form.cbOFXVersion, 4, -1},         {form.cbCurrency, 0, -1},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.Box->count(), r.Count) << r.Box->objectName().toStdString();
        EXPECT_EQ(r.Box->currentIndex(), r.Index) << r.Box->objectName().toStdString();
    }
    EXPECT_EQ(form.cbOFXEncoding->itemText(4), QString("Japanese"));
    EXPECT_EQ(form.cbQIFOutputDateFormat->itemText(5), QString("YYYY-MM-DD"));
}

TEST_F(StartupTest, EveryControlExistsUnderItsNameAndHiddenOnesStayHidden) {
    TfmMain& form = Open();
    form.show();
    QCoreApplication::processEvents();
    for (const char* name : {"Panel1",          "edFileName",       "btBrowse",
                             "tcMain",          "tsTransactions",   "tsSource",
                             "meSource",        "paBottomButtons",  "btChangeAmountSign",
                             "laProgress",      "btSave",           "paOUT",
                             "paOFXEncoding",   "cbOFXEncoding",    "paQIFTarget",
                             "cbQIFTarget",     "paQIFOutputDates", "paOpenAfterSave",
                             "ckOpenAfterSave", "grTransactions",   "Splitter2",
                             "Splitter1"}) {
        // findChild searches recursively by objectName, so a renamed control fails here rather
        // than later in a handler.
        auto* w = form.findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name;
        // Pages of the tab control other than the current one are hidden by the tab control.
        EXPECT_TRUE(!w->isHidden() || w == form.tsSource) << name;
    }
    for (const char* name : {"tsIssues",
                             "meIssues",
                             "paCurrency",
                             "cbCurrency",
                             "paOFXBalance",
                             "edOFXBalance",
                             "paOFXBankID",
                             "edOFXBankID",
                             "paINTUBID",
                             "edINTUBID",
                             "btINTUBIDUS",
                             "btINTUBIDCanada",
                             "paOFXVersion",
                             "cbOFXVersion",
                             "paCSVDateFormat",
                             "cbOutputCSVDateFormat",
                             "paSwitchPayeeMemo",
                             "ckSwitchPayeeMemo",
                             "paRegenerateReferences",
                             "ckRegenerateReferences",
                             "paDeterministicReferences",
                             "ckDeterministicReferences",
                             "paOFXDuplicatePayeeMemo",
                             "ckOFXDuplicatePayeeMemo",
                             "rgCSVTarget",
                             "Scrollbox1",
                             "paSourceCSVPDFDates",
                             "ckProcessAsIs",
                             "cbInputDateFormat",
                             "edYear",
                             "paQIFDateFormat",
                             "cbQIFDateFormat",
                             "paEncoding",
                             "cbEncoding",
                             "paPDFLibrary",
                             "PDFLibrary"}) {
        // These controls exist but must not be visible; isVisible is also false when only an
        // ancestor is hidden.
        auto* w = form.findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_FALSE(w->isVisible()) << name;
    }
    // One of these two is shown, depending on the target.
    EXPECT_NE(form.findChild<QComboBox*>("cbQIFOutputDateFormat"), nullptr);
    EXPECT_NE(form.findChild<QLabel*>("laQIFOutputDateFormat"), nullptr);
    // The left scroll box's splitter bar is hidden with it; the grid's splitter bar is shown.
    EXPECT_TRUE(form.Splitter1->handle(1)->isHidden());
    EXPECT_FALSE(form.Splitter2->handle(1)->isHidden());
    EXPECT_FALSE(form.tcMain->isTabVisible(form.tcMain->indexOf(form.tsIssues)));
    // The default target fixes its date pattern: the pattern is shown in the date box's place.
    EXPECT_TRUE(form.laQIFOutputDateFormat->isVisible());
    EXPECT_FALSE(form.cbQIFOutputDateFormat->isVisible());
    EXPECT_EQ(form.tcMain->tabText(form.tcMain->indexOf(form.tsSource)), QString("Source"));
    EXPECT_FALSE(form.miExcelToIIF->isVisible());
    EXPECT_EQ(form.miExcelToIIF->text(), QString("Convert Excel with IIF layout to IIF format..."));
    for (QAction* a : {form.MenuItem5, form.MenuItem6, form.MenuItem2}) EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(form.btSave->text(), QString("Convert"));
    EXPECT_EQ(form.btChangeAmountSign->text(), QString("Change amount sign"));
    EXPECT_TRUE(form.ckRegenerateReferences->isChecked());
    EXPECT_TRUE(form.ckOFXDuplicatePayeeMemo->isChecked());
    EXPECT_EQ(form.edINTUBID->text(), QString("3000"));
    EXPECT_EQ(form.edOFXBalance->text(), QString("0.00"));
    // The hidden left panel takes no room: the tabs start at the window's left edge.
    EXPECT_LE(form.tcMain->mapTo(&form, QPoint(0, 0)).x(), 1);
}

// Each column is checked four ways: its name in ColumnNames, its header text, its width in pixels,
// and whether its header is right-aligned.
TEST_F(StartupTest, TheTwentySixColumnsWithHeadersAlignmentAndWidths) {
    TfmMain& form = Open();
    struct Col {
        const char* Name;
        bool Right;
        int Width;
    };
    const Col expected[] = {
        {"Row #", true, 65},
        {"Date", false, 91},
        {"Amount", true, 91},
        {"Deposit", true, 91},
        {"Withdrawal", true, 91},
        {"Name", false, 143},
        {"Category", false, 78},
        {"Memo", false, 156},
        {"Doc #", false, 52},
        {"Address", false, 130},
        {"Cleared", false, 52},
        {"Reimburse", false, 52},
        {"Investment Action", false, 52},
        {"Security ID", false, 52},
        {"Security Name", false, 52},
        {"Ticker", false, 52},
        {"Price", true, 78},
        {"Quantity of Shares", true, 130},
        {"Commission", true, 130},
        {"DEBIT/CREDIT", false, 65},
        {"Account Name", false, 156},
        {"Account Type", false, 156},
        {"Split 1", true, 130},
        {"Split 2", true, 130},
        {"Split 3", true, 130},
        {"Split 4", true, 130},
    };
    // The header text and alignment are read from the model's header data, not from the view, so a
    // header that only painted differently would fail.
    auto* model = form.grTransactions->model();
    ASSERT_EQ(model->columnCount(), 26);
    ASSERT_EQ(form.ColumnNames().size(), 26u);
    for (int c = 0; c < 26; ++c) {
        const Col& e = expected[c];
        EXPECT_EQ(form.ColumnNames()[static_cast<size_t>(c)], e.Name);
        EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), QString(e.Name));
        EXPECT_EQ(form.grTransactions->columnWidth(c), e.Width) << e.Name;
        // The alignment comes back as a QVariant and is unwrapped to Qt::Alignment; only the
        // AlignRight bit is compared, so the vertical flags are free to vary.
        const auto align = model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
        EXPECT_EQ(bool(align & Qt::AlignRight), e.Right) << e.Name;
    }
    // The index variables point at the grid's columns; the others match no column.
    EXPECT_EQ(idxRowNumber, 0);
    EXPECT_EQ(idxWithdrawal, 4);
    EXPECT_EQ(idxSplit4, 25);
    // Columns the grid does not show carry NoColumn rather than an index, so code that uses them
    // can tell them apart from column 0.
    EXPECT_EQ(idxBalance, NoColumn);
    EXPECT_EQ(idxEntryNo, NoColumn);
    // Uniform row height: the view never measures rows.
    EXPECT_EQ(form.grTransactions->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(form.grTransactions->verticalHeader()->defaultSectionSize(), 21);
}

// One row of the parameterised settings test: the lines written to the settings file, then the
// target, date format and three check boxes expected after start-up.
struct SettingsCase {
    const char* Name;
    std::vector<std::string> Lines;
    const char* Target;
    const char* DateFormat;
    bool OpenAfterSave, ProcessAsIs, SwitchPayeeMemo;
};

// Derives from WindowTest directly, and the cases print under their Name through RowName.
class StartupSettings : public WindowTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(StartupSettings, StoredOptionsAreRestored) {
    const SettingsCase& c = GetParam();
    // Writing the file before Open means the window reads these lines at construction.
    WriteSettings(c.Lines);
    TfmMain& form = Open();
    EXPECT_EQ(form.cbQIFTarget->currentText().toStdString(), c.Target);
    EXPECT_EQ(form.cbQIFOutputDateFormat->currentText().toStdString(), c.DateFormat);
    EXPECT_EQ(form.ckOpenAfterSave->isChecked(), c.OpenAfterSave);
    EXPECT_EQ(form.ckProcessAsIs->isChecked(), c.ProcessAsIs);
    EXPECT_EQ(form.ckSwitchPayeeMemo->isChecked(), c.SwitchPayeeMemo);
}

// The cases cover four situations: stored values are applied; texts that are not among a box's
// items fall back to the defaults; matching is case-sensitive ("ynab" does not select "YNAB"); and
// "yes"/"no" are not read as booleans, so the defaults stay. nobodydetection drives ProcessAsIs
// and switchpayeedescription drives SwitchPayeeMemo.
INSTANTIATE_TEST_SUITE_P(
    Files, StartupSettings,
    ::testing::Values(SettingsCase{"Valid",
                                   {"FileTarget=YNAB", "outputqifdateformat=YYYY-MM-DD", "OpenAfterSave=0",
                                    "nobodydetection=1", "switchpayeedescription=1"},
                                   "YNAB",
                                   "YYYY-MM-DD",
                                   false,
                                   true,
                                   true},
                      SettingsCase{"UnknownTexts",
                                   {"FileTarget=Quicken 2099", "outputqifdateformat=DD.MM.YYYY"},
                                   "Quicken 2015-16 for PC",
                                   "MM/DD'YYYY",
                                   true,
                                   false,
                                   false},
                      SettingsCase{"CaseMustMatch",
                                   {"FileTarget=ynab", "outputqifdateformat=yyyy-mm-dd"},
                                   "Quicken 2015-16 for PC",
                                   "MM/DD'YYYY",
                                   true,
                                   false,
                                   false},
                      SettingsCase{"UnreadableBooleans",
                                   {"OpenAfterSave=no", "nobodydetection=yes"},
                                   "Quicken 2015-16 for PC",
                                   "MM/DD'YYYY",
                                   true,
                                   false,
                                   false}),
    RowName());

TEST_F(StartupTest, StoredTargetWithFixedPatternShowsThePatternInsteadOfTheDateBox) {
    // MYOB has a fixed date pattern, so after start-up its label replaces the date combo, just as
    // when the target is chosen by hand.
    WriteSettings({"FileTarget=MYOB"});
    TfmMain& form = Open();
    form.show();
    EXPECT_EQ(form.laQIFOutputDateFormat->text(), QString("DD/MM/YY"));
    EXPECT_TRUE(form.laQIFOutputDateFormat->isVisible());
    EXPECT_FALSE(form.cbQIFOutputDateFormat->isVisible());
}

TEST_F(StartupTest, LoadPathIsSplitIntoFolderAndNameAndSavePathLikewise) {
    // Each stored path is split at its last slash: "/data/bank/May statement.ofx" gives the folder
    // "/data/bank" and the name "May statement.ofx", and the save path is split the same way.
    WriteSettings({"loadpath=/data/bank/May statement.ofx", "savepath=/out/May.QIF"});
    TfmMain& form = Open();
    EXPECT_EQ(form.OpenDialog1.InitialDir, "/data/bank");
    EXPECT_EQ(form.OpenDialog1.FileName, "May statement.ofx");
    EXPECT_EQ(form.SaveDialog1.InitialDir, "/out");
    EXPECT_EQ(form.SaveDialog1.FileName, "May.QIF");
}

TEST_F(StartupTest, StoredGeometryIsAppliedUnlessWidthIsZero) {
    WriteSettings({"formwidth=700", "formheight=500", "formleft=40", "formtop=30"});
    {
        TfmMain& form = Open();
        EXPECT_EQ(form.geometry(), QRect(40, 30, 700, 500));
    }
    // The first window is destroyed and storage finalized before the file is rewritten, so the
    // second Open reads the zero-width lines instead of state left by the first window.
    form_.reset();
    FinalizeStorage();
    WriteSettings({"formwidth=0", "formheight=500", "formleft=40", "formtop=30"});
    TfmMain& form = Open();
    // A stored width of 0 discards the whole stored geometry, position included: the default size
    // comes back, centred on the screen.
    EXPECT_EQ(form.size(), QSize(812, 584));
    EXPECT_LE((form.geometry().center() - ScreenCentre()).manhattanLength(), 2);
}

// A place on a screen that is no longer there: the window comes up centred, keeping its size.
TEST_F(StartupTest, StoredPositionOutsideEveryScreenCentresTheWindow) {
    // Left -5000 and top -4000 put the window on no screen; only the position is thrown away, and
    // the 600 by 400 size is kept.
    WriteSettings({"formwidth=600", "formheight=400", "formleft=-5000", "formtop=-4000"});
    TfmMain& form = Open();
    EXPECT_EQ(form.size(), QSize(600, 400));
    EXPECT_LE((form.geometry().center() - ScreenCentre()).manhattanLength(), 2);
}

TEST_F(StartupTest, StoredMaximizedStateIsRestored) {
    WriteSettings({"Maximized=1"});
    TfmMain& form = Open();
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
}

// The right panel starts at its design width and the splitter widens it; the controls
// widen with it, so long target names show whole.
TEST_F(StartupTest, SplitterResizesTheRightPanel) {
    TfmMain& form = Open();
    form.resize(1000, 600);
    form.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.paOUT->width(), 222);
    const int comboBefore = form.cbQIFTarget->width();
    const int total = form.Splitter2->sizes()[0] + form.Splitter2->sizes()[1];
    // The new sizes keep the same total, so only the bar moves: the right panel goes from 222 to
    // 400 pixels.
    form.Splitter2->setSizes({total - 400, 400});
    QCoreApplication::processEvents();
    EXPECT_EQ(form.paOUT->width(), 400);
    // The combo grows by exactly the panel's gain, 400 - 222 = 178 pixels, which shows that it
    // stretches with the panel rather than keeping a fixed width.
    EXPECT_EQ(form.cbQIFTarget->width(), comboBefore + 400 - 222);
    EXPECT_EQ(form.cbOFXEncoding->width(), form.cbQIFTarget->width());
    // A wider window gives its room to the grid.
    form.resize(1200, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.paOUT->width(), 400);
}

// A smaller size a user kept is restored as it was.
TEST_F(StartupTest, SmallStoredSizeIsKept) {
    WriteSettings({"formwidth=320", "formheight=240", "formleft=40", "formtop=30"});
    TfmMain& form = Open();
    form.show();
    QCoreApplication::processEvents();
    // 320 by 240 is below the default size, yet it must not be enlarged to a minimum.
    EXPECT_EQ(form.size(), QSize(320, 240));
}

// Menu mnemonics and keys, and Tab walking the window in the order of its layout.
TEST_F(StartupTest, KeyboardHabits) {
    TfmMain& form = Open();
    EXPECT_EQ(form.MenuItem4->title(), QString("&File"));
    EXPECT_EQ(form.MenuItem1->title(), QString("&Help"));
    EXPECT_EQ(form.MenuItem5->shortcut(), QKeySequence(QKeySequence::Open));
    EXPECT_EQ(form.MenuItem6->shortcut(), QKeySequence(QKeySequence::Save));
    EXPECT_EQ(form.MenuItem2->shortcut(), QKeySequence(Qt::Key_F1));

    // Loading a file with two accounts creates the mapping controls for rows 0 and 1, which then
    // appear in the Tab order below.
    dialogs_.OpenReplies.push_back(
        std::vector<std::string>{testing_support::TestData("conversion_two_accounts_alternating.qif")});
    form.btBrowseClick();
    // A target with a fixed pattern would show the label instead, and the label takes no focus,
    // which would drop cbQIFOutputDateFormat from the walk.
    form.cbQIFTarget->setCurrentText("MS Money or other");  // a target that shows the date box
    form.show();
    QApplication::setActiveWindow(&form);
    form.edFileName->setFocus();
    std::vector<std::string> order;
    // The focused widget is recorded before each Tab, so 13 presses yield the 13 names, starting
    // from edFileName.
    for (int i = 0; i < 13; ++i) {
        order.push_back(QApplication::focusWidget()->objectName().toStdString());
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{
                  "edFileName", "btBrowse", "grTransactions", "edQIFAccountMapping0", "cbAccountTypeMapping0",
                  "edQIFAccountMapping1", "cbAccountTypeMapping1", "cbOFXEncoding", "cbQIFTarget",
                  "cbQIFOutputDateFormat", "ckOpenAfterSave", "btChangeAmountSign", "btSave"}));
}

// Content is the text written to origin.txt, and Caption is the window title expected from it.
struct OriginCase {
    const char* Name;
    const char* Content;  // nullptr: no origin.txt
    const char* Caption;
};

class Caption : public WindowTest, public ::testing::WithParamInterface<OriginCase> {};

TEST_P(Caption, VersionCarriesTheFirstLineOfOrigin) {
    const OriginCase& c = GetParam();
    // A null Content leaves no origin.txt at all, which is different from the empty file in the
    // "Empty" case.
    if (c.Content) folder_.Write("App/Resources/origin.txt", c.Content);
    EXPECT_EQ(Open().windowTitle().toStdString(), c.Caption);
}

// Only the first line counts, trimmed of blanks and line endings; an empty result leaves the bare
// version. In the last case the first 50 characters end in a blank, so trimming leaves 49
// characters.
INSTANTIATE_TEST_SUITE_P(
    Origins, Caption,
    ::testing::Values(OriginCase{"Absent", nullptr, "Tessaline (3.2.8)"},
                      OriginCase{"Empty", "", "Tessaline (3.2.8)"},
                      OriginCase{"BlankFirstLine", "   \nstore\n", "Tessaline (3.2.8)"},
                      OriginCase{"Plain", "store\nsecond line\n", "Tessaline (3.2.8-store)"},
                      OriginCase{"CrLfAndBlanks", "  mac app store \r\n", "Tessaline (3.2.8-mac app store)"},
                      OriginCase{"ByteOrderMark", "\xEF\xBB\xBFstore\n", "Tessaline (3.2.8-store)"},
                      // 60 characters: the first 50 are kept, then trimmed (position 50 is a blank).
                      OriginCase{"SixtyCharacters",
                                 "0123456789012345678901234567890123456789012345678 abcdefghi\n",
                                 "Tessaline (3.2.8-0123456789012345678901234567890123456789012345678)"}),
    RowName());

// GetVersion reads origin.txt once and keeps the result, so rewriting the file changes nothing
// until ResetVersionForTests clears the cached value.
TEST_F(StartupTest, VersionIsComputedOncePerRun) {
    folder_.Write("App/Resources/origin.txt", "first\n");
    EXPECT_EQ(TfmMain::GetVersion(), "3.2.8-first");
    folder_.Write("App/Resources/origin.txt", "second\n");
    EXPECT_EQ(TfmMain::GetVersion(), "3.2.8-first");
    TfmMain::ResetVersionForTests();
    EXPECT_EQ(TfmMain::GetVersion(), "3.2.8-second");
}

// Start-up must not open the file dialog until the window is shown; the first idle moment after
// that opens it once and clears IsFirstTime.
TEST_F(StartupTest, FirstIdleMomentOpensTheDialogExactlyOnce) {
    TfmMain& form = Open();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs_.OpenRequests.empty());  // not before the window is shown
    form.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs_.OpenRequests.size(), 1u);
    EXPECT_EQ(dialogs_.OpenRequests[0].Title, "Please select a bank file to convert");
    EXPECT_EQ(dialogs_.OpenRequests[0].InitialFolder, folder_.File("Downloads"));
    EXPECT_TRUE(dialogs_.OpenRequests[0].MultiSelect);
    EXPECT_FALSE(form.IsFirstTime());
    // Cancelled; later idle moments, hiding and showing again do nothing more.
    form.hide();
    form.show();
    // Calling AppIdle directly and letting timers run for 30 ms must still not produce a second
    // request, because IsFirstTime is already false.
    form.AppIdle();
    RunEventLoop(30);
    EXPECT_EQ(dialogs_.OpenRequests.size(), 1u);
}

TEST_F(StartupTest, ClosingWritesTheWindowsSettings) {
    WriteSettings({"loadpath=/data/in/old.ofx"});
    TfmMain& form = Open();
    form.show();
    // The dialog raised by the first idle moment gets no queued reply, so it counts as cancelled
    // and changes neither path.
    QCoreApplication::processEvents();  // the first dialog is cancelled
    form.setGeometry(50, 60, 700, 480);
    form.cbQIFTarget->setCurrentIndex(form.cbQIFTarget->findText("NetSuite"));
    // Index 3 of the date box is "YYYY/MM/DD", and it is stored even though NetSuite shows its own
    // fixed pattern instead.
    form.cbQIFOutputDateFormat->setCurrentIndex(3);
    form.ckOpenAfterSave->setChecked(false);
    form.ckProcessAsIs->setChecked(true);
    // CloseAndRelease closes the window so that it writes the settings, then frees it before the
    // file is read back.
    CloseAndRelease();

    // The sentinel "<absent>" tells a missing key apart from one stored as an empty string, such
    // as savepath.
    const TIniDocument ini = ReadSettings();
    const struct {
        const char* Key;
        const char* Value;
    } expected[] = {
        // No file was chosen: the bare name that start-up left in the dialog.
        {"loadpath", "old.ofx"},
        {"savepath", ""},
        {"FileTarget", "NetSuite"},
        {"outputqifdateformat", "YYYY/MM/DD"},
        {"formleft", "50"},
        {"formtop", "60"},
        {"formwidth", "700"},
        {"formheight", "480"},
        {"Maximized", "0"},
        {"OpenAfterSave", "0"},
        {"switchpayeedescription", "0"},
        {"nobodydetection", "1"},
    };
    for (const auto& e : expected) EXPECT_EQ(ini.ReadString("main", e.Key, "<absent>"), e.Value) << e.Key;
    // The file lists them in the order closing wrote them.
    std::string text;
    ASSERT_TRUE(platform::ReadFileBytes(IniPath(), text));
    std::vector<std::string> keys;
    // The 7 skips "[main]\n" itself, which is 6 characters plus the newline, so reading starts at
    // the first key of the section.
    std::istringstream lines(text.substr(text.find("[main]\n") + 7));
    // Reading stops at the first empty line or at the end of the text, so only keys of the main
    // section are collected.
    for (std::string line; std::getline(lines, line) && !line.empty();)
        keys.push_back(line.substr(0, line.find('=')));
    std::vector<std::string> written;
    for (const auto& e : expected) written.push_back(e.Key);
    EXPECT_EQ(keys, written);
}

// Closing and opening again puts the window where it was, without creeping.
TEST_F(StartupTest, GeometryRoundTripsAcrossRuns) {
    // Three runs in a row must each come up at 70,80 with a size of 640 by 420; any offset between
    // what is read and what is written would add up from run to run.
    WriteSettings({"formwidth=640", "formheight=420", "formleft=70", "formtop=80"});
    for (int run = 0; run < 3; ++run) {
        TfmMain& form = Open();
        form.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(form.geometry(), QRect(70, 80, 640, 420)) << run;
        CloseAndRelease();
    }
}

TEST_F(StartupTest, ClosingWithoutTargetOrFormatKeepsTheirStoredValues) {
    WriteSettings({"FileTarget=YNAB", "outputqifdateformat=DD/MM/YYYY"});
    TfmMain& form = Open();
    // Index -1 leaves both boxes empty; closing must then keep the stored texts rather than write
    // empty ones.
    form.cbQIFTarget->setCurrentIndex(-1);
    form.cbQIFOutputDateFormat->setCurrentIndex(-1);
    CloseAndRelease();
    EXPECT_EQ(Setting("FileTarget"), "YNAB");
    EXPECT_EQ(Setting("outputqifdateformat"), "DD/MM/YYYY");
}

// A settings folder that cannot be made: the user is told, and the window works without
// remembering anything.
TEST_F(StartupTest, UnusableSettingsFileIsReportedAndTheWindowStillOpens) {
    // The override points the settings folder at a regular file, so the folder cannot be created
    // and opening reports it once.
    platform::SetAppSupportFolderOverride(folder_.Write("not a folder", "x"));
    TfmMain& form = Open();
    ASSERT_EQ(dialogs_.Messages.size(), 1u);
    EXPECT_NE(dialogs_.Messages[0].Text.find("settings"), std::string::npos);
    EXPECT_EQ(form.cbQIFTarget->currentText(), QString("Quicken 2015-16 for PC"));
    // close() is followed by a check of visibility rather than of a result, so an error reported
    // while saving settings must not keep the window open.
    form.close();  // whatever closing reports, the window closes
    EXPECT_FALSE(form.isVisible());
}

TEST_F(StartupTest, HiddenControlHandlers) {
    TfmMain& form = Open();
    form.cbCurrency->addItem("EUR");
    form.cbCurrency->setCurrentIndex(0);
    // The Canada button sets the ID to "2" and tries to select a CAD item; with only EUR in the
    // list, the currency choice is cleared to -1.
    form.btINTUBIDCanada->click();
    EXPECT_EQ(form.edINTUBID->text(), QString("2"));
    EXPECT_EQ(form.cbCurrency->currentIndex(), -1);  // no "CAD" item: the choice is cleared
    // The US button puts back "3000", the same value the box shows at start-up.
    form.btINTUBIDUS->click();
    EXPECT_EQ(form.edINTUBID->text(), QString("3000"));
    // The rest change nothing visible.
    form.ckProcessAsIsClick();
    form.edYearChange();
    form.PDFLibraryChange();
    form.CheckForIssues();
    form.ckSwitchPayeeMemo->toggle();
    form.ckOFXDuplicatePayeeMemo->toggle();
    EXPECT_EQ(form.GridRowCount(), 0);
}

// The column list of the hidden left panel: one "Do not use" choice per column but the first.
TEST_F(StartupTest, ColumnChoicesInTheHiddenLeftPanel) {
    TfmMain& form = Open();
    // CreateMappingControls fills Scrollbox1; only the combos carrying a "Tag" property are the
    // column choices, so other combos in the box are skipped.
    form.CreateMappingControls();
    std::vector<QComboBox*> choices;
    for (QComboBox* box : form.Scrollbox1->findChildren<QComboBox*>())
        if (box->property("Tag").isValid()) choices.push_back(box);
    // 26 grid columns minus the first, "Row #", gives 25 choices, tagged from 1 to 25 in the order
    // findChildren returns them.
    ASSERT_EQ(choices.size(), 25u);
    for (size_t i = 0; i < choices.size(); ++i) {
        EXPECT_EQ(choices[i]->property("Tag").toInt(), static_cast<int>(i) + 1);
        EXPECT_EQ(choices[i]->count(), 1);
        EXPECT_EQ(choices[i]->currentText(), QString("Do not use"));
    }
    EXPECT_TRUE(form.Scrollbox1->isHidden());
}

TEST_F(StartupTest, OnlineHelpOpensTheHelpPage) {
    TfmMain& form = Open();
    form.MenuItem2->trigger();
    // launched_ records each launcher call as its argument list; the URL is the last argument.
    ASSERT_EQ(launched_.size(), 1u);
    EXPECT_EQ(launched_[0].back(), kOnlineHelpURL);
}

// An error that escapes a handler is shown in a message box; the program goes on.
TEST_F(StartupTest, ErrorInAHandlerIsShownNotFatal) {
    TfmMain& form = Open();
    // The launcher throws, so triggering Help raises an error inside the handler; the test expects
    // a message box that contains the error text instead of the program ending.
    SetUrlLauncher([](const std::vector<std::string>&) { throw std::runtime_error("no browser"); });
    form.MenuItem2->trigger();
    ASSERT_EQ(dialogs_.Messages.size(), 1u);
    EXPECT_NE(dialogs_.Messages[0].Text.find("no browser"), std::string::npos);
}

}  // namespace
}  // namespace tessaline

int main(int argc, char** argv) {
    // The offscreen platform is set before the test runner starts, so the windows can be shown
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return tessaline::testing_support::RunWindowTests(argc, argv);
}
