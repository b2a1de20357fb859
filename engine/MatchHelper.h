// Phrase matching: does a text equal, contain or start with one of a list of phrases?
// Punctuation, currency signs and blanks are ignored; letter case does not matter.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessaline {

class TMatchHelper {
  public:
    static bool Match(std::string_view s, const std::string& MatchesAsString, bool HasToBeExact,
                      bool HastoStartWith, const std::string& ExtraValue);
    // ExcludeList may be null. Returns the index of the longest matching item, -1 when none.
    static int MatchList(const std::vector<std::string>& list, const std::string& MatchesAsString,
                         bool HasToBeExact, bool HastoStartWith, const std::string& ExtraValue,
                         std::vector<std::string>* ExcludeList, const std::string& NegativeMatch,
                         bool NegativeMatchStart, bool dry);
};

}  // namespace tessaline
