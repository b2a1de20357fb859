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
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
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

constexpr int kDesignWidth = 812;
constexpr int kDesignHeight = 584;
// Small enough for any size a user keeps on purpose; the controls stay usable.
constexpr int kMinimumWidth = 300;
constexpr int kMinimumHeight = 220;
constexpr int kOutPanelWidth = 222;  // the right panel's starting width
constexpr int kOptionControlWidth = 130;
constexpr int kOptionLabelWidth = kOutPanelWidth - kOptionControlWidth - 6;
constexpr int kRowHeight = 21;
constexpr size_t kSourceLineLimit = 100000;
constexpr const char* kVersion = "3.2.8";
// The open dialog's first filter: every extension the reader choice takes; then all files.
constexpr const char* kOpenFilter =
    "(Statement files)|*.ofx;*.qfx;*.ofc;*.qbo;*.aso;*.qif;*.qmtf|(All Files) *.*|*.*";

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
std::string S(const QString& s) {
    return s.toStdString();
}

// A labelled row of the right-hand option panel: label right-aligned in a fixed left part,
// the control at least 130 wide on the right and widening with the panel, 24 high.
QWidget* OptionRow(const QString& name, const QString& caption, QWidget* control,
                   QLabel** labelOut = nullptr) {
    auto* row = new QWidget;
    row->setObjectName(name);
    row->setFixedHeight(24);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* label = new QLabel(caption);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedWidth(kOptionLabelWidth);
    layout->addWidget(label);
    if (control) {
        control->setMinimumWidth(kOptionControlWidth);
        layout->addWidget(control, 1);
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

// A control of the window, made with its name.
template <class W, class... Args>
W* Named(const QString& name, Args&&... args) {
    auto* w = new W(std::forward<Args>(args)...);
    w->setObjectName(name);
    return w;
}

QCheckBox* CheckBox(const QString& name, const QString& text, bool checked) {
    auto* box = Named<QCheckBox>(name, text);
    box->setChecked(checked);
    return box;
}

// A 24-high row holding one check box at its right end.
QWidget* CheckRow(const QString& name, QCheckBox* box) {
    auto* row = Named<QWidget>(name);
    row->setFixedHeight(24);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->addStretch(1);
    l->addWidget(box);
    return row;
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

void TfmMain::BuildLayout() {
    resize(kDesignWidth, kDesignHeight);
    // An explicit minimum: otherwise the layout's minimum, taken before the hidden controls
    // are out of the count, would make a restored small window grow when it is shown.
    setMinimumSize(kMinimumWidth, kMinimumHeight);

    // Main menu.
    // Mnemonics and the usual keys: Alt+F, Ctrl+O, Ctrl+S, F1.
    MenuItem4 = menuBar()->addMenu("&File");
    MenuItem4->setObjectName("MenuItem4");
    MenuItem5 = MenuItem4->addAction("&Browse");
    MenuItem5->setObjectName("MenuItem5");
    MenuItem5->setShortcut(QKeySequence::Open);
    MenuItem6 = MenuItem4->addAction("&Save");
    MenuItem6->setObjectName("MenuItem6");
    MenuItem6->setShortcut(QKeySequence::Save);
    miExcelToIIF = MenuItem4->addAction("Convert Excel with IIF layout to IIF format...");
    miExcelToIIF->setObjectName("miExcelToIIF");
    MenuItem1 = menuBar()->addMenu("&Help");
    MenuItem1->setObjectName("MenuItem1");
    MenuItem2 = MenuItem1->addAction("&Online Help");
    MenuItem2->setObjectName("MenuItem2");
    MenuItem2->setShortcut(QKeySequence(Qt::Key_F1));

    auto* central = new QWidget;
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    setCentralWidget(central);

    // Top strip: file name and Browse.
    Panel1 = Named<QWidget>("Panel1");
    auto* topLayout = new QHBoxLayout(Panel1);
    topLayout->setContentsMargins(8, 8, 8, 8);
    topLayout->setSpacing(5);
    edFileName = Named<QLineEdit>("edFileName");
    btBrowse = Named<QPushButton>("btBrowse", "Browse");
    btBrowse->setFixedWidth(93);
    topLayout->addWidget(edFileName, 1);
    topLayout->addWidget(btBrowse);
    Panel1->setFixedHeight(25 + 2 * 8);  // height 25, margins 8
    centralLayout->addWidget(Panel1);

    // Below: the hidden left scroll box, its splitter, and the tabs.
    Splitter1 = Named<QSplitter>("Splitter1", Qt::Horizontal);
    centralLayout->addWidget(Splitter1, 1);

    Scrollbox1 = Named<QScrollArea>("Scrollbox1");
    Scrollbox1->setFixedWidth(209);
    auto* leftContent = new QWidget;
    auto* leftLayout = new QVBoxLayout(leftContent);
    Scrollbox1->setWidget(leftContent);
    Scrollbox1->setWidgetResizable(true);

    paSourceCSVPDFDates = Named<QWidget>("paSourceCSVPDFDates");
    {
        auto* l = new QVBoxLayout(paSourceCSVPDFDates);
        ckProcessAsIs = CheckBox("ckProcessAsIs", "Process as is", false);
        l->addWidget(ckProcessAsIs);
        cbInputDateFormat = Combo("cbInputDateFormat", {"M/D/Y", "D/M/Y", "Y/M/D"}, -1);
        l->addWidget(OptionRow("paInputDateFormat", "Dates are:", cbInputDateFormat));
        edYear = Named<QSpinBox>("edYear");
        l->addWidget(OptionRow("paYear", "Year is:", edYear));
    }
    leftLayout->addWidget(paSourceCSVPDFDates);
    cbQIFDateFormat = Combo("cbQIFDateFormat", {"M/D/Y", "D/M/Y", "Y/M/D"}, 0);
    paQIFDateFormat = OptionRow("paQIFDateFormat", "QIF Dates:", cbQIFDateFormat);
    leftLayout->addWidget(paQIFDateFormat);
    cbEncoding =
        Combo("cbEncoding", {"Western (ANSI)", "UTF8", "Unicode", "Polish", "Hebrew", "Japanese"}, -1);
    paEncoding = OptionRow("paEncoding", "Input Encoding:", cbEncoding);
    leftLayout->addWidget(paEncoding);
    PDFLibrary = Combo("PDFLibrary", {"M/D/Y", "D/M/Y", "Y/M/D"}, -1);
    paPDFLibrary = OptionRow("paPDFLibrary", "PDF Library:", PDFLibrary);
    leftLayout->addWidget(paPDFLibrary);
    leftLayout->addStretch(1);
    Splitter1->addWidget(Scrollbox1);

    tcMain = Named<QTabWidget>("tcMain");
    Splitter1->addWidget(tcMain);

    // Transactions tab.
    tsTransactions = Named<QWidget>("tsTransactions");
    auto* txLayout = new QVBoxLayout(tsTransactions);
    txLayout->setContentsMargins(0, 0, 0, 0);

    Splitter2 = Named<QSplitter>("Splitter2", Qt::Horizontal);
    Splitter2->setHandleWidth(5);
    txLayout->addWidget(Splitter2, 1);

    grTransactions = Named<QTableView>("grTransactions");
    grTransactions->setMinimumWidth(20);
    grTransactionsModel = new TTransactionGridModel(this);
    grTransactions->setModel(grTransactionsModel);
    grTransactions->setAlternatingRowColors(true);
    grTransactions->setSelectionBehavior(QAbstractItemView::SelectRows);
    grTransactions->setShowGrid(true);
    grTransactions->setTabKeyNavigation(false);  // Tab leaves the grid; arrows walk the cells
    grTransactions->horizontalHeader()->setSectionsClickable(true);
    grTransactions->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Uniform row heights: the view never measures rows, so a million rows stay cheap.
    grTransactions->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grTransactions->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grTransactions->verticalHeader()->setVisible(false);
    grTransactions->setWordWrap(false);
    Splitter2->addWidget(grTransactions);

    paOUT = Named<QWidget>("paOUT");
    paOUT->setMinimumWidth(kOutPanelWidth);
    paOUTLayout = new QVBoxLayout(paOUT);
    paOUTLayout->setContentsMargins(0, 0, 0, 0);
    paOUTLayout->setSpacing(0);
    paOUTLayout->addStretch(1);  // the account mapping panel takes this place once made

    cbOFXEncoding = Combo("cbOFXEncoding", {"Western (ANSI)", "UTF8", "Polish", "Hebrew", "Japanese"}, 0);
    paOFXEncoding = OptionRow("paOFXEncoding", "Encoding:", cbOFXEncoding);
    cbQIFTarget = Combo("cbQIFTarget", {}, -1);
    cbQIFTarget->setMaxVisibleItems(12);
    paQIFTarget = OptionRow("paQIFTarget", "QIF target:", cbQIFTarget);
    cbQIFOutputDateFormat =
        Combo("cbQIFOutputDateFormat",
              {"MM/DD'YYYY", "MM/DD/YYYY", "DD/MM/YYYY", "YYYY/MM/DD", "DD/MMM/YYYY", "YYYY-MM-DD"}, 0);
    paQIFOutputDates = OptionRow("paQIFOutputDates", "Date format:", cbQIFOutputDateFormat);
    laQIFOutputDateFormat = Named<QLabel>("laQIFOutputDateFormat");
    laQIFOutputDateFormat->setMinimumWidth(kOptionControlWidth);
    static_cast<QHBoxLayout*>(paQIFOutputDates->layout())->addWidget(laQIFOutputDateFormat, 1);
    laQIFOutputDateFormat->hide();
    ckOpenAfterSave = CheckBox("ckOpenAfterSave", "Open after save", true);
    paOpenAfterSave = CheckRow("paOpenAfterSave", ckOpenAfterSave);

    // Hidden option rows (kept for the settings they carry).
    cbCurrency = Combo("cbCurrency", {}, -1);
    paCurrency = OptionRow("paCurrency", "Currency:", cbCurrency);
    edOFXBalance = Named<QLineEdit>("edOFXBalance", "0.00");
    paOFXBalance = OptionRow("paOFXBalance", "Balance:", edOFXBalance);
    edOFXBankID = Named<QLineEdit>("edOFXBankID");
    paOFXBankID = OptionRow("paOFXBankID", "Bank ID:", edOFXBankID);
    paINTUBID = Named<QWidget>("paINTUBID");
    {
        auto* l = new QHBoxLayout(paINTUBID);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel("INTU.BID:"));
        edINTUBID = Named<QLineEdit>("edINTUBID", "3000");
        btINTUBIDUS = Named<QPushButton>("btINTUBIDUS", "US");
        btINTUBIDCanada = Named<QPushButton>("btINTUBIDCanada", "Canada");
        l->addWidget(edINTUBID);
        l->addWidget(btINTUBIDUS);
        l->addWidget(btINTUBIDCanada);
    }
    cbOFXVersion = Combo("cbOFXVersion", {"Regular OFX", "QB Online", "YNAB", "iBank"}, -1);
    paOFXVersion = OptionRow("paOFXVersion", "OFX target:", cbOFXVersion);
    cbOutputCSVDateFormat =
        Combo("cbOutputCSVDateFormat", {"YYYY-MM-DD", "MM/DD/YYYY", "DD/MM/YYYY", "YYYY/MM/DD"}, 0);
    paCSVDateFormat = OptionRow("paCSVDateFormat", "Output Dates:", cbOutputCSVDateFormat);
    ckSwitchPayeeMemo = CheckBox("ckSwitchPayeeMemo", "Switch Payee and Memo", false);
    paSwitchPayeeMemo = CheckRow("paSwitchPayeeMemo", ckSwitchPayeeMemo);
    ckRegenerateReferences = CheckBox("ckRegenerateReferences", "Regenerate References", true);
    paRegenerateReferences = CheckRow("paRegenerateReferences", ckRegenerateReferences);
    ckDeterministicReferences = CheckBox("ckDeterministicReferences", "Deterministic references", false);
    paDeterministicReferences = CheckRow("paDeterministicReferences", ckDeterministicReferences);
    ckOFXDuplicatePayeeMemo = CheckBox("ckOFXDuplicatePayeeMemo", "Copy missing payee/memo", true);
    paOFXDuplicatePayeeMemo = CheckRow("paOFXDuplicatePayeeMemo", ckOFXDuplicatePayeeMemo);
    rgCSVTarget = Named<QGroupBox>("rgCSVTarget");
    {
        auto* l = new QVBoxLayout(rgCSVTarget);
        l->addWidget(new QRadioButton("Regular CSV"));
    }

    for (QWidget* w :
         {paOFXEncoding, paQIFTarget, paQIFOutputDates, paOpenAfterSave, paCurrency, paOFXBalance,
          paOFXBankID, paINTUBID, paOFXVersion, paCSVDateFormat, paSwitchPayeeMemo, paRegenerateReferences,
          paDeterministicReferences, paOFXDuplicatePayeeMemo, static_cast<QWidget*>(rgCSVTarget)})
        paOUTLayout->addWidget(w);
    Splitter2->addWidget(paOUT);
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    Splitter2->setCollapsible(0, false);
    Splitter2->setCollapsible(1, false);
    // The panel starts at its design width; the grid takes the rest, and the splitter moves.
    Splitter2->setSizes({kDesignWidth - kOutPanelWidth, kOutPanelWidth});

    paBottomButtons = Named<QWidget>("paBottomButtons");
    {
        auto* l = new QHBoxLayout(paBottomButtons);
        l->setContentsMargins(8, 8, 8, 8);
        btChangeAmountSign = Named<QPushButton>("btChangeAmountSign", "Change amount sign");
        btChangeAmountSign->setFixedWidth(139);
        laProgress = Named<QLabel>("laProgress", "    ");
        laProgress->setFixedWidth(120);
        laProgress->setContentsMargins(4, 0, 0, 0);
        btSave = Named<QPushButton>("btSave", "Convert");
        btSave->setFixedWidth(75);
        btSave->setDefault(true);
        btSave->setAutoDefault(true);
        l->addWidget(btChangeAmountSign);
        l->addWidget(laProgress);
        l->addStretch(1);
        l->addWidget(btSave);
        paBottomButtons->setFixedHeight(23 + 2 * 8);  // height 23, margins 8
    }
    txLayout->addWidget(paBottomButtons);
    tcMain->addTab(tsTransactions, "Transactions");

    // Source tab.
    tsSource = Named<QWidget>("tsSource");
    {
        auto* l = new QVBoxLayout(tsSource);
        l->setContentsMargins(0, 0, 0, 0);
        meSource = Named<QPlainTextEdit>("meSource");
        meSource->setFont(QFont("Courier New"));
        meSource->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        meSource->setReadOnly(false);
        l->addWidget(meSource);
    }
    tcMain->addTab(tsSource, "Source");

    // Issues tab: exists but is never shown.
    tsIssues = Named<QWidget>("tsIssues");
    {
        auto* l = new QVBoxLayout(tsIssues);
        meIssues = Named<QPlainTextEdit>("meIssues");
        l->addWidget(meIssues);
    }
    tcMain->addTab(tsIssues, "Issues");
    tcMain->setCurrentIndex(0);

    UpdateTabOrder();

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
    const int storedTarget =
        cbQIFTarget->findText(Q(Storage().ReadString("FileTarget", "")), Qt::MatchExactly);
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
    ckSwitchPayeeMemo->setChecked(
        Storage().ReadBoolean("switchpayeedescription", ckSwitchPayeeMemo->isChecked()));

    paEncoding->hide();
    RestoreGeometry();

    FirstTime = true;
    WireHandlers();
}

void TfmMain::RestoreGeometry() {
    // The window's own geometry (without the frame) is stored and restored, so closing and
    // opening again puts the window exactly where it was.
    const QRect current = geometry();
    const int width = Storage().ReadInteger("formwidth", 0);
    QRect wanted(current.x(), current.y(), kDesignWidth, kDesignHeight);
    bool centre = width == 0;
    if (!centre) {
        wanted.setWidth(width);
        wanted.setHeight(Storage().ReadInteger("formheight", current.height()));
        wanted.moveLeft(Storage().ReadInteger("formleft", current.x()));
        wanted.moveTop(Storage().ReadInteger("formtop", current.y()));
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
    if (Storage().ReadBoolean("Maximized", isMaximized()))
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TfmMain::WireHandlers() {
    connect(edYear, &QSpinBox::valueChanged, this, [this] { Guarded([this] { edYearChange(); }); });
    connect(ckProcessAsIs, &QCheckBox::clicked, this, [this] { Guarded([this] { ckProcessAsIsClick(); }); });
    connect(PDFLibrary, &QComboBox::currentIndexChanged, this,
            [this] { Guarded([this] { PDFLibraryChange(); }); });
    connect(ckSwitchPayeeMemo, &QCheckBox::toggled, this,
            [this] { Guarded([this] { ckSwitchPayeeMemoChange(); }); });
    connect(ckDeterministicReferences, &QCheckBox::toggled, this,
            [this] { Guarded([this] { ckSwitchPayeeMemoChange(); }); });
    connect(ckOFXDuplicatePayeeMemo, &QCheckBox::toggled, this,
            [this] { Guarded([this] { ckOFXDuplicatePayeeMemoChange(); }); });
    connect(btINTUBIDUS, &QPushButton::clicked, this, [this] { Guarded([this] { btINTUBIDUSClick(); }); });
    connect(btINTUBIDCanada, &QPushButton::clicked, this,
            [this] { Guarded([this] { btINTUBIDCanadaClick(); }); });
    connect(MenuItem2, &QAction::triggered, this, [this] { Guarded([this] { MenuItem2Click(); }); });
    connect(miExcelToIIF, &QAction::triggered, this, [this] { Guarded([this] { miExcelToIIFClick(); }); });
    connect(cbQIFTarget, &QComboBox::currentIndexChanged, this,
            [this] { Guarded([this] { cbQIFTargetChange(); }); });
    connect(btBrowse, &QPushButton::clicked, this, [this] { Guarded([this] { btBrowseClick(); }); });
    connect(MenuItem5, &QAction::triggered, this, [this] { Guarded([this] { MenuItem5Click(); }); });
    connect(btSave, &QPushButton::clicked, this, [this] { Guarded([this] { btSaveClick(); }); });
    connect(MenuItem6, &QAction::triggered, this, [this] { Guarded([this] { MenuItem6Click(); }); });
    connect(btChangeAmountSign, &QPushButton::clicked, this,
            [this] { Guarded([this] { btChangeAmountSignClick(); }); });
    connect(cbOFXEncoding, &QComboBox::currentIndexChanged, this,
            [this] { Guarded([this] { cbEncodingChange(); }); });
    connect(cbEncoding, &QComboBox::currentIndexChanged, this,
            [this] { Guarded([this] { cbEncodingChange(); }); });
    connect(cbInputDateFormat, &QComboBox::currentIndexChanged, this,
            [this] { Guarded([this] { cbInputDateFormatChange(); }); });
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

        connect(edit, &QLineEdit::textChanged, this,
                [this, edit] { Guarded([this, edit] { edQIFAccountMappingChange(edit); }); });
        connect(combo, &QComboBox::currentIndexChanged, this,
                [this, combo] { Guarded([this, combo] { AccountTypeMappingChange(combo); }); });
    }
    UpdateTabOrder();
}

// Tab follows the layout: file name, Browse, grid, each mapping row's name and type, the
// options top to bottom, then the bottom buttons.
void TfmMain::UpdateTabOrder() {
    std::vector<QWidget*> chain{edFileName, btBrowse, grTransactions};
    for (QWidget* panel : accountMappingLayouts) {
        chain.push_back(panel->findChild<QLineEdit*>());
        chain.push_back(panel->findChild<QComboBox*>());
    }
    for (QWidget* w : {static_cast<QWidget*>(cbOFXEncoding), static_cast<QWidget*>(cbQIFTarget),
                       static_cast<QWidget*>(cbQIFOutputDateFormat), static_cast<QWidget*>(ckOpenAfterSave),
                       static_cast<QWidget*>(btChangeAmountSign), static_cast<QWidget*>(btSave)})
        chain.push_back(w);
    for (size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

// The mapping panel: a vertical scroll box in the free top part of paOUT, headed by
// "Map Account Names:". Made with the first row and kept for the rest of the run.
void TfmMain::MakeScrollboxMap() {
    auto* area = Named<QScrollArea>("ScrollboxMap");
    area->setWidgetResizable(true);
    area->setFocusPolicy(Qt::NoFocus);  // Tab goes to the rows' controls, not the frame
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    AccountMappingLabel = Named<QLabel>("AccountMappingLabel", "Map Account Names:");
    AccountMappingLabel->setAlignment(Qt::AlignCenter);
    AccountMappingLabel->setContentsMargins(4, 4, 8, 0);  // padding 4, right margin 4
    contentLayout->addWidget(AccountMappingLabel);
    contentLayout->addStretch(1);
    area->setWidget(content);
    // The stretch at the top of the panel gives way to the mapping panel.
    delete paOUTLayout->takeAt(0);
    paOUTLayout->insertWidget(0, area, 1);
    ScrollboxMap = area;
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
        result = FConversion->LoadFile(aFileName, [this](platform::LineCursor lines) { ShowSource(lines); });
    }
    switch (result.Status) {
        case TLoadStatus::FileNotFound:
            meSource->clear();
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

// The memo holds a statement of ordinary size whole. A huge one (a million transactions
// are some ten million lines) would take the memo minutes to lay out, so it shows the
// first lines and says how many more the file has; the reader always gets every line.
void TfmMain::ShowSource(platform::LineCursor lines) {
    // One UTF-8 text, converted once: a conversion and a regrowth per line cost more. A copy
    // of the cursor measures the lines shown first.
    std::string_view line;
    size_t size = 0;
    platform::LineCursor measure = lines;
    for (size_t shown = 0; shown < kSourceLineLimit && measure.Next(line); ++shown) size += line.size() + 1;
    std::string bytes;
    bytes.reserve(size);
    for (size_t shown = 0; shown < kSourceLineLimit && lines.Next(line); ++shown) {
        bytes.append(line);
        bytes += '\n';
    }
    QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    bytes = std::string();
    size_t more = 0;
    while (lines.Next(line)) ++more;
    if (more > 0) text += QString("[... %1 more lines of this file are not shown here]\n").arg(more);
    meSource->setPlainText(text);
}

void TfmMain::ClearListView() {
    FConversion->Clear();
    grTransactionsModel->SetRowCount(static_cast<int>(transactions().Count()));
    DeleteMappingRows();
}

void TfmMain::ChangeDateFormat() {
    const int next = (cbQIFDateFormat->currentIndex() + 1) % cbQIFDateFormat->count();
    cbQIFDateFormat->setCurrentIndex(next);
    ClearListView();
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
