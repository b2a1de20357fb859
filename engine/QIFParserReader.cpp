// The QIF reader: a line tokenizer (getQIFValue) and a walker that interprets its tokens
// by section, building accounts, transactions with split parts, categories and securities.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string_view>
#include <utility>

#include "engine/AmountHelper.h"
#include "engine/DateHelper.h"
#include "engine/ParserCommons.h"
#include "engine/QIFParser.h"
#include "platform/ByteScan.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/TextFile.h"

namespace tessaline {

namespace {

using platform::TrimView;

// Byte length of the UTF-8 sequence that starts with `lead` (1 for a stray byte), clamped
// to what is left, so a code point is never split.
size_t SequenceLength(std::string_view s, size_t at) {
    return std::min(platform::Utf8LengthOfLead(static_cast<unsigned char>(s[at])), s.size() - at);
}

// One line taken apart: views into the line, which outlives the token.
struct QifToken {
    std::string_view Tag;        // field code: first character, or two for a "K" line
    std::string_view SubTag;     // "M"/"!" lines with a colon: text before it, trimmed
    std::string_view Value;      // the value (after the colon, trimmed, for such lines)
    std::string_view FullValue;  // everything after the tag
    char Code = 0;               // the tag when it is one ASCII character, else 0
};

// ParseQIFLine for a line without leading or trailing blanks (as the line feed hands out).
inline QifToken ParseTrimmedQIFLine(std::string_view line) {
    QifToken tv;
    if (line.size() > 1 && line.front() == '"') {  // a lone quote stays as it is
        line.remove_prefix(1);
        if (line.back() == '"') line.remove_suffix(1);
    }
    if (line.empty()) return tv;

    const auto first = static_cast<unsigned char>(line[0]);
    size_t tagLen = 1;
    if (first >= 0x80)
        tagLen = SequenceLength(line, 0);
    else if (first == 'K' && line.size() > 1)
        tagLen += SequenceLength(line, 1);
    else
        tv.Code = static_cast<char>(first);
    tv.Tag = line.substr(0, tagLen);
    tv.FullValue = line.substr(tagLen);

    if (tv.Code == 'M' || tv.Code == '!') {
        const size_t colon = tv.FullValue.find(':');
        if (colon != std::string_view::npos) {
            tv.SubTag = TrimView(tv.FullValue.substr(0, colon));
            tv.Value = TrimView(tv.FullValue.substr(colon + 1));
            return tv;
        }
    }
    tv.Value = tv.FullValue;
    return tv;
}

QifToken ParseQIFLine(std::string_view line) {
    return ParseTrimmedQIFLine(TrimView(line));
}

// ---------------------------------------------------------------- the line feed

// A "^" line of a caller's list that was split, and the lines that replace it.
struct CaretSplit {
    size_t index;
    std::vector<std::string_view> lines;
};

// Hands out the trimmed lines one by one, as views. A "^" line carrying more text comes
// out as "^" and its rest as the next line; the rest waits as the one pending view, so
// a run of "^" costs one step each and nothing is copied. When `splits` is given, every
// split is noted there for a caller that keeps its lines in a list (Finish() notes a rest
// the walk did not reach).
class LineFeed {
  public:
    LineFeed(platform::LineCursor lines, std::vector<CaretSplit>* splits) : FLines(lines), FSplits(splits) {}

    bool HasNext() const { return FHasPending || !FLines.AtEnd(); }

    std::string_view Next() {
        if (FHasPending) return NextOfRest();
        std::string_view line;
        FLines.Next(line);
        line = TrimView(line);
        if (line.size() > 1 && line[0] == '^') {
            if (FSplits) FSplits->push_back({FIndex, {kCaret}});
            FPending = line.substr(1);
            FHasPending = true;
            line = kCaret;
        }
        ++FIndex;
        return line;
    }

    // The line after the one handed out last, as it stands; false at the end.
    bool Peek(std::string_view& following) {
        if (FHasPending) {
            following = FPending;
            return true;
        }
        return FLines.Peek(following);
    }

    void Finish() {
        if (FHasPending && FSplits) FSplits->back().lines.push_back(FPending);
        FHasPending = false;
    }

  private:
    // Next() from the rest of a split "^" line.
    std::string_view NextOfRest() {
        const std::string_view rest = FPending;
        const std::string_view line = TrimView(rest);
        FHasPending = false;
        if (line.size() > 1 && line[0] == '^') {
            if (FSplits) FSplits->back().lines.push_back(kCaret);
            FPending = line.substr(1);
            FHasPending = true;
            return kCaret;
        }
        if (FSplits) FSplits->back().lines.push_back(rest);
        return line;
    }

    static constexpr std::string_view kCaret = "^";
    platform::LineCursor FLines;
    std::vector<CaretSplit>* FSplits;
    size_t FIndex = 0;  // lines taken from `FLines`
    std::string_view FPending;
    bool FHasPending = false;
};

// ---------------------------------------------------------------- tables

enum class Section : uint8_t {
    Transactions,
    Memorized,
    Categories,
    Securities,
    AccountBlock,
    AutoSwitch,
    None,
    ClassList,
    TagList,
    Prices,
    Budget,
    InvItems,
    Templates,
};

// Headers with a fixed section ("!Account" and the other "!Type:" values touch accounts
// and are handled by the walker). SubTag and Value are compared upper-cased.
struct HeaderRule {
    std::string_view subTag, value;
    Section section;
};
constexpr HeaderRule kHeaders[] = {
    {"OPTION", "AUTOSWITCH", Section::AutoSwitch}, {"CLEAR", "AUTOSWITCH", Section::None},
    {"TYPE", "CAT", Section::Categories},          {"TYPE", "MEMORIZED", Section::Memorized},
    {"TYPE", "CLASS", Section::ClassList},         {"TYPE", "TAG", Section::TagList},
    {"TYPE", "PRICES", Section::Prices},           {"TYPE", "BUDGET", Section::Budget},
    {"TYPE", "INVITEM", Section::InvItems},        {"TYPE", "TEMPLATE", Section::Templates},
    {"TYPE", "SECURITY", Section::Securities},
};

// QIF account type names (upper-cased) and their type codes.
struct AccountTypeRule {
    std::string_view value;
    uint8_t code;
};
constexpr AccountTypeRule kAccountTypes[] = {
    {"BANK", atBank},        {"CCARD", atCreditCard}, {"CASH", atCash},
    {"INVST", atInvestment}, {"OTH A", atOtherAsset}, {"OTH L", atOtherLiability},
};

// Sets the type code for a QIF type name; an unknown name leaves the code alone.
void SetQIFAccountType(TParsedAccount& A, const std::string& value) {
    const std::string upper = platform::UpperAscii(value);
    for (const AccountTypeRule& r : kAccountTypes)
        if (r.value == upper) {
            A.SetAccountType(r.code);
            return;
        }
}

// Memorized transaction kinds.
struct MemorizedTypeRule {
    std::string_view tag;
    const std::string* text;
};
const MemorizedTypeRule kMemorizedTypes[] = {
    {"KC", &TQIFParser::MemorizedTypeCheck},           {"KD", &TQIFParser::MemorizedTypeDeposit},
    {"KP", &TQIFParser::MemorizedTypePayment},         {"KI", &TQIFParser::MemorizedTypeInvestment},
    {"KE", &TQIFParser::MemorizedTypeElectronicPayee},
};

constexpr std::string_view kMemorizedAccountFile = "Memorized(Internal)";

// ---------------------------------------------------------------- the walker

class QifReader {
  public:
    QifReader(const std::string& filename, const TImportCallbacks& callbacks)
        : FFileName(platform::ExtractFileName(filename)),
          FLoad(callbacks.LoadCallback),
          FView(callbacks.ViewCallback),
          FViewCategory(callbacks.ViewCategoryCallback),
          FViewMemorized(callbacks.ViewMemorizedCallback),
          FDateFormat(callbacks.DateFormat),
          FCurrency(callbacks.Currency) {}

    int Run(platform::LineCursor lines, std::vector<CaretSplit>* splits);

    using FieldHandler = void (QifReader::*)(const QifToken&);
    struct FieldRule {
        std::string_view tag;
        FieldHandler handle;
    };
    // A section's field rules by field code, one look-up a line (every code is one byte).
    struct FieldTable {
        template <size_t N>
        explicit FieldTable(const FieldRule (&rules)[N]) {
            for (const FieldRule& rule : rules) byCode[static_cast<unsigned char>(rule.tag[0])] = rule.handle;
        }
        FieldHandler Find(char code) const { return byCode[static_cast<unsigned char>(code)]; }
        std::array<FieldHandler, 256> byCode{};
    };

  private:
    bool Load(int mode, int progress) { return FLoad ? FLoad(mode, progress) : true; }

    void Walk(platform::LineCursor lines, std::vector<CaretSplit>* splits);
    void HandleLine(const QifToken& tv);
    bool HandleHeader(const QifToken& tv);  // true: the line is done
    void HandleField(const QifToken& tv);
    void Dispatch(const FieldTable& table, const QifToken& tv) {
        if (const FieldHandler handle = table.Find(tv.Code)) (this->*handle)(tv);
    }

    void NewAccount(std::string_view file);
    void LeaveAccount();
    void TransactionField(const QifToken& tv);
    void CategoryField(const QifToken& tv);

    void EndRecord();         // "^": finish a touched record, drop an untouched one
    void FinishOpenRecord();  // as at the end of the list
    void FinishRecord();
    void DeliverCategory();
    void Abandon() noexcept;  // an exception ends the walk

    void BeginSplitPart();
    void SetAmountFromText(std::string_view text);
    double Amount(std::string_view text) { return ConvertAmountAt(text); }

    // transaction fields
    void FieldDate(const QifToken& tv);
    void FieldMemo(const QifToken& tv) { FCur->SetMemo(tv.FullValue); }
    void FieldPayee(const QifToken& tv) { FCur->SetPayee(tv.Value); }
    void FieldNumber(const QifToken& tv);
    void FieldTotal(const QifToken& tv) { SetAmountFromText(tv.Value); }
    void FieldTotalU(const QifToken& tv) {
        if (FCur->Amount() == 0) SetAmountFromText(tv.Value);
    }
    void FieldAddress(const QifToken& tv) { FCur->SetAddress(std::string(FCur->Address()).append(tv.Value)); }
    void FieldCategory(const QifToken& tv) { FCur->SetRawCategory(tv.Value); }
    void FieldCleared(const QifToken& tv) { FCur->SetCleared(tv.Value); }
    void FieldReimbursed(const QifToken& tv) { FCur->SetReimbursed(tv.Value); }
    void FieldSecurity(const QifToken& tv) { FCur->SetSecurityName(tv.Value); }
    void FieldPrice(const QifToken& tv) { FCur->SetPrice(Amount(tv.Value)); }
    void FieldQuantity(const QifToken& tv) { FCur->SetQuantity(Amount(tv.Value)); }
    void FieldCommission(const QifToken& tv) { FCur->SetCommission(Amount(tv.Value)); }
    void FieldSplitCategory(const QifToken& tv);
    void FieldSplitMemo(const QifToken& tv);
    void FieldSplitAmount(const QifToken& tv);

    // category fields
    void CatName(const QifToken& tv) { FCategory->SetName(std::string(tv.Value)); }
    void CatDescription(const QifToken& tv) { FCategory->SetDescription(std::string(tv.Value)); }
    void CatIncome(const QifToken&) { FCategory->SetCategoryType("I"); }
    void CatExpense(const QifToken&) { FCategory->SetCategoryType("E"); }
    void CatBudget(const QifToken& tv) { FCategory->SetBudget(Amount(tv.Value)); }
    void CatTax(const QifToken&) { FCategory->SetTax(true); }
    void CatTaxSchedule(const QifToken& tv) { FCategory->SetTaxSchedule(std::string(tv.Value)); }

    // security fields
    void SecName(const QifToken& tv) { FSecurityName = tv.Value; }
    void SecTicker(const QifToken& tv) { FSecurityTicker = tv.Value; }
    void SecType(const QifToken& tv) { FSecurityType = tv.Value; }
    void SecEnd(const QifToken&);

    // account block fields
    void AccName(const QifToken& tv) { FAccount->SetAccountName(std::string(tv.Value)); }
    void AccType(const QifToken& tv);
    void AccEnd(const QifToken&) { FSection = Section::None; }

    static const FieldRule kTransactionFields[], kCategoryFields[], kSecurityFields[], kAccountFields[];
    static const FieldTable kTransactionTable, kCategoryTable, kSecurityTable, kAccountTable;

    // arguments
    const std::string FFileName;
    const TLoadCallback& FLoad;
    const TImportItemCallback& FView;
    const TImportCategoryItemCallback& FViewCategory;
    const TImportMemorizedItemCallback& FViewMemorized;
    const std::string& FDateFormat;
    const std::string& FCurrency;

    // working state
    Section FSection = Section::Transactions;
    TParsedAccount* FAccount = nullptr;
    TParsedTransaction* FCur = nullptr;   // the open record
    bool FCurMemorized = false;           // it was begun in the memorized section
    TParsedTransaction* FPart = nullptr;  // its open split part
    std::unique_ptr<TParsedCategory> FCategory;
    std::string FSecurityName, FSecurityTicker, FSecurityType;
    int FRecords = 0;
    int FCategories = 0;
    TDateTextCache FDates;     // the few distinct date texts of a file, each read once
    std::string FDateText;     // a date field that held blanks, without them
    std::string FBlankedLine;  // a line that held a NUL byte, with blanks in its place
};

const QifReader::FieldRule QifReader::kTransactionFields[] = {
    {"D", &QifReader::FieldDate},          {"M", &QifReader::FieldMemo},
    {"P", &QifReader::FieldPayee},         {"N", &QifReader::FieldNumber},
    {"T", &QifReader::FieldTotal},         {"U", &QifReader::FieldTotalU},
    {"A", &QifReader::FieldAddress},       {"L", &QifReader::FieldCategory},
    {"C", &QifReader::FieldCleared},       {"F", &QifReader::FieldReimbursed},
    {"Y", &QifReader::FieldSecurity},      {"I", &QifReader::FieldPrice},
    {"Q", &QifReader::FieldQuantity},      {"O", &QifReader::FieldCommission},
    {"S", &QifReader::FieldSplitCategory}, {"E", &QifReader::FieldSplitMemo},
    {"$", &QifReader::FieldSplitAmount},
};
const QifReader::FieldRule QifReader::kCategoryFields[] = {
    {"N", &QifReader::CatName},        {"D", &QifReader::CatDescription}, {"I", &QifReader::CatIncome},
    {"E", &QifReader::CatExpense},     {"B", &QifReader::CatBudget},      {"T", &QifReader::CatTax},
    {"R", &QifReader::CatTaxSchedule},
};
const QifReader::FieldRule QifReader::kSecurityFields[] = {
    {"N", &QifReader::SecName},
    {"S", &QifReader::SecTicker},
    {"T", &QifReader::SecType},
    {"^", &QifReader::SecEnd},
};
const QifReader::FieldRule QifReader::kAccountFields[] = {
    {"N", &QifReader::AccName},
    {"T", &QifReader::AccType},
    {"^", &QifReader::AccEnd},
};
const QifReader::FieldTable QifReader::kTransactionTable(kTransactionFields);
const QifReader::FieldTable QifReader::kCategoryTable(kCategoryFields);
const QifReader::FieldTable QifReader::kSecurityTable(kSecurityFields);
const QifReader::FieldTable QifReader::kAccountTable(kAccountFields);

int QifReader::Run(platform::LineCursor lines, std::vector<CaretSplit>* splits) {
    Load(0, 0);
    try {
        Walk(lines, splits);
        // End of the list.
        if (FCategory) DeliverCategory();
        FinishOpenRecord();
    } catch (...) {
        Abandon();
        throw;
    }
    LeaveAccount();
    Load(2, 0);
    return FRecords;
}

// The closing steps that still make sense after a failure: nothing half-read is kept
// or delivered, an account left empty is dropped, and the host still hears the end.
void QifReader::Abandon() noexcept {
    FCategory.reset();
    delete FCur;  // never delivered: FinishRecord lets go of it before the callback
    FCur = nullptr;
    FPart = nullptr;
    LeaveAccount();
    try {
        Load(2, 0);
    } catch (...) {
        // the first failure is the one passed on
    }
}

void QifReader::Walk(platform::LineCursor lines, std::vector<CaretSplit>* splits) {
    LineFeed feed(lines, splits);
    std::string_view line, following;
    try {
        while (feed.HasNext()) {
            if (!Load(1, FRecords)) break;
            line = feed.Next();
            // A NUL byte is read as a blank: it must not reach a value, and the files written from it.
            if (platform::ContainsByte(line.data(), line.data() + line.size(), '\0')) {
                FBlankedLine.assign(line);
                std::replace(FBlankedLine.begin(), FBlankedLine.end(), '\0', ' ');
                line = FBlankedLine;
            }
            // A blank line just before a cleared-mark line ends a touched record.
            if (line.empty() && FCur != nullptr && FCur->isTouched() && feed.Peek(following) &&
                ParseQIFLine(following).Code == 'C')
                line = "^";
            HandleLine(ParseTrimmedQIFLine(line));
        }
    } catch (...) {
        feed.Finish();
        throw;
    }
    feed.Finish();
}

void QifReader::HandleLine(const QifToken& tv) {
    if (tv.Code == '!' && HandleHeader(tv)) return;
    HandleField(tv);
}

bool QifReader::HandleHeader(const QifToken& tv) {
    const std::string subTag = platform::UpperAscii(tv.SubTag);
    const std::string value = platform::UpperAscii(tv.Value);

    // A record still open at an account or type header belongs to what came before it.
    const bool isType = subTag == "TYPE";
    if (isType || (subTag.empty() && value == "ACCOUNT")) FinishOpenRecord();

    for (const HeaderRule& h : kHeaders)
        if (h.subTag == subTag && h.value == value) {
            FSection = h.section;
            return true;
        }

    if (isType) {  // any other type: a transactions section
        FSection = Section::Transactions;
        if (FAccount == nullptr) NewAccount(FFileName);
        if (FAccount->AccountType() == atNone) {
            const std::string type(tv.Value);
            FAccount->SetAccountRawType(type);
            SetQIFAccountType(*FAccount, type);
            FAccount->SetAccountName(type);
        }
        return true;
    }
    if (subTag.empty() && value == "ACCOUNT") {
        LeaveAccount();
        NewAccount(FFileName);
        FSection = Section::AccountBlock;
    }
    return false;  // goes on as a line of the section
}

void QifReader::NewAccount(std::string_view file) {
    FAccount = new TParsedAccount(std::string(file));
    FAccount->SetCurrency(FCurrency);
}

// An account that received no transaction is dropped. The others are left as they are:
// their transactions already carry the running balance after each record, which a
// second walk from the account's final total would overwrite.
void QifReader::LeaveAccount() {
    if (FAccount != nullptr && !FAccount->HasTransactions()) delete FAccount;
    FAccount = nullptr;
}

void QifReader::HandleField(const QifToken& tv) {
    if (FSection != Section::Categories && FCategory) DeliverCategory();
    switch (FSection) {
        case Section::Transactions:
        case Section::Memorized:
            TransactionField(tv);
            break;
        case Section::Categories:
            CategoryField(tv);
            break;
        case Section::Securities:
            Dispatch(kSecurityTable, tv);
            break;
        case Section::AccountBlock:
            if (FAccount != nullptr) Dispatch(kAccountTable, tv);
            break;
        default:
            break;  // lists this reader does not keep
    }
}

void QifReader::TransactionField(const QifToken& tv) {
    const bool memorized = FSection == Section::Memorized;
    if (FAccount == nullptr) NewAccount(memorized ? kMemorizedAccountFile : std::string_view(FFileName));
    if (tv.Code == '^') {
        EndRecord();
        return;
    }
    if (FCur == nullptr) {
        FCur = new TParsedTransaction(FAccount);
        FCurMemorized = memorized;
        FPart = nullptr;
    }
    if (tv.Tag.size() == 2 && tv.Tag[0] == 'K') {
        for (const MemorizedTypeRule& m : kMemorizedTypes)
            if (m.tag == tv.Tag) FCur->SetTransType(*m.text);
        return;
    }
    Dispatch(kTransactionTable, tv);
}

void QifReader::FieldDate(const QifToken& tv) {
    // Read without its blanks; the usual date has none and is read where it stands.
    std::string_view text = tv.Value;
    if (platform::ContainsByte(text.data(), text.data() + text.size(), ' ')) {
        FDateText.clear();
        for (char c : text)
            if (c != ' ') FDateText.push_back(c);
        text = FDateText;
    }
    FDates.Prefetch(text);  // comes while the raw text is stored
    FCur->SetRawDate(tv.Value);
    TDateTime d = 0;
    if (!FDates.ConvertDate(text, d, FDateFormat, 0)) d = std::floor(platform::Now());
    FCur->SetDate(d);
}

void QifReader::FieldNumber(const QifToken& tv) {
    if (FAccount->AccountType() == atInvestment) {
        FCur->SetInvestmentAction(tv.Value);
        FCur->SetRawInvestmentAction(tv.Value);
    } else {
        FCur->SetCheckNum(tv.Value);
    }
}

void QifReader::SetAmountFromText(std::string_view text) {
    const double a = Amount(text);
    if (a > 0) {
        FCur->SetAmountIn(a);
        FCur->SetAmountOut(0);
    } else {
        FCur->SetAmountOut(0.0 - a);  // never -0
        FCur->SetAmountIn(0);
    }
}

void QifReader::BeginSplitPart() {
    FCur->SetSplitParent(true);
    auto* p = new TParsedTransaction(FCur->Account());
    p->SetDate(FCur->Date());
    p->SetRawDate(FCur->RawDate());
    p->SetPayee(FCur->Payee());
    p->SetSplitPart(true);
    FCur->GetSplit().push_back(p);
    FPart = p;
}

void QifReader::FieldSplitCategory(const QifToken& tv) {
    if (FPart == nullptr || FPart->HasCategory()) BeginSplitPart();
    FPart->SetRawCategory(tv.Value);
    FCur->SetTouched();
}

void QifReader::FieldSplitMemo(const QifToken& tv) {
    if (FPart == nullptr || FPart->HasMemo()) BeginSplitPart();
    FPart->SetMemo(tv.Value);
}

void QifReader::FieldSplitAmount(const QifToken& tv) {
    const double a = Amount(tv.Value);
    if (FPart != nullptr)
        FPart->SetSplitAmount(a);
    else if (FCur->Amount() == 0)
        FCur->SetAmount(a);
    else
        FCur->SetAmountTransferred(a);
}

void QifReader::EndRecord() {
    if (FCur != nullptr && FCur->isTouched()) {
        FinishRecord();
        return;
    }
    delete FCur;
    FCur = nullptr;
    FPart = nullptr;
}

void QifReader::FinishOpenRecord() {
    if (FCur != nullptr && FCur->isTouched()) FCur->PopulateSecurityByName();
    EndRecord();
}

void QifReader::FinishRecord() {
    TParsedTransaction* T = FCur;
    FCur = nullptr;  // from here on the record is no longer ours to drop
    FPart = nullptr;

    T->SetRow(++FRecords);

    // Parts without any amount are no split: they stay in the account as parts.
    if (T->SplitParent()) {
        bool anyAmount = false;
        for (const TParsedTransaction* p : T->GetSplit())
            if (p->SplitAmount() != 0) anyAmount = true;
        if (!anyAmount) {
            T->SetSplitParent(false);
            T->GetSplit().clear();
        }
    }

    if (!T->SplitPart()) {
        TParsedAccount* A = T->Account();
        A->SetBalance(A->Balance() + T->AmountIn() - T->AmountOut());
        T->SetBalance(A->Balance());
    }

    RemapTransaction(T, TQIFParser::PayeeAs, TQIFParser::MemoAs, TQIFParser::CheckAs, TQIFParser::CategoryAs);

    if (FCurMemorized) {
        if (FViewMemorized) FViewMemorized(T);
    } else if (FView) {
        FView(T);
    }
}

void QifReader::CategoryField(const QifToken& tv) {
    if (tv.Code == '^') {
        if (FCategory) DeliverCategory();
        return;
    }
    if (!FCategory) {
        FCategory = std::make_unique<TParsedCategory>();
        FCategory->SetRow(++FCategories);
    }
    Dispatch(kCategoryTable, tv);
}

void QifReader::DeliverCategory() {
    TParsedCategory* c = FCategory.release();
    if (FViewCategory)
        FViewCategory(c);  // the host owns it now
    else
        delete c;
}

void QifReader::SecEnd(const QifToken&) {
    if (!FSecurityName.empty() && !FSecurityTicker.empty())
        RegisterSecurityLookupByName(FSecurityName, FSecurityTicker, FSecurityType);
    FSecurityName.clear();
    FSecurityTicker.clear();
    FSecurityType.clear();
}

void QifReader::AccType(const QifToken& tv) {
    const std::string type(tv.Value);
    FAccount->SetAccountRawType(type);
    SetQIFAccountType(*FAccount, type);
}

}  // namespace

TagValue getQIFValue(const std::string& line) {
    const QifToken token = ParseQIFLine(line);
    return {std::string(token.Tag), std::string(token.SubTag), std::string(token.Value),
            std::string(token.FullValue)};
}

int TQIFParser::ParseStrings(std::vector<std::string>& list, const std::string& filename,
                             const TLoadCallback& LoadCallback, const TImportItemCallback& ViewCallback,
                             const TImportCategoryItemCallback& ViewCategoryCallback,
                             const TImportMemorizedItemCallback& ViewMemorizedCallback,
                             const TImportResetCallback& ResetCallback, const std::string& aDateFormat,
                             const std::string& aCurrency) {
    const std::vector<std::string_view> lines(list.begin(), list.end());
    std::vector<CaretSplit> splits;
    // The split of "^text" lines reaches the caller's list, whatever the outcome; the list
    // is rebuilt once, after the walk, so nothing points into it while it changes.
    const auto writeBack = [&] {
        if (splits.empty()) return;
        size_t extra = 0;
        for (const CaretSplit& split : splits) extra += split.lines.size() - 1;
        std::vector<std::string> rebuilt;
        rebuilt.reserve(list.size() + extra);
        size_t next = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            if (next < splits.size() && splits[next].index == i) {
                const std::vector<std::string_view>& replacement = splits[next++].lines;
                rebuilt.insert(rebuilt.end(), replacement.begin(), replacement.end());
            } else {
                rebuilt.push_back(std::move(list[i]));
            }
        }
        list.swap(rebuilt);
    };
    const TImportCallbacks callbacks{
        LoadCallback, ViewCallback, ViewCategoryCallback, ViewMemorizedCallback, ResetCallback,
        aDateFormat,  aCurrency};
    QifReader reader(filename, callbacks);
    int count;
    try {
        count = reader.Run(platform::LineCursor(lines), &splits);
    } catch (...) {
        writeBack();
        throw;
    }
    writeBack();
    return count;
}

int TQIFParser::ParseLines(platform::LineCursor lines, const std::string& filename,
                           const TImportCallbacks& callbacks) {
    QifReader reader(filename, callbacks);
    return reader.Run(lines, nullptr);
}

// A file that cannot be opened or decoded gives 0. Any other failure (a host callback that
// throws, memory running out) passes to the caller rather than reading as "no transactions".
int TQIFParser::ParseFile(const std::string& filename, const TLoadCallback& LoadCallback,
                          const TImportItemCallback& ViewCallback,
                          const TImportCategoryItemCallback& ViewCategoryCallback,
                          const TImportMemorizedItemCallback& ViewMemorizedCallback,
                          const TImportResetCallback& ResetCallback, const std::string& aDateFormat,
                          const std::string& aCurrency) {
    platform::TextFile file;
    if (file.Load(filename, platform::AnsiCodePage()) != platform::TextLoad::Ok) return 0;
    return ParseLines(file.Lines(), filename,
                      {LoadCallback, ViewCallback, ViewCategoryCallback, ViewMemorizedCallback, ResetCallback,
                       aDateFormat, aCurrency});
}

}  // namespace tessaline
