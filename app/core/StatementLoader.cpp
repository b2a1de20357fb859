#include "app/core/StatementLoader.h"

#include "platform/Encoding.h"
#include "platform/Files.h"

namespace tessaline {

TReadOutcome ReadStatementLines(const std::string& path, std::vector<std::string>& lines) {
    lines.clear();
    if (!platform::FileExists(path)) return TReadOutcome::NotFound;
    switch (platform::ReadTextLines(path, lines)) {
        case platform::ReadStatus::Ok:
            return TReadOutcome::Ok;
        case platform::ReadStatus::EncodingError:
            lines.clear();
            if (platform::ReadAnsiLines(path, platform::AnsiCodePage(), lines) == platform::ReadStatus::Ok)
                return TReadOutcome::Ok;
            lines.clear();
            return TReadOutcome::CouldNotLoad;
        case platform::ReadStatus::NotFound:
        case platform::ReadStatus::IoError:
            break;
    }
    lines.clear();
    return TReadOutcome::Unreadable;
}

}  // namespace tessaline
