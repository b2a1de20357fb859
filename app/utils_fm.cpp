#include "app/utils_fm.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "app/Dialogs.h"
#include "platform/ByteScan.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/TextFile.h"

namespace tessaline {

int MesBox(const std::string& message, uint16_t flags, const std::string& caption) {
    return Dialogs().MessageBox(message, flags, caption);
}

bool MesBoxYN(const std::string& message) {
    return MesBox(message, 36, "") == mrYes;
}

std::string GetDownloadsFolder() {
    return platform::DownloadsFolder();
}

bool ReadTextHead(const std::string& path, size_t limit, TTextHead& head, size_t chunkSize) {
    head = TTextHead();
    const platform::ScopedFd fd(platform::OpenInputFile(path));
    if (fd.get() < 0) return false;
    chunkSize = std::max<size_t>(chunkSize, 4);  // room for the mark
    const std::unique_ptr<char[]> chunk(new char[chunkSize]);
    std::string start;  // the first chunks, until they hold `limit` line ends
    size_t ends = 0;
    bool pendingCR = false;  // a CR last in a chunk: a line end unless an LF follows
    bool first = true;
    char last = '\n';
    for (bool eof = false; !eof;) {
        const ptrdiff_t filled = platform::ReadFull(fd.get(), chunk.get(), chunkSize);
        if (filled < 0) return false;
        eof = static_cast<size_t>(filled) < chunkSize;
        std::string_view bytes(chunk.get(), static_cast<size_t>(filled));
        if (first && platform::DetectBom(bytes) == platform::Bom::Utf8)
            bytes.remove_prefix(platform::BomLength(platform::Bom::Utf8));
        first = false;
        if (bytes.empty()) continue;
        if (ends < limit) start.append(bytes);
        if (pendingCR && bytes.front() != '\n') ++ends;
        pendingCR = bytes.back() == '\r';
        ends += platform::CountLineEnds(bytes.data(), bytes.data() + bytes.size() - (pendingCR ? 1 : 0));
        last = bytes.back();
    }
    if (pendingCR) ++ends;
    if (last != '\n' && last != '\r') ++ends;  // a last line without an end
    head.Lines.reserve(start.size() + std::min(limit, ends));
    platform::LineCursor lines(start);
    size_t taken = 0;
    for (std::string_view line; taken < limit && lines.Next(line); ++taken) {
        head.Lines.append(line);
        head.Lines += '\n';
    }
    head.More = ends - taken;
    return true;
}

}  // namespace tessaline
