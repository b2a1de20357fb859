#include "engine/MatchHelper.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "platform/Encoding.h"
#include "platform/Text.h"

namespace tessaline {

namespace match_detail {

// How many leading bytes of a normalised text are known without normalising it: the
// "PAYMENT S" rule only adds a byte after the seven of "PAYMENT".
constexpr size_t kKnownPrefix = 7;

struct PhraseList {
    std::vector<std::string> phrases;
    // First bytes of the phrases; false when an empty phrase (which matches an empty
    // text exactly) makes the check unusable.
    bool firstsKnown = true;
    bool firsts[256] = {};
    // Each phrase's first bytes (up to seven) in one word, in the phrases' order, so a
    // text's known prefix is held against a phrase in one comparison.
    struct Start {
        uint64_t bytes = 0;
        size_t size = 0;
    };
    std::vector<Start> starts;
};

}  // namespace match_detail

namespace {

using match_detail::kKnownPrefix;
using match_detail::PhraseList;

// The word whose first `k` bytes (in memory order) are all ones, the others zero; by k.
constexpr auto kFirstBytes = [] {
    std::array<uint64_t, 9> masks{};
    for (size_t k = 0; k <= 8; ++k) {
        std::array<unsigned char, 8> bytes{};
        for (size_t i = 0; i < k; ++i) bytes[i] = 0xFF;
        masks[k] = std::bit_cast<uint64_t>(bytes);
    }
    return masks;
}();

namespace pt = platform;

// Upper-casing that follows the locale; ASCII texts skip the Unicode mapping.
std::string UpperLocale(std::string_view s) {
    if (pt::IsAscii(s)) return pt::UpperAscii(s);
    return pt::UpperUnicode(s);
}

// Characters a text loses before matching: "(", ")", ":", "/", "$", "€", "£", "¥", "Â",
// "™", "®", "*", "&", the backslash, "|", ".", "=", "#". Only the capital "Â" is among them.
constexpr std::string_view kIgnoredAscii = "():/$*&\\|.=#";
// The same as a table, tested once per byte of every text.
constexpr auto kIsIgnoredAscii = [] {
    std::array<bool, 256> table{};
    for (char c : kIgnoredAscii) table[static_cast<unsigned char>(c)] = true;
    return table;
}();
bool IgnoredAscii(char c) {
    return kIsIgnoredAscii[static_cast<unsigned char>(c)];
}
constexpr std::string_view kIgnoredWide[] = {
    "\u20AC" /* € */, "\u00A3" /* £ */, "\u00A5" /* ¥ */,
    "\u00C2" /* Â */, "\u2122" /* ™ */, "\u00AE" /* ® */,
};

// Length of the ignored character starting at s[i], 0 when none starts there.
size_t IgnoredAt(std::string_view s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return IgnoredAscii(static_cast<char>(c));
    for (std::string_view ch : kIgnoredWide)
        if (s.compare(i, ch.size(), ch) == 0) return ch.size();
    return 0;
}

// The text as every comparison sees it: ignored characters gone, "PAYMENT S" kept apart
// as "PAYMENT_S", blanks gone, upper case. Written into `out`, whose buffer is reused.
void NormaliseText(std::string_view s, std::string& out) {
    out.clear();
    if (pt::IsAscii(s)) {
        // One pass: drop ignored characters, upper-case; blanks go after the replacement.
        for (char c : s) {
            if (IgnoredAscii(c)) continue;
            out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
        }
    } else {
        std::string kept;
        kept.reserve(s.size());
        for (size_t i = 0; i < s.size();) {
            if (size_t n = IgnoredAt(s, i)) {
                i += n;
                continue;
            }
            kept.push_back(s[i++]);
        }
        // Upper-casing first lets the case-insensitive replacement become an exact one.
        out = UpperLocale(kept);
    }
    if (out.find("PAYMENT S") != std::string::npos) out = pt::ReplaceAll(out, "PAYMENT S", "PAYMENT_S");
    size_t w = 0;
    for (char c : out)
        if (c != ' ') out[w++] = c;
    out.resize(w);
}

// Comma-separated phrases, each optionally in double quotes ("" inside stands for one).
// A comma at the very end adds an empty phrase.
std::vector<std::string> SplitPhrases(std::string_view list) {
    std::vector<std::string> out;
    size_t i = 0;
    const size_t n = list.size();
    while (i < n) {
        std::string phrase;
        if (list[i] == '"') {
            ++i;
            while (i < n) {
                if (list[i] == '"') {
                    if (i + 1 < n && list[i + 1] == '"') {
                        phrase.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                phrase.push_back(list[i++]);
            }
        } else {
            while (i < n && list[i] != ',') phrase.push_back(list[i++]);
        }
        out.push_back(std::move(phrase));
        if (i < n && list[i] == ',') {
            if (i + 1 == n) out.emplace_back();
            ++i;
        }
    }
    return out;
}

std::vector<std::string> ParsePhraseList(std::string_view list) {
    std::string upper = UpperLocale(list);
    std::string cleaned;
    cleaned.reserve(upper.size());
    for (char c : upper)
        if (c != ' ' && c != '.') cleaned.push_back(c);
    return SplitPhrases(cleaned);
}

PhraseList MakePhraseList(std::string_view list) {
    PhraseList out;
    out.phrases = ParsePhraseList(list);
    for (const std::string& p : out.phrases) {
        if (p.empty())
            out.firstsKnown = false;
        else
            out.firsts[static_cast<unsigned char>(p[0])] = true;
        PhraseList::Start start;
        start.size = std::min(p.size(), kKnownPrefix);
        std::memcpy(&start.bytes, p.data(), start.size);
        out.starts.push_back(start);
    }
    return out;
}

// Callers pass a handful of fixed lists once per transaction: parse each list once.
// One cache per thread keeps Match free of locks; it is emptied when it grows too big.
const PhraseList& CachedPhrases(const std::string& list) {
    constexpr size_t kMaxLists = 256;
    using Cache = std::unordered_map<std::string, PhraseList>;
    thread_local Cache cache;
    thread_local const Cache::value_type* last = nullptr;  // callers repeat one list in a row
    if (last && last->first == list) return last->second;
    auto it = cache.find(list);
    if (it == cache.end()) {
        if (cache.size() >= kMaxLists) {
            cache.clear();
            last = nullptr;
        }
        it = cache.emplace(list, MakePhraseList(list)).first;
    }
    last = &*it;
    return it->second;
}

// The first bytes of a normalised text, read off the text itself. Characters are upper-
// cased one by one, so the ASCII ones before the first other character normalise alone;
// from that one on (`cut`), what follows is not known.
struct KnownPrefix {
    char bytes[kKnownPrefix];
    size_t size = 0;
    bool cut = false;  // else: the whole normalised text when shorter than kKnownPrefix
};

// Reading stops at a first byte that starts no phrase of `list` (SomePhraseMayStart turns
// the text away on that byte alone).
KnownPrefix NormalisedPrefix(std::string_view s, const PhraseList& list) {
    KnownPrefix p;
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            p.cut = true;
            break;
        }
        if (c == ' ' || IgnoredAscii(c)) continue;
        p.bytes[p.size++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (p.size == kKnownPrefix || (p.size == 1 && !list.firsts[static_cast<unsigned char>(p.bytes[0])]))
            break;
    }
    return p;
}

// A text that equals or starts with a phrase starts with the phrase's leading bytes.
bool SomePhraseMayStart(const PhraseList& list, const KnownPrefix& prefix) {
    if (prefix.size == 0) return prefix.cut;
    if (!list.firsts[static_cast<unsigned char>(prefix.bytes[0])]) return false;
    uint64_t known = 0;
    std::memcpy(&known, prefix.bytes, prefix.size);
    for (const PhraseList::Start& p : list.starts) {
        size_t k = p.size;
        if (prefix.cut)
            k = std::min(k, prefix.size);
        else if (prefix.size < k)
            continue;  // the text is shorter than the phrase
        if (((known ^ p.bytes) & kFirstBytes[k]) == 0) return true;
    }
    return false;
}

bool PhraseMatches(std::string_view text, std::string_view phrase, bool exact, bool startWith) {
    if (exact) return text == phrase;
    if (phrase.empty()) return false;  // an empty phrase is found nowhere
    size_t at = text.find(phrase);
    if (at == std::string_view::npos) return false;
    return !startWith || at == 0;
}

// MatchPrepared past its first test, out of line so that a text turned away there costs
// no more than that test.
[[gnu::noinline]] bool MatchNormalised(std::string_view s, const PhraseList& list, bool HasToBeExact,
                                       bool HastoStartWith, const std::string& ExtraValue) {
    thread_local std::string text;  // reused: one normalised text at a time
    NormaliseText(s, text);
    for (const std::string& phrase : list.phrases)
        if (PhraseMatches(text, phrase, HasToBeExact, HastoStartWith)) return true;

    // The extra phrase is only upper-cased: its blanks and dots stay.
    if (ExtraValue.empty()) return false;
    const std::string extra = pt::UpperAscii(ExtraValue);
    for (const std::string& phrase : list.phrases)
        if (pt::SameTextUnicode(phrase, extra)) return false;  // already tried
    return PhraseMatches(text, extra, HasToBeExact, HastoStartWith);
}

bool MatchPrepared(std::string_view s, const PhraseList& list, bool HasToBeExact, bool HastoStartWith,
                   const std::string& ExtraValue) {
    // A match at the start needs the text's first kept letters to start some phrase: most
    // texts are turned away here without being normalised.
    if ((HastoStartWith || HasToBeExact) && ExtraValue.empty() && list.firstsKnown) {
        if (!SomePhraseMayStart(list, NormalisedPrefix(s, list))) return false;
    }
    return MatchNormalised(s, list, HasToBeExact, HastoStartWith, ExtraValue);
}

}  // namespace

TPhraseList::TPhraseList(std::string_view MatchesAsString)
    : FList(std::make_unique<const PhraseList>(MakePhraseList(MatchesAsString))) {}

TPhraseList::~TPhraseList() = default;

bool TMatchHelper::Match(std::string_view s, const std::string& MatchesAsString, bool HasToBeExact,
                         bool HastoStartWith, const std::string& ExtraValue) {
    return MatchPrepared(s, CachedPhrases(MatchesAsString), HasToBeExact, HastoStartWith, ExtraValue);
}

bool TMatchHelper::Match(std::string_view s, const TPhraseList& Matches, bool HasToBeExact,
                         bool HastoStartWith, const std::string& ExtraValue) {
    return MatchPrepared(s, *Matches.FList, HasToBeExact, HastoStartWith, ExtraValue);
}

int TMatchHelper::MatchList(const std::vector<std::string>& list, const std::string& MatchesAsString,
                            bool HasToBeExact, bool HastoStartWith, const std::string& ExtraValue,
                            std::vector<std::string>* ExcludeList, const std::string& NegativeMatch,
                            bool NegativeMatchStart, bool dry) {
    int winner = -1;
    std::string winnerText;
    size_t winnerLength = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        std::string item = pt::UpperAscii(pt::UpperUnicode(list[i]));
        if (ExcludeList) {
            bool excluded = false;
            for (const std::string& ex : *ExcludeList)
                if (pt::SameTextUnicode(ex, item)) {
                    excluded = true;
                    break;
                }
            if (excluded) continue;
        }
        const size_t length = pt::CharCount(item);
        if (winner >= 0 && length <= winnerLength) continue;  // the earliest of equals wins
        if (!NegativeMatch.empty() && Match(item, NegativeMatch, false, NegativeMatchStart, "")) continue;
        if (Match(item, MatchesAsString, HasToBeExact, HastoStartWith, ExtraValue)) {
            winner = static_cast<int>(i);
            winnerText = std::move(item);
            winnerLength = length;
        }
    }
    if (winner >= 0 && ExcludeList && !winnerText.empty() && !dry) ExcludeList->push_back(winnerText);
    return winner;
}

}  // namespace tessaline
