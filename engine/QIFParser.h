// QIF: the table of target programs, the writer (account headers and transaction
// records) and the reader. One writer configuration per process (class-level settings).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ParsedTransaction.h"
#include "engine/ParserCommons.h"
#include "platform/TextFile.h"

namespace tessaline {

namespace platform {
class AnsiEncoder;
}

// Target ids: the index of the target in the fixed list of fourteen names.
extern uint8_t QIFTargetQuicken2018PC, QIFTargetQuicken2017PC, QIFTargetQuicken2015_16PC,
    QIFTargetQuicken2014OrEarlier, QIFTargetMSMoneyOrOther, QIFTargetNetSuite, QIFTargetMYOB, QIFTargetReckon,
    QIFTargetYNAB, QIFTargetQuickenMac2007, QIFTargetAccountEdge, QIFTargetOldMSMoneyNonUS,
    QIFTargetQuickenFrench2015_16, QIFTargetQuickenFrenchBefore2015_16;

// Makes the target table on first use; when `list` is given its content is replaced by
// the fourteen names in table order.
void AddQIFTargets(std::vector<std::string>* list);

// The target table as data: every target-dependent rule of the writer reads its row.
enum class TQIFAccountListKind : uint8_t {
    None,            // no "!ACCOUNT" entries
    InvestmentOnly,  // entries for "Invst" accounts only
    Every            // entries for every account
};
struct TQIFTargetInfo {
    const char* Name;         // the text shown in the target choice
    uint8_t* Id;              // the target-id variable of this row
    const char* DatePattern;  // fixed "D" line pattern; "" = the DateFormat setting
    TQIFAccountListKind AccountList;
    bool WritesCleared;  // the "C" line is written
};
// The row of a target id; nullptr for a byte that is no target id (or before the table is made).
const TQIFTargetInfo* QIFTargetInfo(uint8_t QIFTarget);

// An account-list entry for QIFAccountListInfo: a text and (maybe) its account.
struct TAccountListItem {
    std::string Text;
    TParsedAccount* Account = nullptr;
};

class TQIFParser {
  public:
    // ---- writer settings (class-level)
    static std::string DateFormat;
    static bool LimitMemo, LimitCategory, PassTransactionID, DuplicatePayeeMemo, UseMemoForPayee,
        BuyChangeToReinvDiv;
    static uint8_t PayeeAs, MemoAs, CheckAs, CategoryAs;
    static std::string MemorizedTypeCheck, MemorizedTypeDeposit, MemorizedTypePayment,
        MemorizedTypeInvestment, MemorizedTypeElectronicPayee;

    static void SetDateFormat(const std::string& s);
    static void SetLimitMemo(bool value);
    static void SetLimitCategory(bool value);
    static void SetPassTransactionID(bool value);
    static void SetDuplicatePayeeMemo(bool value);
    static void SetUseMemoForPayee(bool value);
    static void SetBuyChangeToReinvDiv(bool value);
    static void SetRemap(uint8_t PayeeAs, uint8_t MemoAs, uint8_t CheckAs, uint8_t CategoryAs);

    // ---- target table and account headers
    static std::string OutputDateFormatForTarget(uint8_t QIFTarget);
    static std::string QIFAccountType(const std::string& RawAccountType,
                                      const std::string& DefaultAccountType);
    static std::vector<std::string>& QIFAccountInfo(
        const TParsedAccount* A, std::vector<std::string>& QIFLines, std::vector<std::string>& AccountLines,
        const std::string& DefaultAccountType, const std::string& DefaultAccountLabel, uint8_t QIFTarget);
    static std::vector<std::string>& QIFAccountListInfo(const std::vector<TAccountListItem>& AccList,
                                                        std::vector<std::string>& QIFLines,
                                                        const std::string& DefaultAccountType,
                                                        const std::string& DefaultAccountLabel);

    // ---- transaction records
    static std::vector<std::string>& TransactionToQIF(TParsedTransaction* T,
                                                      std::vector<std::string>& QIFLines,
                                                      bool QIFDecimalComma, int AmountDecimals,
                                                      int SharesDecimals, bool AlwaysMarkCleared,
                                                      uint8_t QIFTarget);
    static void TransactionItemToQIF(std::vector<std::string>& QIFLines, const std::string& QIFType,
                                     const std::string& QIFValue);
    static std::string Cleanup(std::string_view s);
    static std::string GetInvestmentAction(std::string_view RawAction);

    // ---- reader (the line list may be changed: a "^" line carrying more text is split)
    static int ParseStrings(std::vector<std::string>& list, const std::string& filename,
                            const TLoadCallback& LoadCallback, const TImportItemCallback& ViewCallback,
                            const TImportCategoryItemCallback& ViewCategoryCallback,
                            const TImportMemorizedItemCallback& ViewMemorizedCallback,
                            const TImportResetCallback& ResetCallback, const std::string& aDateFormat,
                            const std::string& aCurrency);
    // The same over lines taken one by one (those of a loaded platform::TextFile): the one
    // reading path, which the other entry points feed. Lines of a text are not changed.
    static int ParseLines(platform::LineCursor lines, const std::string& filename,
                          const TImportCallbacks& callbacks);
    static int ParseFile(const std::string& filename, const TLoadCallback& LoadCallback,
                         const TImportItemCallback& ViewCallback,
                         const TImportCategoryItemCallback& ViewCategoryCallback,
                         const TImportMemorizedItemCallback& ViewMemorizedCallback,
                         const TImportResetCallback& ResetCallback, const std::string& aDateFormat,
                         const std::string& aCurrency);
};

// Writes records as TransactionToQIF makes them, straight into text, with the number and
// date patterns prepared once and the values made in buffers it keeps: one object per save.
// Reads the writer settings (date pattern, limits) as they stand when it is made.
struct TQIFRecordFormat;
class TQIFRecordWriter {
  public:
    // With an encoder the values go into the text in its code page, else as UTF-8.
    TQIFRecordWriter(bool QIFDecimalComma, int AmountDecimals, int SharesDecimals, bool AlwaysMarkCleared,
                     uint8_t QIFTarget, const platform::AnsiEncoder* encoder = nullptr);
    ~TQIFRecordWriter();
    TQIFRecordWriter(const TQIFRecordWriter&) = delete;
    TQIFRecordWriter& operator=(const TQIFRecordWriter&) = delete;
    // Appends T's record, each line ended by a line feed.
    void Append(TParsedTransaction* T, std::string& out);

  private:
    class Text;
    std::unique_ptr<TQIFRecordFormat> FFormat;
    std::unique_ptr<Text> FText;  // the record as it is made
    const platform::AnsiEncoder* FEncoder;
};

// Splits one QIF line into its field code and value (the reader's tokenizer).
TagValue getQIFValue(const std::string& line);

// Module start (target table, initial settings) and a reset for tests.
void QIFParserStart();
void QIFParserStop();   // table dropped (ids back to 255), date pattern and memorized texts emptied
void QIFParserReset();  // = stop + start

}  // namespace tessaline
