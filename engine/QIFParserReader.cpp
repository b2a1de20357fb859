// The QIF reader: a line tokenizer (getQIFValue) and a walker that interprets its tokens
// by section, building accounts, transactions with split parts, categories and securities.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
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
};

QifToken ParseQIFLine(std::string_view line) {
    QifToken tv;
    line = TrimView(line);
    if (line.size() > 1 && line.front() == '"') {  // a lone quote stays as it is
        line.remove_prefix(1);
        if (line.back() == '"') line.remove_suffix(1);
    }
    if (line.empty()) return tv;

    size_t tagLen = SequenceLength(line, 0);
    if (line[0] == 'K' && tagLen < line.size()) tagLen += SequenceLength(line, tagLen);
    tv.Tag = line.substr(0, tagLen);
    tv.FullValue = line.substr(tagLen);

    if (tv.Tag == "M" || tv.Tag == "!") {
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
    LineFeed(platform::LineCursor lines, std::vector<CaretSplit>* splits) : lines_(lines), splits_(splits) {}

    bool HasNext() const { return hasPending_ || !lines_.AtEnd(); }

    std::string_view Next() {
        const bool fromPending = hasPending_;
        std::string_view line = pending_;
        if (!fromPending) lines_.Next(line);
        line = TrimView(line);
        hasPending_ = false;
        if (line.size() > 1 && line[0] == '^') {
            if (splits_ && fromPending)
                splits_->back().lines.push_back(kCaret);
            else if (splits_)
                splits_->push_back({index_, {kCaret}});
            pending_ = line.substr(1);
            hasPending_ = true;
            line = kCaret;
        } else if (splits_ && fromPending) {
            splits_->back().lines.push_back(pending_);
        }
        if (!fromPending) ++index_;
        return line;
    }

    // The line after the one handed out last, as it stands; false at the end.
    bool Peek(std::string_view& following) {
        if (hasPending_) {
            following = pending_;
            return true;
        }
        return lines_.Peek(following);
    }

    void Finish() {
        if (hasPending_ && splits_) splits_->back().lines.push_back(pending_);
        hasPending_ = false;
    }

  private:
    static constexpr std::string_view kCaret = "^";
    platform::LineCursor lines_;
    std::vector<CaretSplit>* splits_;
    size_t index_ = 0;  // lines taken from `lines_`
    std::string_view pending_;
    bool hasPending_ = false;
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
        : fileName_(platform::ExtractFileName(filename)),
          load_(callbacks.LoadCallback),
          view_(callbacks.ViewCallback),
          viewCategory_(callbacks.ViewCategoryCallback),
          viewMemorized_(callbacks.ViewMemorizedCallback),
          dateFormat_(callbacks.DateFormat),
          currency_(callbacks.Currency) {}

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
        FieldHandler Find(std::string_view tag) const {
            return tag.size() == 1 ? byCode[static_cast<unsigned char>(tag[0])] : nullptr;
        }
        std::array<FieldHandler, 256> byCode{};
    };

  private:
    bool Load(int mode, int progress) { return load_ ? load_(mode, progress) : true; }

    void Walk(platform::LineCursor lines, std::vector<CaretSplit>* splits);
    void HandleLine(const QifToken& tv);
    bool HandleHeader(const QifToken& tv);  // true: the line is done
    void HandleField(const QifToken& tv);
    void Dispatch(const FieldTable& table, const QifToken& tv) {
        if (const FieldHandler handle = table.Find(tv.Tag)) (this->*handle)(tv);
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
    double Amount(std::string_view text) {  // ConvertAmount through one reused buffer
        amountText_.assign(text);
        return ConvertAmount(amountText_);
    }

    // transaction fields
    void FieldDate(const QifToken& tv);
    void FieldMemo(const QifToken& tv) { cur_->SetMemo(tv.FullValue); }
    void FieldPayee(const QifToken& tv) { cur_->SetPayee(tv.Value); }
    void FieldNumber(const QifToken& tv);
    void FieldTotal(const QifToken& tv) { SetAmountFromText(tv.Value); }
    void FieldTotalU(const QifToken& tv) {
        if (cur_->Amount() == 0) SetAmountFromText(tv.Value);
    }
    void FieldAddress(const QifToken& tv) { cur_->SetAddress(std::string(cur_->Address()).append(tv.Value)); }
    void FieldCategory(const QifToken& tv) { cur_->SetRawCategory(tv.Value); }
    void FieldCleared(const QifToken& tv) { cur_->SetCleared(tv.Value); }
    void FieldReimbursed(const QifToken& tv) { cur_->SetReimbursed(tv.Value); }
    void FieldSecurity(const QifToken& tv) { cur_->SetSecurityName(tv.Value); }
    void FieldPrice(const QifToken& tv) { cur_->SetPrice(Amount(tv.Value)); }
    void FieldQuantity(const QifToken& tv) { cur_->SetQuantity(Amount(tv.Value)); }
    void FieldCommission(const QifToken& tv) { cur_->SetCommission(Amount(tv.Value)); }
    void FieldSplitCategory(const QifToken& tv);
    void FieldSplitMemo(const QifToken& tv);
    void FieldSplitAmount(const QifToken& tv);

    // category fields
    void CatName(const QifToken& tv) { category_->SetName(std::string(tv.Value)); }
    void CatDescription(const QifToken& tv) { category_->SetDescription(std::string(tv.Value)); }
    void CatIncome(const QifToken&) { category_->SetCategoryType("I"); }
    void CatExpense(const QifToken&) { category_->SetCategoryType("E"); }
    void CatBudget(const QifToken& tv) { category_->SetBudget(Amount(tv.Value)); }
    void CatTax(const QifToken&) { category_->SetTax(true); }
    void CatTaxSchedule(const QifToken& tv) { category_->SetTaxSchedule(std::string(tv.Value)); }

    // security fields
    void SecName(const QifToken& tv) { securityName_ = tv.Value; }
    void SecTicker(const QifToken& tv) { securityTicker_ = tv.Value; }
    void SecType(const QifToken& tv) { securityType_ = tv.Value; }
    void SecEnd(const QifToken&);

    // account block fields
    void AccName(const QifToken& tv) { account_->SetAccountName(std::string(tv.Value)); }
    void AccType(const QifToken& tv);
    void AccEnd(const QifToken&) { section_ = Section::None; }

    static const FieldRule kTransactionFields[], kCategoryFields[], kSecurityFields[], kAccountFields[];
    static const FieldTable kTransactionTable, kCategoryTable, kSecurityTable, kAccountTable;

    // arguments
    const std::string fileName_;
    const TLoadCallback& load_;
    const TImportItemCallback& view_;
    const TImportCategoryItemCallback& viewCategory_;
    const TImportMemorizedItemCallback& viewMemorized_;
    const std::string& dateFormat_;
    const std::string& currency_;

    // working state
    Section section_ = Section::Transactions;
    TParsedAccount* account_ = nullptr;
    TParsedTransaction* cur_ = nullptr;   // the open record
    bool curMemorized_ = false;           // it was begun in the memorized section
    TParsedTransaction* part_ = nullptr;  // its open split part
    std::unique_ptr<TParsedCategory> category_;
    std::string securityName_, securityTicker_, securityType_;
    int records_ = 0;
    int categories_ = 0;
    TDateTextCache dates_;     // the few distinct date texts of a file, each read once
    std::string dateText_;     // the date field without blanks
    std::string amountText_;   // an amount field, for ConvertAmount
    std::string blankedLine_;  // a line that held a NUL byte, with blanks in its place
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
        if (category_) DeliverCategory();
        FinishOpenRecord();
    } catch (...) {
        Abandon();
        throw;
    }
    LeaveAccount();
    Load(2, 0);
    return records_;
}

// The closing steps that still make sense after a failure: nothing half-read is kept
// or delivered, an account left empty is dropped, and the host still hears the end.
void QifReader::Abandon() noexcept {
    category_.reset();
    delete cur_;  // never delivered: FinishRecord lets go of it before the callback
    cur_ = nullptr;
    part_ = nullptr;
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
            if (!Load(1, records_)) break;
            line = feed.Next();
            // A NUL byte is read as a blank: it must not reach a value, and the files written from it.
            if (platform::ContainsByte(line.data(), line.data() + line.size(), '\0')) {
                blankedLine_.assign(line);
                std::replace(blankedLine_.begin(), blankedLine_.end(), '\0', ' ');
                line = blankedLine_;
            }
            // A blank line just before a cleared-mark line ends a touched record.
            if (line.empty() && cur_ != nullptr && cur_->isTouched() && feed.Peek(following) &&
                ParseQIFLine(following).Tag == "C")
                line = "^";
            HandleLine(ParseQIFLine(line));
        }
    } catch (...) {
        feed.Finish();
        throw;
    }
    feed.Finish();
}

void QifReader::HandleLine(const QifToken& tv) {
    if (tv.Tag == "!" && HandleHeader(tv)) return;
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
            section_ = h.section;
            return true;
        }

    if (isType) {  // any other type: a transactions section
        section_ = Section::Transactions;
        if (account_ == nullptr) NewAccount(fileName_);
        if (account_->AccountType() == atNone) {
            const std::string type(tv.Value);
            account_->SetAccountRawType(type);
            SetQIFAccountType(*account_, type);
            account_->SetAccountName(type);
        }
        return true;
    }
    if (subTag.empty() && value == "ACCOUNT") {
        LeaveAccount();
        NewAccount(fileName_);
        section_ = Section::AccountBlock;
    }
    return false;  // goes on as a line of the section
}

void QifReader::NewAccount(std::string_view file) {
    account_ = new TParsedAccount(std::string(file));
    account_->SetCurrency(currency_);
}

// An account that received no transaction is dropped. The others are left as they are:
// their transactions already carry the running balance after each record, which a
// second walk from the account's final total would overwrite.
void QifReader::LeaveAccount() {
    if (account_ != nullptr && !account_->HasTransactions()) delete account_;
    account_ = nullptr;
}

void QifReader::HandleField(const QifToken& tv) {
    if (section_ != Section::Categories && category_) DeliverCategory();
    switch (section_) {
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
            if (account_ != nullptr) Dispatch(kAccountTable, tv);
            break;
        default:
            break;  // lists this reader does not keep
    }
}

void QifReader::TransactionField(const QifToken& tv) {
    const bool memorized = section_ == Section::Memorized;
    if (account_ == nullptr) NewAccount(memorized ? kMemorizedAccountFile : std::string_view(fileName_));
    if (tv.Tag == "^") {
        EndRecord();
        return;
    }
    if (cur_ == nullptr) {
        cur_ = new TParsedTransaction(account_);
        curMemorized_ = memorized;
        part_ = nullptr;
    }
    if (tv.Tag.size() == 2 && tv.Tag[0] == 'K') {
        for (const MemorizedTypeRule& m : kMemorizedTypes)
            if (m.tag == tv.Tag) cur_->SetTransType(*m.text);
        return;
    }
    Dispatch(kTransactionTable, tv);
}

void QifReader::FieldDate(const QifToken& tv) {
    cur_->SetRawDate(tv.Value);
    std::string& compact = dateText_;
    compact.clear();
    for (char c : tv.Value)
        if (c != ' ') compact.push_back(c);
    TDateTime d = 0;
    if (!dates_.ConvertDate(compact, d, dateFormat_, 0)) d = std::floor(platform::Now());
    cur_->SetDate(d);
}

void QifReader::FieldNumber(const QifToken& tv) {
    if (account_->AccountType() == atInvestment) {
        cur_->SetInvestmentAction(tv.Value);
        cur_->SetRawInvestmentAction(tv.Value);
    } else {
        cur_->SetCheckNum(tv.Value);
    }
}

void QifReader::SetAmountFromText(std::string_view text) {
    const double a = Amount(text);
    if (a > 0) {
        cur_->SetAmountIn(a);
        cur_->SetAmountOut(0);
    } else {
        cur_->SetAmountOut(0.0 - a);  // never -0
        cur_->SetAmountIn(0);
    }
}

void QifReader::BeginSplitPart() {
    cur_->SetSplitParent(true);
    auto* p = new TParsedTransaction(cur_->Account());
    p->SetDate(cur_->Date());
    p->SetRawDate(cur_->RawDate());
    p->SetPayee(cur_->Payee());
    p->SetSplitPart(true);
    cur_->GetSplit().push_back(p);
    part_ = p;
}

void QifReader::FieldSplitCategory(const QifToken& tv) {
    if (part_ == nullptr || part_->HasCategory()) BeginSplitPart();
    part_->SetRawCategory(tv.Value);
    cur_->SetTouched();
}

void QifReader::FieldSplitMemo(const QifToken& tv) {
    if (part_ == nullptr || part_->HasMemo()) BeginSplitPart();
    part_->SetMemo(tv.Value);
}

void QifReader::FieldSplitAmount(const QifToken& tv) {
    const double a = Amount(tv.Value);
    if (part_ != nullptr)
        part_->SetSplitAmount(a);
    else if (cur_->Amount() == 0)
        cur_->SetAmount(a);
    else
        cur_->SetAmountTransferred(a);
}

void QifReader::EndRecord() {
    if (cur_ != nullptr && cur_->isTouched()) {
        FinishRecord();
        return;
    }
    delete cur_;
    cur_ = nullptr;
    part_ = nullptr;
}

void QifReader::FinishOpenRecord() {
    if (cur_ != nullptr && cur_->isTouched()) cur_->PopulateSecurityByName();
    EndRecord();
}

void QifReader::FinishRecord() {
    TParsedTransaction* T = cur_;
    cur_ = nullptr;  // from here on the record is no longer ours to drop
    part_ = nullptr;

    T->SetRow(++records_);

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

    if (curMemorized_) {
        if (viewMemorized_) viewMemorized_(T);
    } else if (view_) {
        view_(T);
    }
}

void QifReader::CategoryField(const QifToken& tv) {
    if (tv.Tag == "^") {
        if (category_) DeliverCategory();
        return;
    }
    if (!category_) {
        category_ = std::make_unique<TParsedCategory>();
        category_->SetRow(++categories_);
    }
    Dispatch(kCategoryTable, tv);
}

void QifReader::DeliverCategory() {
    TParsedCategory* c = category_.release();
    if (viewCategory_)
        viewCategory_(c);  // the host owns it now
    else
        delete c;
}

void QifReader::SecEnd(const QifToken&) {
    if (!securityName_.empty() && !securityTicker_.empty())
        RegisterSecurityLookupByName(securityName_, securityTicker_, securityType_);
    securityName_.clear();
    securityTicker_.clear();
    securityType_.clear();
}

void QifReader::AccType(const QifToken& tv) {
    const std::string type(tv.Value);
    account_->SetAccountRawType(type);
    SetQIFAccountType(*account_, type);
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
