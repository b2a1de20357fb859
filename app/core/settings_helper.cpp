#include "app/core/settings_helper.h"

#include <unistd.h>

#include <cerrno>

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Text.h"

namespace tessaline {

namespace {

constexpr const char* kMain = "main";
constexpr const char* kListPrefix = "main_";
constexpr const char* kVendorFolder = "Kestrava";

// A file that exists and that this user may not write: the user made it read-only (or it
// lies on a read-only disk). Replacing it would only need rights on the folder.
bool ExistsReadOnly(const std::string& path) {
    if (!platform::FileExists(path)) return false;
    if (::access(path.c_str(), W_OK) == 0) return false;
    return errno == EACCES || errno == EPERM || errno == EROFS;
}

std::string CannotWrite(const std::string& path) {
    return "Cannot write settings file " + path;
}

// Module state. Its destructor at program end frees the store, which writes the file once
// more without letting an error escape.
std::unique_ptr<TStorage> gStorage;

}  // namespace

TStorage::~TStorage() {
    FlushNoThrow();
}

void TStorage::OpenIni() {
    auto ini = std::make_unique<TIniDocument>();
    FUnreadBytes.clear();
    if (platform::FileExists(FIniFileName)) {
        std::string bytes;
        // Never start from empty over a file we could not read: the next flush would wipe it.
        if (!platform::ReadFileBytes(FIniFileName, bytes))
            throw ESettingsError("Cannot read settings file " + FIniFileName);
        // Contents that are no settings text are kept aside before the first write replaces them.
        if (!ini->LoadFromBytes(bytes)) FUnreadBytes = std::move(bytes);
    }
    FIni = std::move(ini);
}

void TStorage::ReleaseIni() {
    if (!FIni) return;
    std::string bytes = FIni->SaveToBytes();
    FIni.reset();
    if (FReadOnly) return;
    if (!platform::WriteFileAtomic(FIniFileName, bytes)) throw ESettingsError(CannotWrite(FIniFileName));
}

void TStorage::AssignFile(const std::string& aFileName) {
    ReleaseIni();
    FIniFileName = aFileName;
    FReadOnly = false;
    OpenIni();
    Flush();
}

std::string TStorage::StorageFolder() const {
    return FIni ? platform::ExtractFilePath(FIniFileName) : std::string();
}

std::string TStorage::ReadString(const std::string& key, const std::string& value) const {
    return FIni ? FIni->ReadString(kMain, key, value) : value;
}

int32_t TStorage::ReadInteger(const std::string& key, int32_t value) const {
    return FIni ? FIni->ReadInteger(kMain, key, value) : value;
}

bool TStorage::ReadBoolean(const std::string& key, bool value) const {
    return FIni ? FIni->ReadBool(kMain, key, value) : value;
}

TDateTime TStorage::ReadDate(const std::string& key, TDateTime value) const {
    return FIni ? FIni->ReadDate(kMain, key, value) : value;
}

double TStorage::ReadFloat(const std::string& key, double value) const {
    return FIni ? FIni->ReadFloat(kMain, key, value) : value;
}

void TStorage::WriteString(const std::string& key, const std::string& value) {
    Change([&](TIniDocument& ini) { ini.WriteString(kMain, key, value); });
}

void TStorage::WriteInteger(const std::string& key, int32_t value) {
    Change([&](TIniDocument& ini) { ini.WriteInteger(kMain, key, value); });
}

void TStorage::WriteBoolean(const std::string& key, bool value) {
    Change([&](TIniDocument& ini) { ini.WriteBool(kMain, key, value); });
}

void TStorage::WriteDate(const std::string& key, TDateTime value) {
    Change([&](TIniDocument& ini) { ini.WriteDate(kMain, key, value); });
}

void TStorage::WriteFloat(const std::string& key, double value) {
    Change([&](TIniDocument& ini) { ini.WriteFloat(kMain, key, value); });
}

void TStorage::ReadStringList(const std::string& key, std::vector<std::string>& value) const {
    if (!FIni) return;
    const std::string section = kListPrefix + key;
    std::vector<std::string> items;
    const int32_t count = FIni->ReadInteger(kMain, key, 0);
    for (int32_t i = 0; i < count; ++i) items.push_back(FIni->ReadString(section, platform::IntToStr(i), ""));
    value = std::move(items);
}

void TStorage::WriteStringList(const std::string& key, const std::vector<std::string>& value) {
    if (!FIni) return;
    if (value.empty())
        FIni->DeleteKey(kMain, key);
    else
        FIni->WriteInteger(kMain, key, static_cast<int32_t>(value.size()));
    const std::string section = kListPrefix + key;
    FIni->EraseSection(section);
    for (size_t i = 0; i < value.size(); ++i)
        FIni->WriteString(section, platform::IntToStr(static_cast<long long>(i)), value[i]);
    Flush();
}

bool TStorage::ValueStored(const std::string& key) const {
    return FIni && FIni->ValueExists(kMain, key);
}

void TStorage::DeleteValue(const std::string& key) {
    Change([&](TIniDocument& ini) { ini.DeleteKey(kMain, key); });
}

void TStorage::Flush() {
    if (!FIni || FReadOnly) return;
    if (ExistsReadOnly(FIniFileName)) {
        // Reported once; from now on the store works in memory only.
        FReadOnly = true;
        throw ESettingsError(CannotWrite(FIniFileName));
    }
    if (!FUnreadBytes.empty()) {
        if (!platform::WriteFileAtomic(FIniFileName + ".bad", FUnreadBytes))
            throw ESettingsError(CannotWrite(FIniFileName + ".bad"));
        FUnreadBytes.clear();
    }
    if (!platform::WriteFileAtomic(FIniFileName, FIni->SaveToBytes()))
        throw ESettingsError(CannotWrite(FIniFileName));
}

bool TStorage::FlushNoThrow() noexcept {
    try {
        Flush();
        return true;
    } catch (...) {
        return false;
    }
}

void TStorage::Reload() {
    if (!FIni) return;
    ReleaseIni();
    OpenIni();
}

TStorage& Storage() {
    if (!gStorage) gStorage = std::make_unique<TStorage>();
    return *gStorage;
}

void InitStorage(const std::string& programName) {
    std::string base = platform::IncludeTrailingPathDelimiter(platform::AppSupportFolder());
    const std::string fileName = programName + ".ini";
    if (!platform::FileExists(base + fileName)) {
        base += kVendorFolder;
        base += '/';
        // A failure shows up as the failed write of the file that follows.
        platform::ForceDirectories(base);
    }
    Storage().AssignFile(base + fileName);
}

void FinalizeStorage() noexcept {
    gStorage.reset();  // the destructor writes the file
}

}  // namespace tessaline
