// An INI file held in memory. Sections and keys keep the order in which they first
// appeared (a rewritten key keeps its place); names match without regard to case.
// Values are kept as text; the typed reads and writes convert the way the settings file
// has always stored them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tessaline {

class TIniDocument {
  public:
    // Replaces the contents with the parsed file bytes. A byte-order mark decides the
    // encoding; without one the bytes are read as UTF-8, and as the ANSI code page when
    // they are not valid UTF-8. Lines are trimmed; blank lines, ";" comments, lines
    // without "=" and values before the first section are ignored. A repeated section
    // is merged into the first one; of a repeated key the first value counts.
    // Returns false when the bytes are no settings text (they do not decode, hold control
    // characters other than tabs and line ends, or hold text but no section); what could be
    // read is kept all the same.
    bool LoadFromBytes(std::string_view bytes);
    // UTF-8 with byte-order mark; per section "[name]", its "key=value" lines and one
    // empty line; every line ends with a line feed.
    std::string SaveToBytes() const;
    void Clear() {
        FSections.clear();
        FSectionIndex.clear();
    }

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;

    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // Decimal, or hexadecimal after "0x"/"0X"; anything else gives `def`.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    // Any non-zero integer is true.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    // The locale's short date format; empty or unreadable text gives `def`.
    double ReadDate(std::string_view section, std::string_view key, double def) const;
    // The locale's decimal separator; empty or unreadable text gives `def`.
    double ReadFloat(std::string_view section, std::string_view key, double def) const;

    // Every carriage return and line feed in the section, key or value is stored as one
    // blank, so no written text can start a line of its own in the file.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);    // "1" / "0"
    void WriteDate(std::string_view section, std::string_view key, double value);  // short date
    void WriteFloat(std::string_view section, std::string_view key, double value);

    void DeleteKey(std::string_view section, std::string_view key);
    void EraseSection(std::string_view section);

  private:
    // Both levels are indexed by the folded name, so reading a file of n keys takes time
    // linear in n; the vectors keep the order of first appearance.
    using NameIndex = std::unordered_map<std::string, size_t>;
    struct Entry {
        std::string Key, Value;
    };
    struct Section {
        std::string Name;
        std::vector<Entry> Entries;
        NameIndex Keys;
    };

    Section* FindSection(std::string_view section);
    const Section* FindSection(std::string_view section) const;
    Section& AddSection(std::string_view name);
    static Entry* FindEntry(Section& s, std::string_view key);
    static const Entry* FindEntry(const Section& s, std::string_view key);
    const std::string* FindValue(std::string_view section, std::string_view key) const;

    std::vector<Section> FSections;
    NameIndex FSectionIndex;
};

// Integer text as the settings file holds it: decimal, or "0x" followed by up to eight
// hexadecimal digits (wrapping into the negative range like a 32-bit register).
bool IniTextToInt(std::string_view text, int32_t& value);
// A date in the locale's short date format: day, month and year in the order the format
// names them (a month may be given by name), separated by any non-alphanumeric
// characters; a missing year is the current one, a two-digit year falls within fifty
// years of it. The result has no time part.
bool TryStrToDateShort(std::string_view text, double& value);

}  // namespace tessaline
