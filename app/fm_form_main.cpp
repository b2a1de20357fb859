#include "app/fm_form_main.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "app/Dialogs.h"
#include "app/core/QifAssembly.h"
#include "app/core/StatementLoader.h"
#include "app/core/StringConstantsFNC.h"
#include "app/core/TransactionValues.h"
#include "app/core/settings_helper.h"
#include "app/core/u_browse_url.h"
#include "app/utils_fm.h"
#include "engine/DateHelper.h"
#include "engine/ParsedTransactionColumnNames.h"
#include "engine/QIFParser.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Text.h"

namespace tessaline {

namespace {

// What the Source tab shows at most of a file: 100,000 lines, 4 MB of them, and 256 KB of
// one line (the memo lays a line out whole: a 4 MB one takes it a second).
constexpr size_t kSourceLineLimit = 100000;
constexpr size_t kSourceByteLimit = size_t{4} << 20;
constexpr size_t kSourceLineByteLimit = size_t{256} << 10;
constexpr const char* kVersion = "3.2.8";
// The open dialog's first filter: every extension the reader choice takes; then all files.
constexpr const char* kOpenFilter =
    "(Statement files)|*.ofx;*.qfx;*.ofc;*.qbo;*.aso;*.qif;*.qmtf|(All Files) *.*|*.*";

// A setting of the window in section "main" of the settings file: its key, and the value a
// read gives when the key is absent.
template <class T>
struct TSetting {
    const char* Key;
    T Default;
};

// The window's settings, in the order closing writes them; creation reads each one. Those
// given by key alone default to the window's own state at that moment: the geometry,
// whether the window is maximized, a check box's design state.
struct TWindowSettings {
    // "": the open dialog starts in the Downloads folder.
    TSetting<const char*> LoadPath{"loadpath", ""};
    TSetting<const char*> SavePath{"savepath", ""};
    // "": the target stays "Quicken 2015-16 for PC", the format the first one.
    TSetting<const char*> FileTarget{"FileTarget", ""};
    TSetting<const char*> OutputDateFormat{"outputqifdateformat", ""};
    const char* FormLeft = "formleft";
    const char* FormTop = "formtop";
    // 0: the window is centred at its design size.
    TSetting<int> FormWidth{"formwidth", 0};
    const char* FormHeight = "formheight";
    const char* Maximized = "Maximized";
    const char* OpenAfterSave = "OpenAfterSave";
    const char* SwitchPayeeMemo = "switchpayeedescription";
    const char* ProcessAsIs = "nobodydetection";
};
constexpr TWindowSettings kSettings;

std::string Read(const TSetting<const char*>& setting) {
    return Storage().ReadString(setting.Key, setting.Default);
}
int Read(const TSetting<int>& setting) {
    return Storage().ReadInteger(setting.Key, setting.Default);
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
std::string S(const QString& s) {
    return s.toStdString();
}

// A one-line label that never asks for more width than it gets: the text is elided to fit,
// the whole text is its tooltip.
class TElidedLabel : public QLabel {
  public:
    explicit TElidedLabel(const QString& text) : FText(text) {
        setToolTip(text);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setText(text);
    }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    QString FullText() const { return FText; }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        setText(fontMetrics().elidedText(FText, Qt::ElideRight, contentsRect().width()));
    }

  private:
    QString FText;
};

// The busy cursor while a file is read or written; message boxes come after it is gone.
struct TBusyCursor {
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

}  // namespace

// ---------------------------------------------------------------- grid model

TTransactionGridModel::TTransactionGridModel(TfmMain* owner) : QAbstractTableModel(owner), FOwner(owner) {}

int TTransactionGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FRowCount;
}

int TTransactionGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

QVariant TTransactionGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return Q(FOwner->grTransactionsGetValue(index.column(), index.row()));
    if (role == Qt::TextAlignmentRole) {
        const bool numeric = FColumns[static_cast<size_t>(index.column())].Numeric;
        return QVariant::fromValue(Qt::AlignVCenter | (numeric ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
}

QVariant TTransactionGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(FColumns.size()))
        return {};
    if (role == Qt::DisplayRole) return FColumns[static_cast<size_t>(section)].Header;
    if (role == Qt::TextAlignmentRole) {
        const bool numeric = FColumns[static_cast<size_t>(section)].Numeric;
        return QVariant::fromValue(Qt::AlignVCenter | (numeric ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
}

void TTransactionGridModel::SetRowCount(int rows) {
    if (rows < 0) rows = 0;
    beginResetModel();
    FRowCount = rows;
    endResetModel();
}

void TTransactionGridModel::AddColumn(const QString& header, bool numeric, int width) {
    const int at = static_cast<int>(FColumns.size());
    beginInsertColumns(QModelIndex(), at, at);
    FColumns.push_back({header, numeric, width});
    endInsertColumns();
}

int TTransactionGridModel::ColumnWidth(int col) const {
    return FColumns.at(static_cast<size_t>(col)).Width;
}
bool TTransactionGridModel::ColumnNumeric(int col) const {
    return FColumns.at(static_cast<size_t>(col)).Numeric;
}

void TTransactionGridModel::Refresh() {
    if (FRowCount > 0 && !FColumns.empty())
        emit dataChanged(index(0, 0), index(FRowCount - 1, static_cast<int>(FColumns.size()) - 1));
}

// ---------------------------------------------------------------- window

TfmMain::TfmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName("fmMain");
    BuildLayout();
    FormCreate();
}

TfmMain::~TfmMain() {
    FormDestroy();
}

// ---------------------------------------------------------------- creation

void TfmMain::FormCreate() {
    FirstTime = false;

    // The year box covers this year and the 20 before it; undated-year dates get this year.
    const int year = platform::CurrentYear();
    QObject::disconnect(edYear, nullptr, this, nullptr);
    edYear->setMaximum(year);
    edYear->setMinimum(year - 20);
    DefaultYear = year;
    edYear->setValue(DefaultYear);

    FColumnNames.clear();
    PopulateColumnsAndMappings();
    PopulateGridColumns();

    try {
        InitStorage("Tessaline");
    } catch (const std::exception& e) {
        // Without a settings file the window still works; it just remembers nothing.
        MesBox(std::string("The settings file cannot be used: ") + e.what(), 64, "");
    }
    setWindowTitle(Q("Tessaline (" + GetVersion() + ")"));

    for (QWidget* w : {paPDFLibrary, paCSVDateFormat, paQIFDateFormat, paSwitchPayeeMemo, paOFXBalance,
                       paOFXDuplicatePayeeMemo, paRegenerateReferences, paDeterministicReferences,
                       static_cast<QWidget*>(rgCSVTarget)})
        w->hide();
    tcMain->setTabVisible(tcMain->indexOf(tsIssues), false);
    miExcelToIIF->setVisible(false);

    FConversion = std::make_unique<TConversion>(
        [](const std::string& key, const std::string& def) { return Storage().ReadString(key, def); },
        [](const std::string& key, const std::string& value) { Storage().WriteString(key, value); });
    grTransactionsModel->SetRowCount(0);
    OpenDialog1.Filter = kOpenFilter;

    paSourceCSVPDFDates->hide();
    paQIFTarget->show();
    paQIFOutputDates->show();

    // Targets: the table's fourteen names, "Quicken 2015-16 for PC" unless another was kept.
    {
        std::vector<std::string> names;
        AddQIFTargets(&names);
        const QSignalBlocker block(cbQIFTarget);
        cbQIFTarget->clear();
        for (const auto& n : names) cbQIFTarget->addItem(Q(n));
    }
    cbQIFTarget->setCurrentIndex(2);
    cbQIFTargetChange();
    const int storedTarget = cbQIFTarget->findText(Q(Read(kSettings.FileTarget)), Qt::MatchExactly);
    if (storedTarget >= 0 && storedTarget != cbQIFTarget->currentIndex()) {
        cbQIFTarget->setCurrentIndex(storedTarget);
        cbQIFTargetChange();
    }
    const int storedFormat =
        cbQIFOutputDateFormat->findText(Q(Read(kSettings.OutputDateFormat)), Qt::MatchExactly);
    cbQIFOutputDateFormat->setCurrentIndex(storedFormat >= 0 ? storedFormat : 0);

    for (QWidget* w : {paQIFDateFormat, paOFXVersion, paOFXBankID, paINTUBID, paCurrency,
                       static_cast<QWidget*>(Scrollbox1)})
        w->hide();
    Splitter1->handle(1)->hide();

    const std::string loadPath = Read(kSettings.LoadPath);
    if (loadPath.empty()) {
        OpenDialog1.InitialDir = GetDownloadsFolder();
    } else {
        OpenDialog1.InitialDir = platform::ExtractFileDir(loadPath);
        OpenDialog1.FileName = platform::ExtractFileName(loadPath);
    }
    const std::string savePath = Read(kSettings.SavePath);
    SaveDialog1.InitialDir = platform::ExtractFileDir(savePath);
    SaveDialog1.FileName = platform::ExtractFileName(savePath);

    ckOpenAfterSave->setChecked(Storage().ReadBoolean(kSettings.OpenAfterSave, ckOpenAfterSave->isChecked()));
    ckProcessAsIs->setChecked(Storage().ReadBoolean(kSettings.ProcessAsIs, ckProcessAsIs->isChecked()));
    ckSwitchPayeeMemo->setChecked(
        Storage().ReadBoolean(kSettings.SwitchPayeeMemo, ckSwitchPayeeMemo->isChecked()));

    paEncoding->hide();
    RestoreGeometry();

    FirstTime = true;
    WireHandlers();
}

void TfmMain::RestoreGeometry() {
    // The window's own geometry (without the frame) is stored and restored, so closing and
    // opening again puts the window exactly where it was.
    const QRect current = geometry();
    const int width = Read(kSettings.FormWidth);
    QRect wanted(current.x(), current.y(), kDesignWidth, kDesignHeight);
    bool centre = width == 0;
    if (!centre) {
        wanted.setWidth(width);
        wanted.setHeight(Storage().ReadInteger(kSettings.FormHeight, current.height()));
        wanted.moveLeft(Storage().ReadInteger(kSettings.FormLeft, current.x()));
        wanted.moveTop(Storage().ReadInteger(kSettings.FormTop, current.y()));
        // A place left behind by an unplugged monitor: centre instead of opening out of sight.
        centre = true;
        for (QScreen* screen : QGuiApplication::screens())
            if (screen->availableGeometry().intersects(wanted)) centre = false;
    }
    if (centre) {
        resize(wanted.size());
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect r(QPoint(0, 0), size());
            r.moveCenter(screen->availableGeometry().center());
            move(r.topLeft());
        }
    } else {
        setGeometry(wanted);
    }
    if (Storage().ReadBoolean(kSettings.Maximized, isMaximized()))
        setWindowState(windowState() | Qt::WindowMaximized);
}

// The window's default button: Return and Enter that the focused control leaves unused
// (an edit, a combo box, the grid) reach the window and press "Convert". The Source memo
// keeps them for its own lines.
void TfmMain::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && btSave->isEnabled()) {
        event->accept();
        btSave->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TfmMain::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        MesBox(std::string("Something went wrong: ") + e.what(), 64, "");
    } catch (...) {
        MesBox("Something went wrong.", 64, "");
    }
}

void TfmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The first idle moment: once the window is up and the event loop has nothing else to do.
    if (!FIdleScheduled) {
        FIdleScheduled = true;
        QTimer::singleShot(0, this, [this] { Guarded([this] { AppIdle(); }); });
    }
}

void TfmMain::AppIdle() {
    if (!FirstTime) return;
    FirstTime = false;
    btBrowseClick();
}

namespace {
std::string gVersion;  // computed once per run
}

std::string TfmMain::GetVersion() {
    std::string& version = gVersion;
    if (!version.empty()) return version;
    version = kVersion;
    try {
        // Read like a statement: a byte-order mark decides and never reaches the caption.
        const std::string path = platform::ExecutableFolder() + "/../Resources/origin.txt";
        std::vector<std::string> lines;
        if (ReadStatementLines(path, lines) == TReadOutcome::Ok && !lines.empty()) {
            const std::string first = platform::Trim(platform::LeftChars(lines.front(), 50));
            if (!first.empty()) version += "-" + first;
        }
    } catch (...) {
        version = kVersion;
    }
    return version;
}

void TfmMain::ResetVersionForTests() {
    gVersion.clear();
}

// The 26 grid columns, in order, with the index variable each sets.
void TfmMain::PopulateColumnsAndMappings() {
    struct Column {
        const char* Name;
        uint8_t* Index;
    };
    static const Column kColumns[] = {
        {colRowNumber, &idxRowNumber},
        {colDate, &idxDate},
        {colAmount, &idxAmount},
        {colDeposit, &idxDeposit},
        {colWithdrawal, &idxWithdrawal},
        {colName, &idxName},
        {colCategory, &idxCategory},
        {colMemo, &idxMemo},
        {colDocNumber, &idxDocNumber},
        {colAddress, &idxAddress},
        {colCleared, &idxCleared},
        {colReimburse, &idxReimburse},
        {colInvestmentAction, &idxInvestmentAction},
        {colSecurityID, &idxSecurityID},
        {colSecurityName, &idxSecurityName},
        {colTicker, &idxTicker},
        {colPrice, &idxPrice},
        {colQuantity, &idxQuantity},
        {colCommission, &idxCommission},
        {colDebitCredit, &idxDebitCredit},
        {colAccountName, &idxAccountName},
        {colAccountType, &idxAccountType},
        {colSplit1, &idxSplit1},
        {colSplit2, &idxSplit2},
        {colSplit3, &idxSplit3},
        {colSplit4, &idxSplit4},
    };
    for (const Column& c : kColumns) {
        FColumnNames.push_back(c.Name);
        *c.Index = static_cast<uint8_t>(FColumnNames.size() - 1);
    }
}

// One attributes record serves every column: a name the table lacks keeps the previous
// column's attributes ("Deposit" and "Withdrawal" follow "Amount").
void TfmMain::PopulateGridColumns() {
    TParsedColumnAttributes attrs;
    for (const std::string& name : FColumnNames) {
        GetParsedColumnAttributes(name, attrs);
        grTransactionsModel->AddColumn(Q(name), attrs.Numeric, attrs.Width * 13);
        const int col = grTransactionsModel->columnCount() - 1;
        grTransactions->setColumnWidth(col, attrs.Width * 13);
    }
}

// ---------------------------------------------------------------- closing

void TfmMain::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    Guarded([&] { FormCloseQuery(canClose); });
    if (canClose)
        event->accept();
    else
        event->ignore();
}

void TfmMain::FormCloseQuery(bool& CanClose) {
    CanClose = true;
    TStorage& st = Storage();
    st.WriteString(kSettings.LoadPath.Key, OpenDialog1.FileName);
    st.WriteString(kSettings.SavePath.Key, SaveDialog1.FileName);
    if (cbQIFTarget->currentIndex() >= 0)
        st.WriteString(kSettings.FileTarget.Key, S(cbQIFTarget->currentText()));
    if (cbQIFOutputDateFormat->currentIndex() >= 0)
        st.WriteString(kSettings.OutputDateFormat.Key, S(cbQIFOutputDateFormat->currentText()));
    const QRect g = geometry();
    st.WriteInteger(kSettings.FormLeft, g.x());
    st.WriteInteger(kSettings.FormTop, g.y());
    st.WriteInteger(kSettings.FormWidth.Key, g.width());
    st.WriteInteger(kSettings.FormHeight, g.height());
    st.WriteBoolean(kSettings.Maximized, isMaximized());
    st.WriteBoolean(kSettings.OpenAfterSave, ckOpenAfterSave->isChecked());
    st.WriteBoolean(kSettings.SwitchPayeeMemo, ckSwitchPayeeMemo->isChecked());
    st.WriteBoolean(kSettings.ProcessAsIs, ckProcessAsIs->isChecked());
    st.Flush();
}

void TfmMain::FormDestroy() {
    FConversion.reset();  // frees every transaction it still holds
    FColumnNames.clear();
}

// ---------------------------------------------------------------- hidden controls

void TfmMain::ckProcessAsIsClick() {}
void TfmMain::edYearChange() {}
void TfmMain::PDFLibraryChange() {}
void TfmMain::ckSwitchPayeeMemoChange() {
    ViewUpdate();
}
void TfmMain::ckOFXDuplicatePayeeMemoChange() {
    ViewUpdate();
}
void TfmMain::CheckForIssues() {}

void TfmMain::btINTUBIDUSClick() {
    edINTUBID->setText("3000");
    cbCurrency->setCurrentIndex(cbCurrency->findText("USD"));
}

void TfmMain::btINTUBIDCanadaClick() {
    edINTUBID->setText("2");
    cbCurrency->setCurrentIndex(cbCurrency->findText("CAD"));
}

void TfmMain::MenuItem2Click() {
    BrowseURL(kOnlineHelpURL);
}

void TfmMain::ViewUpdate() {
    grTransactionsModel->Refresh();
}

void TfmMain::SetStatusBar(const std::string&) {}

// ---------------------------------------------------------------- account mapping panel

std::vector<TParsedAccount*> TfmMain::mappedAccounts() const {
    return FConversion->Mapping().MappedAccounts();
}

// Shows the mapping rows the conversion made while loading (merging accounts by label and
// naming them is the core's): widgets for every row that has none yet. The handlers are
// attached only after a row is filled, so making rows writes no settings.
void TfmMain::UpdateAccountMapping() {
    const auto& rows = FConversion->Mapping().Rows();
    for (size_t n = accountMappingLayouts.size(); n < rows.size(); ++n) {
        const TAccountMappingRow& row = rows[n];
        if (!ScrollboxMap) MakeScrollboxMap();
        auto* contentLayout = static_cast<QVBoxLayout*>(ScrollboxMap->widget()->layout());
        const int tag = static_cast<int>(n);

        auto* panel = new QWidget;
        panel->setObjectName(QString("paAccountMapping%1").arg(tag));
        auto* l = new QVBoxLayout(panel);
        l->setContentsMargins(6, 2, 2, 2);
        l->setSpacing(0);
        auto* label = new TElidedLabel(Q(row.LabelText));
        label->setObjectName(QString("laAccountMapping%1").arg(tag));
        label->setContentsMargins(0, 0, 4, 0);
        auto* edit = new QLineEdit(Q(row.EditText));
        edit->setObjectName(QString("edQIFAccountMapping%1").arg(tag));
        edit->setProperty("Tag", tag);
        auto* combo = new QComboBox;
        combo->setObjectName(QString("cbAccountTypeMapping%1").arg(tag));
        combo->setProperty("Tag", tag);
        for (const char* item : AccountTypeItems) combo->addItem(item);
        combo->setCurrentIndex(row.TypeItemIndex);
        l->addWidget(label);
        l->addWidget(edit);
        l->addWidget(combo);
        // Label + edit + combo box + 2, plus the row's padding.
        panel->setFixedHeight(label->sizeHint().height() + edit->sizeHint().height() +
                              combo->sizeHint().height() + 2 + 4);
        contentLayout->insertWidget(contentLayout->count() - 1, panel);
        accountMappingLayouts.push_back(panel);

        Wire(edit, &QLineEdit::textChanged, [this, edit] { edQIFAccountMappingChange(edit); });
        Wire(combo, &QComboBox::currentIndexChanged, [this, combo] { AccountTypeMappingChange(combo); });
    }
    UpdateTabOrder();
}

void TfmMain::DeleteMappingRows() {
    for (QWidget* panel : accountMappingLayouts) delete panel;
    accountMappingLayouts.clear();
}

void TfmMain::AccountTypeMappingChange(QObject* Sender) {
    auto* combo = qobject_cast<QComboBox*>(Sender);
    if (!combo) return;
    FConversion->Mapping().AccountTypeMappingChange(combo->property("Tag").toInt(), combo->currentIndex());
}

void TfmMain::edQIFAccountMappingChange(QObject* Sender) {
    auto* edit = qobject_cast<QLineEdit*>(Sender);
    if (!edit) return;
    FConversion->Mapping().edQIFAccountMappingChange(edit->property("Tag").toInt(), S(edit->text()));
}

// A column list with a "Do not use" choice per column, in the hidden left scroll box.
void TfmMain::CreateMappingControls() {
    auto* content = Scrollbox1->widget();
    auto* layout = static_cast<QVBoxLayout*>(content->layout());
    const QFontMetrics metrics(Scrollbox1->font());
    int widest = 0;
    for (size_t i = 1; i < FColumnNames.size(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(Q(FColumnNames[i])));
    for (size_t i = 1; i < FColumnNames.size(); ++i) {
        auto* row = new QWidget;
        auto* l = new QHBoxLayout(row);
        l->setContentsMargins(2, 2, 2, 2);
        auto* label = new QLabel(Q(FColumnNames[i]));
        label->setFixedWidth(widest + 10);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setContentsMargins(0, 0, 4, 0);
        auto* combo = new QComboBox;
        combo->addItem("Do not use");
        combo->setCurrentIndex(0);
        combo->setMaxVisibleItems(20);
        combo->setProperty("Tag", static_cast<int>(i));
        l->addWidget(label);
        l->addWidget(combo, 1);
        row->setFixedHeight(combo->sizeHint().height() + 2);
        layout->insertWidget(layout->count() - 1, row);
    }
}

// ---------------------------------------------------------------- loading and the grid

const TTransactionList& TfmMain::transactions() const {
    return FConversion->Transactions();
}
int TfmMain::GridRowCount() const {
    return grTransactionsModel->rowCount();
}

void TfmMain::MenuItem5Click() {
    btBrowseClick();
}

bool TfmMain::ExecuteOpenDialog() {
    OpenFileRequest request;
    request.Title = OpenDialog1.Title;
    request.InitialFolder = OpenDialog1.InitialDir;
    request.FileName = OpenDialog1.FileName;
    request.Filter = OpenDialog1.Filter;
    request.MultiSelect = true;
    const auto chosen = Dialogs().OpenFiles(request);
    if (!chosen || chosen->empty()) return false;
    OpenDialog1.Files = *chosen;
    OpenDialog1.FileName = chosen->front();
    OpenDialog1.InitialDir = platform::ExtractFileDir(chosen->front());
    return true;
}

void TfmMain::btBrowseClick() {
    if (ExecuteOpenDialog()) LoadFiles(OpenDialog1.Files);
}

// A fresh list from `files`, read in order, each named in edFileName while it is read.
// The grid then starts at its first row and column, whatever the previous load showed.
void TfmMain::LoadFiles(const std::vector<std::string>& files) {
    ClearListView();
    for (const std::string& file : files) {
        edFileName->setText(Q(file));
        LoadSelectedFile(file);
    }
    grTransactions->scrollToTop();
    grTransactions->horizontalScrollBar()->setValue(0);
}

void TfmMain::LoadSelectedFile(const std::string& aFileName) {
    LoadFile(aFileName);
}

void TfmMain::LoadFile(const std::string& aFileName) {
    SetStatusBar("Loading " + aFileName);
    FConversion->SetDateOrderIndex(std::max(0, cbQIFDateFormat->currentIndex()));
    FConversion->SetFallbackCodePage(EncodingItemCodePage(S(cbOFXEncoding->currentText())));
    TLoadResult result;
    {
        const TBusyCursor busy;
        result = ReadAndShowSource(aFileName);
    }
    switch (result.Status) {
        case TLoadStatus::FileNotFound:
            ClearSource();
            MesBox(SRenameAccentedFile, 64, "");
            break;
        case TLoadStatus::CouldNotLoad:
            MesBox(std::string(SCouldNotLoadFile) + aFileName, 64, "");
            return;
        case TLoadStatus::ReaderError:
            // What the reader delivered before the error stays and is shown below.
            MesBox("Error reading " + (result.Message.empty() ? aFileName : result.Message), 64, "");
            break;
        case TLoadStatus::Unreadable:  // no message: the Source tab is empty, nothing was read
        case TLoadStatus::Ok:
            break;
    }
    // Whatever was delivered (also before a reader error) is shown and mapped.
    if (result.Count > 0 || result.Added > 0 ||
        static_cast<size_t>(GridRowCount()) != transactions().Count()) {
        grTransactionsModel->SetRowCount(static_cast<int>(transactions().Count()));
        UpdateAccountMapping();
    }
    // Shown over what was read: the file ends inside a statement.
    if (!result.Notice.empty()) MesBox(result.Notice, 64, "");
    SetStatusBar("");
}

// A file that needs no decoding is never held whole (a million-transaction statement is
// 160 to 210 MB, all of it fresh memory): the reader takes it through a stream, as
// convert_file does, and the stream's first reading, which checks the bytes, also keeps the
// lines the Source tab shows and counts the others. Any other file is read whole, once, for
// both.
TLoadResult TfmMain::ReadAndShowSource(const std::string& aFileName) {
    TLoadResult result;
    platform::TextHead head(kSourceLineLimit, kSourceByteLimit, kSourceLineByteLimit);
    if (!FConversion->LoadStreamed(aFileName, result, &head))
        return FConversion->LoadFile(aFileName, [this](platform::LineCursor lines) { ShowSource(lines); });
    ShowSourceText(head.Take());
    return result;
}

// The memo holds a statement of ordinary size whole. A huge one (a million transactions
// are some ten million lines, or one line of 200 MB) would take the memo minutes to lay
// out, so it shows the start and says what it leaves out; the reader always gets every line.
void TfmMain::ShowSource(platform::LineCursor lines) {
    platform::TextHead head(kSourceLineLimit, kSourceByteLimit, kSourceLineByteLimit);
    head.AddLines(lines);
    ShowSourceText(head.Take());
}

void TfmMain::ShowSourceText(platform::TextHead::Taken shown) {
    if (tcMain->currentWidget() != tsSource) {
        FPendingSource = std::move(shown);
        return;
    }
    FPendingSource.reset();
    FillSourceMemo(std::move(shown));
}

void TfmMain::tcMainChange() {
    if (tcMain->currentWidget() != tsSource || !FPendingSource) return;
    platform::TextHead::Taken pending = std::move(*FPendingSource);
    FPendingSource.reset();
    FillSourceMemo(std::move(pending));
}

void TfmMain::ClearSource() {
    FPendingSource.reset();
    meSource->clear();
}

void TfmMain::FillSourceMemo(platform::TextHead::Taken shown) {
    QString text = QString::fromUtf8(shown.Lines.data(), static_cast<qsizetype>(shown.Lines.size()));
    shown.Lines = std::string();  // let go before the document is made
    if (shown.Cut && shown.More > 0)
        text += QString("[... the rest of this line and %1 more lines of this file are not shown here]\n")
                    .arg(shown.More);
    else if (shown.Cut)
        text += QString("[... the rest of this line is not shown here]\n");
    else if (shown.More > 0)
        text += QString("[... %1 more lines of this file are not shown here]\n").arg(shown.More);
    // The document takes the text in the memo's default format, as the memo's own
    // setPlainText leaves it, without that one's second pass giving every one of 100,000
    // lines that format again (a tenth of the filling).
    QTextDocument* document = meSource->document();
    document->setPlainText(text);
    document->setModified(false);
    meSource->setTextCursor(QTextCursor(document));
}

void TfmMain::ClearListView() {
    FConversion->Clear();
    grTransactionsModel->SetRowCount(static_cast<int>(transactions().Count()));
    DeleteMappingRows();
}

void TfmMain::PopulateMoreTransactionDetails() {
    FConversion->PopulateMoreTransactionDetails();
}

// Reads the last load again under the new encoding: every file of it, in its order. A name
// typed into edFileName since then comes back alone. The accounts that come back keep the
// names typed and the types chosen in their mapping rows.
void TfmMain::cbEncodingChange() {
    const std::string name = S(edFileName->text());
    if (name.empty()) return;
    const TAccountMapping::TKeptChoices kept(FConversion->Mapping());
    if (!OpenDialog1.Files.empty() && OpenDialog1.Files.back() == name)
        LoadFiles(OpenDialog1.Files);
    else
        LoadFiles({name});
}

void TfmMain::cbInputDateFormatChange() {
    if (cbInputDateFormat->currentIndex() >= 0)
        TDateHelper::SetPreferredDateFormat(S(cbInputDateFormat->currentText()));
}

// Swaps money in and money out of every transaction and negates every split amount, so
// pressing it twice restores everything.
void TfmMain::btChangeAmountSignClick() {
    // The grid is not drawn meanwhile; it is redrawn afterwards whatever happens.
    grTransactions->setUpdatesEnabled(false);
    struct TResume {
        TfmMain* Form;
        ~TResume() {
            Form->grTransactions->setUpdatesEnabled(true);
            Form->ViewUpdate();
        }
    } resume{this};
    for (const auto& item : transactions()) {
        TParsedTransaction* T = item.get();
        const double in = T->AmountIn();
        T->SetAmountIn(T->AmountOut());
        T->SetAmountOut(in);
        for (TParsedTransaction* P : T->GetSplit()) P->SetSplitAmount(-P->GetSplitAmount());
    }
}

std::string TfmMain::grTransactionsGetValue(int Col, int Row) {
    if (Row < 0 || static_cast<size_t>(Row) >= transactions().Count()) return {};
    return GetTransactionValue(Col, transactions()[static_cast<size_t>(Row)], "");
}

// ---------------------------------------------------------------- saving

void TfmMain::MenuItem6Click() {
    btSaveClick();
}

void TfmMain::btSaveClick() {
    const TQIFFileProposal proposal = ProposeQIFFileName(S(edFileName->text()));
    SaveDialog1.InitialDir = proposal.Folder;
    SaveDialog1.FileName = proposal.FileName;
    SaveDialog1.Filter = "(*.QIF)|*.QIF";
    SaveFileRequest request;
    request.Title = SaveDialog1.Title;
    request.InitialFolder = SaveDialog1.InitialDir;
    request.FileName = SaveDialog1.FileName;
    request.Filter = SaveDialog1.Filter;
    request.ConfirmOverwrite = true;
    const auto chosen = Dialogs().SaveFile(request);
    if (!chosen) return;
    SaveDialog1.FileName = *chosen;
    const std::string target = ForceQIFExtension(*chosen);
    // The dialog only confirmed the name the user typed; a different file is replaced only
    // when the user agrees.
    if (target != *chosen && platform::FileExists(target) &&
        !MesBoxYN("File " + target + " exists. Overwrite?"))
        return;
    SaveQIFFile(target);
}

bool TfmMain::SaveQIFFile(const std::string& aFileName) {
    const std::string chosenFormat =
        cbQIFOutputDateFormat->currentIndex() >= 0 ? S(cbQIFOutputDateFormat->currentText()) : std::string();
    bool saved = false;
    {
        const TBusyCursor busy;
        saved = FConversion->SaveQIFFile(aFileName, cbQIFTarget->currentIndex(), chosenFormat);
    }
    if (saved) return true;
    MesBox(SCannotSaveToFile, 64, "");
    return false;
}

void TfmMain::cbQIFTargetChange() {
    const int index = cbQIFTarget->currentIndex();
    const std::string pattern =
        index < 0 ? std::string() : TQIFParser::OutputDateFormatForTarget(static_cast<uint8_t>(index));
    laQIFOutputDateFormat->setText(Q(pattern));
    laQIFOutputDateFormat->setVisible(!pattern.empty());
    cbQIFOutputDateFormat->setVisible(pattern.empty());
}

std::vector<TParsedTransaction*> TfmMain::PrepareTransactionList() const {
    std::vector<TParsedTransaction*> list;
    list.reserve(transactions().Count());
    for (size_t i = 0; i < transactions().Count(); ++i) list.push_back(transactions()[i]);
    return list;
}

void TfmMain::PrepareTransactionView(TParsedTransaction* T, std::vector<std::string>& list,
                                     bool IncludeRowNumber) {
    list.clear();
    for (size_t i = IncludeRowNumber ? 0 : 1; i < FColumnNames.size(); ++i)
        list.push_back(GetTransactionValue(static_cast<int>(i), T, ""));
}

void TfmMain::TransactionColumns(std::vector<std::string>& list) const {
    list.clear();
    for (int c = 0; c < grTransactionsModel->columnCount(); ++c)
        list.push_back(S(grTransactionsModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()));
}

void TfmMain::TransactionColumnValues(int ARow, std::vector<std::string>& list) {
    list.clear();
    if (ARow < 0 || static_cast<size_t>(ARow) >= transactions().Count()) return;
    TParsedTransaction* T = transactions()[static_cast<size_t>(ARow)];
    const std::string pattern = cbInputDateFormat->currentIndex() >= 0
                                    ? TDateHelper::NormalizeDateFormat(S(cbInputDateFormat->currentText()))
                                    : std::string("YYYY\"-\"MMM\"-\"DD");
    for (int c = 0; c < grTransactionsModel->columnCount(); ++c)
        list.push_back(GetTransactionValue(c, T, pattern));
}

std::string TfmMain::PopulateTransactionLine(const std::string& c, TParsedTransaction* T,
                                             TPrepareFunction PrepareFunction) {
    std::vector<std::string> list;
    PrepareTransactionView(T, list, true);
    return join(c, list, PrepareFunction);
}

// Lets the window handle its pending events while a long file is read.
void TfmMain::ParseCallback(int, const std::string&) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfmMain::grTransactions2GetCellData(int ACol, int ARow, std::string& CellString) {
    CellString = grTransactionsGetValue(ACol, ARow);
}

}  // namespace tessaline
