// QIF writer: the target table, account headers, account lists and transaction records.
// The reader half of TQIFParser lives in QIFParserReader.cpp.
#include "engine/QIFParser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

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
[[gnu::always_inline]] inline bool NeedsCleanup(std::string_view s) {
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
          writesCleared(!QIFTargetInfo(QIFTarget) || QIFTargetInfo(QIFTarget)->WritesCleared) {}

    platform::NumberFormatSettings fs;
    platform::NumberPattern amountFmt, sharesFmt;
    platform::DatePattern datePattern;
    bool alwaysMarkCleared;
    bool writesCleared;  // the target takes the "C" line
    std::string number, payee, memo, category, part, encoded;
    // The date texts of the days written, direct-mapped by day: a statement has a few thousand
    // days (the table holds 45 years of them), and its records come in any order of them.
    // Only short ASCII texts of a pattern without a time field are kept.
    struct DateText {
        int32_t day = 0;
        uint8_t size = 0;  // 0: none yet
        char text[11];
    };
    static constexpr size_t kDateTexts = 16384;
    std::vector<DateText> dates;
};

namespace {

// Cleanup(LeftChars(text, limit)): the text itself when the cleanup changes nothing, else
// made in `scratch`. The same as cutting after the cleanup, as the cleanup replaces single
// ASCII bytes.
std::string_view CleanedCopy(std::string_view text, std::string& scratch) {
    scratch.assign(text);
    CleanInPlace(scratch);
    return scratch;
}

[[gnu::always_inline]] inline std::string_view CleanView(std::string_view text, size_t limit,
                                                         std::string& scratch) {
    const std::string_view cut = text.size() <= limit ? text : platform::LeftCharsView(text, limit);
    return NeedsCleanup(cut) ? CleanedCopy(cut, scratch) : cut;
}

// std::llround(x), inline: the nearest integer, halfway away from zero (|x| below 2^62).
long long RoundHalfAway(double x) {
    long long whole = static_cast<long long>(x);         // towards zero
    const double rest = x - static_cast<double>(whole);  // exact
    if (rest >= 0.5)
        ++whole;
    else if (rest <= -0.5)
        --whole;
    return whole;
}

// The record's "D" line. Without a time field in the pattern the text depends only on the
// value's day, so one made before is reused; values near the ends of the date range, and
// texts with a time, are formatted afresh.
template <typename Sink>
void PutRecordDate(TQIFRecordFormat& f, TDateTime value, Sink& sink) {
    using DateText = TQIFRecordFormat::DateText;
    const auto putMade = [&] {  // the text made afresh into f.number, and put
        f.number.clear();
        f.datePattern.AppendTo(f.number, value, platform::CurrentLocale());
        sink.Put('D', f.number, f.encoded);
    };
    if (!(value > -693000 && value < 2958000) || f.datePattern.HasTime()) return putMade();
    constexpr long long kMsPerDay = 86400000;
    const auto day = static_cast<int32_t>(RoundHalfAway(value * kMsPerDay) / kMsPerDay);
    if (f.dates.empty()) f.dates.resize(TQIFRecordFormat::kDateTexts);
    DateText& slot = f.dates[static_cast<size_t>(day) & (TQIFRecordFormat::kDateTexts - 1)];
    if (slot.size == 0 || slot.day != day) {
        putMade();
        // Kept for the day's next records when it fits the slot; else made again next time.
        if (f.number.empty() || f.number.size() > sizeof slot.text || !platform::IsAscii(f.number)) return;
        slot.day = day;
        slot.size = static_cast<uint8_t>(f.number.size());
        f.number.copy(slot.text, f.number.size());
        return;
    }
    char* at = sink.Begin('D', sizeof slot.text);
    std::memcpy(at, slot.text, sizeof slot.text);  // the whole slot: a fixed-size move
    sink.End(at + slot.size);
}

// A "T", "I", "Q", "O" or "$" line: written in place when the formatter can, else made in
// f.number first.
template <typename Sink>
void PutNumber(TQIFRecordFormat& f, const platform::NumberPattern& pattern, char letter, double value,
               Sink& sink) {
    char* at = sink.Begin(letter, platform::NumberPattern::kShortText);
    if (char* end = pattern.WriteShort(at, value, f.fs)) {
        sink.End(end);
        return;
    }
    f.number.clear();
    pattern.AppendTo(f.number, value, f.fs);
    sink.Put(letter, f.number, f.encoded);
}

// One record, field by field, into `sink`: Put(letter, value, scratch) for every field (an
// empty value writes no line); Begin(letter, size) and End(end) for a line written in place.
// The transaction keeps its reference without "+".
template <typename Sink>
void WriteRecord(TParsedTransaction* T, TQIFRecordFormat& f, Sink& sink) {
    std::string& scratch = f.encoded;
    const TSplitList& parts = std::as_const(*T).GetSplit();
    const auto splitCount = std::count_if(parts.begin(), parts.end(),
                                          [](const TParsedTransaction* p) { return p->SplitAmount() != 0; });

    PutRecordDate(f, T->Date(), sink);

    // Setting the reference marks the transaction touched, also when no "+" was in it.
    const std::string_view reference = T->Reference();
    if (platform::ContainsByte(reference.data(), reference.data() + reference.size(), '+'))
        T->SetReference(ReplaceAll(reference, "+", ""));
    else
        T->SetTouched();
    std::string_view checkNum = T->CheckNum();
    if (checkNum.empty() && TQIFParser::PassTransactionID && !T->Reference().empty())
        checkNum = T->Reference();

    // Most records have no action: nothing to map (the mapping of an empty text is empty).
    std::string action;
    if (!T->InvestmentAction().empty())
        action = UpperAscii(TQIFParser::GetInvestmentAction(T->InvestmentAction()));
    const auto actionIs = [&action](std::string_view name) { return std::string_view(action) == name; };
    const bool hasShares = !T->SecurityName().empty() && T->Quantity() != 0;

    if (!hasShares) sink.Put('N', checkNum, scratch);
    PutNumber(f, f.amountFmt, 'T', hasShares && actionIs("BUY") ? std::fabs(T->Amount()) : T->Amount(), sink);
    sink.Put('A', T->Address(), scratch);

    const size_t textLimit = TQIFParser::LimitMemo ? 64 : 255;
    const std::string_view payee = CleanView(T->MappedPayee(), textLimit, f.payee);
    const std::string_view memo = CleanView(T->Memo(), textLimit, f.memo);

    const std::string_view rawCategory = T->RawCategory();
    if (rawCategory.size() == 8 && platform::SameTextAscii(rawCategory, "TRANSFER")) {
        sink.Put('L', TransferAccount(std::string(payee)), scratch);  // the account name, without brackets
    } else {
        // The category without "," and ".", and the tags after it.
        std::string_view category =
            platform::LeftCharsView(T->RawJustCategory(), TQIFParser::LimitCategory ? 32 : 255);
        const std::string_view tags = T->RawTag();
        if (!tags.empty() || platform::ContainsAnyOf(category, ',', '.', '.')) {
            std::string& made = f.category;
            made.assign(category);
            std::erase_if(made, [](char c) { return c == ',' || c == '.'; });
            if (!tags.empty()) made += LeftChars(TagSuffix(tags), 32);
            category = made;
        }
        sink.Put('L', category, scratch);
    }

    if (f.writesCleared) sink.Put('C', f.alwaysMarkCleared ? std::string_view("*") : T->Cleared(), scratch);
    sink.Put('F', T->Reimbursed(), scratch);

    const std::string_view security = platform::TrimView(T->SecurityName());
    if (!security.empty()) {
        if (actionIs("BUY") && UpperAscii(T->Memo()) == "CHANGE IN MARKET VALUE")
            action = "ReinvDiv";
        else if (actionIs("INTEREST INCOME"))
            action = "INTINC";
        sink.Put('Y', security, scratch);
        sink.Put('N', action, scratch);
        PutNumber(f, f.sharesFmt, 'I', T->Price(), sink);
        PutNumber(f, f.sharesFmt, 'Q', T->Quantity(), sink);
        if (T->Commission() != 0) PutNumber(f, f.sharesFmt, 'O', T->Commission(), sink);
        if (memo != payee) sink.Put('M', memo, scratch);
        sink.Put('P', payee, scratch);
    } else {
        if (actionIs("REMINDER")) sink.Put('N', "REMINDER", scratch);
        sink.Put('M', memo, scratch);
        sink.Put('P', payee, scratch);
    }

    if (splitCount > 1) {
        for (const TParsedTransaction* part : parts) {
            sink.Put('E', CleanView(part->Memo(), 64, f.part), scratch);
            sink.Put('S', CleanView(part->RawCategory(), 40, f.part), scratch);
            PutNumber(f, f.amountFmt, '$', part->SplitAmount(), sink);
        }
    }
}

// The record as lines, for TransactionToQIF.
class TRecordLines {
  public:
    explicit TRecordLines(std::vector<std::string>& lines) : FLines(lines) {}
    void Put(char letter, std::string_view value, std::string&) {
        TQIFParser::TransactionItemToQIF(FLines, std::string(1, letter), std::string(value));
    }
    char* Begin(char letter, size_t size) {
        FLetter = letter;
        FValue.resize(size);
        return FValue.data();
    }
    void End(char* valueEnd) {
        FValue.resize(static_cast<size_t>(valueEnd - FValue.data()));
        TQIFParser::TransactionItemToQIF(FLines, std::string(1, FLetter), FValue);
    }

  private:
    std::vector<std::string>& FLines;
    std::string FValue;
    char FLetter = 0;
};

}  // namespace

std::vector<std::string>& TQIFParser::TransactionToQIF(TParsedTransaction* T,
                                                       std::vector<std::string>& QIFLines,
                                                       bool QIFDecimalComma, int AmountDecimals,
                                                       int SharesDecimals, bool AlwaysMarkCleared,
                                                       uint8_t QIFTarget) {
    TQIFRecordFormat format(QIFDecimalComma, AmountDecimals, SharesDecimals, AlwaysMarkCleared, QIFTarget);
    QIFLines.clear();
    TRecordLines lines(QIFLines);
    WriteRecord(T, format, lines);
    QIFLines.push_back("^");
    return QIFLines;
}

// The record as it is made: room the writer keeps, so that a line costs one check of room
// and a copy, and the record goes to the output in one piece. Values that are not ASCII go
// through the encoder, when there is one; letters, line ends, amounts and ASCII values are
// the same in every code page it keeps ASCII in.
class TQIFRecordWriter::Text {
  public:
    explicit Text(const platform::AnsiEncoder* encoder) : FEncoder(encoder) {}

    void Clear() { FEnd = FStart; }
    std::string_view View() const { return {FStart, static_cast<size_t>(FEnd - FStart)}; }

    // One line: the letter, the value, a line feed; nothing for an empty value.
    [[gnu::always_inline]] void Put(char letter, std::string_view value, std::string& scratch) {
        if (value.empty()) return;
        if (FEncoder && !platform::IsAscii(value)) value = Encoded(value, scratch);
        char* p = Room(value.size() + 2);
        *p++ = letter;
        p = CopyBytes(p, value);
        *p++ = '\n';
        FEnd = p;
    }
    // Room for a line of up to `size` bytes of value, written at Begin(letter, size) and
    // ended by End(end of the value).
    char* Begin(char letter, size_t size) {
        char* p = Room(size + 2);
        *p = letter;
        return p + 1;
    }
    void End(char* valueEnd) {
        *valueEnd = '\n';
        FEnd = valueEnd + 1;
    }
    void Append(std::string_view text) { FEnd = CopyBytes(Room(text.size()), text); }

  private:
    std::string_view Encoded(std::string_view value, std::string& scratch) const {
        scratch.clear();
        FEncoder->Append(scratch, value);
        return scratch;
    }
    char* Room(size_t size) {
        if (static_cast<size_t>(FLimit - FEnd) < size) Grow(size);
        return FEnd;
    }
    void Grow(size_t size) {
        const size_t used = static_cast<size_t>(FEnd - FStart);
        const size_t room = std::max<size_t>(2 * (used + size), 4096);
        auto bigger = std::make_unique<char[]>(room);
        if (used > 0) std::memcpy(bigger.get(), FStart, used);
        FData = std::move(bigger);
        FStart = FData.get();
        FEnd = FStart + used;
        FLimit = FStart + room;
    }
    // A short value in two overlapping moves instead of a library call.
    [[gnu::always_inline]] static char* CopyBytes(char* to, std::string_view from) {
        const size_t n = from.size();
        const char* src = from.data();
        if (n > 16 && n <= 32) {
            char head[16], tail[16];
            std::memcpy(head, src, 16);
            std::memcpy(tail, src + n - 16, 16);
            std::memcpy(to, head, 16);
            std::memcpy(to + n - 16, tail, 16);
        } else if (n >= 8 && n <= 16) {
            uint64_t head, tail;
            std::memcpy(&head, src, 8);
            std::memcpy(&tail, src + n - 8, 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + n - 8, &tail, 8);
        } else if (n >= 4 && n < 8) {
            uint32_t head, tail;
            std::memcpy(&head, src, 4);
            std::memcpy(&tail, src + n - 4, 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + n - 4, &tail, 4);
        } else if (n < 4) {
            for (size_t i = 0; i < n; ++i) to[i] = src[i];
        } else {
            std::memcpy(to, src, n);
        }
        return to + n;
    }

    const platform::AnsiEncoder* FEncoder;
    std::unique_ptr<char[]> FData;
    char *FStart = nullptr, *FEnd = nullptr, *FLimit = nullptr;
};

TQIFRecordWriter::TQIFRecordWriter(bool QIFDecimalComma, int AmountDecimals, int SharesDecimals,
                                   bool AlwaysMarkCleared, uint8_t QIFTarget,
                                   const platform::AnsiEncoder* encoder)
    : FFormat(std::make_unique<TQIFRecordFormat>(QIFDecimalComma, AmountDecimals, SharesDecimals,
                                                 AlwaysMarkCleared, QIFTarget)),
      // Letters and line ends are ASCII and go in as they are, unless the code page changes
      // ASCII too: then the record is made as UTF-8 text and encoded whole.
      FText(std::make_unique<Text>(encoder && encoder->KeepsAscii() ? encoder : nullptr)),
      FEncoder(encoder) {}

TQIFRecordWriter::~TQIFRecordWriter() = default;

// Every step of a record inlined: the short reads and checks of each field cost some 30%
// fewer instructions a record than calls to them.
[[gnu::flatten]] void TQIFRecordWriter::Append(TParsedTransaction* T, std::string& out) {
    FText->Clear();
    WriteRecord(T, *FFormat, *FText);
    FText->Append("^\n");
    if (FEncoder && !FEncoder->KeepsAscii())
        FEncoder->Append(out, FText->View());
    else
        out += FText->View();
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
