#include "app/core/Conversion.h"

#include <exception>
#include <string>
#include <utility>

#include "app/core/QifAssembly.h"
#include "app/core/StatementLoader.h"
#include "app/core/StringConstantsFNC.h"
#include "engine/DateHelper.h"
#include "engine/ParserHelper.h"
#include "platform/Text.h"

namespace tessaline {

namespace {
constexpr int DateOrderCount = 3;

// While a statement is read, the transactions' texts refer to it instead of copies; the
// keeping ends with the reading, also when the reading throws.
class KeptSourceText {
  public:
    explicit KeptSourceText(const platform::TextFile& file) { KeepSourceText(file.Keeper(), file.Text()); }
    ~KeptSourceText() { EndSourceText(); }
    KeptSourceText(const KeptSourceText&) = delete;
    KeptSourceText& operator=(const KeptSourceText&) = delete;
};
}  // namespace

std::string StatementCutShortNotice(const std::string& path, int count) {
    return SFileNamed + path + SEndsBeforeStatement + platform::IntToStr(count) + STransactionsWereRead;
}

TConversion::TConversion(TSettingsReader reader, TSettingsWriter writer)
    : FMapping(std::move(reader), std::move(writer)) {}

TConversion::~TConversion() {
    Clear();
}

// A file that needs no decoding is read a few megabytes at a time (the reader copies what it
// keeps), not held whole.
bool TConversion::LoadStreamed(const std::string& path, TLoadResult& result, platform::TextHead* head) {
    platform::TextStream stream;
    if (stream.Open(path, platform::TextStream::kBufferSize, head) != platform::TextStream::Opened::Ok)
        return false;
    result = LoadLines(stream.Lines(), path);
    return true;
}

TLoadResult TConversion::LoadFile(const std::string& path, const TSourceLinesSink& source) {
    TLoadResult result;
    // Nobody shows the text: stream it. Every other case, a missing file included, takes the
    // one way below.
    if (!source && LoadStreamed(path, result)) return result;
    platform::TextFile file;
    switch (ReadStatement(path, file, FFallbackCodePage)) {
        case TReadOutcome::Ok:
            break;
        case TReadOutcome::Unreadable:
            result.Status = TLoadStatus::Unreadable;
            break;
        case TReadOutcome::NotFound:
            result.Status = TLoadStatus::FileNotFound;
            result.Message = SRenameAccentedFile;
            break;
        case TReadOutcome::CouldNotLoad:
            result.Status = TLoadStatus::CouldNotLoad;
            result.Message = SCouldNotLoadFile + path;
            return result;
    }
    if (source) source(file.Lines());
    TLoadResult parsed;
    {
        const KeptSourceText kept(file);
        parsed = LoadLines(file.Lines(), path);
    }
    if (parsed.Status == TLoadStatus::Ok) {
        parsed.Status = result.Status;
        parsed.Message = std::move(result.Message);
    }
    return parsed;
}

TLoadResult TConversion::LoadLines(const std::vector<std::string>& lines, const std::string& path) {
    const std::vector<std::string_view> views(lines.begin(), lines.end());
    return LoadLines(platform::LineCursor(views), path);
}

TLoadResult TConversion::LoadLines(platform::LineCursor lines, const std::string& path) {
    TLoadResult result;
    const size_t before = FTransactions.Count();
    TReadReport report;
    // Called at every reading step (millions on a big statement): without a hook it only
    // says go on, the hook's presence not tested each time.
    TLoadCallback load = [](int, int) { return true; };
    if (FProgressHook)
        load = [this](int loadmode, int progress) {
            if (FProgressHook) FProgressHook(loadmode, progress);  // a hook may drop itself
            return true;
        };
    try {
        result.Count = TParserHelper::GetImportTransactions(
            lines, path,
            {.LoadCallback = std::move(load),
             .ViewCallback = [this](TParsedTransaction* T) { FTransactions.Add(T); },
             .ResetCallback = [this]() { ChangeDateFormat(); },
             .DateFormat = TDateHelper::GetDateFormatByIndex(FDateOrderIndex),
             .Report = &report});
        if (report.StatementCutShort) result.Notice = StatementCutShortNotice(path, result.Count);
    } catch (const std::exception& e) {
        result.Status = TLoadStatus::ReaderError;
        result.Message = path + ": " + e.what();
    } catch (...) {
        result.Status = TLoadStatus::ReaderError;
        result.Message = path + ": unknown error";
    }
    result.Added = FTransactions.Count() >= before ? FTransactions.Count() - before : 0;

    PopulateMoreTransactionDetails();
    // After a reader error the count is unknown: map whatever arrived before it.
    if (result.Count > 0 || (result.Status == TLoadStatus::ReaderError && result.Added > 0))
        FMapping.UpdateAccountMapping(FTransactions);
    return result;
}

void TConversion::Clear() {
    FTransactions.Clear();
    FMapping.Clear();
}

void TConversion::ChangeDateFormat() {
    FDateOrderIndex = (FDateOrderIndex + 1) % DateOrderCount;
    Clear();
}

void TConversion::PopulateMoreTransactionDetails() {
    // Nothing to look up without a registry: a big statement's transactions are not walked.
    if (!SecuritiesExist()) return;
    for (const auto& item : FTransactions) {
        TParsedTransaction* T = item.get();
        if ((!T->SecurityName().empty() || !T->SecurityID().empty()) && T->Ticker().empty())
            T->PopulateSecurityByName();
    }
}

bool TConversion::SaveQIFFile(const std::string& path, int targetIndex,
                              const std::string& chosenDateFormat) const {
    return tessaline::SaveQIFFile(FTransactions, path, targetIndex, chosenDateFormat);
}

}  // namespace tessaline
