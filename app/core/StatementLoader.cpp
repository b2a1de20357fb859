/*
 * Maps the window's encoding items to code pages and loads a statement through platform::TextFile,
 * turning the platform's load result into a TReadOutcome; ReadStatementLines runs ReadStatement
 * and copies its lines out.
 */
#include "app/core/StatementLoader.h"

#include "platform/Encoding.h"
#include "platform/Files.h"

namespace tessaline {

int EncodingItemCodePage(std::string_view item) {
    struct Entry {
        std::string_view Item;
        int CodePage;
    };
    // Items must match exactly, letter case included; any other text falls through to 0.
    static constexpr Entry kCodePages[] = {
        {"Western (ANSI)", 1252}, {"Polish", 1250}, {"Hebrew", 1255}, {"Japanese", 932}};
    for (const Entry& e : kCodePages)
        if (e.Item == item) return e.CodePage;
    return 0;
}

TReadOutcome ReadStatement(const std::string& path, platform::TextFile& file, int codePage) {
    if (!platform::FileExists(path)) {
        file.Decode({}, 0);  // holds nothing
        return TReadOutcome::NotFound;
    }
    // Code page 0 becomes the system's ANSI code page, the fallback when the bytes are not UTF-8.
    switch (file.Load(path, codePage != 0 ? codePage : platform::AnsiCodePage())) {
        case platform::TextLoad::Ok:
            return TReadOutcome::Ok;
        case platform::TextLoad::CouldNotDecode:
            return TReadOutcome::CouldNotLoad;
        case platform::TextLoad::NotFound:
        case platform::TextLoad::Unreadable:
            // A platform NotFound here, after FileExists passed, is reported as Unreadable.
            break;
    }
    return TReadOutcome::Unreadable;
}

TReadOutcome ReadStatementLines(const std::string& path, std::vector<std::string>& lines, int codePage) {
    platform::TextFile file;
    const TReadOutcome outcome = ReadStatement(path, file, codePage);
    // Cleared whatever the outcome, so lines from an earlier call never remain.
    lines.clear();
    platform::LineCursor cursor = file.Lines();
    for (std::string_view line; cursor.Next(line);) lines.emplace_back(line);
    return outcome;
}

}  // namespace tessaline
