// QIF writer: the target table, account headers, account lists and transaction records.
// The reader half of TQIFParser lives in QIFParserReader.cpp.
#include "engine/QIFParser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/AmountHelper.h"
#include "platform/ByteScan.h"
#include "platform/Encoding.h"
#include "platform/Format.h"
#include "platform/Text.h"

namespace tessaline {

using platform::LeftChars;
using platform::ReplaceAll;
using platform::Trim;
using platform::UpperAscii;

uint8_t QIFTargetQuicken2018PC = 255, QIFTargetQuicken2017PC = 255, QIFTargetQuicken2015_16PC = 255,
        QIFTargetQuicken2014OrEarlier = 255, QIFTargetMSMoneyOrOther = 255, QIFTargetNetSuite = 255,
        QIFTargetMYOB = 255, QIFTargetReckon = 255, QIFTargetYNAB = 255, QIFTargetQuickenMac2007 = 255,
        QIFTargetAccountEdge = 255, QIFTargetOldMSMoneyNonUS = 255, QIFTargetQuickenFrench2015_16 = 255,
        QIFTargetQuickenFrenchBefore2015_16 = 255;

std::string TQIFParser::DateFormat;
bool TQIFParser::LimitMemo = false, TQIFParser::LimitCategory = false, TQIFParser::PassTransactionID = false,
     TQIFParser::DuplicatePayeeMemo = false, TQIFParser::UseMemoForPayee = false,
     TQIFParser::BuyChangeToReinvDiv = false;
uint8_t TQIFParser::PayeeAs = 0, TQIFParser::MemoAs = 0, TQIFParser::CheckAs = 0, TQIFParser::CategoryAs = 0;
std::string TQIFParser::MemorizedTypeCheck, TQIFParser::MemorizedTypeDeposit,
    TQIFParser::MemorizedTypePayment, TQIFParser::MemorizedTypeInvestment,
    TQIFParser::MemorizedTypeElectronicPayee;

namespace {

constexpr const char* kQuickenDate = "MM/DD'YYYY";
constexpr const char* kDayFirstDate = "DD/MM/YYYY";
constexpr const char* kDefaultDateFormat = "MM/DD'YYYY";

using AL = TQIFAccountListKind;

// In list order; a row's index becomes its target id.
const std::array<TQIFTargetInfo, 14> kTargets{{
    {"Quicken 2018 for PC", &QIFTargetQuicken2018PC, kQuickenDate, AL::InvestmentOnly, true},
    {"Quicken 2017 for PC", &QIFTargetQuicken2017PC, kQuickenDate, AL::Every, true},
    {"Quicken 2015-16 for PC", &QIFTargetQuicken2015_16PC, kQuickenDate, AL::InvestmentOnly, true},
    {"Quicken 2014 or earlier", &QIFTargetQuicken2014OrEarlier, kQuickenDate, AL::Every, true},
    {"MS Money or other", &QIFTargetMSMoneyOrOther, "", AL::None, true},
    {"NetSuite", &QIFTargetNetSuite, kDayFirstDate, AL::None, false},
    {"MYOB", &QIFTargetMYOB, "DD/MM/YY", AL::None, false},
    {"Reckon", &QIFTargetReckon, kDayFirstDate, AL::None, true},
    {"YNAB", &QIFTargetYNAB, "", AL::None, true},
    {"Quicken 2007 for Mac", &QIFTargetQuickenMac2007, kQuickenDate, AL::Every, true},
    {"AccountEdge", &QIFTargetAccountEdge, kDayFirstDate, AL::None, false},
    {"old MS Money non US", &QIFTargetOldMSMoneyNonUS, kDayFirstDate, AL::None, false},
    {"Quicken French 2015-16", &QIFTargetQuickenFrench2015_16, kQuickenDate, AL::InvestmentOnly, true},
    {"Quicken French before 2015-16", &QIFTargetQuickenFrenchBefore2015_16, kQuickenDate, AL::Every, true},
}};

bool gTableMade = false;
std::vector<std::string> gTargetList;

constexpr const char* kInvestmentType = "Invst";

// The QIF account type of an account type code; "Bank" for every other code.
const char* QIFTypeOfCode(uint8_t code) {
    switch (code) {
        case atCreditCard:
            return "CCard";
        case atCash:
            return "Cash";
        case atInvestment:
            return kInvestmentType;
        case atOtherAsset:
            return "Oth A";
        case atOtherLiability:
            return "Oth L";
        default:
            return "Bank";
    }
}

// Output name of an account: the name chosen for the target, else the statement's, else the default.
std::string OutputAccountName(const TParsedAccount* A, const std::string& DefaultAccountLabel) {
    if (A && !A->TargetAccountName().empty()) return A->TargetAccountName();
    if (A && !A->AccountName().empty()) return A->AccountName();
    return DefaultAccountLabel;
}

std::string OutputAccountType(const TParsedAccount* A, const std::string& DefaultAccountType) {
    return TQIFParser::QIFAccountType(A ? A->FinalAccountType() : std::string(), DefaultAccountType);
}

// Field letter (or tag) followed by its text. Appending, not `"N" + text`, which GCC 12
// flags with a false -Wrestrict warning in release builds.
std::string Line(std::string_view letter, std::string_view text) {
    std::string line;
    line.reserve(letter.size() + text.size());
    line.append(letter).append(text);
    return line;
}

uint8_t ClampDecimals(int decimals) {
    return static_cast<uint8_t>(std::clamp(decimals, 0, 255));
}

// Date separators written literally whatever the locale's date separator is.
std::string LiteralSeparators(std::string pattern) {
    pattern = ReplaceAll(pattern, "\"", "");
    for (const char* sep : {"-", ".", "/", "'"})
        pattern = ReplaceAll(pattern, sep, std::string("\"") + sep + "\"");
    return pattern;
}

// "L" text for a transfer: the account named after the marker in the payee, "" when none.
std::string TransferAccount(const std::string& payee) {
    const std::string upper = UpperAscii(payee);  // ASCII upper-casing keeps byte offsets
    for (std::string_view marker : {"TRANSFER FROM ", "TRANSFER TO "}) {
        const size_t at = upper.find(marker);
        if (at != std::string::npos) return payee.substr(at + marker.size());
    }
    return {};
}

// Tags as the "L" suffix: " /Trip /Biz" for "Trip, Biz"; "" for no tags.
std::string TagSuffix(std::string_view rawTag) {
    std::string tags = Trim(rawTag);
    if (tags.empty()) return {};
    if (tags[0] != '/') tags.insert(0, "/");
    tags = ReplaceAll(tags, ", ", " /");
    tags = ReplaceAll(tags, ",", " /");
    return " " + tags;
}

}  // namespace

// ------------------------------------------------------------------ target table

void AddQIFTargets(std::vector<std::string>* list) {
    if (!gTableMade) {
        gTargetList.clear();
        for (const TQIFTargetInfo& row : kTargets) {
            gTargetList.push_back(row.Name);
            *row.Id = static_cast<uint8_t>(gTargetList.size() - 1);
        }
        gTableMade = true;
    }
    if (list) *list = gTargetList;
}

const TQIFTargetInfo* QIFTargetInfo(uint8_t QIFTarget) {
    if (!gTableMade) return nullptr;
    for (const TQIFTargetInfo& row : kTargets)
        if (*row.Id == QIFTarget) return &row;
    return nullptr;
}

std::string TQIFParser::OutputDateFormatForTarget(uint8_t QIFTarget) {
    const TQIFTargetInfo* row = QIFTargetInfo(QIFTarget);
    return row ? row->DatePattern : "";
}

// ------------------------------------------------------------------ settings

void TQIFParser::SetDateFormat(const std::string& s) {
    DateFormat = s;
}
void TQIFParser::SetLimitMemo(bool value) {
    LimitMemo = value;
}
void TQIFParser::SetLimitCategory(bool value) {
    LimitCategory = value;
}
void TQIFParser::SetPassTransactionID(bool value) {
    PassTransactionID = value;
}
void TQIFParser::SetDuplicatePayeeMemo(bool value) {
    DuplicatePayeeMemo = value;
}
void TQIFParser::SetUseMemoForPayee(bool value) {
    UseMemoForPayee = value;
}
void TQIFParser::SetBuyChangeToReinvDiv(bool value) {
    BuyChangeToReinvDiv = value;
}

void TQIFParser::SetRemap(uint8_t aPayeeAs, uint8_t aMemoAs, uint8_t aCheckAs, uint8_t aCategoryAs) {
    PayeeAs = aPayeeAs;
    MemoAs = aMemoAs;
    CheckAs = aCheckAs;
    CategoryAs = aCategoryAs;
}

// ------------------------------------------------------------------ account headers

std::string TQIFParser::QIFAccountType(const std::string& RawAccountType,
                                       const std::string& DefaultAccountType) {
    const std::string& raw = RawAccountType.empty() ? DefaultAccountType : RawAccountType;
    return QIFTypeOfCode(TParsedAccount::GetAccountType(raw));
}

// A null account is written like an account without name or type.
std::vector<std::string>& TQIFParser::QIFAccountInfo(
    const TParsedAccount* A, std::vector<std::string>& QIFLines, std::vector<std::string>& AccountLines,
    const std::string& DefaultAccountType, const std::string& DefaultAccountLabel, uint8_t QIFTarget) {
    QIFLines.clear();
    const std::string name = OutputAccountName(A, DefaultAccountLabel);
    const std::string type = OutputAccountType(A, DefaultAccountType);

    const TQIFTargetInfo* row = QIFTargetInfo(QIFTarget);
    const bool listed = row && (row->AccountList == AL::Every ||
                                (row->AccountList == AL::InvestmentOnly && type == kInvestmentType));
    if (listed) AccountLines.insert(AccountLines.end(), {"!ACCOUNT", Line("N", name), Line("T", type), "^"});

    QIFLines.push_back(Line("!Type:", type));
    return QIFLines;
}

std::vector<std::string>& TQIFParser::QIFAccountListInfo(const std::vector<TAccountListItem>& AccList,
                                                         std::vector<std::string>& QIFLines,
                                                         const std::string& DefaultAccountType,
                                                         const std::string& DefaultAccountLabel) {
    std::vector<std::string> head{"!OPTION:AUTOSWITCH"};
    for (const TAccountListItem& item : AccList) {
        if (!item.Account) continue;
        head.push_back(Line("N", OutputAccountName(item.Account, DefaultAccountLabel)));
        head.push_back(Line("T", OutputAccountType(item.Account, DefaultAccountType)));
        head.push_back("^");
    }
    head.push_back("!CLEAR:AUTOSWITCH");
    head.push_back("!OPTION:AUTOSWITCH");
    QIFLines.insert(QIFLines.begin(), head.begin(), head.end());
    return QIFLines;
}

// ------------------------------------------------------------------ transaction records

void TQIFParser::TransactionItemToQIF(std::vector<std::string>& QIFLines, const std::string& QIFType,
                                      const std::string& QIFValue) {
    if (!QIFValue.empty()) QIFLines.push_back(Line(QIFType, QIFValue));
}

namespace {

// The characters the target programs read as field syntax, and the harmless ones they become.
constexpr char kSyntax[] = {'*', '!', '\''}, kHarmless[] = {'-', '.', ' '};

char CleanedChar(char c) {
    return c == kSyntax[0]   ? kHarmless[0]
           : c == kSyntax[1] ? kHarmless[1]
           : c == kSyntax[2] ? kHarmless[2]
                             : c;
}

// The clean-up changes something in `s`.
bool NeedsCleanup(std::string_view s) {
    return platform::ContainsAnyOf(s, kSyntax[0], kSyntax[1], kSyntax[2]);
}

void CleanInPlace(std::string& s) {
    for (char& c : s) c = CleanedChar(c);
}

}  // namespace

std::string TQIFParser::Cleanup(std::string_view s) {
    std::string out(s);
    CleanInPlace(out);
    return out;
}

std::string TQIFParser::GetInvestmentAction(std::string_view RawAction) {
    const std::string a = UpperAscii(Trim(RawAction));
    if (a.starts_with("BUY") && a != "BUYX") return "BUY";
    if (a.starts_with("SELL") && a != "SELLX") return "SELL";
    return a;
}

namespace {

std::string AmountPattern(int decimals) {
    std::string pattern;
    PrepareAmountFormat(ClampDecimals(decimals), pattern);
    return pattern;
}

std::string RecordDatePattern(uint8_t QIFTarget) {
    std::string datePattern = TQIFParser::OutputDateFormatForTarget(QIFTarget);
    if (datePattern.empty()) datePattern = TQIFParser::DateFormat;
    return LiteralSeparators(datePattern);
}

}  // namespace

// What a record needs that does not change from one transaction to the next, and the
// buffers its values are made in, kept from record to record.
struct TQIFRecordFormat {
    // The decimal separator goes to the formatter with each call, so nothing process-wide changes.
    TQIFRecordFormat(bool QIFDecimalComma, int AmountDecimals, int SharesDecimals, bool AlwaysMarkCleared,
                     uint8_t QIFTarget)
        : fs{QIFDecimalComma ? "," : ".", QIFDecimalComma ? "." : ","},  // thousands unused: no grouping
          amountFmt(AmountPattern(AmountDecimals)),
          sharesFmt(AmountPattern(SharesDecimals)),
          datePattern(RecordDatePattern(QIFTarget)),
          alwaysMarkCleared(AlwaysMarkCleared),
          target(QIFTarget) {}

    platform::NumberFormatSettings fs;
    platform::NumberPattern amountFmt, sharesFmt;
    platform::DatePattern datePattern;
    bool alwaysMarkCleared;
    uint8_t target;
    std::string number, payee, memo, category, part;
    std::string record;  // the record as UTF-8 text, when the code page changes ASCII too
    // The date texts written lately, by day (by millisecond for a pattern with a time): a
    // statement has a few thousand days, and its records come in any order of them.
    struct DateText {
        long long key = 0;
        uint8_t size = 0;  // 0: none yet
        char text[23];
    };
    static constexpr size_t kDateTexts = 4096;
    std::vector<DateText> dates;
};

namespace {

// Cleanup(LeftChars(text, limit)): the text itself when the cleanup changes nothing, else
// made in `scratch`. The same as cutting after the cleanup, as the cleanup replaces single
// ASCII bytes.
std::string_view CleanView(std::string_view text, size_t limit, std::string& scratch) {
    const std::string_view cut = platform::LeftCharsView(text, limit);
    if (!NeedsCleanup(cut)) return cut;
    scratch.assign(cut);
    CleanInPlace(scratch);
    return scratch;
}

// The record's date text into f.number. The text depends only on the value's millisecond
// (its day alone when the pattern has no time field), so one made before is reused; values
// near the ends of the date range are formatted afresh.
void AppendRecordDate(TQIFRecordFormat& f, TDateTime value) {
    constexpr double kMsPerDay = 86400000;
    if (!(value > -693000 && value < 2958000)) {
        f.datePattern.AppendTo(f.number, value, platform::CurrentLocale());
        return;
    }
    const long long ms = std::llround(value * kMsPerDay);
    const long long key = f.datePattern.HasTime() ? ms : ms / static_cast<long long>(kMsPerDay);
    if (f.dates.empty()) f.dates.resize(TQIFRecordFormat::kDateTexts);
    TQIFRecordFormat::DateText& slot = f.dates[static_cast<size_t>(key) & (TQIFRecordFormat::kDateTexts - 1)];
    if (slot.size != 0 && slot.key == key) {
        f.number.append(slot.text, slot.size);
        return;
    }
    const size_t at = f.number.size();
    f.datePattern.AppendTo(f.number, value, platform::CurrentLocale());
    const size_t size = f.number.size() - at;
    if (size == 0 || size > sizeof slot.text) return;  // not kept: made again next time
    slot.key = key;
    slot.size = static_cast<uint8_t>(size);
    f.number.copy(slot.text, size, at);
}

// One record, field by field: put(letter, value) for every field (an empty value writes no
// line), then "^". The values are views into the transaction or into f's buffers, valid
// until the next field. The transaction keeps its reference without "+".
template <typename Put>
void WriteRecord(TParsedTransaction* T, TQIFRecordFormat& f, Put&& put) {
    const auto amount = [&](double v) -> std::string_view {
        f.number.clear();
        f.amountFmt.AppendTo(f.number, v, f.fs);
        return f.number;
    };
    const auto shares = [&](double v) -> std::string_view {
        f.number.clear();
        f.sharesFmt.AppendTo(f.number, v, f.fs);
        return f.number;
    };

    const TSplitList& parts = T->GetSplit();
    const auto splitCount = std::count_if(parts.begin(), parts.end(),
                                          [](const TParsedTransaction* p) { return p->SplitAmount() != 0; });

    f.number.clear();
    AppendRecordDate(f, T->Date());
    put('D', f.number);

    // Setting the reference marks the transaction touched, also when no "+" was in it.
    if (T->Reference().find('+') != std::string::npos)
        T->SetReference(ReplaceAll(T->Reference(), "+", ""));
    else
        T->SetTouched();
    std::string_view checkNum = T->CheckNum();
    if (checkNum.empty() && TQIFParser::PassTransactionID && !T->Reference().empty())
        checkNum = T->Reference();

    // Most records have no action: nothing to map (the mapping of an empty text is empty).
    std::string action;
    if (!T->InvestmentAction().empty())
        action = UpperAscii(TQIFParser::GetInvestmentAction(T->InvestmentAction()));
    const bool hasShares = !T->SecurityName().empty() && T->Quantity() != 0;

    if (!hasShares) put('N', checkNum);
    put('T', amount(hasShares && action == "BUY" ? std::fabs(T->Amount()) : T->Amount()));
    put('A', T->Address());

    const size_t textLimit = TQIFParser::LimitMemo ? 64 : 255;
    const std::string_view payee = CleanView(T->MappedPayee(), textLimit, f.payee);
    const std::string_view memo = CleanView(T->Memo(), textLimit, f.memo);

    if (platform::SameTextAscii(T->RawCategory(), "TRANSFER")) {
        put('L', TransferAccount(std::string(payee)));  // the account name, without brackets
    } else {
        std::string& category = f.category;
        category.assign(platform::LeftCharsView(T->RawJustCategory(), TQIFParser::LimitCategory ? 32 : 255));
        std::erase_if(category, [](char c) { return c == ',' || c == '.'; });
        if (!T->RawTag().empty()) category += LeftChars(TagSuffix(T->RawTag()), 32);
        put('L', category);
    }

    const TQIFTargetInfo* target = QIFTargetInfo(f.target);
    if (!target || target->WritesCleared)
        put('C', f.alwaysMarkCleared ? std::string_view("*") : T->Cleared());
    put('F', T->Reimbursed());

    const std::string_view security = platform::TrimView(T->SecurityName());
    if (!security.empty()) {
        if (action == "BUY" && UpperAscii(T->Memo()) == "CHANGE IN MARKET VALUE")
            action = "ReinvDiv";
        else if (action == "INTEREST INCOME")
            action = "INTINC";
        put('Y', security);
        put('N', action);
        put('I', shares(T->Price()));
        put('Q', shares(T->Quantity()));
        if (T->Commission() != 0) put('O', shares(T->Commission()));
        if (memo != payee) put('M', memo);
        put('P', payee);
    } else {
        if (action == "REMINDER") put('N', "REMINDER");
        put('M', memo);
        put('P', payee);
    }

    if (splitCount > 1) {
        for (const TParsedTransaction* part : parts) {
            put('E', CleanView(part->Memo(), 64, f.part));
            put('S', CleanView(part->RawCategory(), 40, f.part));
            put('$', amount(part->SplitAmount()));
        }
    }
}

}  // namespace

std::vector<std::string>& TQIFParser::TransactionToQIF(TParsedTransaction* T,
                                                       std::vector<std::string>& QIFLines,
                                                       bool QIFDecimalComma, int AmountDecimals,
                                                       int SharesDecimals, bool AlwaysMarkCleared,
                                                       uint8_t QIFTarget) {
    TQIFRecordFormat format(QIFDecimalComma, AmountDecimals, SharesDecimals, AlwaysMarkCleared, QIFTarget);
    QIFLines.clear();
    WriteRecord(T, format, [&](char letter, std::string_view value) {
        TransactionItemToQIF(QIFLines, std::string(1, letter), std::string(value));
    });
    QIFLines.push_back("^");
    return QIFLines;
}

TQIFRecordWriter::TQIFRecordWriter(bool QIFDecimalComma, int AmountDecimals, int SharesDecimals,
                                   bool AlwaysMarkCleared, uint8_t QIFTarget,
                                   const platform::AnsiEncoder* encoder)
    : FFormat(std::make_unique<TQIFRecordFormat>(QIFDecimalComma, AmountDecimals, SharesDecimals,
                                                 AlwaysMarkCleared, QIFTarget)),
      FEncoder(encoder) {}

TQIFRecordWriter::~TQIFRecordWriter() = default;

void TQIFRecordWriter::Append(TParsedTransaction* T, std::string& out) {
    // Letters and line ends are ASCII and go in as they are, unless the code page changes
    // ASCII too: then the record is made as UTF-8 text first and encoded whole.
    const platform::AnsiEncoder* valueEncoder = FEncoder;
    std::string* text = &out;
    if (FEncoder && !FEncoder->KeepsAscii()) {
        valueEncoder = nullptr;
        text = &FFormat->record;
        text->clear();
    }
    WriteRecord(T, *FFormat, [&](char letter, std::string_view value) {
        if (value.empty()) return;
        if (!valueEncoder || platform::IsAscii(value)) {
            // The usual line goes in as it is, in one piece.
            const size_t at = text->size();
            text->resize(at + value.size() + 2);
            char* line = text->data() + at;
            line[0] = letter;
            std::memcpy(line + 1, value.data(), value.size());
            line[value.size() + 1] = '\n';
            return;
        }
        *text += letter;
        valueEncoder->Append(*text, value);
        *text += '\n';
    });
    *text += "^\n";
    if (text != &out) FEncoder->Append(out, *text);
}

// ------------------------------------------------------------------ module start and stop

void QIFParserStart() {
    AddQIFTargets(nullptr);
    TQIFParser::DateFormat = kDefaultDateFormat;
    TQIFParser::LimitMemo = TQIFParser::LimitCategory = TQIFParser::PassTransactionID = false;
    TQIFParser::DuplicatePayeeMemo = TQIFParser::UseMemoForPayee = TQIFParser::BuyChangeToReinvDiv = false;
    TQIFParser::SetRemap(0, 0, 0, 0);
    TQIFParser::MemorizedTypeCheck = "Check transaction";
    TQIFParser::MemorizedTypeDeposit = "Deposit transaction";
    TQIFParser::MemorizedTypePayment = "Payment transaction";
    TQIFParser::MemorizedTypeInvestment = "Investment transaction";
    TQIFParser::MemorizedTypeElectronicPayee = "Electronic payee transaction";
}

void QIFParserStop() {
    gTargetList.clear();
    gTableMade = false;
    for (const TQIFTargetInfo& row : kTargets) *row.Id = 255;
    TQIFParser::DateFormat.clear();
    for (std::string* s : {&TQIFParser::MemorizedTypeCheck, &TQIFParser::MemorizedTypeDeposit,
                           &TQIFParser::MemorizedTypePayment, &TQIFParser::MemorizedTypeInvestment,
                           &TQIFParser::MemorizedTypeElectronicPayee})
        s->clear();
}

void QIFParserReset() {
    QIFParserStop();
    QIFParserStart();
}

namespace {
// The table and the settings are ready from program start.
[[maybe_unused]] const bool gStarted = (QIFParserStart(), true);
}  // namespace

}  // namespace tessaline
