// The OFX writer: settings, value lists, document and account blocks, tags and dates.
// Transaction records and the security list are in OFXParserWriterRecords.cpp.
#include "engine/OFXParserWriter.h"

#include <cmath>

#include "engine/OFXParserWriterInternal.h"
#include "platform/Clock.h"
#include "platform/DateValue.h"
#include "platform/Encoding.h"
#include "platform/Format.h"
#include "platform/Text.h"

namespace tessaline {

// The writer's version ids: FillVersions sets each variable to its entry's index in the list it
// fills, so a setting taken from that list compares equal to the matching variable. Until then,
// OFXVersionRegular is 0 and every other id is -2.
int32_t OFXVersionRegular = 0, OFXVersionQBOnline = -2, OFXVersionYNAB = -2, OFXVersionIBank = -2,
        OFXVersionAriett = -2, OFXVersionMSMoney99 = -2, OFXVersionGoDaddyOutright = -2,
        OFXVersionPeachTree = -2, OFXVersionDominio = -2, OFXVersionXero = -2,
        OFXVersionSimplyAccounting = -2;
// These ids are numbered in their own list, apart from the OFX ids, so QFXVersionYNAB and
// OFXVersionYNAB are separate variables.
int32_t QFXVersionQuicken2018 = -2, QFXVersionQuicken2017 = -2, QFXVersionQuicken2016 = -2,
        QFXVersionQuicken2015 = -2, QFXVersionYNAB = -2, QFXVersionRegular = -2;

namespace {

// Pairs a version's display text with the id variable that receives its list index.
struct VersionEntry {
    const char* text;
    int32_t* id;
};

// The order of these entries sets each id. For example, "QB Online" is second, so
// OFXVersionQBOnline becomes 1 once the list is filled.
const VersionEntry kOFXVersions[] = {
    {"Regular OFX", &OFXVersionRegular},
    {"QB Online", &OFXVersionQBOnline},
    {"YNAB", &OFXVersionYNAB},
    {"iBank", &OFXVersionIBank},
    {"Ariett", &OFXVersionAriett},
    {"MS Money 99", &OFXVersionMSMoney99},
    {"GoDaddy Outright", &OFXVersionGoDaddyOutright},
    {"PeachTree", &OFXVersionPeachTree},
    {"Dom\u00ednio Cont\u00e1bil", &OFXVersionDominio},
    {"Xero", &OFXVersionXero},
    {"Simply Accounting", &OFXVersionSimplyAccounting},
};

const VersionEntry kQFXVersions[] = {
    {"Quicken 2018", &QFXVersionQuicken2018},
    {"Quicken 2017", &QFXVersionQuicken2017},
    {"Quicken 2016", &QFXVersionQuicken2016},
    {"Quicken 2015", &QFXVersionQuicken2015},
    {"YNAB", &QFXVersionYNAB},
    {"As regular QFX", &QFXVersionRegular},
};

// These names are the values the Encoding setting is compared with in the header, in
// NormalizeASCII and in EncodeOFXDocument.
constexpr const char* kEncodings[] = {"Western", "UTF8", "Polish", "Hebrew", "Japanese"};

// A comma-separated list that FillCurrencies splits, keeping the order as written. A code that
// appears twice gives two entries in the list.
constexpr std::string_view kCurrencies =
    "USD,GBP,EUR,AUD,CAD,NZD,BRL,AED,AFN,ALL,AMD,ANG,AOA,ARS,AUD,AWG,AZN,BAM,BBD,BDT,BGN,BHD,BIF,BMD,BND,BOB,"
    "BRL,BSD,BTN,BWP,BYR,BZD,CAD,CDF,CHF,CLP,CNY,COP,CRC,CUC,CUP,CVE,CZK,DJF,DKK,DOP,DZD,EGP,ERN,ETB,EUR,FJD,"
    "FKP,GBP,GEL,GGP,GHS,GIP,GMD,GNF,GTQ,GYD,HKD,HNL,HRK,HTG,HUF,IDR,ILS,IMP,INR,IQD,IRR,ISK,JAD,JEP,JMD,JOD,"
    "JPY,KES,KGS,KHR,KMF,KPW,KRW,KWD,KYD,KZT,LAK,LBP,LKR,LRD,LSL,LTL,LVL,LYD,MAD,MDL,MGA,MKD,MMK,MNT,MOP,MRO,"
    "MUR,MVR,MWK,MXN,MXP,MYR,MZN,NAD,NGN,NIO,NOK,NPR,NZD,OMR,PAB,PEN,PGK,PHP,PKR,PLN,PLZ,PYG,QAR,RON,RSD,RUB,"
    "RWF,SAR,SBD,SCR,SDG,SEK,SGD,SHP,SLL,SOS,SPL,SRD,STD,SVC,SYP,SZL,THB,TJS,TMT,TND,TOP,TRY,TTD,TVD,TWD,TZS,"
    "UAH,UGX,USD,UYU,UZS,VEF,VND,VUV,WST,XAF,XCD,XDR,XOF,XPF,YER,ZAR,ZMK,ZWD";

// The default pattern for OFXDateToStr. The quoted ".000" is written as it stands after the
// seconds.
constexpr const char* kDefaultDatePattern = "yyyyMMDDHHNNSS\".000\"";

// Counts calls to RowCounter. OFXParserWriterStart resets it.
int32_t g_rowCounter = 0;

void FillVersions(std::vector<std::string>& list, const VersionEntry* entries, size_t count) {
    // The list is refilled from empty, so each id is exactly its entry's position.
    list.clear();
    for (size_t i = 0; i < count; ++i) {
        list.emplace_back(entries[i].text);
        *entries[i].id = static_cast<int32_t>(list.size() - 1);
    }
}

// The aggregate names an account kind chooses.
struct KindNames {
    // Each member is an aggregate name without angle brackets. Open and Close add them.
    const char* messageSet;
    const char* response;
    const char* statement;
    const char* account;
    const char* transactionList;
};

constexpr KindNames kBankNames = {"BANKMSGSRSV1", "STMTTRNRS", "STMTRS", "BANKACCTFROM", "BANKTRANLIST"};
// Card statements use the same transaction list aggregate as bank statements.
constexpr KindNames kCardNames = {"CREDITCARDMSGSRSV1", "CCSTMTTRNRS", "CCSTMTRS", "CCACCTFROM",
                                  "BANKTRANLIST"};
constexpr KindNames kInvestmentNames = {"INVSTMTMSGSRSV1", "INVSTMTTRNRS", "INVSTMTRS", "INVACCTFROM",
                                        "INVTRANLIST"};

using ofxwriter_detail::AccountKind;

// Any kind other than credit card or investment, such as savings, credit line or none, takes the
// bank names.
const KindNames& NamesOf(uint8_t kind) {
    if (kind == atCreditCard) return kCardNames;
    if (kind == atInvestment) return kInvestmentNames;
    return kBankNames;
}

// Writes the whole tag as one line. For example, "STMTRS" becomes "<STMTRS>".
void Open(TOFXLines& L, const char* name) {
    L.AddParts({"<", name, ">"});
}
void Close(TOFXLines& L, const char* name) {
    L.AddParts({"</", name, ">"});
}

// Writes the status block of a response: CODE 0 and SEVERITY INFO. The MESSAGE line is left out
// only for the Dominio version.
void AddStatus(TOFXLines& L) {
    const TOFXWriterSettings& S = ofxwriter_detail::Settings();
    L.Add("<STATUS>");
    TOFXParserWriter::AddOFXTag(L, "<CODE>", "0", false);
    TOFXParserWriter::AddOFXTag(L, "<SEVERITY>", "INFO", false);
    if (S.OFXVersion != OFXVersionDominio) TOFXParserWriter::AddOFXTag(L, "<MESSAGE>", "OK", false);
    L.Add("</STATUS>");
}

// Removes every hyphen, so "12-34-5" becomes "12345". Used for ACCTID.
std::string WithoutHyphens(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != '-') out += c;
    return out;
}

}  // namespace

namespace ofxwriter_detail {

// A single settings object, created on first use, which every writer function reads and the
// setters change.
TOFXWriterSettings& Settings() {
    static TOFXWriterSettings settings;
    return settings;
}

// Cleared by AddOFXHeader at the start of each document and by OFXParserWriterStart.
TDocumentReferences& DocumentReferences() {
    static TDocumentReferences references;
    return references;
}

// Uses the account's own type when it has one. With a null account or atNone, it parses the
// DefaultAccountType setting.
uint8_t AccountKind(const TParsedAccount* A) {
    if (A != nullptr && A->AccountType() != atNone) return A->AccountType();
    return TParsedAccount::GetAccountType(Settings().DefaultAccountType);
}

// The value as it may stand on a line: control characters (line breaks, and any other C0
// character or DEL, which readers refuse as markup) as blanks, markup characters as entities.
void AppendLeafValue(std::string& out, std::string_view v, bool dropAngles) {
    // For example, "A&B<C" becomes "A&amp;B&lt;C". With dropAngles set, the brackets vanish
    // instead: "A&BC" becomes "A&amp;BC".
    for (char c : v) {
        if (dropAngles && (c == '<' || c == '>')) continue;
        const auto code = static_cast<unsigned char>(c);
        // A tab or line break in a memo becomes one blank, so the leaf stays on one line.
        if (code < 0x20 || code == 0x7F) {
            out += ' ';
            continue;
        }
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
}

// The tag arrives with its brackets, for example "<CODE>". An empty or all-blank value writes no
// line at all, so the tag is left out.
void AddLeaf(TOFXLines& L, std::string_view tag, std::string_view value, bool closeThis, bool dropAngles) {
    std::string_view v = TrimView(value);
    if (dropAngles && v.find_first_of("<>") != std::string_view::npos) {
        // Removing the brackets may bare blanks at either end or leave nothing at all.
        std::string kept;
        // The recursive call trims again. For example, "< x >" trims to "< x >", is stripped to "
        // x ", and is written as "x".
        for (char c : v)
            if (c != '<' && c != '>') kept += c;
        AddLeaf(L, tag, kept, closeThis, false);
        return;
    }
    if (v.empty()) return;
    std::string& line = TOFXLinesAccess::OpenLine(L);
    line += tag;
    AppendLeafValue(line, v, false);
    // The closing tag is built from the opening one: "<CODE>" gives "</" + "CODE>". It is written
    // on the same line, after the value.
    if (Settings().CloseAllTags || closeThis) {
        line += "</";
        if (!tag.empty()) line += tag.substr(1);
    }
    TOFXLinesAccess::EndLine(L);
}

}  // namespace ofxwriter_detail

using ofxwriter_detail::Settings;

// ------------------------------------------------------------------ lines

void TOFXLines::Add(std::string_view line) {
    // Every line ends with a newline, and FCount counts the lines added.
    FText += line;
    FText += '\n';
    ++FCount;
}

void TOFXLines::AddParts(std::initializer_list<std::string_view> parts) {
    for (std::string_view p : parts) FText += p;
    FText += '\n';
    ++FCount;
}

// Each view points into FText, so it is valid only until FText next changes. Since every line ends
// with a newline, nothing follows the last newline and no empty line is added at the end.
std::vector<std::string_view> TOFXLines::Lines() const {
    std::vector<std::string_view> lines;
    lines.reserve(FCount);
    std::string_view rest = FText;
    for (size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1))
        lines.push_back(rest.substr(0, end));
    return lines;
}

void TOFXLines::Clear() {
    FText.clear();
    FCount = 0;
}

// ------------------------------------------------------------------ settings and lists

const TOFXWriterSettings& TOFXParserWriter::WriterSettings() {
    return Settings();
}

void TOFXParserWriter::FillOFXVersions(std::vector<std::string>& list) {
    // Refills the list and renumbers every OFX id to match it.
    FillVersions(list, kOFXVersions, std::size(kOFXVersions));
}

void TOFXParserWriter::FillQFXVersions(std::vector<std::string>& list) {
    FillVersions(list, kQFXVersions, std::size(kQFXVersions));
}

void TOFXParserWriter::FillOFXEncoding(std::vector<std::string>& list) {
    // Copies the fixed encoding names in order.
    list.assign(std::begin(kEncodings), std::end(kEncodings));
}

void TOFXParserWriter::FillCurrencies(std::vector<std::string>& list) {
    list.clear();
    std::string_view rest = kCurrencies;
    // Each code before a comma is added here. The one after the last comma is added below.
    for (size_t comma; (comma = rest.find(',')) != std::string_view::npos; rest.remove_prefix(comma + 1))
        list.emplace_back(rest.substr(0, comma));
    list.emplace_back(rest);
}

// The stored number is compared with the version id variables that FillOFXVersions numbered.
void TOFXParserWriter::SetOFXVersion(int32_t OFXVersion) {
    Settings().OFXVersion = OFXVersion;
}
void TOFXParserWriter::SetQFXVersion(int32_t QFXVersion) {
    Settings().QFXVersion = QFXVersion;
}
void TOFXParserWriter::SetEncoding(const std::string& encoding) {
    Settings().Encoding = encoding;
}
void TOFXParserWriter::SetCloseAllTags(bool value) {
    Settings().CloseAllTags = value;
}

void TOFXParserWriter::SetDefaultAccountID(const std::string& s) {
    // A value that is blank after trimming restores the default that a fresh settings object
    // holds.
    const std::string t = platform::Trim(s);
    Settings().DefaultAccountID = t.empty() ? TOFXWriterSettings{}.DefaultAccountID : t;
}

void TOFXParserWriter::SetDefaultBankID(const std::string& s) {
    const std::string t = platform::Trim(s);
    Settings().DefaultBankID = t.empty() ? TOFXWriterSettings{}.DefaultBankID : t;
}

void TOFXParserWriter::SetDefaultCurrency(const std::string& s) {
    Settings().DefaultCurrency = s;
}

// Sets the default currency even when Force is false. When Force is true, AddAccountHeader writes
// this currency instead of the account's own.
void TOFXParserWriter::SetForceCurrency(bool Force, const std::string& Currency) {
    Settings().ForceCurrency = Force;
    Settings().DefaultCurrency = Currency;
}

void TOFXParserWriter::SetDefaultAccountType(const std::string& s) {
    Settings().DefaultAccountType = s;
}
void TOFXParserWriter::SetBranchID(const std::string& value) {
    Settings().BranchID = platform::Trim(value);
}
void TOFXParserWriter::SetKeepAsInSource(bool value) {
    Settings().KeepAsInSource = value;
}

// The limit is stored whether or not limiting is on.
void TOFXParserWriter::SetLimitMemo(bool value, int32_t limit) {
    Settings().LimitMemo = value;
    Settings().MemoLimit = limit;
}

void TOFXParserWriter::SetNonNumericChecks(bool value) {
    Settings().NonNumericChecks = value;
}
void TOFXParserWriter::SetPayeeMemoDuplicate(bool Value) {
    Settings().PayeeMemoDuplicate = Value;
}
void TOFXParserWriter::SetSwitchPayeeDescription(bool value) {
    Settings().SwitchPayeeDescription = value;
}
void TOFXParserWriter::SetAddDescriptionToPayee(bool value) {
    Settings().AddDescriptionToPayee = value;
}
void TOFXParserWriter::SetGenerateUniqueReference(bool value) {
    Settings().GenerateUniqueReference = value;
}
void TOFXParserWriter::SetDeterministicReference(bool value) {
    Settings().DeterministicReference = value;
}
void TOFXParserWriter::MakeSplitTransactionsSeparate(bool value) {
    Settings().SplitTransactionsSeparate = value;
}

std::string TOFXParserWriter::GetDefaultAccountID() {
    return Settings().DefaultAccountID;
}
std::string TOFXParserWriter::GetDefaultBankID() {
    return Settings().DefaultBankID;
}
std::string TOFXParserWriter::GetDefaultCurrency() {
    return Settings().DefaultCurrency;
}
std::string TOFXParserWriter::GetDefaultAccountType() {
    return Settings().DefaultAccountType;
}

// ------------------------------------------------------------------ tags, text, dates

void TOFXParserWriter::AddOFXTag(TOFXLines& OFXLines, const std::string& OFXTag, const std::string& value,
                                 bool CloseThisTag) {
    // Brackets in the value are escaped as entities, not dropped.
    ofxwriter_detail::AddLeaf(OFXLines, OFXTag, value, CloseThisTag, false);
}

// Uses the same three entities as AppendLeafValue, but keeps control characters as they are and
// does not trim.
std::string EscapeOFXString(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string TOFXParserWriter::NormalizeASCII(const std::string& s) {
    // Only the Western encoding is reduced to ASCII. Any other setting returns the text unchanged.
    if (Settings().Encoding != "Western") return s;
    // One "?" per character outside ASCII (per byte of a broken sequence), then blanks for
    // the control characters.
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            // Only codes below 32 become blanks here. DEL (0x7F) is kept.
            out += c < 32 ? ' ' : static_cast<char>(c);
            ++i;
            continue;
        }
        char32_t cp = 0;
        // A multi-byte character gives one "?". For example, the two bytes of "é" give one "?".
        // When the decode returns 0, the step is one byte, so the loop always moves forward.
        const size_t n = platform::DecodeUtf8At(s, i, cp);
        out += '?';
        i += n == 0 ? 1 : n;
    }
    return out;
}

std::string TOFXParserWriter::OFXDateToStr(TDateTime d, const std::string& ADateFormat) {
    const TOFXWriterSettings& S = Settings();
    std::string pattern = ADateFormat.empty() ? std::string(kDefaultDatePattern) : ADateFormat;
    // The version's pattern replaces the caller's, including the "YYYYMMDD" of OFXDateToStrShort.
    if (S.OFXVersion == OFXVersionPeachTree)
        pattern = "yyyyMMDD";
    else if (S.OFXVersion == OFXVersionMSMoney99)
        pattern = "YYYYMMDDHHNNSS";
    else if (S.OFXVersion == OFXVersionDominio)
        pattern = "YYYYMMDDHHNNSS";

    std::string suffix;
    // Every version except PeachTree and MS Money 99 gets a time-zone suffix such as "[-5]". Those
    // versions also keep a zero date as it is.
    if (S.OFXVersion != OFXVersionPeachTree && S.OFXVersion != OFXVersionMSMoney99) {
        if (d == 0) d = platform::Now();
        // Whole hours toward zero (+5:30 gives 5, -9:30 gives -9), at most 12.
        int hours = platform::UtcOffsetMinutes() / 60;
        // Only the upper bound is clamped. A large negative offset passes through unchanged.
        if (hours > 12) hours = 12;
        suffix = "[" + platform::IntToStr(hours) + "]";
    }
    // A date outside the supported range, or not finite, is replaced by the current time in the
    // default pattern, even where a version pattern was chosen. The "+ 1" admits every moment of
    // the last day.
    if (!std::isfinite(d) || d < platform::kFirstDateValue || d >= platform::kLastDateValue + 1)
        return platform::FormatDateTime(kDefaultDatePattern, platform::Now()) + suffix;
    return platform::FormatDateTime(pattern, d) + suffix;
}

std::string TOFXParserWriter::OFXDateToStrShort(TDateTime d) {
    // This goes through OFXDateToStr, so the version overrides and the zone suffix still apply.
    return OFXDateToStr(d, "YYYYMMDD");
}

// ------------------------------------------------------------------ document and accounts

void TOFXParserWriter::AddOFXHeader(TOFXLines& OFXLines, const std::string& /*INTUBID*/) {
    const TOFXWriterSettings& S = Settings();
    // References collected for the previous document are dropped, so each document starts empty.
    ofxwriter_detail::DocumentReferences().clear();
    TOFXLines& L = OFXLines;
    // The SGML header lines come first. The empty line written below separates them from the
    // markup.
    L.Add("OFXHEADER:100");
    L.Add("DATA:OFXSGML");
    L.Add("VERSION:102");
    L.Add("SECURITY:NONE");
    if (S.Encoding == "Japanese") {
        L.Add("ENCODING:USASCII");
        L.Add("CHARSET:932");
    } else if (S.Encoding == "Hebrew") {
        L.Add("ENCODING:USASCII");
        L.Add("CHARSET:1255");
    } else if (S.Encoding == "Unicode" || S.Encoding == "UTF8") {
        L.Add("ENCODING:UTF-8");
        L.Add("CHARSET:CSUNICODE");
    } else {
        L.Add("ENCODING:USASCII");
        L.Add("CHARSET:1252");
    }
    L.Add("COMPRESSION:NONE");
    L.Add("OLDFILEUID:NONE");
    L.Add("NEWFILEUID:NONE");
    L.Add("");
    L.Add("<OFX>");
    L.Add("<SIGNONMSGSRSV1>");
    L.Add("<SONRS>");
    AddStatus(L);
    // The server date is the moment of writing, not a date from the account.
    AddOFXTag(L, "<DTSERVER>", OFXDateToStr(platform::Now(), ""), false);
    AddOFXTag(L, "<LANGUAGE>", S.OFXVersion == OFXVersionDominio ? "POR" : "ENG", false);
    L.Add("</SONRS>");
    L.Add("</SIGNONMSGSRSV1>");
}

void TOFXParserWriter::AddAccountTypeHeader(TOFXLines& OFXLines, const TParsedAccount* A) {
    // Opens the message set chosen by the account's kind. AddAccountTypeFooter closes the same
    // one.
    Open(OFXLines, NamesOf(AccountKind(A)).messageSet);
}

void TOFXParserWriter::AddAccountTypeFooter(TOFXLines& OFXLines, const TParsedAccount* A) {
    Close(OFXLines, NamesOf(AccountKind(A)).messageSet);
}

void TOFXParserWriter::AddAccountHeader(TOFXLines& OFXLines, const TParsedAccount* A) {
    const TOFXWriterSettings& S = Settings();
    TOFXLines& L = OFXLines;
    const uint8_t kind = AccountKind(A);
    const KindNames& names = NamesOf(kind);

    // Opens the response, statement and account aggregates in nested order. The account aggregate
    // is closed here, but the transaction list, statement and response stay open for
    // AddAccountFooter.
    Open(L, names.response);
    AddOFXTag(L, "<TRNUID>", "0", false);
    AddStatus(L);
    Open(L, names.statement);
    if (kind == atInvestment) AddOFXTag(L, "<DTASOF>", OFXDateToStr(A->MaxDate(), ""), false);
    // Uses the account's currency unless it is empty or ForceCurrency is set, then upper-cases it.
    // For example, "eur" becomes "EUR".
    AddOFXTag(
        L, "<CURDEF>",
        platform::UpperAscii(!A->Currency().empty() && !S.ForceCurrency ? A->Currency() : S.DefaultCurrency),
        false);
    Open(L, names.account);
    if (kind == atInvestment) {
        AddOFXTag(L, "<BROKERID>", "1", false);
    } else if (kind != atCreditCard) {
        // The bank ID comes from the source only when KeepAsInSource is set and the source has
        // one. Otherwise the default is used.
        AddOFXTag(L, "<BANKID>",
                  platform::Trim(S.KeepAsInSource && !A->BankID().empty() ? A->BankID() : S.DefaultBankID),
                  false);
        if (!S.BranchID.empty()) AddOFXTag(L, "<BRANCHID>", S.BranchID, false);
    }
    // The account number is taken from the first non-blank of the target ID, the account ID and
    // the default.
    std::string number = platform::Trim(A->TargetAccountID());
    if (number.empty()) number = platform::Trim(A->AccountID());
    if (number.empty()) number = S.DefaultAccountID;
    AddOFXTag(L, "<ACCTID>", WithoutHyphens(number), false);
    if (kind != atCreditCard && kind != atInvestment) {
        const char* type = "CHECKING";
        if (kind == atCreditLine) type = "CREDITLINE";
        if (kind == atSavings) type = "SAVINGS";
        // Reached only for bank kinds. The DefaultAccountType text is written as it stands only
        // when the kind is still atNone after AccountKind.
        AddOFXTag(L, "<ACCTTYPE>", kind == atNone ? S.DefaultAccountType : std::string(type), false);
    }
    Close(L, names.account);
    Open(L, names.transactionList);
    // The statement covers the account's earliest to latest transaction dates.
    AddOFXTag(L, "<DTSTART>", OFXDateToStr(A->MinDate(), ""), false);
    AddOFXTag(L, "<DTEND>", OFXDateToStr(A->MaxDate(), ""), false);
}

void TOFXParserWriter::AddAccountFooter(TOFXLines& OFXLines, const TParsedAccount* A) {
    TOFXLines& L = OFXLines;
    const uint8_t kind = AccountKind(A);
    const KindNames& names = NamesOf(kind);
    // Closes in the reverse order that AddAccountHeader opened: transaction list, statement, then
    // response.
    Close(L, names.transactionList);
    if (kind != atInvestment) {
        L.Add("<LEDGERBAL>");
        // Two decimals with the sign kept. For example, -12.5 is written as "-12.50".
        AddOFXTag(L, "<BALAMT>", platform::FormatFloat("0.00;-0.00", A->Balance()), false);
        AddOFXTag(L, "<DTASOF>", OFXDateToStr(A->MaxDate(), ""), false);
        L.Add("</LEDGERBAL>");
    }
    Close(L, names.statement);
    Close(L, names.response);
}

void TOFXParserWriter::AddOFXFooter(TOFXLines& OFXLines) {
    OFXLines.Add("</OFX>");
}

void AddOFXDocument(TOFXLines& OFXLines, const std::vector<TOFXAccountBlock>& accounts,
                    const TSecurityRegistry* securities) {
    // Each account block is wrapped in its message set, then its statement header, transactions
    // and footer. The securities follow all accounts, and the closing "</OFX>" comes last.
    TOFXParserWriter::AddOFXHeader(OFXLines, "");
    for (const TOFXAccountBlock& block : accounts) {
        TOFXParserWriter::AddAccountTypeHeader(OFXLines, block.Account);
        TOFXParserWriter::AddAccountHeader(OFXLines, block.Account);
        for (TParsedTransaction* T : block.Transactions) TOFXParserWriter::AddTransaction(OFXLines, T);
        TOFXParserWriter::AddAccountFooter(OFXLines, block.Account);
        TOFXParserWriter::AddAccountTypeFooter(OFXLines, block.Account);
    }
    if (securities != nullptr) TOFXParserWriter::OFXSecurities(OFXLines, *securities);
    TOFXParserWriter::AddOFXFooter(OFXLines);
}

// ------------------------------------------------------------------ module

int32_t RowCounter() {
    // Pre-increments, so the first call after OFXParserWriterStart returns 1.
    return ++g_rowCounter;
}

std::string EncodeOFXDocument(const TOFXLines& OFXLines) {
    const std::string& e = Settings().Encoding;
    // UTF8 and Unicode text is returned as built. Any other encoding is converted to the code page
    // the header's CHARSET line named for that setting.
    if (e == "UTF8" || e == "Unicode") return OFXLines.Text();
    const int codePage = e == "Japanese" ? 932 : e == "Hebrew" ? 1255 : 1252;
    return platform::EncodeAnsi(OFXLines.Text(), codePage);
}

void OFXParserWriterStart() {
    // Restores the default settings and the version ids as they are before any list is filled.
    Settings() = TOFXWriterSettings{};
    for (const VersionEntry& v : kOFXVersions) *v.id = -2;
    for (const VersionEntry& v : kQFXVersions) *v.id = -2;
    OFXVersionRegular = 0;
    g_rowCounter = 0;
    ofxwriter_detail::DocumentReferences().clear();
    // Turns memo limiting on, keeping the default limit.
    TOFXParserWriter::SetLimitMemo(true, Settings().MemoLimit);
}

void OFXParserWriterStop() {
    // Resets only the settings and the document references. The version ids and the row counter
    // keep their values.
    Settings() = TOFXWriterSettings{};
    ofxwriter_detail::DocumentReferences() = {};
}

}  // namespace tessaline
