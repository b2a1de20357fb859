/*
 * Checks small helpers: FNV1aHash, which gives its 32-bit hash as decimal text, mymaxint, iif, and
 * join with an optional formatter applied to each item.
 */
#include <gtest/gtest.h>

#include "engine/utils_cmd.h"

using namespace tessaline;

TEST(utils_cmd, FNV1aHash) {
    struct Case {
        const char* name;
        std::string text;
        const char* hash;
    };
    const Case cases[] = {
        {"empty is the offset basis", "", "2166136261"},
        {"one byte", "a", "3826002220"},
        {"reference vector", "foobar", "3214735720"},
        {"é hashes its two UTF-8 bytes", "\xC3\xA9", "513665217"},
        {"below 2^31", "ab", "1294271946"},
    };
    for (const Case& c : cases) {
        // Names the failing case in the test output.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FNV1aHash(c.text), c.hash);
    }
}

TEST(utils_cmd, MymaxintAndIif) {
    EXPECT_EQ(mymaxint(3, 3), 3);
    EXPECT_EQ(mymaxint(-5, -2), -2);
    EXPECT_EQ(mymaxint(INT32_MIN, INT32_MAX), INT32_MAX);
    EXPECT_EQ(iif(true, "", "x"), "");
    EXPECT_EQ(iif(false, "a", "b"), "b");
}

namespace {
std::string Bracket(const std::string& s) {
    return "[" + s + "]";
}
}  // namespace

TEST(utils_cmd, Join) {
    EXPECT_EQ(join(",", {}), "");
    EXPECT_EQ(join(",", {"a"}, Bracket), "[a]");
    // Empty items still get a separator on each side.
    EXPECT_EQ(join(",", {"a", "", "b"}), "a,,b");
    // The formatter runs on empty items too, which become "[]".
    EXPECT_EQ(join("; ", {"a", "", "b"}, Bracket), "[a]; []; [b]");
    EXPECT_EQ(join("", {"a", "b"}), "ab");
}
