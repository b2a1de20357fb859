/*
 * Implements the small text helpers declared alongside: a decimal FNV-1a string hash, an integer
 * maximum, a choice between two strings, and a separator join that can transform each item.
 */
#include "engine/utils_cmd.h"

namespace tessaline {

std::string FNV1aHash(const std::string& s) {
    uint32_t h = 2166136261u;
    for (char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;  // unsigned arithmetic wraps modulo 2^32
    }
    return std::to_string(h);
}

int32_t mymaxint(int32_t a, int32_t b) {
    return b > a ? b : a;
}

std::string iif(bool condition, const std::string& ifTrue, const std::string& ifFalse) {
    return condition ? ifTrue : ifFalse;
}

std::string join(const std::string& separator, const std::vector<std::string>& list,
                 TPrepareFunction prepare) {
    std::string result;
    for (size_t i = 0; i < list.size(); ++i) {
        // The separator goes before every item but the first, so an empty list gives "" and one
        // item gives that item alone.
        if (i > 0) result += separator;
        result += prepare != nullptr ? prepare(list[i]) : list[i];
    }
    return result;
}

}  // namespace tessaline
