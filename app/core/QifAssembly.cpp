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

namespace {

// Produces the file's text in pieces, in file order: the account list and the security
// blocks first (one walk over the transactions finds them), then the records, formatted
// one after the other into `text`. `flush(text)` is called whenever `text` may be passed
// on; only whole records are in it then.
template <typename Flush>
void WriteQIFText(const TTransactionList& transactions, uint8_t target, const std::string& chosenDateFormat,
                  std::string& text, Flush&& flush) {
    TQIFParser::SetDateFormat(QIFDatePattern(target, chosenDateFormat));
    TQIFParser::SetLimitCategory(true);

    std::vector<std::string> scratch;
    std::vector<std::string> accountLines;
    std::string securities;
    std::unordered_set<std::string> seenSecurities;  // upper-cased names
    const TParsedAccount* previous = nullptr;
    bool first = true;
    for (const auto& item : transactions) {
        const TParsedTransaction* T = item.get();
        if (first || T->GetAccount() != previous) {
            first = false;
            previous = T->GetAccount();
            TQIFParser::QIFAccountInfo(previous, scratch, accountLines, DefaultAccountType,
                                       DefaultAccountLabel, target);
        }
        if (!T->SecurityName().empty() && !T->Ticker().empty() &&
            seenSecurities.insert(platform::UpperAscii(T->SecurityName())).second) {
            securities.append("!Type:Security\nN").append(T->SecurityName());
            securities.append("\nS").append(T->Ticker()).append("\n^\n");
        }
    }
    if (!accountLines.empty()) {
        text += "!Option:AutoSwitch\n";
        AppendLines(text, accountLines);
        text += "!Clear:AutoSwitch\n";
    }
    text += securities;
    flush(text);

    const TQIFRecordWriter records(false, 2, 6, true, target);
    std::vector<std::string> unlisted;  // the account list is complete already
    first = true;
    for (const auto& item : transactions) {
        TParsedTransaction* T = item.get();
        if (first || T->GetAccount() != previous) {
            first = false;
            previous = T->GetAccount();
            AppendLines(text, TQIFParser::QIFAccountInfo(previous, scratch, unlisted, DefaultAccountType,
                                                         DefaultAccountLabel, target));
        }
        records.Append(T, text);
        flush(text);
    }
}

}  // namespace

std::string AssembleQIFText(const TTransactionList& transactions, uint8_t target,
                            const std::string& chosenDateFormat) {
    std::string text, whole;
    WriteQIFText(transactions, target, chosenDateFormat, text, [&](std::string& piece) {
        whole += piece;
        piece.clear();
    });
    whole += text;
    return whole;
}

// The text is encoded and written a chunk at a time, so the file is never held whole.
bool SaveQIFFile(const TTransactionList& transactions, const std::string& path, int targetIndex,
                 const std::string& chosenDateFormat) {
    platform::AtomicFileWriter file;
    if (!file.Open(path)) return false;
    const int codePage = platform::AnsiCodePage();
    constexpr size_t kChunk = size_t{256} << 10;
    std::string text;
    text.reserve(kChunk + (kChunk >> 2));
    const auto encode = [&](std::string& piece) {
        file.Write(platform::EncodeAnsi(piece, codePage));
        piece.clear();
    };
    WriteQIFText(transactions, QIFTargetFromIndex(targetIndex), chosenDateFormat, text,
                 [&](std::string& piece) {
                     if (piece.size() >= kChunk) encode(piece);
                 });
    encode(text);
    return file.Commit();
}

TQIFFileProposal ProposeQIFFileName(const std::string& inputPath) {
    TQIFFileProposal proposal;
    proposal.Folder = platform::ExtractFilePath(inputPath);
    std::string name = platform::ChangeFileExt(platform::ExtractFileName(inputPath), "");
    // No statement named: a visible name rather than a hidden ".QIF".
    if (name.empty())
        name = "Untitled";
    else if (platform::UpperAscii(platform::ExtractFileExt(inputPath)) == QIFExtension)
        name += "-new";
    proposal.FileName = platform::ChangeFileExt(name, QIFExtension);
    return proposal;
}

std::string ForceQIFExtension(const std::string& chosenPath) {
    // Names differ by letter case here: "out.qif" is the file the user chose, not "out.QIF".
    if (platform::UpperAscii(platform::ExtractFileExt(chosenPath)) == QIFExtension) return chosenPath;
    return platform::ChangeFileExt(chosenPath, QIFExtension);
}

}  // namespace tessaline
