// Every writer of the program (the QIF file, the IIF text of a workbook, the settings file,
// and a document written at once as the OFX writer tool does) keeps the old file whole when
// it cannot save: a file the user made read-only, a disk without space or inode left. A
// name near the folder's limit still saves by renaming.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ConversionTestSupport.h"
#include "SmallDisk.h"
#include "Unprivileged.h"
#include "app/core/Conversion.h"
#include "app/core/settings_helper.h"
#include "app/core/workbook/WorkbookToIIF.h"
#include "platform/Files.h"

namespace tessaline {
namespace {

namespace fs = std::filesystem;
using testing_support::TestData;

// Settings text, so that the settings store reads it as it is.
constexpr const char* kOld = "[main]\nk=v\n";

struct Writer {
    const char* Name;
    std::function<bool(const std::string& target)> Save;  // true when saved
};

class WritersTest : public testing_support::ConversionTest<> {
  protected:
    void SetUp() override {
        ConversionTest::SetUp();
        conversion_ = std::make_unique<TConversion>();
        conversion_->LoadFile(TestData("conversion_two_accounts_alternating.qif"));
        ASSERT_GT(conversion_->Transactions().Count(), 0u);
    }
    void TearDown() override {
        conversion_.reset();  // its transactions go before the engine stops
        ConversionTest::TearDown();
    }

    std::vector<Writer> Writers() {
        return {
            {"QIF file",
             [this](const std::string& target) { return conversion_->SaveQIFFile(target, 1, ""); }},
            {"IIF text",
             [](const std::string& target) {
                 return workbook::SaveWorkbookAsIIF(TestData("workbook_xlwt_values_and_dates.xls"), target,
                                                    [](const std::string&) { return true; }) ==
                        workbook::TIIFResult::Created;
             }},
            {"settings file",
             [](const std::string& target) {
                 TStorage store;
                 try {
                     store.AssignFile(target);
                     return true;
                 } catch (const ESettingsError&) {
                     return false;
                 }
             }},
            {"document at once",
             [](const std::string& target) { return platform::WriteFileAtomic(target, "new"); }},
        };
    }

    // The old file as it was, and nothing left beside it.
    static bool OldFileWhole(const std::string& folder, const std::string& path) {
        std::string bytes;
        size_t entries = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            if (!entry.path().filename().string().starts_with("filler") &&
                !entry.path().filename().string().starts_with("empty"))
                ++entries;
        return platform::ReadFileBytes(path, bytes) && bytes == kOld && entries == 1;
    }

    std::unique_ptr<TConversion> conversion_;
};

TEST_F(WritersTest, ReadOnlyTargetIsRefusedAndLeftAsItWas) {
    const std::string folder = folder_.File("shared");
    fs::create_directories(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);  // the folder would let the rename replace it
    ASSERT_EQ(::chmod(folder_.Path().c_str(), 0755), 0);
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.Name);
        const std::string path = folder + "/kept.QIF";
        folder_.Write("shared/kept.QIF", kOld);
        ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        EXPECT_TRUE(RunUnprivileged([&] { return !w.Save(path) && OldFileWhole(folder, path); }));
        EXPECT_TRUE(OldFileWhole(folder, path));
        fs::remove(path);
    }
}

TEST_F(WritersTest, FullDiskLeavesTheOldFileWhole) {
    const std::string folder = folder_.File("disk");
    fs::create_directories(folder);
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.Name);
        const SmallDiskRun run = RunOnSmallDisk(folder, "size=64k,nr_inodes=64", [&] {
            const std::string path = folder + "/kept.QIF";
            folder_.Write("disk/kept.QIF", kOld);
            FillSpace(folder);
            FillInodes(folder);
            return !w.Save(path) && OldFileWhole(folder, path);
        });
        if (run == SmallDiskRun::NotPermitted) GTEST_SKIP() << "no tmpfs can be mounted here";
        EXPECT_EQ(run, SmallDiskRun::Passed);
    }
}

// The temporary name would pass the limit of 255 bytes: the file is still replaced by
// renaming, not rewritten in place (the old file, held open, keeps its bytes and loses its
// name).
TEST_F(WritersTest, NameNearTheLimitStillSavesByRenaming) {
    const std::string path = folder_.File(std::string(248, 'n') + ".QIF");
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.Name);
        folder_.Write(path.substr(path.rfind('/') + 1), kOld);
        const int old = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(old, 0);
        EXPECT_TRUE(w.Save(path));
        struct stat st {};
        EXPECT_EQ(::fstat(old, &st), 0);
        EXPECT_EQ(st.st_nlink, 0u);
        char bytes[32] = {};
        EXPECT_EQ(::pread(old, bytes, sizeof bytes, 0), static_cast<ssize_t>(std::strlen(kOld)));
        EXPECT_STREQ(bytes, kOld);
        ::close(old);
        EXPECT_TRUE(platform::FileExists(path));
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_.Path()), fs::directory_iterator{}), 1);
        fs::remove(path);
    }
}

}  // namespace
}  // namespace tessaline
