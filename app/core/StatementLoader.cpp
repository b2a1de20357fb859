#include "app/core/StatementLoader.h"

#include "platform/Encoding.h"
#include "platform/Files.h"

namespace tessaline {

TReadOutcome ReadStatement(const std::string& path, platform::TextFile& file) {
    if (!platform::FileExists(path)) {
        file.Decode({}, 0);  // holds nothing
        return TReadOutcome::NotFound;
    }
    switch (file.Load(path, platform::AnsiCodePage())) {
        case platform::TextLoad::Ok:
            return TReadOutcome::Ok;
        case platform::TextLoad::CouldNotDecode:
            return TReadOutcome::CouldNotLoad;
        case platform::TextLoad::NotFound:
        case platform::TextLoad::Unreadable:
            break;
    }
    return TReadOutcome::Unreadable;
}

TReadOutcome ReadStatementLines(const std::string& path, std::vector<std::string>& lines) {
    platform::TextFile file;
    const TReadOutcome outcome = ReadStatement(path, file);
    lines.assign(file.Lines().begin(), file.Lines().end());
    return outcome;
}

}  // namespace tessaline
