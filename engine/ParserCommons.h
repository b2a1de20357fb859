// What several readers and writers share: turning a memo into a payee, moving texts
// between payee, memo, check number and category, and the parts of one QIF line.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ParsedTransaction.h"

namespace tessaline {

// One parsed QIF line (see getQIFValue).
struct TagValue {
    std::string Tag;        // field code: first character, or two for a "K" line
    std::string SubTag;     // "M"/"!" lines with a colon: text before it, trimmed
    std::string Value;      // the value (after the colon, trimmed, for such lines)
    std::string FullValue;  // everything after the tag
};

// The payee is overwritten with the memo stripped of bank wording, marks and a date at
// either end.
void CleanupMemoForPayee(const std::string& memo, std::string& payee);

// Remap selectors: where a field's new text comes from.
enum : uint8_t {
    RemapKeep = 0,
    RemapFromCheckNum = 1,
    RemapFromMemo = 2,
    RemapFromPayee = 3,
    RemapFromCategory = 4,
    RemapToEmpty = 5,  // above 5: treated as RemapKeep
};

// Moves texts between payee, memo, check number and category; every move reads the
// values the transaction had before the call.
void RemapTransaction(TParsedTransaction* T, uint8_t PayeeAs, uint8_t MemoAs, uint8_t CheckAs,
                      uint8_t CategoryAs);

}  // namespace tessaline
