// The main window: open statements, check the transactions in the grid, name each
// account for the target program, and save one QIF file.
#pragma once

#include <QAbstractTableModel>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTableView;
class QVBoxLayout;

#include "app/core/Conversion.h"
#include "engine/utils_cmd.h"

namespace tessaline {

class TParsedTransaction;
class TParsedAccount;
class TfmMain;

// What the window keeps of a file dialog between uses: the dialogs themselves go through
// the dialogs interface, so tests can answer them.
struct TFileDialogState {
    std::string Title;
    std::string Filter;
    std::string InitialDir;
    std::string FileName;            // the current (last chosen or proposed) file name
    std::vector<std::string> Files;  // the files chosen last (open dialog)
};

// The grid in virtual mode: every cell text is asked of the window when it is drawn.
class TTransactionGridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit TTransactionGridModel(TfmMain* owner);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void SetRowCount(int rows);
    void AddColumn(const QString& header, bool numeric, int width);
    int ColumnWidth(int col) const;
    bool ColumnNumeric(int col) const;
    void Refresh();  // every visible cell is asked again

  private:
    struct Column {
        QString Header;
        bool Numeric = false;
        int Width = 0;
    };
    TfmMain* FOwner;
    int FRowCount = 0;
    std::vector<Column> FColumns;
};

class TfmMain : public QMainWindow {
    Q_OBJECT
  public:
    explicit TfmMain(QWidget* parent = nullptr);
    ~TfmMain() override;

    // ---- controls (names as the window's design names them)
    QMenu* MenuItem4 = nullptr;    // "File"
    QAction* MenuItem5 = nullptr;  // "Browse"
    QAction* MenuItem6 = nullptr;  // "Save"
    QAction* miExcelToIIF = nullptr;
    QMenu* MenuItem1 = nullptr;    // "Help"
    QAction* MenuItem2 = nullptr;  // "Online Help"

    QWidget* Panel1 = nullptr;
    QLineEdit* edFileName = nullptr;
    QPushButton* btBrowse = nullptr;

    QTabWidget* tcMain = nullptr;
    QWidget* tsTransactions = nullptr;
    QWidget* tsSource = nullptr;
    QWidget* tsIssues = nullptr;
    QPlainTextEdit* meSource = nullptr;
    QPlainTextEdit* meIssues = nullptr;

    QWidget* paBottomButtons = nullptr;
    QPushButton* btChangeAmountSign = nullptr;
    QLabel* laProgress = nullptr;
    QPushButton* btSave = nullptr;

    QSplitter* Splitter1 = nullptr;
    QSplitter* Splitter2 = nullptr;
    QTableView* grTransactions = nullptr;
    TTransactionGridModel* grTransactionsModel = nullptr;

    QWidget* paOUT = nullptr;
    QVBoxLayout* paOUTLayout = nullptr;
    QWidget* paOFXEncoding = nullptr;
    QComboBox* cbOFXEncoding = nullptr;
    QWidget* paQIFTarget = nullptr;
    QComboBox* cbQIFTarget = nullptr;
    QWidget* paQIFOutputDates = nullptr;
    QComboBox* cbQIFOutputDateFormat = nullptr;
    QLabel* laQIFOutputDateFormat = nullptr;
    QWidget* paOpenAfterSave = nullptr;
    QCheckBox* ckOpenAfterSave = nullptr;

    // hidden controls
    QWidget* paCurrency = nullptr;
    QComboBox* cbCurrency = nullptr;
    QWidget* paOFXBalance = nullptr;
    QLineEdit* edOFXBalance = nullptr;
    QWidget* paOFXBankID = nullptr;
    QLineEdit* edOFXBankID = nullptr;
    QWidget* paINTUBID = nullptr;
    QLineEdit* edINTUBID = nullptr;
    QPushButton* btINTUBIDUS = nullptr;
    QPushButton* btINTUBIDCanada = nullptr;
    QWidget* paOFXVersion = nullptr;
    QComboBox* cbOFXVersion = nullptr;
    QWidget* paCSVDateFormat = nullptr;
    QComboBox* cbOutputCSVDateFormat = nullptr;
    QWidget* paSwitchPayeeMemo = nullptr;
    QCheckBox* ckSwitchPayeeMemo = nullptr;
    QWidget* paRegenerateReferences = nullptr;
    QCheckBox* ckRegenerateReferences = nullptr;
    QWidget* paDeterministicReferences = nullptr;
    QCheckBox* ckDeterministicReferences = nullptr;
    QWidget* paOFXDuplicatePayeeMemo = nullptr;
    QCheckBox* ckOFXDuplicatePayeeMemo = nullptr;
    QGroupBox* rgCSVTarget = nullptr;
    QScrollArea* Scrollbox1 = nullptr;
    QWidget* paSourceCSVPDFDates = nullptr;
    QCheckBox* ckProcessAsIs = nullptr;
    QComboBox* cbInputDateFormat = nullptr;
    QSpinBox* edYear = nullptr;
    QWidget* paQIFDateFormat = nullptr;
    QComboBox* cbQIFDateFormat = nullptr;
    QWidget* paEncoding = nullptr;
    QComboBox* cbEncoding = nullptr;
    QWidget* paPDFLibrary = nullptr;
    QComboBox* PDFLibrary = nullptr;

    TFileDialogState OpenDialog1;
    TFileDialogState SaveDialog1;

    // ---- start-up, idle, close
    void FormCreate();
    void FormCloseQuery(bool& CanClose);
    void FormDestroy();
    void AppIdle();
    static std::string GetVersion();
    static void ResetVersionForTests();
    void PopulateColumnsAndMappings();
    void PopulateGridColumns();
    bool IsFirstTime() const { return FirstTime; }

    // ---- hidden controls' handlers
    void ckProcessAsIsClick();
    void edYearChange();
    void PDFLibraryChange();
    void ckSwitchPayeeMemoChange();
    void ckOFXDuplicatePayeeMemoChange();
    void btINTUBIDUSClick();
    void btINTUBIDCanadaClick();
    void CheckForIssues();

    // ---- help
    void MenuItem2Click();

    // ---- Excel workbook to IIF text (the menu item stays hidden)
    void miExcelToIIFClick();
    // Shows the open dialog; on a choice keeps the files, the first as its file name and
    // that file's folder as its initial folder. False when cancelled.
    bool ExecuteOpenDialog();

    // ---- account mapping panel
    // Shows the rows of the conversion's mapping (the core merges and names the accounts).
    void UpdateAccountMapping();
    void AccountTypeMappingChange(QObject* Sender);
    void edQIFAccountMappingChange(QObject* Sender);
    void CreateMappingControls();
    QScrollArea* ScrollboxMap = nullptr;          // made with the first mapping row
    QLabel* AccountMappingLabel = nullptr;        // "Map Account Names:", made with the first row
    std::vector<QWidget*> accountMappingLayouts;  // one panel per mapping row
    std::vector<TParsedAccount*> mappedAccounts() const;

    // ---- loading and the grid
    void btBrowseClick();
    void MenuItem5Click();
    void LoadFile(const std::string& aFileName);
    void LoadFiles(const std::vector<std::string>& files);
    void LoadSelectedFile(const std::string& aFileName);
    void ClearListView();
    void PopulateMoreTransactionDetails();
    void cbEncodingChange();
    void cbInputDateFormatChange();
    void btChangeAmountSignClick();
    // A tab shown: the Source tab takes the text of the file read last, if it waits.
    void tcMainChange();
    std::string grTransactionsGetValue(int Col, int Row);
    void ViewUpdate();
    void SetStatusBar(const std::string& s);
    const TTransactionList& transactions() const;
    int GridRowCount() const;

    // ---- saving
    void btSaveClick();
    void MenuItem6Click();
    bool SaveQIFFile(const std::string& aFileName);
    void cbQIFTargetChange();
    std::vector<TParsedTransaction*> PrepareTransactionList() const;
    void PrepareTransactionView(TParsedTransaction* T, std::vector<std::string>& list, bool IncludeRowNumber);
    void TransactionColumns(std::vector<std::string>& list) const;
    void TransactionColumnValues(int ARow, std::vector<std::string>& list);
    std::string PopulateTransactionLine(const std::string& c, TParsedTransaction* T,
                                        TPrepareFunction PrepareFunction);
    void ParseCallback(int stage, const std::string& stext);
    void grTransactions2GetCellData(int ACol, int ARow, std::string& CellString);

    const std::vector<std::string>& ColumnNames() const { return FColumnNames; }
    // The conversion behind the window: the transactions, the mapping, the reader's hooks.
    TConversion& Conversion() { return *FConversion; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // The window's design size: client area 812 by 584.
    static constexpr int kDesignWidth = 812;
    static constexpr int kDesignHeight = 584;

    // Runs an event handler; an error that escapes it is shown, never fatal.
    void Guarded(const std::function<void()>& handler);
    // Runs `handler` (a method of the window, or a call without arguments) on every
    // `signal` of `sender`, guarded; the signal's arguments are not passed on.
    template <class Sender, class Signal, class Handler>
    void Wire(Sender* sender, Signal signal, Handler handler) {
        connect(sender, signal, this, [this, handler] {
            Guarded([this, &handler] {
                if constexpr (std::is_member_function_pointer_v<Handler>)
                    (this->*handler)();
                else
                    handler();
            });
        });
    }

    // The layout (fm_form_main_layout.cpp): one builder per panel, each making its controls.
    void BuildLayout();
    void BuildMainMenu();
    QWidget* BuildTopStrip();
    QWidget* BuildLeftPanel();
    QWidget* BuildTransactionsTab();
    QWidget* BuildGrid();
    QWidget* BuildOutPanel();
    void BuildOptionRows();
    void BuildHiddenOptionRows();
    QWidget* BuildBottomButtons();
    QWidget* BuildSourceTab();
    QWidget* BuildIssuesTab();
    void WireHandlers();
    void RestoreGeometry();

    // Loads `aFileName` into the conversion and shows its text in the Source tab.
    TLoadResult ReadAndShowSource(const std::string& aFileName);
    // The text of the file read last, in the Source tab.
    void ShowSource(platform::LineCursor lines);
    // The start of the file read last; a hidden Source tab gets it when it is shown
    // (FPendingSource).
    void ShowSourceText(platform::TextHead::Taken shown);
    void FillSourceMemo(platform::TextHead::Taken shown);
    // Empties the Source tab, and drops a text that waits for it.
    void ClearSource();
    void MakeScrollboxMap();
    void UpdateTabOrder();
    void DeleteMappingRows();

    // The text of the file read last while the Source tab was hidden: the memo takes 100,000
    // lines of a huge statement in a fifth of a second, and a statement is mostly checked in
    // the grid, so the memo is filled when its tab is first shown.
    std::optional<platform::TextHead::Taken> FPendingSource;
    std::unique_ptr<TConversion> FConversion;
    std::vector<std::string> FColumnNames;
    bool FirstTime = false;
    bool FIdleScheduled = false;
};

}  // namespace tessaline
