#include "platform/TextFile.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/ByteScan.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace tessaline::platform {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// Asks for huge pages over the whole 2 MB pages inside a large buffer before it is first
// touched: far fewer page faults on a large file. Only a hint; ignored where unsupported.
void AdviseHugePages([[maybe_unused]] char* data, [[maybe_unused]] size_t size) {
#ifdef MADV_HUGEPAGE
    if (size < 2 * kHugePage) return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kHugePage - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

size_t LineCursor::Find(char c) const {
    const void* hit = std::memchr(FText.data() + FPos, c, FText.size() - FPos);
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - FText.data()) : FText.size();
}

bool LineCursor::NextInText(std::string_view& line) {
    const size_t size = FText.size();
    if (FPos >= size) return false;  // an empty tail is no line
    size_t end;
    if (const char* near = FindLineEndNear(FText.data() + FPos, FText.data() + size, kNearSpan)) {
        // The usual short line: its end found inline, in one pass for both characters.
        end = static_cast<size_t>(near - FText.data());
    } else {
        // A long line: each search resumes only once the text has passed its last hit, so
        // every byte is looked at at most once per line-end character.
        if (FNextLF == kUnknown || FNextLF < FPos) FNextLF = Find('\n');
        if (FNextCR == kUnknown || FNextCR < FPos) FNextCR = Find('\r');
        end = std::min(FNextLF, FNextCR);
    }
    line = FText.substr(FPos, end - FPos);
    FPos = end + 1;
    if (end < size && FText[end] == '\r' && FPos < size && FText[FPos] == '\n') ++FPos;  // CR LF
    return true;
}

void TextFile::Clear() {
    FBytes.reset();
    FSize = 0;
    FDecoded.reset();
    FText = {};
}

std::shared_ptr<const void> TextFile::Keeper() const {
    if (FDecoded) return FDecoded;
    return FBytes;
}

TextLoad TextFile::Load(const std::string& path, int ansiCodePage) {
    Clear();
    // Anything but a regular file counts as missing and is never opened.
    Fd fd(OpenInputFile(path));
    struct stat st;
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        return missing ? TextLoad::NotFound : TextLoad::Unreadable;
    }
    // Sized from the file; a file that grows while it is read gets the rest appended.
    size_t capacity = static_cast<size_t>(st.st_size) + 1;
    FBytes = std::shared_ptr<char[]>(new char[capacity]);
    AdviseHugePages(FBytes.get(), capacity);
    for (;;) {
        if (FSize == capacity) {
            std::shared_ptr<char[]> bigger(new char[capacity * 2]);
            std::memcpy(bigger.get(), FBytes.get(), FSize);
            FBytes = std::move(bigger);
            capacity *= 2;
        }
        const ssize_t n = ::read(fd.get(), FBytes.get() + FSize, capacity - FSize);
        if (n < 0) {
            if (errno == EINTR) continue;
            Clear();
            return TextLoad::Unreadable;
        }
        if (n == 0) break;
        FSize += static_cast<size_t>(n);
    }
    return DecodeRead(ansiCodePage);
}

TextLoad TextFile::Decode(std::string_view bytes, int ansiCodePage) {
    Clear();
    FBytes = std::shared_ptr<char[]>(new char[bytes.size() + 1]);
    if (!bytes.empty()) std::memcpy(FBytes.get(), bytes.data(), bytes.size());
    FSize = bytes.size();
    return DecodeRead(ansiCodePage);
}

TextLoad TextFile::DecodeRead(int ansiCodePage) {
    std::string_view bytes(FBytes.get(), FSize);
    Bom bom = DetectBom(bytes);
    bytes.remove_prefix(BomLength(bom));
    if (bom == Bom::None) bom = DetectUnmarkedUtf16(bytes);  // told by its zero bytes
    bool decoded = true, inPlace = false;
    switch (bom) {
        case Bom::Utf16LE:
        case Bom::Utf16BE: {
            // Read as far as it is sound, as after a UTF-8 mark.
            bool damaged = false;
            FDecoded = std::make_shared<std::string>(Utf16ToUtf8(bytes, bom == Bom::Utf16LE, &damaged));
            decoded = !damaged || ansiCodePage != kStrictUtf8;
            break;
        }
        case Bom::Utf8:
            // The mark decides: a damaged byte becomes U+FFFD rather than failing.
            if (IsValidUtf8(bytes))
                inPlace = true;
            else if (ansiCodePage != kStrictUtf8)
                FDecoded = std::make_shared<std::string>(ReplaceInvalidUtf8(bytes, "\xEF\xBF\xBD"));
            else
                decoded = false;
            break;
        case Bom::None:
            if (IsValidUtf8(bytes))
                inPlace = true;
            else if (ansiCodePage == kStrictUtf8)
                decoded = false;
            else if (auto text = DecodeAnsi(bytes, ansiCodePage))
                FDecoded = std::make_shared<std::string>(std::move(*text));
            else
                decoded = false;
            break;
    }
    if (!decoded) {
        Clear();
        return TextLoad::CouldNotDecode;
    }
    if (inPlace) {
        FText = bytes;
    } else {
        FBytes.reset();  // the decoded copy replaces the bytes
        FSize = 0;
        FText = *FDecoded;
    }
    return TextLoad::Ok;
}

}  // namespace tessaline::platform
