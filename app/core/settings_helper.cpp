/*
 * Keeps program settings in one INI document in memory and writes the whole document to disk after
 * each change. OpenIni reads the bound file into a fresh document and sets aside bytes that do not
 * parse. Each write goes through Change, then Flush, WriteIni and WriteFile. WriteFile replaces
 * the file atomically and remembers the last reported errno, so a repeated failure returns false
 * instead of raising again. AssignFile and Reload both call ReleaseIni and then OpenIni. A
 * module-level pointer holds the single store: Storage creates it, InitStorage binds it, and
 * FinalizeStorage destroys it, which flushes.
 */
#include "app/core/settings_helper.h"

#include <cstring>

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Text.h"

namespace tessaline {

namespace {

// Section for scalar values and for list counts. A list's items go to kListPrefix plus the key, so
// key "recent" stores its items in section "main_recent".
constexpr const char* kMain = "main";
constexpr const char* kListPrefix = "main_";
constexpr const char* kVendorFolder = "Kestrava";

// The message carries the strerror text of the errno value that WriteFileAtomic reported.
std::string CannotWrite(const std::string& path, int error) {
    return "Cannot write settings file " + path + ": " + std::strerror(error);
}

// Module state. Its destructor at program end frees the store, which writes the file once
// more without letting an error escape.
std::unique_ptr<TStorage> gStorage;

}  // namespace

// A destructor must not throw, so the final write uses FlushNoThrow and any failure is lost.
TStorage::~TStorage() {
    FlushNoThrow();
}

// FIni is assigned only at the end, so a read that throws leaves the store unbound, because both
// callers reset the old copy first.
void TStorage::OpenIni() {
    auto ini = std::make_unique<TIniDocument>();
    // Clears bytes set aside from a previously bound file, so they are never copied to the new
    // file's ".bad".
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
    // The copy is freed before the write, so it is gone even when WriteFile throws.
    FIni.reset();
    WriteFile(FIniFileName, bytes);
}

// Example: a first failure with EACCES stores EACCES and throws. A second EACCES returns false
// silently. ENOSPC differs from the stored value, so it throws again. Any success resets the value
// to 0, so the next EACCES throws once more.
bool TStorage::WriteFile(const std::string& path, const std::string& bytes) {
    int error = 0;
    if (platform::WriteFileAtomic(path, bytes, &error)) {
        FReportedError = 0;
        return true;
    }
    if (error == FReportedError) return false;  // said once already
    FReportedError = error;
    throw ESettingsError(CannotWrite(path, error));
}

void TStorage::AssignFile(const std::string& aFileName) {
    ReleaseIni();
    FIniFileName = aFileName;
    // Resets the remembered error, so a failure on the new file is reported even when it repeats
    // the errno of the old one.
    FReportedError = 0;
    OpenIni();
    // Writes at once so the file exists after binding. If ReleaseIni throws above, the name stays
    // unchanged and the store stays unbound.
    Flush();
}

std::string TStorage::StorageFolder() const {
    return FIni ? platform::ExtractFilePath(FIniFileName) : std::string();
}

std::string TStorage::ReadString(const std::string& key, const std::string& value) const {
    // While bound, the caller's value is passed on as the document's default for a missing key.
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
    // The count sits under the key itself in "main". A missing count or one of 0 or less yields an
    // empty list, and a missing item reads as "".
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
    // Erasing the section first drops stale items. Writing 2 items over an old list of 5 removes
    // keys 2 to 4.
    FIni->EraseSection(section);
    for (size_t i = 0; i < value.size(); ++i)
        FIni->WriteString(section, platform::IntToStr(static_cast<long long>(i)), value[i]);
    // Flushes directly, not through Change, because the unbound case has already returned.
    Flush();
}

bool TStorage::ValueStored(const std::string& key) const {
    return FIni && FIni->ValueExists(kMain, key);
}

void TStorage::DeleteValue(const std::string& key) {
    Change([&](TIniDocument& ini) { ini.DeleteKey(kMain, key); });
}

void TStorage::Flush() {
    WriteIni();
}

bool TStorage::WriteIni() {
    if (!FIni) return true;
    // The ".bad" copy is written before the main file. While it fails, even silently, the main
    // file is not replaced. The bytes are cleared only after the copy succeeds.
    if (!FUnreadBytes.empty()) {
        // Contents not kept aside are not replaced.
        if (!WriteFile(FIniFileName + ".bad", FUnreadBytes)) return false;
        FUnreadBytes.clear();
    }
    return WriteFile(FIniFileName, FIni->SaveToBytes());
}

bool TStorage::FlushNoThrow() noexcept {
    // Catches ESettingsError and any other exception, reporting both as false.
    try {
        return WriteIni();
    } catch (...) {
        return false;
    }
}

void TStorage::Reload() {
    if (!FIni) return;
    // Writes the in-memory copy first, so changes whose earlier write failed get another try. If
    // this throws, OpenIni is not reached and the store is left unbound.
    ReleaseIni();
    OpenIni();
}

TStorage& Storage() {
    // Created lazily and unbound, so reads return their defaults until InitStorage runs.
    if (!gStorage) gStorage = std::make_unique<TStorage>();
    return *gStorage;
}

void InitStorage(const std::string& programName) {
    std::string base = platform::IncludeTrailingPathDelimiter(platform::AppSupportFolder());
    const std::string fileName = programName + ".ini";
    // Example: for program "P", an existing "<support>/P.ini" is used in place; otherwise the
    // store binds to "P.ini" inside the vendor sub-folder.
    if (!platform::FileExists(base + fileName)) {
        base += kVendorFolder;
        base += '/';
        // A failure shows up as the failed write of the file that follows.
        platform::ForceDirectories(base);
    }
    Storage().AssignFile(base + fileName);
}

void FinalizeStorage() noexcept {
    // After this, the next Storage() call builds a new, unbound store.
    gStorage.reset();  // the destructor writes the file
}

}  // namespace tessaline
