// What the window needs of the desktop: modal message boxes, the Downloads folder, and the
// start of a statement's text for the Source tab.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tessaline {

// A modal box through Dialogs(): Yes and No when `flags` holds 4, else one OK button.
// Returns the button's modal result (6 Yes, 7 No, 1 OK). The caption is not shown.
int MesBox(const std::string& message, uint16_t flags, const std::string& caption);
// A Yes/No question; true when the user chose Yes.
bool MesBoxYN(const std::string& message);
// The user's Downloads folder, without a trailing "/"; not created.
std::string GetDownloadsFolder();

// The start of a text file whose bytes are its text (UTF-8, perhaps after a mark).
struct TTextHead {
    std::string Lines;  // the first lines, each ended by "\n"
    size_t More = 0;    // how many lines follow them
};
// Reads the first `limit` lines of `path` and counts the rest, in one reading through one
// buffer of `chunkSize` bytes: only the lines taken are kept (a statement of a million
// transactions is 160 MB), the rest is counted where it lies. Lines end as
// platform::LineCursor ends them. False, and `head` empty, when the file cannot be read.
bool ReadTextHead(const std::string& path, size_t limit, TTextHead& head, size_t chunkSize = size_t{1} << 20);

}  // namespace tessaline
