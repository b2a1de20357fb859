/*
 * Holds an INI document in memory. Sections and entries sit in vectors in file order, and each
 * vector has a case-folded name index holding positions, so lookups ignore letter case while
 * saving keeps order and spelling. LoadFromBytes decodes the bytes and parses them line by line,
 * and SaveToBytes writes UTF-8 with a byte-order mark and LF line ends. The typed Read and Write
 * functions convert through text: integers accept a 0x hex form, and dates use the current
 * locale's short date format. Erasing an entry or a section shifts later positions, so every index
 * above it is decremented.
 */
#include "app/core/IniDocument.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/DateValue.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/Locale.h"
#include "platform/Text.h"
#include "platform/TextFile.h"

namespace tessaline {

namespace {

// The byte-order mark SaveToBytes writes before the text.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// A carriage return or line feed would end the line early and let the rest read as a
// key or a section of its own.
std::string OneLine(std::string_view s) {
    // "a\nb" becomes "a b": the line breaks become spaces, so the text stays one value on one
    // line.
    std::string out(s);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsAsciiAlnum(char c) {
    return IsAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Splits date text into runs of digits and runs of letters (bytes above 127 count as
// letters, so month names in any script stay whole); everything else separates.
std::vector<std::string> DateTokens(std::string_view s) {
    std::vector<std::string> tokens;
    // 1 for digits, 2 for letters, 0 for separators. For example "7 x 12ab" gives "7", "x", "12",
    // "ab".
    auto kind = [](char c) {
        if (IsAsciiDigit(c)) return 1;
        if (IsAsciiAlnum(c) || static_cast<unsigned char>(c) >= 0x80) return 2;
        return 0;
    };
    size_t i = 0;
    while (i < s.size()) {
        int k = kind(s[i]);
        if (k == 0) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < s.size() && kind(s[j]) == k) ++j;
        tokens.emplace_back(s.substr(i, j - i));
        i = j;
    }
    return tokens;
}

// Returns 1 to 12, or 0 when no name matches. Empty locale names are skipped so they never match.
int MonthFromName(std::string_view name, const platform::LocaleInfo& loc) {
    for (int m = 0; m < 12; ++m) {
        if ((!loc.ShortMonthNames[m].empty() && platform::SameTextUnicode(name, loc.ShortMonthNames[m])) ||
            (!loc.LongMonthNames[m].empty() && platform::SameTextUnicode(name, loc.LongMonthNames[m])))
            return m + 1;
    }
    return 0;
}

}  // namespace

bool IniTextToInt(std::string_view text, int32_t& value) {
    // Requires at least one digit after "0x", so "0x" alone goes to the decimal parse. A hex value
    // above 0xFFFFFFFF is rejected, and 0xFFFFFFFF wraps to -1.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        uint64_t v = 0;
        for (char c : text.substr(2)) {
            int d = HexDigit(c);
            if (d < 0) return false;
            v = v * 16 + static_cast<uint64_t>(d);
            if (v > 0xFFFFFFFFull) return false;
        }
        value = static_cast<int32_t>(static_cast<uint32_t>(v));
        return true;
    }
    return platform::TryStrToInt(text, value);
}

bool TryStrToDateShort(std::string_view text, double& value) {
    const platform::LocaleInfo& loc = platform::CurrentLocale();
    // The order is the one of the first day, month or year letter of the format.
    char order = 'm';
    // OR-ing with 0x20 lowercases ASCII letters. "yyyy-MM-dd" gives 'y', and a format with no d, m
    // or y letter leaves 'm'.
    for (char c : loc.ShortDateFormat) {
        char l = static_cast<char>(c | 0x20);
        if (l == 'd' || l == 'm' || l == 'y') {
            order = l;
            break;
        }
    }
    std::vector<std::string> tokens = DateTokens(text);
    // Only day-month or day-month-year texts are accepted: two or three tokens.
    if (tokens.size() < 2 || tokens.size() > 3) return false;

    // Positions of day, month and year among the tokens; -1 = not given.
    int di, mi, yi;
    if (order == 'y') {
        // With year-first order and two tokens, yi is -1, so the month is token 0 and the day is
        // token 1.
        yi = tokens.size() == 3 ? 0 : -1;
        mi = yi + 1;
        di = yi + 2;
    } else if (order == 'd') {
        di = 0, mi = 1, yi = tokens.size() == 3 ? 2 : -1;
    } else {
        mi = 0, di = 1, yi = tokens.size() == 3 ? 2 : -1;
    }

    auto number = [](const std::string& t, int& n) {
        // Limiting a token to 9 digits keeps it within int range. A token that starts with a digit
        // is all digits, because DateTokens splits digit runs from letter runs.
        return !t.empty() && IsAsciiDigit(t[0]) && t.size() <= 9 && platform::TryStrToInt(t, n);
    };
    // A date without a year takes the current year.
    int day = 0, month = 0, year = platform::CurrentYear();
    if (!number(tokens[di], day)) return false;
    if (!number(tokens[mi], month)) {
        month = MonthFromName(tokens[mi], loc);
        if (month == 0) return false;
    }
    if (yi >= 0) {
        if (!number(tokens[yi], year)) return false;
        // A year of one or two digits lands in the century window that starts 50 years before now.
        // For a base of 1980, "85" gives 1985, while "12" gives 1912, which is below the base, so
        // it becomes 2012.
        if (tokens[yi].size() <= 2) {
            int base = platform::CurrentYear() - 50;
            year += base / 100 * 100;
            if (year < base) year += 100;
        }
    }
    // Day, month and year are checked together here, so a day past the month's end fails the whole
    // parse.
    return platform::TryEncodeDate(year, month, day, value);
}

// ---- the document

TIniDocument::Section* TIniDocument::FindSection(std::string_view section) {
    auto it = FSectionIndex.find(platform::FoldCase(section));
    // The pointer goes into FSections and is invalidated by AddSection adding a section or by
    // EraseSection.
    return it == FSectionIndex.end() ? nullptr : &FSections[it->second];
}

const TIniDocument::Section* TIniDocument::FindSection(std::string_view section) const {
    return const_cast<TIniDocument*>(this)->FindSection(section);
}

TIniDocument::Section& TIniDocument::AddSection(std::string_view name) {
    // An existing section is returned unchanged and keeps the spelling it was first added with.
    auto [it, added] = FSectionIndex.try_emplace(platform::FoldCase(name), FSections.size());
    if (added) FSections.push_back(Section{std::string(name), {}, {}});
    return FSections[it->second];
}

TIniDocument::Entry* TIniDocument::FindEntry(Section& s, std::string_view key) {
    auto it = s.Keys.find(platform::FoldCase(key));
    return it == s.Keys.end() ? nullptr : &s.Entries[it->second];
}

const TIniDocument::Entry* TIniDocument::FindEntry(const Section& s, std::string_view key) {
    return FindEntry(const_cast<Section&>(s), key);
}

// Null when either the section or the key is missing.
const std::string* TIniDocument::FindValue(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s) return nullptr;
    const Entry* e = FindEntry(*s, key);
    return e ? &e->Value : nullptr;
}

bool TIniDocument::LoadFromBytes(std::string_view bytes) {
    // Cleared first, so a failed load leaves an empty document.
    Clear();
    // Read as a statement is: a byte-order mark decides, else strict UTF-8, else the ANSI code page.
    platform::TextFile file;
    // Bytes that cannot be decoded count as a failure, unless there are no bytes, which loads as
    // an empty document.
    if (file.Decode(bytes, platform::AnsiCodePage()) != platform::TextLoad::Ok) return bytes.empty();
    // Any control character other than tab marks the input as not text. anyText records whether
    // any line was neither blank nor a comment.
    bool text = true, anyText = false;
    Section* current = nullptr;
    platform::LineCursor lines = file.Lines();
    for (std::string_view raw; lines.Next(raw);) {
        for (unsigned char c : raw)
            if (c < 0x20 && c != '\t') text = false;
        std::string line = platform::Trim(raw);
        if (line.empty() || line[0] == ';') continue;
        anyText = true;
        // "[]" makes a section with an empty name. A repeated header merges into the first section
        // of that name.
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            current = &AddSection(std::string_view(line).substr(1, line.size() - 2));
            continue;
        }
        size_t eq = line.find('=');
        // Lines before the first section and lines without '=' are ignored, but they still count
        // as text. A file made only of such lines fails the check at the end.
        if (!current || eq == std::string::npos) continue;
        std::string key = platform::Trim(std::string_view(line).substr(0, eq));
        if (key.empty()) continue;
        // For a key repeated in one section, the first value is kept, while WriteString
        // overwrites.
        auto [it, added] = current->Keys.try_emplace(platform::FoldCase(key), current->Entries.size());
        if (added)
            current->Entries.push_back(
                Entry{std::move(key), platform::Trim(std::string_view(line).substr(eq + 1))});
    }
    // Fails for binary-looking input, and for content lines with no section header.
    return text && (!anyText || !FSections.empty());
}

std::string TIniDocument::SaveToBytes() const {
    std::string out(kUtf8Bom);
    for (const Section& s : FSections) {
        out += '[';
        out += s.Name;
        out += "]\n";
        for (const Entry& e : s.Entries) {
            out += e.Key;
            out += '=';
            out += e.Value;
            out += '\n';
        }
        // A blank line follows each section.
        out += '\n';
    }
    return out;
}

bool TIniDocument::SectionExists(std::string_view section) const {
    return FindSection(section) != nullptr;
}

bool TIniDocument::ValueExists(std::string_view section, std::string_view key) const {
    return FindValue(section, key) != nullptr;
}

std::string TIniDocument::ReadString(std::string_view section, std::string_view key,
                                     std::string_view def) const {
    const std::string* v = FindValue(section, key);
    return v ? *v : std::string(def);
}

int32_t TIniDocument::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
    const std::string* v = FindValue(section, key);
    int32_t result;
    // A missing key or text that is not a number gives def.
    return v && IniTextToInt(*v, result) ? result : def;
}

bool TIniDocument::ReadBool(std::string_view section, std::string_view key, bool def) const {
    // Any nonzero integer reads as true; "yes" is no number, so it gives def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TIniDocument::ReadDate(std::string_view section, std::string_view key, double def) const {
    const std::string* v = FindValue(section, key);
    double result;
    // An empty value gives def.
    return v && !v->empty() && TryStrToDateShort(*v, result) ? result : def;
}

double TIniDocument::ReadFloat(std::string_view section, std::string_view key, double def) const {
    const std::string* v = FindValue(section, key);
    double result;
    return v && !v->empty() && platform::TryStrToFloat(*v, result) ? result : def;
}

void TIniDocument::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // Line breaks are removed from section, key and value, so reading the saved bytes back gives
    // the same structure.
    Section& s = AddSection(OneLine(section));
    std::string k = OneLine(key);
    std::string v = OneLine(value);
    auto [it, added] = s.Keys.try_emplace(platform::FoldCase(k), s.Entries.size());
    if (added) {
        s.Entries.push_back(Entry{std::move(k), std::move(v)});
        return;
    }
    Entry& e = s.Entries[it->second];
    e.Key = std::move(k);  // the latest spelling of the name is the one written
    e.Value = std::move(v);
}

void TIniDocument::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, platform::IntToStr(value));
}

void TIniDocument::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TIniDocument::WriteDate(std::string_view section, std::string_view key, double value) {
    // Written in the locale's short date format, so ReadDate reads it back only under a locale
    // that parses it the same way.
    WriteString(section, key, platform::FormatDateTime(platform::CurrentLocale().ShortDateFormat, value));
}

void TIniDocument::WriteFloat(std::string_view section, std::string_view key, double value) {
    WriteString(section, key, platform::FloatToStr(value));
}

void TIniDocument::DeleteKey(std::string_view section, std::string_view key) {
    Section* s = FindSection(section);
    // A missing section or key does nothing.
    if (!s) return;
    auto it = s->Keys.find(platform::FoldCase(key));
    if (it == s->Keys.end()) return;
    const size_t at = it->second;
    s->Keys.erase(it);
    s->Entries.erase(s->Entries.begin() + static_cast<std::ptrdiff_t>(at));
    // Removing position 1 of three entries moves the key at position 2 down to 1, so the index
    // matches the vector again.
    for (auto& [name, index] : s->Keys)
        if (index > at) --index;
}

void TIniDocument::EraseSection(std::string_view section) {
    auto it = FSectionIndex.find(platform::FoldCase(section));
    if (it == FSectionIndex.end()) return;
    const size_t at = it->second;
    FSectionIndex.erase(it);
    FSections.erase(FSections.begin() + static_cast<std::ptrdiff_t>(at));
    // The same shift for sections; any Section pointer taken earlier no longer points to the right
    // section.
    for (auto& [name, index] : FSectionIndex)
        if (index > at) --index;
}

}  // namespace tessaline
