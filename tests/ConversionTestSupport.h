// Small helpers for the conversion tests: a fresh engine per case, a scratch folder and
// fixture paths.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/Engine.h"
#include "platform/Encoding.h"
#include "platform/Locale.h"
#include "tests/EngineFixture.h"

namespace tessaline::testing_support {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
  public:
    TempFolder() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("tessaline-conv-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string File(std::string_view name) const { return (path_ / name).string(); }
    const std::filesystem::path& Path() const { return path_; }

    // Writes `bytes` to `name` in this folder and returns the full path.
    std::string Write(std::string_view name, std::string_view bytes) const {
        const std::string file = File(name);
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

  private:
    std::filesystem::path path_;
};

// Every case starts from a fresh engine in an English locale with code page 1252, and
// gets its own scratch folder.
template <class Base = ::testing::Test>
class ConversionTest : public Base {
  protected:
    void SetUp() override { StartFreshEngine(); }
    void TearDown() override { StopEngine(); }
    TempFolder folder_;
};

inline std::string TestData(std::string_view name) {
    return std::string(TESSALINE_TEST_DATA) + "/" + std::string(name);
}

}  // namespace tessaline::testing_support
