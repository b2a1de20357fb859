// What each OFX tag means to the reader's dispatch, looked up once per tag read.
//
// Why a table: every tag of a statement is classified against some sixty known tags and the
// investment list (a substring test); a million-transaction statement has ten million tags,
// so the classification is looked up, not worked out. One table per reading holds the known
// tags and, as they turn up, the others (closing tags, tags this reader ignores), so the usual
// lookup is one hash of the tag, taken eight bytes at a time, and one comparison; a statement's
// tags come in the same order record after record, so the tag that followed the last one
// the time before is tried first, without the hash. It was some
// 160 instructions a tag with a table of known tags and a second one for the rest
// (callgrind, a 100k-transaction SGML statement); the OFX rows of bench/speed_table.sh hold
// the figures this serves.
//
// Invariants: the meaning of a tag never depends on the table (a tag the table would not
// take gets the same meaning, worked out anew); the table holds at most kMaxCached tags of
// at most kMaxCachedTag bytes besides the known ones, so a hostile file full of distinct tags
// cannot make it grow without end; a lookup stays valid until the next one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ByteHash.h"
#include "platform/ShortTextTable.h"

namespace tessaline::ofx_tags {

// What a tag means to each part of the dispatch. One tag may matter to several parts
// ("<UNIQUEID>" names a security in the security list and in a transaction).
enum class SecTag : uint8_t { None, List, ListEnd, Info, InfoEnd, UniqueId, UniqueIdType, Name, Ticker };
// ListEnd closes a statement only where the list opened it; FileEnd closes none, but a file
// that reaches it is complete.
enum class StmtTag : uint8_t { None, CardStart, BankStart, InvestStart, BankTranList, End, ListEnd, FileEnd };
enum class AcctTag : uint8_t {
    None,
    AcctId,
    CardDest,
    CardDestEnd,
    BankDest,
    BankDestEnd,
    InvestSource,
    InvestSourceEnd,
    BankId,
    BranchId,
    IntuBid,
    Org,
    Fid,
    AcctType,
    CurDef,
    LedgerBal,
    LedgerBalEnd,
    BalAmt
};

// The field texts of an open transaction.
enum Field : int8_t {
    fNone = -1,
    fType,
    fPosted,
    fSettle,
    fUser,
    fTrade,
    fAmount,
    fReference,
    fPayee,
    fMemo,
    fCheckNum,
    fSecId,
    fSecIdType,
    fUnits,
    fUnitPrice,
    fMarkup,
    fCommission,
    fOptSellType,
    fOptBuyType,
    fFees,
    kFieldCount
};

struct TagInfo {
    SecTag sec = SecTag::None;
    StmtTag stmt = StmtTag::None;
    AcctTag acct = AcctTag::None;
    Field field = fNone;
    bool stmtTrn = false;  // "<STMTTRN>": opens a transaction without action
    bool opens = false;    // opens a bank or investment transaction
    bool closes = false;   // closes one
    bool text = false;     // its value is kept as text (not read as a date or a number)
    // Nothing but a field of a transaction (or nothing at all): the dispatch's short way.
    bool fieldOnly = false;
    bool operator==(const TagInfo&) const = default;
};

// Works out what `tag` means: its part in the security list, the statements, the account and
// the transactions (opening, closing, field).
TagInfo ClassifyTag(std::string_view tag);

// The tags of one reading and what they mean (see the header's note).
class TagClassifier {
  public:
    TagClassifier();
    const TagInfo& Classify(std::string_view tag) {
        const TagInfo* predicted = Predicted(tag);
        return predicted ? *predicted : Look(tag);
    }
    // Classify where `tag` is the tag that came after the last one the time before (tried
    // first, inline, without the hash), else null and nothing changes. The table holds the
    // tags as they were given to Classify: a reader that gives them upper-cased knows a tag
    // found here is upper-case.
    const TagInfo* Predicted(std::string_view tag) {
        if (FLast == kNoSlot) return nullptr;
        const uint32_t next = FTable.At(FLast).value.next;
        if (next == kNoSlot) return nullptr;
        Table::Slot& guess = FTable.At(next);
        if (!platform::SameBytes(guess.Key(), tag)) return nullptr;
        FLast = next;
        return &guess.value.info;
    }

  private:
    static constexpr size_t kMaxCachedTag = 40, kMaxCached = 4096;
    static constexpr uint32_t kNoSlot = UINT32_MAX;
    struct Meaning {
        TagInfo info;
        uint32_t next = kNoSlot;  // the slot of the tag that followed this one last time
    };
    // The tag is kept in the slot itself: the comparison reads no other memory. A slot of
    // 64 bytes; the table at most a quarter full.
    using Table = platform::ShortTextTable<Meaning, kMaxCachedTag, 2>;
    Table::Slot& Add(std::string_view tag, uint32_t hash, const TagInfo& info);
    // Classify past the prediction: by the tag's hash.
    const TagInfo& Look(std::string_view tag);

    Table FTable;
    size_t FOthers = 0;
    uint32_t FLast = kNoSlot;  // the slot of the tag looked up last
    TagInfo FScratch;          // the meaning of a tag the table does not take
};

}  // namespace tessaline::ofx_tags
