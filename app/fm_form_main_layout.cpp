// The main window's layout, one builder per panel, and the wiring of its controls to their
// handlers. What the handlers do is in fm_form_main.cpp.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <utility>

#include "app/fm_form_main.h"

namespace tessaline {

namespace {

// Sizes, in the platform's logical units.
// The window: small enough for any size a user keeps on purpose; the controls stay usable.
constexpr int kMinimumWidth = 300;
constexpr int kMinimumHeight = 220;
// The strips above and below the grid.
constexpr int kStripMargin = 8;
constexpr int kTopStripHeight = 25;
constexpr int kFileNameRightMargin = 5;
constexpr int kBrowseWidth = 93;
constexpr int kBottomStripHeight = 23;
constexpr int kChangeAmountSignWidth = 139;
constexpr int kProgressWidth = 120;
constexpr int kProgressLeftMargin = 4;
constexpr int kConvertWidth = 75;
// The hidden left scroll box.
constexpr int kLeftPanelWidth = 209;
// The grid and the splitter between it and the right panel.
constexpr int kGridRowHeight = 21;
constexpr int kSplitterWidth = 5;
constexpr int kGridMinimumWidth = 20;  // the splitter's minimum size
// The right panel and its option rows: label right-aligned in a fixed left part, the
// control on the right.
constexpr int kOutPanelWidth = 222;  // the panel's starting width
constexpr int kOptionRowHeight = 24;
constexpr int kOptionSpacing = 6;
constexpr int kOptionControlWidth = 130;
constexpr int kOptionLabelWidth = kOutPanelWidth - kOptionControlWidth - kOptionSpacing;
constexpr int kTargetListRows = 12;  // targets shown when the list drops down
// The mapping panel's heading: padding 4 all round, 4 more on the right.
constexpr int kMappingLabelPadding = 4;

// A control of the window, made with its name.
template <class W, class... Args>
W* Named(const QString& name, Args&&... args) {
    auto* w = new W(std::forward<Args>(args)...);
    w->setObjectName(name);
    return w;
}

// A labelled row of the right-hand option panel: the control at least kOptionControlWidth
// wide and widening with the panel.
QWidget* OptionRow(const QString& name, const QString& caption, QWidget* control) {
    auto* row = Named<QWidget>(name);
    row->setFixedHeight(kOptionRowHeight);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kOptionSpacing);
    auto* label = new QLabel(caption);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedWidth(kOptionLabelWidth);
    layout->addWidget(label);
    control->setMinimumWidth(kOptionControlWidth);
    layout->addWidget(control, 1);
    return row;
}

QComboBox* Combo(const QString& name, const QStringList& items, int selected) {
    auto* cb = Named<QComboBox>(name);
    cb->addItems(items);
    cb->setCurrentIndex(items.isEmpty() ? -1 : selected);
    return cb;
}

QCheckBox* CheckBox(const QString& name, const QString& text, bool checked) {
    auto* box = Named<QCheckBox>(name, text);
    box->setChecked(checked);
    return box;
}

// An option row holding one check box at its right end.
QWidget* CheckRow(const QString& name, QCheckBox* box) {
    auto* row = Named<QWidget>(name);
    row->setFixedHeight(kOptionRowHeight);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->addStretch(1);
    l->addWidget(box);
    return row;
}

// A panel with a vertical layout and no margins.
QVBoxLayout* Column(QWidget* panel) {
    auto* l = new QVBoxLayout(panel);
    l->setContentsMargins(0, 0, 0, 0);
    return l;
}

}  // namespace

// From top to bottom: the main menu, the top strip, and the tabs (beside the hidden left
// scroll box, which leaves the tabs the whole width).
void TfmMain::BuildLayout() {
    resize(kDesignWidth, kDesignHeight);
    // An explicit minimum: otherwise the layout's minimum, taken before the hidden controls
    // are out of the count, would make a restored small window grow when it is shown.
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    BuildMainMenu();

    auto* central = new QWidget;
    auto* centralLayout = Column(central);
    centralLayout->setSpacing(0);
    setCentralWidget(central);
    centralLayout->addWidget(BuildTopStrip());

    Splitter1 = Named<QSplitter>("Splitter1", Qt::Horizontal);
    centralLayout->addWidget(Splitter1, 1);
    Splitter1->addWidget(BuildLeftPanel());
    tcMain = Named<QTabWidget>("tcMain");
    Splitter1->addWidget(tcMain);
    tcMain->addTab(BuildTransactionsTab(), "Transactions");
    tcMain->addTab(BuildSourceTab(), "Source");
    tcMain->addTab(BuildIssuesTab(), "Issues");
    tcMain->setCurrentIndex(0);

    UpdateTabOrder();

    OpenDialog1.Title = "Please select a bank file to convert";
    SaveDialog1.Title = "Please select folder and filename to save";
}

// "File" (Browse, Save, the hidden Excel command) and "Help", with mnemonics and the usual
// keys: Alt+F, Ctrl+O, Ctrl+S, F1.
void TfmMain::BuildMainMenu() {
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
}

// The file name, filling the strip, and "Browse" at its right end.
QWidget* TfmMain::BuildTopStrip() {
    Panel1 = Named<QWidget>("Panel1");
    auto* l = new QHBoxLayout(Panel1);
    l->setContentsMargins(kStripMargin, kStripMargin, kStripMargin, kStripMargin);
    l->setSpacing(kFileNameRightMargin);
    edFileName = Named<QLineEdit>("edFileName");
    btBrowse = Named<QPushButton>("btBrowse", "Browse");
    btBrowse->setFixedWidth(kBrowseWidth);
    l->addWidget(edFileName, 1);
    l->addWidget(btBrowse);
    Panel1->setFixedHeight(kTopStripHeight + 2 * kStripMargin);
    return Panel1;
}

// The hidden left scroll box: input dates and year, QIF dates, input encoding, PDF library.
QWidget* TfmMain::BuildLeftPanel() {
    Scrollbox1 = Named<QScrollArea>("Scrollbox1");
    Scrollbox1->setFixedWidth(kLeftPanelWidth);
    auto* content = new QWidget;
    auto* l = new QVBoxLayout(content);
    Scrollbox1->setWidget(content);
    Scrollbox1->setWidgetResizable(true);

    paSourceCSVPDFDates = Named<QWidget>("paSourceCSVPDFDates");
    {
        auto* dates = new QVBoxLayout(paSourceCSVPDFDates);
        ckProcessAsIs = CheckBox("ckProcessAsIs", "Process as is", false);
        dates->addWidget(ckProcessAsIs);
        cbInputDateFormat = Combo("cbInputDateFormat", {"M/D/Y", "D/M/Y", "Y/M/D"}, -1);
        dates->addWidget(OptionRow("paInputDateFormat", "Dates are:", cbInputDateFormat));
        edYear = Named<QSpinBox>("edYear");
        dates->addWidget(OptionRow("paYear", "Year is:", edYear));
    }
    l->addWidget(paSourceCSVPDFDates);
    cbQIFDateFormat = Combo("cbQIFDateFormat", {"M/D/Y", "D/M/Y", "Y/M/D"}, 0);
    paQIFDateFormat = OptionRow("paQIFDateFormat", "QIF Dates:", cbQIFDateFormat);
    l->addWidget(paQIFDateFormat);
    cbEncoding =
        Combo("cbEncoding", {"Western (ANSI)", "UTF8", "Unicode", "Polish", "Hebrew", "Japanese"}, -1);
    paEncoding = OptionRow("paEncoding", "Input Encoding:", cbEncoding);
    l->addWidget(paEncoding);
    PDFLibrary = Combo("PDFLibrary", {"M/D/Y", "D/M/Y", "Y/M/D"}, -1);
    paPDFLibrary = OptionRow("paPDFLibrary", "PDF Library:", PDFLibrary);
    l->addWidget(paPDFLibrary);
    l->addStretch(1);
    return Scrollbox1;
}

// The grid and the right panel side by side, the buttons below them.
QWidget* TfmMain::BuildTransactionsTab() {
    tsTransactions = Named<QWidget>("tsTransactions");
    auto* l = Column(tsTransactions);
    Splitter2 = Named<QSplitter>("Splitter2", Qt::Horizontal);
    Splitter2->setHandleWidth(kSplitterWidth);
    l->addWidget(Splitter2, 1);
    Splitter2->addWidget(BuildGrid());
    Splitter2->addWidget(BuildOutPanel());
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    Splitter2->setCollapsible(0, false);
    Splitter2->setCollapsible(1, false);
    // The panel starts at its design width; the grid takes the rest, and the splitter moves.
    Splitter2->setSizes({kDesignWidth - kOutPanelWidth, kOutPanelWidth});
    l->addWidget(BuildBottomButtons());
    return tsTransactions;
}

// The grid asks the window for each cell's text when it draws it.
QWidget* TfmMain::BuildGrid() {
    grTransactions = Named<QTableView>("grTransactions");
    grTransactions->setMinimumWidth(kGridMinimumWidth);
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
    grTransactions->verticalHeader()->setDefaultSectionSize(kGridRowHeight);
    grTransactions->verticalHeader()->setVisible(false);
    grTransactions->setWordWrap(false);
    return grTransactions;
}

// The right panel, top to bottom: the account mapping panel (made with its first row) in
// the free height, then the option rows, the hidden ones among them.
QWidget* TfmMain::BuildOutPanel() {
    paOUT = Named<QWidget>("paOUT");
    paOUT->setMinimumWidth(kOutPanelWidth);
    paOUTLayout = Column(paOUT);
    paOUTLayout->setSpacing(0);
    paOUTLayout->addStretch(1);  // the account mapping panel takes this place once made
    BuildOptionRows();
    BuildHiddenOptionRows();
    return paOUT;
}

// Encoding, QIF target, output date format (or, in its place, a target's fixed format),
// "Open after save".
void TfmMain::BuildOptionRows() {
    cbOFXEncoding = Combo("cbOFXEncoding", {"Western (ANSI)", "UTF8", "Polish", "Hebrew", "Japanese"}, 0);
    paOFXEncoding = OptionRow("paOFXEncoding", "Encoding:", cbOFXEncoding);
    cbQIFTarget = Combo("cbQIFTarget", {}, -1);
    cbQIFTarget->setMaxVisibleItems(kTargetListRows);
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
    for (QWidget* row : {paOFXEncoding, paQIFTarget, paQIFOutputDates, paOpenAfterSave})
        paOUTLayout->addWidget(row);
}

// Option rows the window keeps hidden (for the settings and handlers they carry).
void TfmMain::BuildHiddenOptionRows() {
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
    for (QWidget* row : {paCurrency, paOFXBalance, paOFXBankID, paINTUBID, paOFXVersion, paCSVDateFormat,
                         paSwitchPayeeMemo, paRegenerateReferences, paDeterministicReferences,
                         paOFXDuplicatePayeeMemo, static_cast<QWidget*>(rgCSVTarget)})
        paOUTLayout->addWidget(row);
}

// "Change amount sign" and the progress label at the left, "Convert" (the window's default
// button) at the right.
QWidget* TfmMain::BuildBottomButtons() {
    paBottomButtons = Named<QWidget>("paBottomButtons");
    auto* l = new QHBoxLayout(paBottomButtons);
    l->setContentsMargins(kStripMargin, kStripMargin, kStripMargin, kStripMargin);
    btChangeAmountSign = Named<QPushButton>("btChangeAmountSign", "Change amount sign");
    btChangeAmountSign->setFixedWidth(kChangeAmountSignWidth);
    laProgress = Named<QLabel>("laProgress", "    ");
    laProgress->setFixedWidth(kProgressWidth);
    laProgress->setContentsMargins(kProgressLeftMargin, 0, 0, 0);
    btSave = Named<QPushButton>("btSave", "Convert");
    btSave->setFixedWidth(kConvertWidth);
    btSave->setDefault(true);
    btSave->setAutoDefault(true);
    l->addWidget(btChangeAmountSign);
    l->addWidget(laProgress);
    l->addStretch(1);
    l->addWidget(btSave);
    paBottomButtons->setFixedHeight(kBottomStripHeight + 2 * kStripMargin);
    return paBottomButtons;
}

// The text of the file read last, in a fixed-pitch font.
QWidget* TfmMain::BuildSourceTab() {
    tsSource = Named<QWidget>("tsSource");
    meSource = Named<QPlainTextEdit>("meSource");
    meSource->setFont(QFont("Courier New"));
    meSource->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    meSource->setReadOnly(false);
    Column(tsSource)->addWidget(meSource);
    return tsSource;
}

// Exists but is never shown.
QWidget* TfmMain::BuildIssuesTab() {
    tsIssues = Named<QWidget>("tsIssues");
    meIssues = Named<QPlainTextEdit>("meIssues");
    (new QVBoxLayout(tsIssues))->addWidget(meIssues);
    return tsIssues;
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
    auto* contentLayout = Column(content);
    contentLayout->setSpacing(0);
    AccountMappingLabel = Named<QLabel>("AccountMappingLabel", "Map Account Names:");
    AccountMappingLabel->setAlignment(Qt::AlignCenter);
    AccountMappingLabel->setContentsMargins(kMappingLabelPadding, kMappingLabelPadding,
                                            2 * kMappingLabelPadding, 0);
    contentLayout->addWidget(AccountMappingLabel);
    contentLayout->addStretch(1);
    area->setWidget(content);
    // The stretch at the top of the panel gives way to the mapping panel.
    delete paOUTLayout->takeAt(0);
    paOUTLayout->insertWidget(0, area, 1);
    ScrollboxMap = area;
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

// Every control's event to its handler, each guarded (see Wire).
void TfmMain::WireHandlers() {
    Wire(edYear, &QSpinBox::valueChanged, &TfmMain::edYearChange);
    Wire(ckProcessAsIs, &QCheckBox::clicked, &TfmMain::ckProcessAsIsClick);
    Wire(PDFLibrary, &QComboBox::currentIndexChanged, &TfmMain::PDFLibraryChange);
    Wire(ckSwitchPayeeMemo, &QCheckBox::toggled, &TfmMain::ckSwitchPayeeMemoChange);
    Wire(ckDeterministicReferences, &QCheckBox::toggled, &TfmMain::ckSwitchPayeeMemoChange);
    Wire(ckOFXDuplicatePayeeMemo, &QCheckBox::toggled, &TfmMain::ckOFXDuplicatePayeeMemoChange);
    Wire(btINTUBIDUS, &QPushButton::clicked, &TfmMain::btINTUBIDUSClick);
    Wire(btINTUBIDCanada, &QPushButton::clicked, &TfmMain::btINTUBIDCanadaClick);
    Wire(MenuItem2, &QAction::triggered, &TfmMain::MenuItem2Click);
    Wire(miExcelToIIF, &QAction::triggered, &TfmMain::miExcelToIIFClick);
    Wire(cbQIFTarget, &QComboBox::currentIndexChanged, &TfmMain::cbQIFTargetChange);
    Wire(btBrowse, &QPushButton::clicked, &TfmMain::btBrowseClick);
    Wire(MenuItem5, &QAction::triggered, &TfmMain::MenuItem5Click);
    Wire(btSave, &QPushButton::clicked, &TfmMain::btSaveClick);
    Wire(MenuItem6, &QAction::triggered, &TfmMain::MenuItem6Click);
    Wire(btChangeAmountSign, &QPushButton::clicked, &TfmMain::btChangeAmountSignClick);
    Wire(cbOFXEncoding, &QComboBox::currentIndexChanged, &TfmMain::cbEncodingChange);
    Wire(cbEncoding, &QComboBox::currentIndexChanged, &TfmMain::cbEncodingChange);
    Wire(cbInputDateFormat, &QComboBox::currentIndexChanged, &TfmMain::cbInputDateFormatChange);
    Wire(tcMain, &QTabWidget::currentChanged, &TfmMain::tcMainChange);
}

}  // namespace tessaline
