#include "app/core/StatementLoader.h"

#include "platform/Encoding.h"
#include "platform/Files.h"

namespace tessaline {

int EncodingItemCodePage(std::string_view item) {
    struct Entry {
        std::string_view Item;
        int CodePage;
    };
    static constexpr Entry kCodePages[] = {
        {"Western (ANSI)", 1252}, {"Polish", 1250}, {"Hebrew", 1255}, {"Japanese", 932}};
    for (const Entry& e : kCodePages)
        if (e.Item == item) return e.CodePage;
    return 0;
}

TReadOutcome ReadStatementLines(const std::string& path, std::vector<std::string>& lines, int codePage) {
    lines.clear();
    if (!platform::FileExists(path)) return TReadOutcome::NotFound;
    switch (platform::ReadTextLines(path, lines)) {
        case platform::ReadStatus::Ok:
            return TReadOutcome::Ok;
        case platform::ReadStatus::EncodingError:
            lines.clear();
            if (platform::ReadAnsiLines(path, codePage != 0 ? codePage : platform::AnsiCodePage(), lines) == platform::ReadStatus::Ok)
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
