/*
 * Checks that a web address reaches the opener program as one argv element and is never read by a
 * shell. Each test either installs a recording launcher with SetUrlLauncher or points
 * SetUrlOpenerProgram at a script. TearDown resets both and removes the scratch folder, so no hook
 * outlives its test. The address in evil carries three shell command forms that would each create
 * a marker file, and ExpectNothingRan checks that none of those files exists.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>

#include "app/core/u_browse_url.h"

namespace tessaline {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class BrowseUrlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array and not a
        // literal.
        char tmpl[] = "/tmp/tessaline-browse-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // An address a shell would have run three commands from.
        evil = "https://x.test/a b?q=\"1\"&r='2' $(touch " + dir + "/pwned1) `touch " + dir +
               "/pwned2`; touch " + dir + "/pwned3";
    }
    void TearDown() override {
        SetUrlLauncher({});
        SetUrlOpenerProgram("");
        fs::remove_all(dir);
    }
    void ExpectNothingRan() {
        for (const char* f : {"/pwned1", "/pwned2", "/pwned3"}) EXPECT_FALSE(fs::exists(dir + f)) << f;
    }

    std::string dir;
    std::string evil;
};

TEST_F(BrowseUrlTest, AddressIsOneArgumentOfXdgOpen) {
    std::vector<std::vector<std::string>> calls;
    SetUrlLauncher([&](const std::vector<std::string>& argv) { calls.push_back(argv); });
    BrowseURL(evil);
    BrowseURL(kOnlineHelpURL);
    ASSERT_EQ(calls.size(), 2u);
    // Spaces, both kinds of quote, $() and backticks all stay inside the second element.
    EXPECT_EQ(calls[0], (std::vector<std::string>{"xdg-open", evil}));
    EXPECT_EQ(calls[1], (std::vector<std::string>{"xdg-open", "https://tessaline.app/help"}));
    ExpectNothingRan();
}

// The real spawn route with a harmless stand-in for xdg-open that records its arguments.
TEST_F(BrowseUrlTest, RealLauncherPassesArgumentWithoutShell) {
    const std::string script = dir + "/opener";
    {
        std::ofstream out(script);
        // The script writes its argument count and its first argument to two files in the scratch
        // folder.
        out << "#!/bin/sh\nprintf '%s' \"$#\" > '" << dir << "/count'\nprintf '%s' \"$1\" > '" << dir
            << "/arg'\n";
    }
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    SetUrlOpenerProgram(script);

    std::promise<int> exited;
    pid_t pid = -2;
    SetUrlLauncher([&](const std::vector<std::string>& argv) {
        pid = SpawnDetached(argv, [&](int status) { exited.set_value(status); });
    });
    BrowseURL(evil);
    ASSERT_GT(pid, 0);
    // Blocks until the exit callback fires, so both files are complete before they are read.
    const int status = exited.get_future().get();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // A count of 1 shows the address was not split into words.
    EXPECT_EQ(ReadAll(dir + "/count"), "1");
    EXPECT_EQ(ReadAll(dir + "/arg"), evil);
    ExpectNothingRan();
}

TEST_F(BrowseUrlTest, MissingProgramIsNotReported) {
    bool called = false;
    // A missing program and an empty argv both return -1 without ever calling the exit callback.
    EXPECT_EQ(SpawnDetached({dir + "/no-such-program", "x"}, [&](int) { called = true; }), -1);
    EXPECT_EQ(SpawnDetached({}), -1);
    EXPECT_FALSE(called);

    SetUrlOpenerProgram(dir + "/no-such-program");
    EXPECT_NO_THROW(BrowseURL("https://tessaline.app/help"));
}

}  // namespace
}  // namespace tessaline
