#include "app/core/QifAssembly.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "engine/QIFParser.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace tessaline {

namespace {

constexpr const char* QIFExtension = ".QIF";
constexpr const char* DefaultAccountType = "Bank";
constexpr const char* DefaultAccountLabel = "Checking";

void AppendLines(std::string& out, const std::vector<std::string>& lines) {
    for (const auto& line : lines) {
        out += line;
        out += '\n';
    }
}

}  // namespace

uint8_t QIFTargetFromIndex(int targetIndex) {
    return static_cast<uint8_t>(std::clamp(targetIndex, 0, 255));
}

std::string QIFDatePattern(uint8_t target, const std::string& chosenDateFormat) {
    std::string pattern = TQIFParser::OutputDateFormatForTarget(target);
    return pattern.empty() ? chosenDateFormat : pattern;
}

std::string AssembleQIFText(const TTransactionList& transactions, uint8_t target,
                            const std::string& chosenDateFormat) {
    TQIFParser::SetDateFormat(QIFDatePattern(target, chosenDateFormat));
    TQIFParser::SetLimitCategory(true);

    std::string records;
    std::string securities;
    std::vector<std::string> scratch;
    std::vector<std::string> accountLines;
    std::unordered_set<std::string> seenSecurities;  // upper-cased names
    const TParsedAccount* previous = nullptr;
    bool first = true;

    for (const auto& item : transactions) {
        TParsedTransaction* T = item.get();
        if (first || T->GetAccount() != previous) {
            first = false;
            previous = T->GetAccount();
            AppendLines(records, TQIFParser::QIFAccountInfo(previous, scratch, accountLines, DefaultAccountType,
                                                            DefaultAccountLabel, target));
        }
        AppendLines(records, TQIFParser::TransactionToQIF(T, scratch, false, 2, 6, true, target));
        if (!T->SecurityName().empty() && !T->Ticker().empty() &&
            seenSecurities.insert(platform::UpperAscii(T->SecurityName())).second) {
            securities += "!Type:Security\nN" + T->SecurityName() + "\nS" + T->Ticker() + "\n^\n";
        }
    }

    std::string text;
    if (!accountLines.empty()) {
        text += "!Option:AutoSwitch\n";
        AppendLines(text, accountLines);
        text += "!Clear:AutoSwitch\n";
    }
    text.reserve(text.size() + securities.size() + records.size());
    text += securities;
    text += records;
    return text;
}

bool SaveQIFFile(const TTransactionList& transactions, const std::string& path, int targetIndex,
                 const std::string& chosenDateFormat) {
    const std::string text = AssembleQIFText(transactions, QIFTargetFromIndex(targetIndex), chosenDateFormat);
    return platform::WriteFileAtomic(path, platform::EncodeAnsi(text, platform::AnsiCodePage()));
}

TQIFFileProposal ProposeQIFFileName(const std::string& inputPath) {
    TQIFFileProposal proposal;
    proposal.Folder = platform::ExtractFilePath(inputPath);
    std::string name = platform::ChangeFileExt(platform::ExtractFileName(inputPath), "");
    if (platform::UpperAscii(platform::ExtractFileExt(inputPath)) == QIFExtension) name += "-new";
    proposal.FileName = platform::ChangeFileExt(name, QIFExtension);
    return proposal;
}

std::string ForceQIFExtension(const std::string& chosenPath) {
    return platform::ChangeFileExt(chosenPath, QIFExtension);
}

}  // namespace tessaline
