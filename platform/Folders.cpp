/*
 * Finds the application-support, downloads and executable folders. Each lookup first reads an
 * override from one mutex-guarded static and otherwise falls back to environment variables, the
 * passwd entry, user-dirs.dirs or /proc/self/exe. Getters copy the override under the lock, so the
 * setters may run on another thread. Results lose trailing slashes; only a bare "/" keeps its
 * slash.
 */
#include "platform/Folders.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>

#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/TextFile.h"

namespace tessaline::platform {

namespace {

struct Overrides {
    std::mutex lock;
    std::optional<std::string> appSupport, downloads, executable;
};

Overrides& State() {
    static Overrides state;
    return state;
}

// The member pointer picks the field; the copy is returned so nothing refers into the state once
// the lock is released.
std::optional<std::string> Get(std::optional<std::string> Overrides::*field) {
    std::lock_guard guard(State().lock);
    return State().*field;
}

void Set(std::optional<std::string> Overrides::*field, std::optional<std::string> value) {
    std::lock_guard guard(State().lock);
    State().*field = std::move(value);
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// `folder`/`name` without doubling the root's "/".
std::string Child(const std::string& folder, std::string_view name) {
    return IncludeTrailingPathDelimiter(folder) + std::string(name);
}

std::string EnvValue(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

std::string HomeFolder() {
    std::string home = EnvValue("HOME");
    if (!home.empty()) return WithoutTrailingSlash(home);
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[4096];
    // The passwd entry must fit the 4096-byte buffer; if the lookup fails or finds no directory,
    // the home folder is "/".
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
        return WithoutTrailingSlash(found->pw_dir);
    return "/";
}

std::string ConfigHome() {
    std::string xdg = EnvValue("XDG_CONFIG_HOME");
    // A relative or empty XDG_CONFIG_HOME is ignored, as the XDG base-directory rules require.
    if (xdg.starts_with('/')) return WithoutTrailingSlash(xdg);
    return Child(HomeFolder(), ".config");
}

// XDG_DOWNLOAD_DIR="$HOME/Downloads" in user-dirs.dirs; empty when absent or not absolute.
std::string DownloadDirFromUserDirs(const std::string& home) {
    // Paths are bytes: text that is not UTF-8 is not read in some code page.
    TextFile file;
    if (file.Load(ConfigHome() + "/user-dirs.dirs", kStrictUtf8) != TextLoad::Ok) return {};
    constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR=";
    LineCursor lines = file.Lines();
    for (std::string_view raw; lines.Next(raw);) {
        std::string line = Trim(raw);
        if (!line.starts_with(kKey)) continue;
        std::string value = Trim(std::string_view(line).substr(kKey.size()));
        // A quoted value such as "$HOME/Dl" loses its quotes before expansion.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.starts_with("$HOME/") || value == "$HOME")
            value = WithoutTrailingSlash(Child(home, value.substr(6)));
        // The first absolute value wins; relative values are skipped and the scan continues.
        if (value.starts_with('/')) return WithoutTrailingSlash(value);
    }
    return {};
}

}  // namespace

std::string AppSupportFolder() {
    if (auto folder = Get(&Overrides::appSupport)) return WithoutTrailingSlash(*folder);
    return ConfigHome();
}

std::string DownloadsFolder() {
    if (auto folder = Get(&Overrides::downloads)) return WithoutTrailingSlash(*folder);
    std::string home = HomeFolder();
    std::string fromFile = DownloadDirFromUserDirs(home);
    if (!fromFile.empty()) return fromFile;
    return Child(home, "Downloads");
}

std::string ExecutableFolder() {
    if (auto folder = Get(&Overrides::executable)) return WithoutTrailingSlash(*folder);
    char buf[PATH_MAX];
    // readlink writes no terminator, so only the n bytes it returns are used.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string dir = ExtractFileDir(std::string_view(buf, static_cast<size_t>(n)));
    return dir.empty() ? "." : WithoutTrailingSlash(dir);
}

// Passing std::nullopt clears the override, and the lookup goes back to the default.
void SetAppSupportFolderOverride(std::optional<std::string> folder) {
    Set(&Overrides::appSupport, std::move(folder));
}

void SetDownloadsFolderOverride(std::optional<std::string> folder) {
    Set(&Overrides::downloads, std::move(folder));
}

void SetExecutableFolderOverride(std::optional<std::string> folder) {
    Set(&Overrides::executable, std::move(folder));
}

}  // namespace tessaline::platform
