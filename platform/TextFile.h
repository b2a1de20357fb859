// The one way a statement file is loaded: read once into one buffer sized from the file,
// decoded by one rule, and split into lines that are views over that buffer.
//
// The rule: a byte-order mark decides (UTF-16 must decode; after a UTF-8 mark a damaged
// byte becomes U+FFFD); without one, text whose zero bytes show UTF-16 is read as such,
// strict UTF-8 is taken as it is, and anything else is read in the given ANSI code page. Text that is already
// UTF-8 is never copied. Lines end in CR LF, LF or CR; a last line without an end counts, an empty tail does
// not.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline::platform {

enum class TextLoad { Ok, NotFound, Unreadable, CouldNotDecode };

class TextFile {
  public:
    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Replaces what the object holds. On failure it holds no text and no lines.
    TextLoad Load(const std::string& path, int ansiCodePage);
    // Decodes bytes already in memory by the same rule (they are copied once).
    TextLoad Decode(std::string_view bytes, int ansiCodePage);

    std::string_view Text() const { return FText; }
    // Views over Text(); they stay valid while the object lives and is not loaded again.
    // A reader may rearrange the list as long as every entry stays within Text() or
    // within storage of its own that outlives the reading.
    std::vector<std::string_view>& Lines() { return FLines; }
    const std::vector<std::string_view>& Lines() const { return FLines; }

  private:
    void Clear();
    TextLoad DecodeRead(int ansiCodePage);

    std::unique_ptr<char[]> FBytes;  // the file as read
    size_t FSize = 0;
    std::string FDecoded;  // used when the file was not UTF-8 already
    std::string_view FText;
    std::vector<std::string_view> FLines;
};

// Splits text into line views by the rule above.
void SplitLineViews(std::string_view text, std::vector<std::string_view>& lines);

}  // namespace tessaline::platform
