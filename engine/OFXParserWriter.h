// The OFX writer: turns accounts and transactions of the model into the lines of an OFX
// 1.02 SGML statement document (a header block of name:value lines, then tagged aggregates
// whose leaves have no closing tag unless asked for).
//
// A host builds one document by calling, in this order: AddOFXHeader; per account
// AddAccountTypeHeader, AddAccountHeader, AddTransaction per transaction, AddAccountFooter,
// AddAccountTypeFooter; OFXSecurities when a security list is wanted; AddOFXFooter. Every
// operation appends whole lines to the host's TOFXLines and never clears or reorders it.
//
// Settings are class-level (one configuration per process) and changed through the Set...
// operations; the engine's start puts them back to their load values.
//
// Invariants of the output: no value ever breaks its line or holds a control character
// (each C0 character and DEL inside a value is written as a blank), and no value can read
// back as markup ("&", "<", ">" in leaves and in the security lines are written as
// entities; payee and memo turn "&" into a blank). Within one document a generated
// deterministic reference is never written twice. A record of an investment account is a
// bank transaction of its cash sub-account (INVBANKTRAN), the only place OFX allows one.
//
// Cost: linear in the text written; the lines live in one growing buffer, no string per line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ParsedTransaction.h"

namespace tessaline {

// The document's lines in one text buffer, each line followed by "\n" (the writer never puts
// a line break inside a value, so the buffer splits back into exactly the lines added).
class TOFXLines {
  public:
    void Add(std::string_view line);
    // One line made of several pieces, without building it first.
    void AddParts(std::initializer_list<std::string_view> parts);
    size_t Count() const { return FCount; }
    // The whole document: every line followed by "\n".
    const std::string& Text() const { return FText; }
    // The lines themselves (views into Text()); linear, for inspection.
    std::vector<std::string_view> Lines() const;
    void Clear();
    void Reserve(size_t bytes) { FText.reserve(bytes); }

  private:
    friend class TOFXParserWriter;
    friend struct TOFXLinesAccess;
    // Writing in place: append the line's text to the buffer, then end it.
    std::string& OpenLine() { return FText; }
    void EndLine() {
        FText += '\n';
        ++FCount;
    }

    std::string FText;
    size_t FCount = 0;
};

// The writer's settings; their load values are the initialisers.
struct TOFXWriterSettings {
    int32_t OFXVersion = 0;
    int32_t QFXVersion = -3;  // matches no id
    std::string Encoding = "Western";
    bool CloseAllTags = false;
    std::string DefaultAccountID = "10000001";
    std::string DefaultBankID = "122000661";
    std::string DefaultCurrency = "USD";
    bool ForceCurrency = false;
    std::string DefaultAccountType = "CHECKING";
    std::string BranchID;
    bool KeepAsInSource = false;
    bool LimitMemo = false;  // recorded only: the memo is cut by MemoLimit whatever it holds
    int32_t MemoLimit = 255;
    bool NonNumericChecks = true;
    bool PayeeMemoDuplicate = true;
    bool SwitchPayeeDescription = false;
    bool AddDescriptionToPayee = false;
    bool GenerateUniqueReference = false;
    bool DeterministicReference = false;
    bool SplitTransactionsSeparate = true;
};

// Version ids: the index of each entry in the list that FillOFXVersions / FillQFXVersions
// filled last; -2 before the first fill, except OFXVersionRegular (0 from the start).
extern int32_t OFXVersionRegular, OFXVersionQBOnline, OFXVersionYNAB, OFXVersionIBank, OFXVersionAriett,
    OFXVersionMSMoney99, OFXVersionGoDaddyOutright, OFXVersionPeachTree, OFXVersionDominio, OFXVersionXero,
    OFXVersionSimplyAccounting;
extern int32_t QFXVersionQuicken2018, QFXVersionQuicken2017, QFXVersionQuicken2016, QFXVersionQuicken2015,
    QFXVersionYNAB, QFXVersionRegular;

// The writer half of TOFXParser (which derives from this class).
class TOFXParserWriter {
  public:
    TOFXParserWriter() = delete;

    static const TOFXWriterSettings& WriterSettings();

    // Value lists for a host's option controls; each empties `list` first.
    static void FillOFXVersions(std::vector<std::string>& list);
    static void FillQFXVersions(std::vector<std::string>& list);
    static void FillOFXEncoding(std::vector<std::string>& list);
    static void FillCurrencies(std::vector<std::string>& list);  // 174 codes, duplicates kept

    static void SetOFXVersion(int32_t OFXVersion);
    static void SetQFXVersion(int32_t QFXVersion);
    static void SetEncoding(const std::string& encoding);
    static void SetCloseAllTags(bool value);
    static void SetDefaultAccountID(const std::string& s);  // trimmed; empty restores the default
    static void SetDefaultBankID(const std::string& s);     // trimmed; empty restores the default
    static void SetDefaultCurrency(const std::string& s);
    static void SetForceCurrency(bool Force, const std::string& Currency);  // sets both
    static void SetDefaultAccountType(const std::string& s);
    static void SetBranchID(const std::string& value);  // trimmed
    static void SetKeepAsInSource(bool value);
    static void SetLimitMemo(bool value, int32_t limit);
    static void SetNonNumericChecks(bool value);
    static void SetPayeeMemoDuplicate(bool Value);
    static void SetSwitchPayeeDescription(bool value);
    static void SetAddDescriptionToPayee(bool value);
    static void SetGenerateUniqueReference(bool value);
    static void SetDeterministicReference(bool value);
    static void MakeSplitTransactionsSeparate(bool value);
    static std::string GetDefaultAccountID();
    static std::string GetDefaultBankID();
    static std::string GetDefaultCurrency();
    static std::string GetDefaultAccountType();

    // Header block, OFX opening and sign-on; starts a new document (generated references
    // of earlier documents no longer count as written).
    static void AddOFXHeader(TOFXLines& OFXLines, const std::string& INTUBID);
    static void AddAccountTypeHeader(TOFXLines& OFXLines, const TParsedAccount* A);
    static void AddAccountTypeFooter(TOFXLines& OFXLines, const TParsedAccount* A);
    static void AddAccountHeader(TOFXLines& OFXLines, const TParsedAccount* A);
    static void AddAccountFooter(TOFXLines& OFXLines, const TParsedAccount* A);
    static void AddOFXFooter(TOFXLines& OFXLines);
    // One leaf: `OFXTag` with its brackets ("<CODE>"). The value is trimmed (empty: no line),
    // its line breaks become blanks and it is entity-escaped.
    static void AddOFXTag(TOFXLines& OFXLines, const std::string& OFXTag, const std::string& value,
                          bool CloseThisTag);

    // Date text: `ADateFormat` (empty: yyyyMMDDHHNNSS".000"), replaced by the version's
    // pattern, followed by "[hours]" of the local zone's current offset (none under PeachTree
    // and MS Money 99). A zero date stands for now, except under those two versions.
    static std::string OFXDateToStr(TDateTime d, const std::string& ADateFormat);
    static std::string OFXDateToStrShort(TDateTime d);
    // Under "Western": 7-bit ASCII ("?" for the rest) and control characters as blanks.
    static std::string NormalizeASCII(const std::string& s);

    // One record per transaction, or one per part of a split transaction; in an investment
    // account each is wrapped in <INVBANKTRAN> with <SUBACCTFUND>CASH. Writes back the
    // cleaned check number, and date, payee and memo of split parts.
    static void AddTransaction(TOFXLines& OFXLines, TParsedTransaction* T);
    // One record leaf: trimmed, "<" and ">" removed, then AddOFXTag.
    static void TransactionItemToOFX(TOFXLines& OFXLines, const std::string& OFXType,
                                     const std::string& OFXValue);
    // The SECLIST message set: every security of the registry as a mutual fund of type OTHER.
    // Its leaves are written even when empty; CloseAllTags closes them too.
    static void OFXSecurities(TOFXLines& OFXLines, const TSecurityRegistry& LSecurities);
    // "BUY..." gives "BUY", "SELL..." gives "SELL", else the text upper-cased and trimmed.
    static std::string GetInvestmentAction(const std::string& RawAction);
};

// One account of a whole document: the account and its top-level transactions in order.
struct TOFXAccountBlock {
    TParsedAccount* Account = nullptr;
    std::vector<TParsedTransaction*> Transactions;
};
// A whole document in the calling order: header; per account its message set, statement
// header, records and footers; the security list of `securities` when given; the footer.
void AddOFXDocument(TOFXLines& OFXLines, const std::vector<TOFXAccountBlock>& accounts,
                    const TSecurityRegistry* securities);

// "&" to "&amp;", "<" to "&lt;", ">" to "&gt;" in one pass.
std::string EscapeOFXString(const std::string& s);
// The run's counter of time-stamp references: 1 for the first.
int32_t RowCounter();
// The document's bytes in the character set its header declares (UTF-8 for "UTF8" and
// "Unicode", else code page 1252, 1255 or 932; characters the code page lacks become "?").
std::string EncodeOFXDocument(const TOFXLines& OFXLines);

// Engine start and stop: settings, version ids and the counter back to their load values.
void OFXParserWriterStart();
void OFXParserWriterStop();

}  // namespace tessaline
