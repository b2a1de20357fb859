// Assembling and saving the QIF file, and the output name the window proposes.
#pragma once

#include <cstdint>
#include <string>

#include "app/core/TransactionList.h"

namespace tessaline {

// The target id for a target choice index; no choice (negative) counts as target 0.
uint8_t QIFTargetFromIndex(int targetIndex);

// The date pattern the records use: the target's fixed one, else the chosen one.
std::string QIFDatePattern(uint8_t target, const std::string& chosenDateFormat);

// The whole file as UTF-8 text, each line ended by one line feed: the account list wrapped
// in "!Option:AutoSwitch" / "!Clear:AutoSwitch" (targets with an account list only), one
// security block per distinct security name with a ticker, then the records, each run of
// one account's transactions opened by its "!Type:" header.
// Sets the writer's date pattern and category limit, which stay set afterwards.
std::string AssembleQIFText(const TTransactionList& transactions, uint8_t target,
                            const std::string& chosenDateFormat);

// Assembles the file and writes it in the ANSI code page ("?" for a character the code page
// lacks), without byte-order mark, replacing `path` atomically. False when writing failed;
// an existing file is then left as it was.
bool SaveQIFFile(const TTransactionList& transactions, const std::string& path, int targetIndex,
                 const std::string& chosenDateFormat);

// The save dialog's proposal for the file read last: its folder, and its name without
// extension ("-new" added for a QIF input) with the extension ".QIF"; "Untitled.QIF" when
// no file is named.
struct TQIFFileProposal {
    std::string Folder;    // with the trailing "/", empty when `inputPath` has none
    std::string FileName;  // statement.ofx -> statement.QIF, statement.qif -> statement-new.QIF
};
TQIFFileProposal ProposeQIFFileName(const std::string& inputPath);

// The chosen name with its extension changed to ".QIF" (out.txt -> out.QIF, out -> out.QIF);
// a name whose extension is ".QIF" in any letter case stays as chosen (out.qif).
std::string ForceQIFExtension(const std::string& chosenPath);

}  // namespace tessaline
