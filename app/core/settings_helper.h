// The settings store: one INI file per program name in the user's Application Support
// folder, one process-wide store object. Scalar values live in section "main"; a string
// list stored under key K keeps its count under K in "main" and its items under the keys
// 0, 1, ... of section "main_K". Every write rewrites the whole file before it returns.
//
// Failures: a file that exists but cannot be read, and a file that cannot be written,
// raise ESettingsError from the call that did it (AssignFile, InitStorage, Reload, Flush
// and every write). The file on disk is replaced atomically, so a failed write leaves the
// previous file whole. FlushNoThrow and FinalizeStorage never raise.
//
// A failed write is reported once: a later write that fails for the same reason is
// silent (the change stays in memory), until a write succeeds again. So a folder that
// cannot be written, or a file the user made read-only (read, and never replaced), gives
// one report at start, not one per change. A file whose contents are no settings text is
// copied to "<file>.bad" (one copy, replaced next time) before the first write replaces it.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/IniDocument.h"

namespace tessaline {

using TDateTime = double;  // days since 30 Dec 1899, time as fraction

class ESettingsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TStorage {
  public:
    TStorage() = default;
    // Writes the file one last time (errors are swallowed here).
    ~TStorage();
    TStorage(const TStorage&) = delete;
    TStorage& operator=(const TStorage&) = delete;

    // Binds the store to a file: reads it when it exists, then writes it at once, so it
    // exists afterwards (a new one holds only the byte-order mark).
    void AssignFile(const std::string& aFileName);
    std::string FileName() const { return FIniFileName; }
    // The folder of the file, with a trailing "/"; empty while unbound.
    std::string StorageFolder() const;
    bool Bound() const { return FIni != nullptr; }

    // While unbound, reads give `value`, writes do nothing.
    std::string ReadString(const std::string& key, const std::string& value) const;
    int32_t ReadInteger(const std::string& key, int32_t value) const;
    bool ReadBoolean(const std::string& key, bool value) const;
    TDateTime ReadDate(const std::string& key, TDateTime value) const;
    double ReadFloat(const std::string& key, double value) const;

    void WriteString(const std::string& key, const std::string& value);
    void WriteInteger(const std::string& key, int32_t value);
    void WriteBoolean(const std::string& key, bool value);
    void WriteDate(const std::string& key, TDateTime value);
    void WriteFloat(const std::string& key, double value);

    // Replaces the caller's list (left untouched while unbound).
    void ReadStringList(const std::string& key, std::vector<std::string>& value) const;
    // An empty list removes the count and the list's section.
    void WriteStringList(const std::string& key, const std::vector<std::string>& value);

    bool ValueStored(const std::string& key) const;
    void DeleteValue(const std::string& key);

    // Writes the whole file (temporary file, then rename); raises ESettingsError on failure.
    void Flush();
    // The same, reporting failure as false (also one reported before).
    bool FlushNoThrow() noexcept;
    // Writes the file, then reads it again from disk. Does nothing while unbound.
    void Reload();

  private:
    // While bound: applies one change to the in-memory copy, then writes the file.
    template <class F>
    void Change(F&& change) {
        if (!FIni) return;
        change(*FIni);
        Flush();
    }
    // Writes the file and frees the in-memory copy; the copy is freed even when the write
    // fails (the error is raised afterwards).
    void ReleaseIni();
    // Reads FIniFileName into a new in-memory copy.
    void OpenIni();
    // Flush(), telling whether the file was written.
    bool WriteIni();
    // Replaces the file at `path`. A failure raises ESettingsError, unless it is the one
    // reported last: then the result is false.
    bool WriteFile(const std::string& path, const std::string& bytes);

    std::string FIniFileName;
    std::unique_ptr<TIniDocument> FIni;
    int FReportedError = 0;    // why the last reported write failed (an errno value)
    std::string FUnreadBytes;  // contents that were no settings text, until kept aside
};

// The one store object, created unbound on first use.
TStorage& Storage();
// Binds the store to "<programName>.ini": directly in the Application Support folder when
// a file of that name is already there, else in its "Kestrava" sub-folder (created with
// its parents).
void InitStorage(const std::string& programName);
// Program end (and tests): flushes and frees the store, swallowing write errors. The next
// Storage() call creates a fresh, unbound store.
void FinalizeStorage() noexcept;

}  // namespace tessaline
