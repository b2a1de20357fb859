/*
 * Thin wrappers: message boxes go through the installed Dialogs() object, and the Downloads folder
 * comes from the platform layer.
 */
#include "app/utils_fm.h"

#include "app/Dialogs.h"
#include "platform/Folders.h"

namespace tessaline {

int MesBox(const std::string& message, uint16_t flags, const std::string& caption) {
    return Dialogs().MessageBox(message, flags, caption);
}

bool MesBoxYN(const std::string& message) {
    // 36 holds the 4 bit, so the box offers Yes and No; any result but mrYes gives false.
    return MesBox(message, 36, "") == mrYes;
}

std::string GetDownloadsFolder() {
    return platform::DownloadsFolder();
}

}  // namespace tessaline
