// The OFX writer: transaction records and the security list.
#include <charconv>
#include <utility>

#include "engine/OFXParserWriter.h"
#include "engine/OFXParserWriterInternal.h"
#include "engine/ParserCommons.h"
#include "engine/utils_cmd.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Text.h"

namespace tessaline {

namespace {

using ofxwriter_detail::Settings;

// A payee is cut to this many characters unless the version is YNAB, which keeps kLongNameLength.
constexpr size_t kNameLength = 32;
constexpr size_t kLongNameLength = 255;  // YNAB names; also the first cut under "Western"
// The check number written in CHECKNUM is cut to 12 characters.
constexpr size_t kCheckNumLength = 12;
// Only the payee's first 30 characters, upper-cased, enter the digest, so payees that differ after
// that share a reference.
constexpr size_t kDigestPayeeLength = 30;
constexpr size_t kSecurityNameLength = 255;

// Removes every "<br>" (any letter case), then every ">", then every "<".
std::string WithoutMarkup(const std::string& s) {
    // Text without "<" or ">" cannot hold "<br>" either, so it is returned unchanged without the
    // scans below.
    if (s.find_first_of("<>") == std::string::npos) return s;
    std::string out = platform::ReplaceAllIgnoreCase(s, "<br>", "");
    std::string kept;
    kept.reserve(out.size());
    for (char c : out)
        if (c != '<' && c != '>') kept += c;
    return kept;
}

// The first `n` characters of the trimmed text, normalised.
std::string CutAndNormalize(const std::string& s, size_t n) {
    // Trimming comes before the cut, so leading blanks do not use up the `n` characters.
    return TOFXParserWriter::NormalizeASCII(platform::LeftChars(ofxwriter_detail::TrimView(s), n));
}

// A record leaf (TransactionItemToOFX without building the tag text).
void Leaf(TOFXLines& L, std::string_view tag, std::string_view value) {
    ofxwriter_detail::AddLeaf(L, tag, value, false, true);
}

// Payee and memo lose "&" here, so AddLeaf never has to write them as "&amp;".
void AmpersandsToBlanks(std::string& s) {
    for (char& c : s)
        if (c == '&') c = ' ';
}

// "R" and the digest of date, amount and payee start; a digest already written in this
// document gets "-2", "-3", ... so that two alike transactions keep apart.
std::string DeterministicReference(const TParsedTransaction* T, const std::string& amountText,
                                   const std::string& payee) {
    // The digest covers the written date text (zone offset included), the written amount text and
    // the final payee, so it matches what the record shows.
    const std::string digest =
        FNV1aHash(TOFXParserWriter::OFXDateToStr(T->Date(), "") + amountText +
                  platform::UpperAscii(platform::LeftChars(payee, kDigestPayeeLength)));
    uint32_t key = 0;
    // The digest text keys this document's count; AddOFXHeader empties the counts for each new
    // document.
    std::from_chars(digest.data(), digest.data() + digest.size(), key);
    // The first record with a given key gets 1 and no suffix; an identical second record gets
    // "R<digest>-2".
    const uint32_t seen = ++ofxwriter_detail::DocumentReferences()[key];
    std::string ref = "R" + digest;
    if (seen > 1) ref += "-" + platform::IntToStr(seen);
    return ref;
}

// The run's counter follows the millisecond time stamp, so two records written in the same
// millisecond still get different references.
std::string TimeStampReference() {
    return "R" + platform::FormatDateTime("YYYYMMDDHHNNSSZZZ", platform::Now()) +
           platform::IntToStr(RowCounter());
}

// One record; in an investment account's list, as a bank transaction of its cash sub-account.
void AddRecord(TOFXLines& L, TParsedTransaction* T, bool investment) {
    const TOFXWriterSettings& S = Settings();
    // A split part is written with its own share, not the parent's total.
    const double amount = T->SplitPart() ? T->SplitAmount() : T->Amount();
    if (investment) L.Add("<INVBANKTRAN>");
    L.Add("<STMTTRN>");

    // A credit-card record is never a check, even when it has a check number.
    bool isCheck = !T->CheckNum().empty() && T->GetAccountType() != atCreditCard;
    // With NonNumericChecks off, a check number such as "A12" or "0" does not count as a check.
    if (isCheck && !S.NonNumericChecks) {
        int32_t number = 0;
        isCheck = platform::TryStrToInt(T->CheckNum(), number) && number != 0;
    }
    // Examples: 12.5 gives CREDIT; -40 with check 101 gives CHECK, or DEBIT under Xero; a zero
    // amount gives DEBIT.
    const char* type = "DEBIT";
    if (amount > 0)
        type = "CREDIT";
    else if (isCheck && S.OFXVersion != OFXVersionXero)
        type = "CHECK";
    Leaf(L, "<TRNTYPE>", type);
    Leaf(L, "<DTPOSTED>", TOFXParserWriter::OFXDateToStr(T->Date(), ""));
    // -40 is written as "-40.00"; the deterministic digest uses this same text.
    const std::string amountText = platform::FormatFloat("0.00;-0.00", amount);
    Leaf(L, "<TRNAMT>", amountText);

    std::string payee = WithoutMarkup(std::string(T->MappedPayee()));
    std::string memo = WithoutMarkup(std::string(T->Memo()));
    // The cleaned check number is stored back on T, so the CHECK payee and CHECKNUM below use it.
    T->SetCheckNum(WithoutMarkup(std::string(T->CheckNum())));
    // Under "Western" the texts are cut to 255 before any combining; the final cuts follow further
    // down.
    if (S.Encoding == "Western") {
        payee = CutAndNormalize(payee, kLongNameLength);
        memo = CutAndNormalize(memo, kLongNameLength);
    }
    // The swap comes first, so with both settings on, the payee becomes the source memo, a blank
    // and then the source payee.
    if (S.SwitchPayeeDescription) std::swap(payee, memo);
    if (S.AddDescriptionToPayee) payee = payee + " " + memo;
    // Examples: an empty payee and memo with check 101 give payee "CHECK 101"; payee "Shop" with
    // no memo, not a check, gives memo "Shop".
    if (S.PayeeMemoDuplicate) {
        if (payee.empty() && memo.empty())
            payee = isCheck ? "CHECK " + std::string(T->CheckNum()) : "No Payee";
        else if (!payee.empty() && memo.empty() && !isCheck)
            memo = payee;
        else if (payee.empty() && !memo.empty() && !isCheck)
            CleanupMemoForPayee(memo, payee);
    }
    const bool ynab = S.QFXVersion == QFXVersionYNAB || S.OFXVersion == OFXVersionYNAB;
    payee = CutAndNormalize(payee, ynab ? kLongNameLength : kNameLength);
    // A MemoLimit of zero or less cuts the memo to zero characters.
    memo = CutAndNormalize(memo, S.MemoLimit > 0 ? static_cast<size_t>(S.MemoLimit) : 0);
    AmpersandsToBlanks(payee);
    AmpersandsToBlanks(memo);
    // Reference2 is added after the cut, so MemoLimit does not shorten it.
    memo = platform::Trim(memo + " " + std::string(T->Reference2()));

    std::string reference;
    // A reference is generated when the source has none or when GenerateUniqueReference forces
    // one.
    if (T->Reference().empty() || S.GenerateUniqueReference)
        reference =
            S.DeterministicReference ? DeterministicReference(T, amountText, payee) : TimeStampReference();
    else
        reference = T->Reference();
    Leaf(L, "<FITID>", reference);

    // Under Dominio, CHECKNUM is the date as yyyyMMDD followed by the row number, for example row
    // 7 adds "7", whether or not the record is a check.
    if (S.OFXVersion == OFXVersionDominio)
        Leaf(L, "<CHECKNUM>", platform::FormatDateTime("yyyyMMDD", T->Date()) + platform::IntToStr(T->Row()));
    else if (isCheck)
        Leaf(L, "<CHECKNUM>", platform::LeftChars(T->CheckNum(), kCheckNumLength));

    // Under Dominio, NAME is left out when the memo starts with the payee.
    if (S.OFXVersion != OFXVersionDominio || memo.compare(0, payee.size(), payee) != 0)
        Leaf(L, "<NAME>", payee);
    Leaf(L, "<MEMO>", memo);
    L.Add("</STMTTRN>");
    // SUBACCTFUND follows the closed STMTTRN, inside INVBANKTRAN.
    if (investment) {
        TOFXParserWriter::AddOFXTag(L, "<SUBACCTFUND>", "CASH", false);
        L.Add("</INVBANKTRAN>");
    }
}

// The record of T, or those of its parts; the parts stand in T's account's list.
void AddRecords(TOFXLines& OFXLines, TParsedTransaction* T, bool investment) {
    // A transaction that is not split, or all of them when SplitTransactionsSeparate is off, is
    // written as one record with its full amount.
    if (!(T->SplitParent() && Settings().SplitTransactionsSeparate)) {
        AddRecord(OFXLines, T, investment);
        return;
    }
    // A copy of the part list: writing a part must not disturb the walk.
    const std::vector<TParsedTransaction*> parts = T->Split();
    // Each part takes the parent's date and a payee prefixed by its category. A part with a zero
    // share is skipped. A part that is itself split is expanded in turn.
    for (TParsedTransaction* P : parts) {
        P->SetDate(T->Date());
        // Category "Food" and payee "Shop" give "Food- Shop".
        P->SetMappedPayee(std::string(P->RawCategory()) + "- " + std::string(T->MappedPayee()));
        if (P->Memo().empty())
            P->SetMemo(P->RawCategory().empty()
                           ? std::string(T->Memo())
                           : std::string(P->RawCategory()) + " - " + std::string(T->Memo()));
        if (P->SplitAmount() != 0) AddRecords(OFXLines, P, investment);
    }
}

}  // namespace

void TOFXParserWriter::AddTransaction(TOFXLines& OFXLines, TParsedTransaction* T) {
    // An account without a type is treated as investment only when DefaultAccountType names
    // investment.
    AddRecords(OFXLines, T, ofxwriter_detail::AccountKind(T->GetAccount()) == atInvestment);
}

void TOFXParserWriter::TransactionItemToOFX(TOFXLines& OFXLines, const std::string& OFXType,
                                            const std::string& OFXValue) {
    ofxwriter_detail::AddLeaf(OFXLines, OFXType, OFXValue, false, true);
}

void TOFXParserWriter::OFXSecurities(TOFXLines& OFXLines, const TSecurityRegistry& LSecurities) {
    TOFXLines& L = OFXLines;
    L.Add("<SECLISTMSGSRSV1>");
    L.Add("<SECLIST>");
    // A leaf even when empty, untrimmed; closed under CloseAllTags like every other leaf.
    const bool close = Settings().CloseAllTags;
    std::string line;
    auto addLine = [&](std::string_view tag, std::string_view value) {
        line.assign(tag);
        ofxwriter_detail::AppendLeafValue(line, value);
        if (close) line.append("</").append(tag.substr(1));
        L.Add(line);
    };
    for (size_t i = 0; i < LSecurities.Count(); ++i) {
        const TSecurity* s = LSecurities.At(i);
        // A null entry in the registry writes nothing.
        if (s == nullptr) continue;
        L.Add("<MFINFO>");
        L.Add("<SECINFO>");
        L.Add("<SECID>");
        addLine("<UNIQUEID>", s->ID);
        addLine("<UNIQUEIDTYPE>", s->TypeID);
        L.Add("</SECID>");
        addLine("<SECNAME>", platform::LeftChars(s->Name, kSecurityNameLength));
        // TICKER is the only security leaf that is left out when empty.
        if (!s->Ticker.empty()) addLine("<TICKER>", s->Ticker);
        L.Add("</SECINFO>");
        addLine("<MFTYPE>", "OTHER");
        L.Add("</MFINFO>");
    }
    L.Add("</SECLIST>");
    L.Add("</SECLISTMSGSRSV1>");
}

std::string TOFXParserWriter::GetInvestmentAction(const std::string& RawAction) {
    const std::string a = platform::Trim(platform::UpperAscii(RawAction));
    // rfind with position 0 tests the start, so "buymf " gives "BUY", and "REINVEST" stays
    // "REINVEST".
    if (a.rfind("BUY", 0) == 0) return "BUY";
    if (a.rfind("SELL", 0) == 0) return "SELL";
    return a;
}

}  // namespace tessaline
