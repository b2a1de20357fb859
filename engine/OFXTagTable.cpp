/*
 * Classifies OFX tag texts for reading. A fixed table gives each known tag its meaning in four
 * lookups (security list, statement, account, transaction field) plus a flag for values kept as
 * text, and a tag listed twice carries every meaning it was given. ClassifyTransactionTag then
 * adds whether the tag opens or closes a transaction (STMTTRN or an investment aggregate) and
 * whether it is a field and nothing more. ClassifyTag scans the table on each call. TagClassifier
 * loads every known tag into a hashed table up front, caches unknown tags up to a limit, and links
 * each looked-up slot to the slot of the next lookup.
 */
#include "engine/OFXTagTable.h"

#include <utility>

#include "platform/ByteHash.h"

namespace tessaline::ofx_tags {

namespace {

// The OFX investment transaction aggregates. Tags are matched against it as substrings.
constexpr std::string_view kInvestmentList =
    "BUYDEBT,BUYMF,BUYOPT,BUYOTHER,BUYSTOCK,CLOSUREOPT,INCOME,INVEXPENSE,JRNLFUND,JRNLSEC,"
    "MARGININTEREST,REINVEST,RETOFCAP,SELLDEBT,SELLMF,SELLOPT,SELLOTHER,SELLSTOCK,SPLIT,TRANSFER";

// The match is by substring, so a part of a listed name such as "MF" or "SELL" also counts.
bool InInvestmentList(std::string_view name) {
    return !name.empty() && kInvestmentList.find(name) != std::string_view::npos;
}

struct Known {
    std::string_view tag;
    TagInfo info;
};

// A tag's meaning in one of the four lookups; every other member keeps its default.
template <auto Member, class Value>
TagInfo Meaning(Value v) {
    TagInfo i;
    i.*Member = v;
    return i;
}
TagInfo Sec(SecTag v) {
    return Meaning<&TagInfo::sec>(v);
}
TagInfo Stmt(StmtTag v) {
    return Meaning<&TagInfo::stmt>(v);
}
TagInfo Acct(AcctTag v) {
    return Meaning<&TagInfo::acct>(v);
}
TagInfo Fld(Field v) {
    return Meaning<&TagInfo::field>(v);
}

// The tags that mean something beyond opening or closing a transaction.
const std::vector<Known>& KnownTags() {
    // Built once on first use; static local initialisation in C++ runs only once, even under
    // concurrent first calls.
    static const std::vector<Known> known = [] {
        std::vector<Known> k = {
            {"<SECLIST>", Sec(SecTag::List)},
            {"</SECLIST>", Sec(SecTag::ListEnd)},
            {"<SECINFO>", Sec(SecTag::Info)},
            {"</SECINFO>", Sec(SecTag::InfoEnd)},
            {"<UNIQUEID>", Sec(SecTag::UniqueId)},
            {"<UNIQUEIDTYPE>", Sec(SecTag::UniqueIdType)},
            {"<SECNAME>", Sec(SecTag::Name)},
            {"<TICKER>", Sec(SecTag::Ticker)},

            {"<CCSTMTRS>", Stmt(StmtTag::CardStart)},
            {"<STMTRS>", Stmt(StmtTag::BankStart)},
            {"<INVSTMTRS>", Stmt(StmtTag::InvestStart)},
            {"<BANKTRANLIST>", Stmt(StmtTag::BankTranList)},
            {"</CCSTMTRS>", Stmt(StmtTag::End)},
            {"</STMTRS>", Stmt(StmtTag::End)},
            {"</INVSTMTRS>", Stmt(StmtTag::End)},
            {"</BANKTRANLIST>", Stmt(StmtTag::ListEnd)},
            {"</OFX>", Stmt(StmtTag::FileEnd)},
            {"</OFC>", Stmt(StmtTag::FileEnd)},

            {"<ACCTID>", Acct(AcctTag::AcctId)},
            {"<CCACCTTO>", Acct(AcctTag::CardDest)},
            {"</CCACCTTO>", Acct(AcctTag::CardDestEnd)},
            {"<BANKACCTTO>", Acct(AcctTag::BankDest)},
            {"</BANKACCTTO>", Acct(AcctTag::BankDestEnd)},
            {"<INVACCTFROM>", Acct(AcctTag::InvestSource)},
            {"</INVACCTFROM>", Acct(AcctTag::InvestSourceEnd)},
            {"<BANKID>", Acct(AcctTag::BankId)},
            {"<BRANCHID>", Acct(AcctTag::BranchId)},
            {"<INTU.BID>", Acct(AcctTag::IntuBid)},
            {"<ORG>", Acct(AcctTag::Org)},
            {"<FID>", Acct(AcctTag::Fid)},
            {"<ACCTTYPE>", Acct(AcctTag::AcctType)},
            {"<CURDEF>", Acct(AcctTag::CurDef)},
            {"<LEDGERBAL>", Acct(AcctTag::LedgerBal)},
            {"<AVAILBAL>", Acct(AcctTag::LedgerBalEnd)},
            {"</LEDGERBAL>", Acct(AcctTag::LedgerBalEnd)},
            {"<BALAMT>", Acct(AcctTag::BalAmt)},

            {"<TRNTYPE>", Fld(fType)},
            {"<DTPOSTED>", Fld(fPosted)},
            {"<DTSETTLE>", Fld(fSettle)},
            {"<DTUSER>", Fld(fUser)},
            {"<DTTRADE>", Fld(fTrade)},
            {"<TRNAMT>", Fld(fAmount)},
            {"<TOTAL>", Fld(fAmount)},
            {"<FITID>", Fld(fReference)},
            {"<NAME>", Fld(fPayee)},
            {"<MEMO>", Fld(fMemo)},
            {"<CHECKNUM>", Fld(fCheckNum)},
            {"<UNIQUEID>", Fld(fSecId)},
            {"<UNIQUEIDTYPE>", Fld(fSecIdType)},
            {"<UNITS>", Fld(fUnits)},
            {"<UNITPRICE>", Fld(fUnitPrice)},
            {"<MARKUP>", Fld(fMarkup)},
            {"<COMMISSION>", Fld(fCommission)},
            {"<OPTSELLTYPE>", Fld(fOptSellType)},
            {"<OPTBUYTYPE>", Fld(fOptBuyType)},
            {"<FEES>", Fld(fFees)},
        };
        // The values kept as text, everywhere they are kept.
        for (std::string_view tag :
             {"<UNIQUEID>", "<UNIQUEIDTYPE>", "<SECNAME>", "<TICKER>", "<ACCTID>", "<BANKID>", "<BRANCHID>",
              "<INTU.BID>", "<ORG>", "<FID>", "<ACCTTYPE>", "<CURDEF>", "<TRNTYPE>", "<FITID>", "<NAME>",
              "<MEMO>", "<CHECKNUM>", "<OPTSELLTYPE>", "<OPTBUYTYPE>"}) {
            // These entries carry only the text flag; the merge below joins them with the meaning
            // entries for the same tag.
            TagInfo text;
            text.text = true;
            k.push_back({tag, text});
        }
        // A tag listed twice ("<UNIQUEID>") means all that its entries say.
        std::vector<Known> merged;
        // A later entry overwrites a meaning only where it is set, and the text flag is ORed;
        // "<UNIQUEID>" ends with SecTag::UniqueId, fSecId and text.
        for (const Known& e : k) {
            Known* same = nullptr;
            for (Known& m : merged)
                if (m.tag == e.tag) same = &m;
            if (!same) {
                merged.push_back(e);
                continue;
            }
            if (e.info.sec != SecTag::None) same->info.sec = e.info.sec;
            if (e.info.stmt != StmtTag::None) same->info.stmt = e.info.stmt;
            if (e.info.acct != AcctTag::None) same->info.acct = e.info.acct;
            if (e.info.field != fNone) same->info.field = e.info.field;
            same->info.text = same->info.text || e.info.text;
        }
        return merged;
    }();
    return known;
}

// Opening and closing tests: "<NAME>" opens when NAME occurs in the list; a closing tag
// is tested without its first two and its last character.
void ClassifyTransactionTag(std::string_view tag, TagInfo& info) {
    info.stmtTrn = tag == "<STMTTRN>";
    // "<BUYSTOCK>" yields "BUYSTOCK" and opens; "</BUYSTOCK>" yields "BUYSTOCK" and closes. For
    // "<>" the name is empty, so the tag opens nothing.
    info.opens = info.stmtTrn || (tag.size() >= 2 && InInvestmentList(tag.substr(1, tag.size() - 2)));
    info.closes = !info.opens && (tag == "</STMTTRN>" ||
                                  (tag.size() >= 3 && InInvestmentList(tag.substr(2, tag.size() - 3))));
    // An unknown tag that neither opens nor closes also counts as a field only.
    info.fieldOnly = info.sec == SecTag::None && info.stmt == StmtTag::None && info.acct == AcctTag::None &&
                     !info.opens && !info.closes;
}

}  // namespace

TagInfo ClassifyTag(std::string_view tag) {
    TagInfo info;
    // After the merge each tag has one entry, so at most one match.
    for (const Known& k : KnownTags())
        if (k.tag == tag) info = k.info;
    ClassifyTransactionTag(tag, info);
    return info;
}

// Every known tag is hashed and stored up front, so Look finds it without calling ClassifyTag.
TagClassifier::TagClassifier() {
    for (const Known& k : KnownTags()) {
        TagInfo info = k.info;
        ClassifyTransactionTag(k.tag, info);
        Add(k.tag, platform::HashBytes(k.tag), info);
    }
}

TagClassifier::Table::Slot& TagClassifier::Add(std::string_view tag, uint32_t hash, const TagInfo& info) {
    const size_t slots = FTable.SlotCount();
    Table::Slot& slot = FTable.Add(tag, hash, Meaning{info});
    // When the table grows, its slot indices change, so all links are cleared and the chain starts
    // again.
    if (FTable.SlotCount() != slots) {  // the slots moved
        for (size_t i = 0; i < FTable.SlotCount(); ++i) FTable.At(i).value.next = kNoSlot;
        FLast = kNoSlot;
    }
    return slot;
}

const TagInfo& TagClassifier::Look(std::string_view tag) {
    const uint32_t hash = platform::HashBytes(tag);
    Table::Slot* slot = FTable.Find(tag, hash);
    if (slot == nullptr) {
        FScratch = ClassifyTag(tag);
        // An empty or long tag, or one too many, is worked out each time.
        if (!Table::Fits(tag) || FOthers >= kMaxCached) {
            FLast = kNoSlot;
            return FScratch;
        }
        slot = &Add(tag, hash, FScratch);
        ++FOthers;
    }
    // The previous lookup's slot is linked to this one, which records the order in which tags were
    // looked up.
    const auto at = static_cast<uint32_t>(FTable.IndexOf(*slot));
    if (FLast != kNoSlot) FTable.At(FLast).value.next = at;
    FLast = at;
    return slot->value.info;
}

}  // namespace tessaline::ofx_tags
