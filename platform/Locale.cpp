/*
 * Builds the process-wide locale record from the environment. For each category it picks a locale
 * name the way the C library does, opens it with newlocale and reads separators, the short date
 * pattern and month names through nl_langinfo_l, converted to UTF-8. Whatever is missing or
 * unusable keeps the English defaults. The record is created on first use of any accessor and is
 * replaced whole by SetLocale, which also bumps a generation counter so that caches can notice a
 * change. The strftime translation, the separator pick and the code page lookup are pure functions
 * of their text arguments.
 */
#include "platform/Locale.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/Encoding.h"
#include "platform/Text.h"

namespace tessaline::platform {

namespace {

// strftime conversions of a date format and their pattern equivalents.
struct StrftimeField {
    char conversion;
    const char* pattern;
};
// A conversion that is in neither table yields nothing, so "%a" or "%H" is dropped from the
// pattern.
constexpr StrftimeField kStrftimeFields[] = {
    {'d', "dd"},  {'e', "d"},    {'m', "MM"},         {'y', "yy"},       {'Y', "yyyy"}, {'b', "MMM"},
    {'h', "MMM"}, {'B', "MMMM"}, {'F', "yyyy-MM-dd"}, {'D', "MM/dd/yy"}, {'%', "%"},
};
// With glibc's "-" flag (no padding).
constexpr StrftimeField kUnpaddedFields[] = {{'d', "d"}, {'e', "d"}, {'m', "M"}};

// The unpadded table is only tried first, so "%-Y" still falls through to "yyyy".
const char* FieldPattern(char conversion, bool unpadded) {
    if (unpadded)
        for (const auto& f : kUnpaddedFields)
            if (f.conversion == conversion) return f.pattern;
    for (const auto& f : kStrftimeFields)
        if (f.conversion == conversion) return f.pattern;
    return nullptr;
}

// Code pages by language, and the Chinese territories that use the traditional one.
struct LanguageCodePage {
    const char* language;
    int codePage;
};
constexpr LanguageCodePage kLanguageCodePages[] = {
    {"ru", 1251}, {"uk", 1251}, {"bg", 1251}, {"sr", 1251}, {"pl", 1250}, {"cs", 1250},
    {"sk", 1250}, {"hu", 1250}, {"ro", 1250}, {"hr", 1250}, {"sl", 1250}, {"el", 1253},
    {"tr", 1254}, {"he", 1255}, {"ar", 1256}, {"lt", 1257}, {"lv", 1257}, {"et", 1257},
    {"vi", 1258}, {"th", 874},  {"ja", 932},  {"ko", 949},
};
// Territories are compared after AnsiCodePageForLocaleName lowercases the name.
constexpr const char* kTraditionalChineseTerritories[] = {"tw", "hk", "mo"};

// The locale name the C library would pick for a category.
std::string EnvLocaleName(const char* categoryVar) {
    // Empty variables are skipped, and "C" is the result when none is set.
    for (const char* var : {"LC_ALL", categoryVar, "LANG"}) {
        const char* v = std::getenv(var);
        if (v != nullptr && *v != '\0') return v;
    }
    return "C";
}

bool IsCLocale(const std::string& name) {
    // "C.UTF-8" and similar names count as the C locale.
    return name == "C" || name == "POSIX" || name.starts_with("C.");
}

// Reads locale strings of one category, converted from the locale's code set to UTF-8.
class LocaleReader {
  public:
    LocaleReader(int categoryMask, const std::string& name)
        : FLoc(newlocale(categoryMask | LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(0))) {
        // FCodeset stays empty when newlocale fails; Get returns before it is used.
        if (FLoc != static_cast<locale_t>(0)) FCodeset = nl_langinfo_l(CODESET, FLoc);
    }
    ~LocaleReader() {
        if (FLoc != static_cast<locale_t>(0)) freelocale(FLoc);
    }
    LocaleReader(const LocaleReader&) = delete;
    LocaleReader& operator=(const LocaleReader&) = delete;

    // nullopt when the locale is missing, the item is empty or does not convert.
    std::optional<std::string> Get(nl_item item) const {
        if (FLoc == static_cast<locale_t>(0)) return std::nullopt;
        const char* raw = nl_langinfo_l(item, FLoc);
        if (raw == nullptr || *raw == '\0') return std::nullopt;
        std::string_view bytes(raw);
        // ASCII text, or valid UTF-8 under a UTF-8 code set, is returned unchanged; any other text
        // goes through DecodeCharset.
        if (IsAscii(bytes) || (FCodeset == "UTF-8" && IsValidUtf8(bytes))) return std::string(bytes);
        return DecodeCharset(bytes, FCodeset);
    }

  private:
    locale_t FLoc;
    std::string FCodeset;
};

// One character, the only form the separators may take.
void SetSeparator(std::string& target, const std::optional<std::string>& value) {
    // CharCount counts code points, so a multi-byte no-break space counts as one character. An
    // empty or longer value keeps the current separator.
    if (value && CharCount(*value) == 1) target = *value;
}

LocaleInfo LocaleFromEnvironment() {
    LocaleInfo info = EnglishLocale();
    // Derived from the name alone, so it works even when the locale is not installed.
    info.AnsiCodePage = AnsiCodePageForLocaleName(EnvLocaleName("LC_CTYPE"));

    LocaleReader numeric(LC_NUMERIC_MASK, EnvLocaleName("LC_NUMERIC"));
    SetSeparator(info.DecimalSeparator, numeric.Get(RADIXCHAR));
    SetSeparator(info.ThousandSeparator, numeric.Get(THOUSEP));
    // For example, a locale with a "," decimal and no THOUSEP leaves the default "," in both
    // fields, so the thousands separator becomes ".".
    if (info.ThousandSeparator == info.DecimalSeparator)
        info.ThousandSeparator.assign(1, info.DecimalSeparator == "," ? '.' : ',');

    // The C locale's "%m/%d/%y" is no user's choice: it keeps the English "M/d/yyyy".
    const std::string timeName = EnvLocaleName("LC_TIME");
    LocaleReader time(LC_TIME_MASK, timeName);
    // In the C locale the English pattern is kept without asking the library.
    auto fmt = IsCLocale(timeName) ? std::nullopt : time.Get(D_FMT);
    if (fmt) {
        std::string pattern = ShortDateFormatFromStrftime(*fmt);
        // A format made only of dropped conversions gives an empty pattern and changes nothing.
        if (!pattern.empty()) {
            info.ShortDateFormat = pattern;
            info.DateSeparator = DateSeparatorOf(pattern);
        }
    }
    // Each month name that is missing or fails to convert keeps its English value.
    for (int i = 0; i < 12; ++i) {
        if (auto name = time.Get(static_cast<nl_item>(ABMON_1 + i))) info.ShortMonthNames[i] = *name;
        if (auto name = time.Get(static_cast<nl_item>(MON_1 + i))) info.LongMonthNames[i] = *name;
    }
    return info;
}

struct LocaleState {
    LocaleInfo info;
    uint64_t generation = 1;
};

LocaleState& State() {
    // The environment is read on the first call to any accessor, not at program start.
    static LocaleState state{LocaleFromEnvironment()};
    return state;
}

}  // namespace

LocaleInfo EnglishLocale() {
    LocaleInfo info;
    for (size_t i = 0; i < 12; ++i) {
        info.ShortMonthNames[i] = kEnglishShortMonthNames[i];
        info.LongMonthNames[i] = kEnglishLongMonthNames[i];
    }
    return info;
}

const LocaleInfo& CurrentLocale() {
    return State().info;
}

void SetLocale(const LocaleInfo& info) {
    LocaleState& state = State();
    state.info = info;
    ++state.generation;
}

void InitLocaleFromEnvironment() {
    SetLocale(LocaleFromEnvironment());
}

uint64_t LocaleGeneration() {
    return State().generation;
}

std::string ShortDateFormatFromStrftime(std::string_view fmt) {
    std::string out;
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != '%') {
            out += fmt[i];
            continue;
        }
        bool unpadded = false;
        // Flags, width and the E/O modifiers carry no date field of their own.
        while (i + 1 < fmt.size() && std::string_view("-_0^#EO").find(fmt[i + 1]) != std::string_view::npos) {
            unpadded = unpadded || fmt[i + 1] == '-';
            ++i;
        }
        // A trailing "%", or a "%" followed only by flags, adds nothing.
        if (i + 1 >= fmt.size()) break;
        ++i;
        if (const char* pattern = FieldPattern(fmt[i], unpadded)) out += pattern;
    }
    return out;
}

std::string DateSeparatorOf(std::string_view shortDateFormat) {
    for (char c : shortDateFormat) {
        bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        unsigned char u = static_cast<unsigned char>(c);
        // Only printable ASCII bytes 33 to 126 qualify, so spaces and UTF-8 bytes are passed over:
        // "yyyy-MM-dd" gives "-".
        if (u > 32 && u < 127 && !letterOrDigit) return std::string(1, c);
    }
    return "/";
}

int AnsiCodePageForLocaleName(std::string_view localeName) {
    std::string name = LowerAscii(localeName);
    // The language runs up to the first "_", "." or "@". For example, "zh_TW.Big5" gives language
    // "zh" and territory "tw", hence 950; a bare "zh" gives 936, and "C" gives 1252.
    size_t langEnd = name.find_first_of("_.@");
    std::string language = name.substr(0, langEnd);
    std::string territory;
    if (langEnd != std::string::npos && name[langEnd] == '_') {
        size_t terrEnd = name.find_first_of(".@", langEnd);
        territory = name.substr(langEnd + 1,
                                terrEnd == std::string::npos ? std::string::npos : terrEnd - langEnd - 1);
    }
    if (language == "zh") {
        for (const char* t : kTraditionalChineseTerritories)
            if (territory == t) return 950;
        return 936;
    }
    for (const auto& entry : kLanguageCodePages)
        if (language == entry.language) return entry.codePage;
    return 1252;
}

}  // namespace tessaline::platform
