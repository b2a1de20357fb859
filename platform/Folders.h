// Well-known folders. Each can be overridden so tests never touch the real home folder.
#pragma once

#include <optional>
#include <string>

namespace tessaline::platform {

// Application Support: $XDG_CONFIG_HOME, else ~/.config. No trailing "/".
std::string AppSupportFolder();
// Downloads: XDG_DOWNLOAD_DIR from user-dirs.dirs, else ~/Downloads. No trailing "/", not created.
std::string DownloadsFolder();
// The folder of the running executable. No trailing "/".
std::string ExecutableFolder();

void SetAppSupportFolderOverride(std::optional<std::string> folder);
void SetDownloadsFolderOverride(std::optional<std::string> folder);
void SetExecutableFolderOverride(std::optional<std::string> folder);

}  // namespace tessaline::platform
