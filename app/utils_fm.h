// What the window needs of the desktop: modal message boxes and the Downloads folder.
#pragma once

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

}  // namespace tessaline
