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
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <fstream>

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

constexpr int kDesignWidth = 812;
constexpr int kDesignHeight = 584;
constexpr int kRowHeight = 21;
constexpr const char* kVersion = "3.2.8";

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// A labelled row of the right-hand option panel: label right-aligned on the left,
// the control about 130 wide on the right, 24 high.
QWidget* OptionRow(const QString& name, const QString& caption, QWidget* control, QLabel** labelOut = nullptr) {
    auto* row = new QWidget;
    row->setObjectName(name);
    row->setFixedHeight(24);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(caption);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(label, 1);
    if (control) {
        control->setFixedWidth(130);
        layout->addWidget(control);
    }
    if (labelOut) *labelOut = label;
    return row;
}

QComboBox* Combo(const QString& name, const QStringList& items, int selected) {
    auto* cb = new QComboBox;
    cb->setObjectName(name);
    cb->addItems(items);
    cb->setCurrentIndex(items.isEmpty() ? -1 : selected);
    return cb;
}

}  // namespace

// ---------------------------------------------------------------- grid model

TTransactionGridModel::TTransactionGridModel(TfmMain* owner) : QAbstractTableModel(owner), FOwner(owner) {}

int TTransactionGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRowCount; }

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
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(FColumns.size())) return {};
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

int TTransactionGridModel::ColumnWidth(int col) const { return FColumns.at(static_cast<size_t>(col)).Width; }
bool TTransactionGridModel::ColumnNumeric(int col) const { return FColumns.at(static_cast<size_t>(col)).Numeric; }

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

TfmMain::~TfmMain() { FormDestroy(); }

void TfmMain::BuildLayout() {
    resize(kDesignWidth, kDesignHeight);

    // Main menu.
    MenuItem4 = menuBar()->addMenu("File");
    MenuItem4->setObjectName("MenuItem4");
    MenuItem5 = MenuItem4->addAction("Browse");
    MenuItem5->setObjectName("MenuItem5");
    MenuItem6 = MenuItem4->addAction("Save");
    MenuItem6->setObjectName("MenuItem6");
    miExcelToIIF = MenuItem4->addAction("Convert Excel with IIF layout to IIF format...");
    miExcelToIIF->setObjectName("miExcelToIIF");
    MenuItem1 = menuBar()->addMenu("Help");
    MenuItem1->setObjectName("MenuItem1");
    MenuItem2 = MenuItem1->addAction("Online Help");
    MenuItem2->setObjectName("MenuItem2");

    auto* central = new QWidget;
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    setCentralWidget(central);

    // Top strip: file name and Browse.
    Panel1 = new QWidget;
    Panel1->setObjectName("Panel1");
    auto* topLayout = new QHBoxLayout(Panel1);
    topLayout->setContentsMargins(8, 8, 8, 8);
    topLayout->setSpacing(5);
    edFileName = new QLineEdit;
    edFileName->setObjectName("edFileName");
    btBrowse = new QPushButton("Browse");
    btBrowse->setObjectName("btBrowse");
    btBrowse->setFixedWidth(93);
    topLayout->addWidget(edFileName, 1);
    topLayout->addWidget(btBrowse);
    centralLayout->addWidget(Panel1);

    // Below: the hidden left scroll box, its splitter, and the tabs.
    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->setObjectName("Splitter1");
    centralLayout->addWidget(Splitter1, 1);

    Scrollbox1 = new QScrollArea;
    Scrollbox1->setObjectName("Scrollbox1");
    Scrollbox1->setFixedWidth(209);
    auto* leftContent = new QWidget;
    auto* leftLayout = new QVBoxLayout(leftContent);
    Scrollbox1->setWidget(leftContent);
    Scrollbox1->setWidgetResizable(true);

    paSourceCSVPDFDates = new QWidget;
    paSourceCSVPDFDates->setObjectName("paSourceCSVPDFDates");
    {
        auto* l = new QVBoxLayout(paSourceCSVPDFDates);
        ckProcessAsIs = new QCheckBox("Process as is");
        ckProcessAsIs->setObjectName("ckProcessAsIs");
        l->addWidget(ckProcessAsIs);
        cbInputDateFormat = Combo("cbInputDateFormat", {"M/D/Y", "D/M/Y", "Y/M/D"}, -1);
        cbInputDateFormat->setCurrentIndex(-1);
        l->addWidget(OptionRow("paInputDateFormat", "Dates are:", cbInputDateFormat));
        edYear = new QSpinBox;
        edYear->setObjectName("edYear");
        l->addWidget(OptionRow("paYear", "Year is:", edYear));
    }
    leftLayout->addWidget(paSourceCSVPDFDates);
    cbQIFDateFormat = Combo("cbQIFDateFormat", {"M/D/Y", "D/M/Y", "Y/M/D"}, 0);
    paQIFDateFormat = OptionRow("paQIFDateFormat", "QIF Dates:", cbQIFDateFormat);
    leftLayout->addWidget(paQIFDateFormat);
    cbEncoding = Combo("cbEncoding", {"Western (ANSI)", "UTF8", "Unicode", "Polish", "Hebrew", "Japanese"}, -1);
    cbEncoding->setCurrentIndex(-1);
    paEncoding = OptionRow("paEncoding", "Input Encoding:", cbEncoding);
    leftLayout->addWidget(paEncoding);
    PDFLibrary = Combo("PDFLibrary", {"M/D/Y", "D/M/Y", "Y/M/D"}, -1);
    PDFLibrary->setCurrentIndex(-1);
    paPDFLibrary = OptionRow("paPDFLibrary", "PDF Library:", PDFLibrary);
    leftLayout->addWidget(paPDFLibrary);
    leftLayout->addStretch(1);
    Splitter1->addWidget(Scrollbox1);

    tcMain = new QTabWidget;
    tcMain->setObjectName("tcMain");
    Splitter1->addWidget(tcMain);

    // Transactions tab.
    tsTransactions = new QWidget;
    tsTransactions->setObjectName("tsTransactions");
    auto* txLayout = new QVBoxLayout(tsTransactions);
    txLayout->setContentsMargins(0, 0, 0, 0);

    Splitter2 = new QSplitter(Qt::Horizontal);
    Splitter2->setObjectName("Splitter2");
    Splitter2->setHandleWidth(5);
    txLayout->addWidget(Splitter2, 1);

    grTransactions = new QTableView;
    grTransactions->setObjectName("grTransactions");
    grTransactions->setMinimumWidth(20);
    grTransactionsModel = new TTransactionGridModel(this);
    grTransactions->setModel(grTransactionsModel);
    grTransactions->setAlternatingRowColors(true);
    grTransactions->setSelectionBehavior(QAbstractItemView::SelectRows);
    grTransactions->setShowGrid(true);
    grTransactions->setTabKeyNavigation(true);
    grTransactions->horizontalHeader()->setSectionsClickable(true);
    grTransactions->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Uniform row heights: the view never measures rows, so a million rows stay cheap.
    grTransactions->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grTransactions->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grTransactions->verticalHeader()->setVisible(false);
    grTransactions->setWordWrap(false);
    Splitter2->addWidget(grTransactions);

    paOUT = new QWidget;
    paOUT->setObjectName("paOUT");
    paOUT->setFixedWidth(222);
    paOUTLayout = new QVBoxLayout(paOUT);
    paOUTLayout->setContentsMargins(0, 0, 0, 0);
    paOUTLayout->setSpacing(0);
    paOUTLayout->addStretch(1);  // the account mapping panel takes this place once made

    cbOFXEncoding = Combo("cbOFXEncoding", {"Western (ANSI)", "UTF8", "Polish", "Hebrew", "Japanese"}, 0);
    paOFXEncoding = OptionRow("paOFXEncoding", "Encoding:", cbOFXEncoding);
    cbQIFTarget = Combo("cbQIFTarget", {}, -1);
    cbQIFTarget->setMaxVisibleItems(12);
    paQIFTarget = OptionRow("paQIFTarget", "QIF target:", cbQIFTarget);
    cbQIFOutputDateFormat = Combo("cbQIFOutputDateFormat",
                                  {"MM/DD'YYYY", "MM/DD/YYYY", "DD/MM/YYYY", "YYYY/MM/DD", "DD/MMM/YYYY", "YYYY-MM-DD"}, 0);
    paQIFOutputDates = OptionRow("paQIFOutputDates", "Date format:", cbQIFOutputDateFormat);
    laQIFOutputDateFormat = new QLabel;
    laQIFOutputDateFormat->setObjectName("laQIFOutputDateFormat");
    laQIFOutputDateFormat->setFixedWidth(130);
    paQIFOutputDates->layout()->addWidget(laQIFOutputDateFormat);
    laQIFOutputDateFormat->hide();
    ckOpenAfterSave = new QCheckBox("Open after save");
    ckOpenAfterSave->setObjectName("ckOpenAfterSave");
    ckOpenAfterSave->setChecked(true);
    paOpenAfterSave = new QWidget;
    paOpenAfterSave->setObjectName("paOpenAfterSave");
    paOpenAfterSave->setFixedHeight(24);
    {
        auto* l = new QHBoxLayout(paOpenAfterSave);
        l->setContentsMargins(0, 0, 0, 0);
        l->addStretch(1);
        l->addWidget(ckOpenAfterSave);
    }

    // Hidden option rows (kept for the settings they carry).
    cbCurrency = Combo("cbCurrency", {}, -1);
    paCurrency = OptionRow("paCurrency", "Currency:", cbCurrency);
    edOFXBalance = new QLineEdit("0.00");
    edOFXBalance->setObjectName("edOFXBalance");
    paOFXBalance = OptionRow("paOFXBalance", "Balance:", edOFXBalance);
    edOFXBankID = new QLineEdit;
    edOFXBankID->setObjectName("edOFXBankID");
    paOFXBankID = OptionRow("paOFXBankID", "Bank ID:", edOFXBankID);
    paINTUBID = new QWidget;
    paINTUBID->setObjectName("paINTUBID");
    {
        auto* l = new QHBoxLayout(paINTUBID);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel("INTU.BID:"));
        edINTUBID = new QLineEdit("3000");
        edINTUBID->setObjectName("edINTUBID");
        btINTUBIDUS = new QPushButton("US");
        btINTUBIDUS->setObjectName("btINTUBIDUS");
        btINTUBIDCanada = new QPushButton("Canada");
        btINTUBIDCanada->setObjectName("btINTUBIDCanada");
        l->addWidget(edINTUBID);
        l->addWidget(btINTUBIDUS);
        l->addWidget(btINTUBIDCanada);
    }
    cbOFXVersion = Combo("cbOFXVersion", {"Regular OFX", "QB Online", "YNAB", "iBank"}, -1);
    cbOFXVersion->setCurrentIndex(-1);
    paOFXVersion = OptionRow("paOFXVersion", "OFX target:", cbOFXVersion);
    cbOutputCSVDateFormat = Combo("cbOutputCSVDateFormat", {"YYYY-MM-DD", "MM/DD/YYYY", "DD/MM/YYYY", "YYYY/MM/DD"}, 0);
    paCSVDateFormat = OptionRow("paCSVDateFormat", "Output Dates:", cbOutputCSVDateFormat);
    auto checkRow = [](const QString& rowName, QCheckBox* box) {
        auto* row = new QWidget;
        row->setObjectName(rowName);
        row->setFixedHeight(24);
        auto* l = new QHBoxLayout(row);
        l->setContentsMargins(0, 0, 0, 0);
        l->addStretch(1);
        l->addWidget(box);
        return row;
    };
    ckSwitchPayeeMemo = new QCheckBox("Switch Payee and Memo");
    ckSwitchPayeeMemo->setObjectName("ckSwitchPayeeMemo");
    paSwitchPayeeMemo = checkRow("paSwitchPayeeMemo", ckSwitchPayeeMemo);
    ckRegenerateReferences = new QCheckBox("Regenerate References");
    ckRegenerateReferences->setObjectName("ckRegenerateReferences");
    ckRegenerateReferences->setChecked(true);
    paRegenerateReferences = checkRow("paRegenerateReferences", ckRegenerateReferences);
    ckDeterministicReferences = new QCheckBox("Deterministic references");
    ckDeterministicReferences->setObjectName("ckDeterministicReferences");
    paDeterministicReferences = checkRow("paDeterministicReferences", ckDeterministicReferences);
    ckOFXDuplicatePayeeMemo = new QCheckBox("Copy missing payee/memo");
    ckOFXDuplicatePayeeMemo->setObjectName("ckOFXDuplicatePayeeMemo");
    ckOFXDuplicatePayeeMemo->setChecked(true);
    paOFXDuplicatePayeeMemo = checkRow("paOFXDuplicatePayeeMemo", ckOFXDuplicatePayeeMemo);
    rgCSVTarget = new QGroupBox;
    rgCSVTarget->setObjectName("rgCSVTarget");
    {
        auto* l = new QVBoxLayout(rgCSVTarget);
        l->addWidget(new QRadioButton("Regular CSV"));
    }

    for (QWidget* w : {paOFXEncoding, paQIFTarget, paQIFOutputDates, paOpenAfterSave, paCurrency, paOFXBalance,
                       paOFXBankID, paINTUBID, paOFXVersion, paCSVDateFormat, paSwitchPayeeMemo,
                       paRegenerateReferences, paDeterministicReferences, paOFXDuplicatePayeeMemo,
                       static_cast<QWidget*>(rgCSVTarget)})
        paOUTLayout->addWidget(w);
    Splitter2->addWidget(paOUT);
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    Splitter2->setCollapsible(0, false);

    paBottomButtons = new QWidget;
    paBottomButtons->setObjectName("paBottomButtons");
    {
        auto* l = new QHBoxLayout(paBottomButtons);
        l->setContentsMargins(8, 8, 8, 8);
        btChangeAmountSign = new QPushButton("Change amount sign");
        btChangeAmountSign->setObjectName("btChangeAmountSign");
        btChangeAmountSign->setFixedWidth(139);
        laProgress = new QLabel("    ");
        laProgress->setObjectName("laProgress");
        laProgress->setFixedWidth(120);
        laProgress->setContentsMargins(4, 0, 0, 0);
        btSave = new QPushButton("Convert");
        btSave->setObjectName("btSave");
        btSave->setFixedWidth(75);
        btSave->setDefault(true);
        btSave->setAutoDefault(true);
        l->addWidget(btChangeAmountSign);
        l->addWidget(laProgress);
        l->addStretch(1);
        l->addWidget(btSave);
    }
    txLayout->addWidget(paBottomButtons);
    tcMain->addTab(tsTransactions, "Transactions");

    // Source tab.
    tsSource = new QWidget;
    tsSource->setObjectName("tsSource");
    {
        auto* l = new QVBoxLayout(tsSource);
        l->setContentsMargins(0, 0, 0, 0);
        meSource = new QPlainTextEdit;
        meSource->setObjectName("meSource");
        meSource->setFont(QFont("Courier New"));
        meSource->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        meSource->setReadOnly(false);
        l->addWidget(meSource);
    }
    tcMain->addTab(tsSource, "Source");

    // Issues tab: exists but is never shown.
    tsIssues = new QWidget;
    tsIssues->setObjectName("tsIssues");
    {
        auto* l = new QVBoxLayout(tsIssues);
        meIssues = new QPlainTextEdit;
        meIssues->setObjectName("meIssues");
        l->addWidget(meIssues);
    }
    tcMain->setCurrentIndex(0);

    OpenDialog1.Title = "Please select a bank file to convert";
    SaveDialog1.Title = "Please select folder and filename to save";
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

    InitStorage("Tessaline");
    setWindowTitle(Q("Tessaline (" + GetVersion() + ")"));

    for (QWidget* w : {paPDFLibrary, paCSVDateFormat, paQIFDateFormat, paSwitchPayeeMemo, paOFXBalance,
                       paOFXDuplicatePayeeMemo, paRegenerateReferences, paDeterministicReferences,
                       static_cast<QWidget*>(rgCSVTarget)})
        w->hide();
    tcMain->setTabVisible(tcMain->indexOf(tsIssues), false);
    if (tcMain->indexOf(tsIssues) < 0) tsIssues->hide();
    miExcelToIIF->setVisible(false);

    grTransactionsModel->SetRowCount(0);
    OpenDialog1.Filter = "(OFX files)|*.ofx;*.ofc|(All Files) *.*|*.*";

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
    const int storedTarget = cbQIFTarget->findText(Q(Storage().ReadString("FileTarget", "")), Qt::MatchExactly);
    if (storedTarget >= 0 && storedTarget != cbQIFTarget->currentIndex()) {
        cbQIFTarget->setCurrentIndex(storedTarget);
        cbQIFTargetChange();
    }
    const int storedFormat =
        cbQIFOutputDateFormat->findText(Q(Storage().ReadString("outputqifdateformat", "")), Qt::MatchExactly);
    cbQIFOutputDateFormat->setCurrentIndex(storedFormat >= 0 ? storedFormat : 0);

    for (QWidget* w : {paQIFDateFormat, paOFXVersion, paOFXBankID, paINTUBID, paCurrency,
                       static_cast<QWidget*>(Scrollbox1)})
        w->hide();
    Splitter1->handle(1)->hide();

    const std::string loadPath = Storage().ReadString("loadpath", "");
    if (loadPath.empty()) {
        OpenDialog1.InitialDir = GetDownloadsFolder();
    } else {
        OpenDialog1.InitialDir = platform::ExtractFileDir(loadPath);
        OpenDialog1.FileName = platform::ExtractFileName(loadPath);
    }
    const std::string savePath = Storage().ReadString("savepath", "");
    SaveDialog1.InitialDir = platform::ExtractFileDir(savePath);
    SaveDialog1.FileName = platform::ExtractFileName(savePath);

    ckOpenAfterSave->setChecked(Storage().ReadBoolean("OpenAfterSave", ckOpenAfterSave->isChecked()));
    ckProcessAsIs->setChecked(Storage().ReadBoolean("nobodydetection", ckProcessAsIs->isChecked()));
    ckSwitchPayeeMemo->setChecked(Storage().ReadBoolean("switchpayeedescription", ckSwitchPayeeMemo->isChecked()));

    paEncoding->hide();
    RestoreGeometry();

    FirstTime = true;
    WireHandlers();
}

void TfmMain::RestoreGeometry() {
    const int width = Storage().ReadInteger("formwidth", 0);
    QRect wanted(x(), y(), kDesignWidth, kDesignHeight);
    bool centre = width == 0;
    if (!centre) {
        wanted.setWidth(width);
        wanted.setHeight(Storage().ReadInteger("formheight", height()));
        wanted.moveLeft(Storage().ReadInteger("formleft", x()));
        wanted.moveTop(Storage().ReadInteger("formtop", y()));
        // A place left behind by an unplugged monitor: centre instead of opening out of sight.
        centre = true;
        for (QScreen* screen : QGuiApplication::screens())
            if (screen->availableGeometry().intersects(wanted)) centre = false;
    }
    if (centre) {
        resize(centre && width == 0 ? QSize(kDesignWidth, kDesignHeight) : wanted.size());
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect r(QPoint(0, 0), size());
            r.moveCenter(screen->availableGeometry().center());
            move(r.topLeft());
        }
    } else {
        setGeometry(wanted);
    }
    if (Storage().ReadBoolean("Maximized", isMaximized())) setWindowState(windowState() | Qt::WindowMaximized);
}

void TfmMain::WireHandlers() {
    connect(edYear, &QSpinBox::valueChanged, this, [this] { Guarded([this] { edYearChange(); }); });
    connect(ckProcessAsIs, &QCheckBox::clicked, this, [this] { Guarded([this] { ckProcessAsIsClick(); }); });
    connect(PDFLibrary, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { PDFLibraryChange(); }); });
    connect(ckSwitchPayeeMemo, &QCheckBox::stateChanged, this,
            [this] { Guarded([this] { ckSwitchPayeeMemoChange(); }); });
    connect(ckDeterministicReferences, &QCheckBox::stateChanged, this,
            [this] { Guarded([this] { ckSwitchPayeeMemoChange(); }); });
    connect(ckOFXDuplicatePayeeMemo, &QCheckBox::stateChanged, this,
            [this] { Guarded([this] { ckOFXDuplicatePayeeMemoChange(); }); });
    connect(btINTUBIDUS, &QPushButton::clicked, this, [this] { Guarded([this] { btINTUBIDUSClick(); }); });
    connect(btINTUBIDCanada, &QPushButton::clicked, this, [this] { Guarded([this] { btINTUBIDCanadaClick(); }); });
    connect(MenuItem2, &QAction::triggered, this, [this] { Guarded([this] { MenuItem2Click(); }); });
    connect(cbQIFTarget, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { cbQIFTargetChange(); }); });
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
        const std::string path = platform::ExecutableFolder() + "/../Resources/origin.txt";
        if (platform::FileExists(path)) {
            std::ifstream in(path, std::ios::binary);
            std::string first;
            if (in && std::getline(in, first)) {
                if (!first.empty() && first.back() == '\r') first.pop_back();
                first = platform::Trim(platform::LeftChars(first, 50));
                if (!first.empty()) version += "-" + first;
            }
        }
    } catch (...) {
        version = kVersion;
    }
    return version;
}

void TfmMain::ResetVersionForTests() { gVersion.clear(); }

// The 26 grid columns, in order, with the index variable each sets.
void TfmMain::PopulateColumnsAndMappings() {
    struct Column {
        const char* Name;
        uint8_t* Index;
    };
    static const Column kColumns[] = {
        {colRowNumber, &idxRowNumber},     {colDate, &idxDate},
        {colAmount, &idxAmount},           {colDeposit, &idxDeposit},
        {colWithdrawal, &idxWithdrawal},   {colName, &idxName},
        {colCategory, &idxCategory},       {colMemo, &idxMemo},
        {colDocNumber, &idxDocNumber},     {colAddress, &idxAddress},
        {colCleared, &idxCleared},         {colReimburse, &idxReimburse},
        {colInvestmentAction, &idxInvestmentAction},
        {colSecurityID, &idxSecurityID},   {colSecurityName, &idxSecurityName},
        {colTicker, &idxTicker},           {colPrice, &idxPrice},
        {colQuantity, &idxQuantity},       {colCommission, &idxCommission},
        {colDebitCredit, &idxDebitCredit}, {colAccountName, &idxAccountName},
        {colAccountType, &idxAccountType}, {colSplit1, &idxSplit1},
        {colSplit2, &idxSplit2},           {colSplit3, &idxSplit3},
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
    st.WriteString("loadpath", OpenDialog1.FileName);
    st.WriteString("savepath", SaveDialog1.FileName);
    if (cbQIFTarget->currentIndex() >= 0) st.WriteString("FileTarget", S(cbQIFTarget->currentText()));
    if (cbQIFOutputDateFormat->currentIndex() >= 0)
        st.WriteString("outputqifdateformat", S(cbQIFOutputDateFormat->currentText()));
    const QRect g = geometry();
    st.WriteInteger("formleft", g.x());
    st.WriteInteger("formtop", g.y());
    st.WriteInteger("formwidth", g.width());
    st.WriteInteger("formheight", g.height());
    st.WriteBoolean("Maximized", isMaximized());
    st.WriteBoolean("OpenAfterSave", ckOpenAfterSave->isChecked());
    st.WriteBoolean("switchpayeedescription", ckSwitchPayeeMemo->isChecked());
    st.WriteBoolean("nobodydetection", ckProcessAsIs->isChecked());
    st.Flush();
}

void TfmMain::FormDestroy() { FColumnNames.clear(); }

// ---------------------------------------------------------------- hidden controls

void TfmMain::ckProcessAsIsClick() {}
void TfmMain::edYearChange() {}
void TfmMain::PDFLibraryChange() {}
void TfmMain::ckSwitchPayeeMemoChange() { ViewUpdate(); }
void TfmMain::ckOFXDuplicatePayeeMemoChange() { ViewUpdate(); }
void TfmMain::CheckForIssues() {}

void TfmMain::btINTUBIDUSClick() {
    edINTUBID->setText("3000");
    cbCurrency->setCurrentIndex(cbCurrency->findText("USD"));
}

void TfmMain::btINTUBIDCanadaClick() {
    edINTUBID->setText("2");
    cbCurrency->setCurrentIndex(cbCurrency->findText("CAD"));
}

void TfmMain::MenuItem2Click() { BrowseURL(OnlineHelpURL); }

void TfmMain::ViewUpdate() { grTransactionsModel->Refresh(); }

void TfmMain::SetStatusBar(const std::string&) {}

}  // namespace tessaline
