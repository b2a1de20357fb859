// Phrase matching: does a text equal, contain or start with one of a list of phrases?
// Punctuation, currency signs and blanks are ignored; letter case does not matter.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline {

namespace match_detail {
struct PhraseList;
}

// A phrase list parsed once, for a fixed list that many texts are matched against. Match
// given the list's text finds its parsed form again by comparing the whole text.
class TPhraseList {
  public:
    explicit TPhraseList(std::string_view MatchesAsString);
    ~TPhraseList();
    TPhraseList(const TPhraseList&) = delete;
    TPhraseList& operator=(const TPhraseList&) = delete;

  private:
    friend class TMatchHelper;
    std::unique_ptr<const match_detail::PhraseList> FList;
};

class TMatchHelper {
  public:
    static bool Match(std::string_view s, const std::string& MatchesAsString, bool HasToBeExact,
                      bool HastoStartWith, const std::string& ExtraValue);
    static bool Match(std::string_view s, const TPhraseList& Matches, bool HasToBeExact, bool HastoStartWith,
                      const std::string& ExtraValue);
    // ExcludeList may be null. Returns the index of the longest matching item, -1 when none.
    static int MatchList(const std::vector<std::string>& list, const std::string& MatchesAsString,
                         bool HasToBeExact, bool HastoStartWith, const std::string& ExtraValue,
                         std::vector<std::string>* ExcludeList, const std::string& NegativeMatch,
                         bool NegativeMatchStart, bool dry);
};

}  // namespace tessaline
