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

// Appends UTF-8 text as it goes into the file: in the encoder's code page when there is one.
void Emit(std::string& out, const platform::AnsiEncoder* encoder, std::string_view text) {
    if (encoder)
        encoder->Append(out, text);
    else
        out += text;
}

void EmitLines(std::string& out, const platform::AnsiEncoder* encoder,
               const std::vector<std::string>& lines) {
    for (const auto& line : lines) {
        Emit(out, encoder, line);
        Emit(out, encoder, "\n");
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

// Appends the file's text to `out`, in file order: the account list and the security blocks
// first (one walk over the transactions finds them), then the records, formatted one after
// the other. The text is UTF-8, or in the encoder's code page when there is one.
// `flush()` is called after each record, so `out` may be passed on; writing stops early
// when it returns false.
template <typename Flush>
void WriteQIFText(const TTransactionList& transactions, uint8_t target, const std::string& chosenDateFormat,
                  std::string& out, const platform::AnsiEncoder* encoder, Flush&& flush) {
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
        Emit(out, encoder, "!Option:AutoSwitch\n");
        EmitLines(out, encoder, accountLines);
        Emit(out, encoder, "!Clear:AutoSwitch\n");
    }
    Emit(out, encoder, securities);
    if (!flush()) return;

    TQIFRecordWriter records(false, 2, 6, true, target, encoder);
    std::vector<std::string> unlisted;  // the account list is complete already
    first = true;
    for (const auto& item : transactions) {
        TParsedTransaction* T = item.get();
        if (first || T->GetAccount() != previous) {
            first = false;
            previous = T->GetAccount();
            EmitLines(out, encoder,
                      TQIFParser::QIFAccountInfo(previous, scratch, unlisted, DefaultAccountType,
                                                 DefaultAccountLabel, target));
        }
        records.Append(T, out);
        if (!flush()) return;
    }
}

}  // namespace

std::string AssembleQIFText(const TTransactionList& transactions, uint8_t target,
                            const std::string& chosenDateFormat) {
    std::string text;
    WriteQIFText(transactions, target, chosenDateFormat, text, nullptr, [] { return true; });
    return text;
}

// Records are encoded as they are formatted, straight into the file's buffer, which goes
// out a large chunk at a time: the file is never held whole.
bool SaveQIFFile(const TTransactionList& transactions, const std::string& path, int targetIndex,
                 const std::string& chosenDateFormat) {
    platform::AtomicFileWriter file;
    if (!file.Open(path)) return false;
    const platform::AnsiEncoder encoder(platform::AnsiCodePage());
    WriteQIFText(transactions, QIFTargetFromIndex(targetIndex), chosenDateFormat, file.Pending(), &encoder,
                 [&] { return file.Flush(); });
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
