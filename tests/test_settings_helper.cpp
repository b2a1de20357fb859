/*
 * Tests the settings store, a single object reached through Storage() that InitStorage binds to an
 * ini file and FinalizeStorage writes out and unbinds. Each test gets a fixture that points the
 * base folder at a new temporary folder and fixes the locale and ANSI code page, then restores
 * them. The tests cover where the file is found or made, how values of each kind are parsed and
 * written, string lists stored as a count plus a section of their own, tolerant reading of
 * encodings and loose lines, and byte-exact rewriting. They also cover failures: contents that are
 * not settings are copied aside, read-only files and FIFOs are left alone, and a repeated write
 * failure is reported once. Permission tests run their checks in an unprivileged child so that
 * file modes take effect even for root.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/core/settings_helper.h"
#include "platform/Clock.h"
#include "platform/DateValue.h"
#include "platform/Encoding.h"
#include "platform/Folders.h"
#include "platform/Locale.h"
#include "tests/Unprivileged.h"
#include "tests/WatchedFifo.h"

namespace tessaline {
namespace {

namespace fs = std::filesystem;

// The UTF-8 byte order mark; each file the store rewrites starts with it, and a newly made file
// holds nothing else.
const std::string kBom = "\xEF\xBB\xBF";

// Reads in binary so that CR bytes and the BOM compare exactly; a missing file gives an empty
// string because the failed stream yields an empty iterator range.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces any existing file with the bytes exactly as given; binary mode keeps CR LF and NUL
// bytes intact.
void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Each test gets its own Application Support folder under /tmp and an English locale.
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp edits the template in place, so it must be a writable char array, not a string
        // literal.
        char tmpl[] = "/tmp/tessaline-settings-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // Redirects the store's base folder so that InitStorage works only inside the temporary
        // folder.
        platform::SetAppSupportFolderOverride(dir);
        // Saved because the date and float tests change the locale partway through, and TearDown
        // puts it back.
        savedLocale = platform::CurrentLocale();
        platform::SetLocale(platform::EnglishLocale());
        // A fixed code page makes the decoding of non-UTF-8 files the same on every machine.
        platform::SetAnsiCodePage(1252);
    }
    void TearDown() override {
        // Finalising first writes and unbinds the store while its folder still exists; only then
        // is the folder removed.
        FinalizeStorage();
        platform::SetAppSupportFolderOverride(std::nullopt);
        platform::SetLocale(savedLocale);
        fs::remove_all(dir);
    }

    // A settings file lying directly in the base folder, then the store opened on it.
    void OpenWith(const std::string& bytes) {
        // A file lying directly in the base folder is used where it lies, so no vendor subfolder
        // is made.
        WriteAll(dir + "/Tessaline.ini", bytes);
        InitStorage("Tessaline");
    }
    // Reads the bound file back from disk, so assertions see what a write actually flushed rather
    // than what the store holds in memory.
    std::string FileBytes() const { return ReadAll(Storage().FileName()); }

    std::string dir;
    platform::LocaleInfo savedLocale;
};

TEST_F(SettingsTest, FirstRunMakesVendorFolderAndFileWithOnlyBom) {
    InitStorage("Tessaline");
    // With no file yet, the store makes a vendor subfolder; StorageFolder names it with a trailing
    // slash.
    const std::string expected = dir + "/Kestrava/Tessaline.ini";
    EXPECT_EQ(Storage().FileName(), expected);
    EXPECT_EQ(Storage().StorageFolder(), dir + "/Kestrava/");
    EXPECT_TRUE(fs::is_regular_file(expected));
    EXPECT_EQ(ReadAll(expected), kBom);
}

TEST_F(SettingsTest, VendorFolderIsMadeWithItsParents) {
    // Three missing levels, so InitStorage has to create every parent of the vendor folder.
    const std::string base = dir + "/not/yet/there";
    platform::SetAppSupportFolderOverride(base);
    InitStorage("Tessaline");
    EXPECT_EQ(ReadAll(base + "/Kestrava/Tessaline.ini"), kBom);
}

TEST_F(SettingsTest, FileInBaseFolderIsUsedWhereItLies) {
    OpenWith("[main]\nformleft=40\n");
    EXPECT_EQ(Storage().FileName(), dir + "/Tessaline.ini");
    EXPECT_FALSE(fs::exists(dir + "/Kestrava"));
    EXPECT_EQ(Storage().ReadInteger("formleft", 0), 40);
    // Opening rewrites it at once in the store's own form.
    EXPECT_EQ(FileBytes(), kBom + "[main]\nformleft=40\n\n");
}

// Hex text is taken as 32 bits, so 0xFFFFFFFF wraps to -1. Nine hex digits, a bare prefix, bad
// digits, trailing text, an empty value, a fraction or a decimal above INT32_MAX each give back
// the default -99.
TEST_F(SettingsTest, IntegerTexts) {
    struct Row {
        const char* name;
        const char* text;
        int32_t expected;
    };
    const Row rows[] = {
        {"decimal", "42", 42},
        {"negative", "-7", -7},
        {"blanks trimmed", "  42  ", 42},
        {"hex", "0x1F", 31},
        {"hex upper X", "0X1f", 31},
        {"hex all ones wraps", "0xFFFFFFFF", -1},
        {"hex too long", "0x100000000", -99},
        {"bare 0x", "0x", -99},
        {"hex bad digit", "0x1G", -99},
        {"trailing letters", "12abc", -99},
        {"empty", "", -99},
        {"float", "1.5", -99},
        {"overflow", "2147483648", -99},
    };
    std::string file = "[main]\n";
    // Each row is stored under the key k<i>, so the index ties each read back to its row.
    for (size_t i = 0; i < std::size(rows); ++i) file += "k" + std::to_string(i) + "=" + rows[i].text + "\n";
    OpenWith(file);
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(Storage().ReadInteger("k" + std::to_string(i), -99), rows[i].expected) << rows[i].name;
    EXPECT_EQ(Storage().ReadInteger("missing", -99), -99);
}

TEST_F(SettingsTest, BooleanTexts) {
    // Values are read as integers: any nonzero number, hex included, is true and zero is false.
    // "yes" is not a number, so the default comes back whichever it is.
    OpenWith("[main]\nyes=yes\ntwo=2\nzero=0\none=1\nhex=0x10\n");
    EXPECT_TRUE(Storage().ReadBoolean("yes", true));
    EXPECT_FALSE(Storage().ReadBoolean("yes", false));
    EXPECT_TRUE(Storage().ReadBoolean("two", false));
    EXPECT_FALSE(Storage().ReadBoolean("zero", true));
    EXPECT_TRUE(Storage().ReadBoolean("one", false));
    EXPECT_TRUE(Storage().ReadBoolean("hex", false));
    EXPECT_TRUE(Storage().ReadBoolean("missing", true));

    // Booleans are written as 1 and 0 and appended in write order after the existing keys.
    Storage().WriteBoolean("OpenAfterSave", true);
    Storage().WriteBoolean("Maximized", false);
    EXPECT_NE(FileBytes().find("OpenAfterSave=1\nMaximized=0\n"), std::string::npos);
}

TEST_F(SettingsTest, StringListsShrinkAndVanish) {
    InitStorage("Tessaline");
    // A list is stored as a count under its key plus a section main_<key> with items 0..n-1.
    // Writing the shorter list removes the old items 2 to 4 instead of leaving them behind.
    Storage().WriteStringList("Files", {"a", "b", "c", "d", "e"});
    Storage().WriteStringList("Files", {"x", "y"});
    EXPECT_EQ(FileBytes(), kBom + "[main]\nFiles=2\n\n[main_Files]\n0=x\n1=y\n\n");
    // Preset so that the check shows ReadStringList replaces the contents rather than appending to
    // them.
    std::vector<std::string> list{"stale"};
    Storage().ReadStringList("Files", list);
    EXPECT_EQ(list, (std::vector<std::string>{"x", "y"}));

    // An empty list removes both the count key and the item section, which leaves [main] empty.
    Storage().WriteStringList("Files", {});
    EXPECT_FALSE(Storage().ValueStored("Files"));
    EXPECT_EQ(FileBytes(), kBom + "[main]\n\n");
    Storage().ReadStringList("Files", list);
    EXPECT_TRUE(list.empty());
}

TEST_F(SettingsTest, StringListReadsMissingItemsAsEmpty) {
    // The count says 3 but item 1 is absent, so the gap reads as an empty string. The section
    // MAIN_l still matches main_L despite the different letter case.
    OpenWith("[main]\nL=3\n[MAIN_l]\n0=first\n2=third\n");
    std::vector<std::string> list;
    Storage().ReadStringList("L", list);
    EXPECT_EQ(list, (std::vector<std::string>{"first", "", "third"}));
}

TEST_F(SettingsTest, KeysAndSectionsIgnoreCase) {
    OpenWith("[MAIN]\nMaximized=1\n");
    EXPECT_TRUE(Storage().ValueStored("maximized"));
    EXPECT_TRUE(Storage().ReadBoolean("maximized", false));
    // Writing under another spelling updates the same key; the saved bytes show that the key takes
    // the new spelling while the section keeps its first one.
    Storage().WriteBoolean("maximized", false);
    EXPECT_FALSE(Storage().ReadBoolean("Maximized", true));
    // One value, one section; the section keeps its first spelling.
    EXPECT_EQ(FileBytes(), kBom + "[MAIN]\nmaximized=0\n\n");
    Storage().DeleteValue("MAXIMIZED");
    EXPECT_FALSE(Storage().ValueStored("Maximized"));
}

TEST_F(SettingsTest, UnboundStoreGivesDefaultsAndWritesNothing) {
    // Before InitStorage the store is unbound: every read gives its default, and writes, Flush and
    // Reload do nothing and raise nothing.
    TStorage& s = Storage();
    EXPECT_EQ(s.ReadString("k", "def"), "def");
    EXPECT_EQ(s.ReadInteger("k", 5), 5);
    EXPECT_TRUE(s.ReadBoolean("k", true));
    EXPECT_EQ(s.ReadFloat("k", 2.5), 2.5);
    EXPECT_EQ(s.ReadDate("k", 45000.0), 45000.0);
    s.WriteString("k", "v");
    s.WriteInteger("k", 1);
    s.WriteBoolean("k", true);
    s.WriteDate("k", 45000.0);
    s.WriteFloat("k", 1.0);
    s.WriteStringList("L", {"a"});
    s.DeleteValue("k");
    s.Flush();
    s.Reload();
    EXPECT_FALSE(s.ValueStored("k"));
    std::vector<std::string> list{"kept"};
    s.ReadStringList("L", list);
    // The preset list is left as it was, whereas a bound store with nothing stored empties the
    // list.
    EXPECT_EQ(list, std::vector<std::string>{"kept"});
    EXPECT_EQ(s.StorageFolder(), "");
    EXPECT_EQ(s.FileName(), "");
    // Nothing is created in the base folder by an unbound store.
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(SettingsTest, ExactBytesKeepSectionAndKeyOrder) {
    InitStorage("Tessaline");
    Storage().WriteString("loadpath", "/home/u/a.ofx");
    Storage().WriteInteger("formleft", -12);
    Storage().WriteStringList("Recent", {"one", "two"});
    Storage().WriteString("FileTarget", "Quicken 2017 for PC");
    // Rewriting an existing key keeps its position. List sections follow [main], and every section
    // ends with an empty line.
    Storage().WriteString("loadpath", "/home/u/b.ofx");  // keeps its place
    const std::string expected = kBom +
                                 "[main]\n"
                                 "loadpath=/home/u/b.ofx\n"
                                 "formleft=-12\n"
                                 "Recent=2\n"
                                 "FileTarget=Quicken 2017 for PC\n"
                                 "\n"
                                 "[main_Recent]\n"
                                 "0=one\n"
                                 "1=two\n"
                                 "\n";
    EXPECT_EQ(FileBytes(), expected);
    // Read back from disk, the same bytes come out again.
    Storage().Reload();
    EXPECT_EQ(Storage().ReadString("loadpath", ""), "/home/u/b.ofx");
    // Reloading and then flushing gives identical bytes, so parsing and saving round-trip the
    // store's own form.
    Storage().Flush();
    EXPECT_EQ(FileBytes(), expected);
}

TEST_F(SettingsTest, TolerantReading) {
    // No BOM, CR LF, blanks around names, comments, lines without "=", keys before any
    // section, a repeated section and a repeated key (the first counts).
    OpenWith(
        "orphan=1\r\n"
        "\r\n"
        "[main]\r\n"
        "  a  =  one  \r\n"
        "no equals sign here\r\n"
        "; comment=1\r\n"
        "url=http://x/?q=1\r\n"
        "[other]\r\n"
        "z=9\r\n"
        "[Main]\r\n"
        "a=two\r\n"
        "b=three");
    // The first value of a repeated key counts, even across the two [main] sections, and names and
    // values are trimmed.
    EXPECT_EQ(Storage().ReadString("a", ""), "one");
    EXPECT_EQ(Storage().ReadString("b", ""), "three");
    // Only the first '=' splits a line, so the value keeps its own '='.
    EXPECT_EQ(Storage().ReadString("url", ""), "http://x/?q=1");
    EXPECT_FALSE(Storage().ValueStored("orphan"));
    EXPECT_FALSE(Storage().ValueStored("comment"));
    // Lines before any section, lines without '=' and comment lines are dropped. The output has LF
    // line ends and sections in the order they were first seen, with the later [Main] merged into
    // [main].
    EXPECT_EQ(FileBytes(), kBom + "[main]\na=one\nurl=http://x/?q=1\nb=three\n\n[other]\nz=9\n\n");
}

TEST_F(SettingsTest, FileThatIsNotUtf8IsReadInAnsiCodePage) {
    // Bytes that are not valid UTF-8 are decoded in code page 1252, set by SetUp, and come back as
    // UTF-8.
    OpenWith("[main]\nname=Caf\xE9 \x80\n");
    EXPECT_EQ(Storage().ReadString("name", ""), "Caf\xC3\xA9 \xE2\x82\xAC");
}

TEST_F(SettingsTest, Utf16FileWithBomIsRead) {
    std::string bytes = "\xFF\xFE";
    // UTF-16 little-endian: each ASCII character is followed by a zero byte, after the FF FE mark.
    for (char c : std::string("[main]\nk=v\n")) bytes += std::string{c, '\0'};
    OpenWith(bytes);
    EXPECT_EQ(Storage().ReadString("k", ""), "v");
}

TEST(IniDocument, NamesStayFoundAfterKeysAndSectionsBeforeThemGo) {
    // Lookups must stay right after a key and a section that come before others are deleted, so
    // any index by name has to follow removals; names match in any letter case.
    TIniDocument ini;
    ASSERT_TRUE(ini.LoadFromBytes("[a]\nx=1\ny=2\nz=3\n[b]\nk=4\n[c]\nk=5\n"));
    ini.DeleteKey("A", "X");
    ini.EraseSection("b");
    EXPECT_EQ(ini.ReadString("a", "y", ""), "2");
    EXPECT_EQ(ini.ReadString("a", "Z", ""), "3");
    EXPECT_FALSE(ini.ValueExists("a", "x"));
    EXPECT_FALSE(ini.SectionExists("B"));
    EXPECT_EQ(ini.ReadString("C", "k", ""), "5");
    // A key written again after deletion goes to the end of its section. A section written again
    // after erasure goes after the remaining sections.
    ini.WriteString("a", "x", "6");  // a key written again goes to the end
    ini.WriteString("b", "k", "7");
    EXPECT_EQ(ini.SaveToBytes(), kBom + "[a]\ny=2\nz=3\nx=6\n\n[c]\nk=5\n\n[b]\nk=7\n\n");
}

TEST_F(SettingsTest, Utf16FileWithoutBomIsRead) {
    std::string bytes;
    // Without a BOM, the zero bytes alone have to reveal UTF-16. Because the contents are read as
    // settings, no .bad copy is made.
    for (char c : std::string("[main]\nk=v\n")) bytes += std::string{c, '\0'};
    OpenWith(bytes);
    EXPECT_EQ(Storage().ReadString("k", ""), "v");
    EXPECT_FALSE(fs::exists(dir + "/Tessaline.ini.bad"));
}

TEST_F(SettingsTest, ContentsThatAreNoSettingsAreKeptAsideBeforeTheFirstWrite) {
    struct Case {
        const char* Name;
        std::string Bytes;
        bool KeptAside;
    };
    // Binary bytes, or text without any section header, count as no settings and are copied to the
    // .bad file. Settings, comment-only text and an empty file are not copied.
    const Case cases[] = {
        {"Binary", std::string("PK\x03\x04\0\0\x14\0[main]\nk=v\n", 19), true},
        {"TextWithoutSection", "my notes\nloadpath=/tmp\n", true},
        {"Settings", "[main]\nk=v\n", false},
        {"OnlyComments", "; nothing yet\n\n", false},
        {"Empty", "", false},
    };
    const std::string bad = dir + "/Tessaline.ini.bad";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Seeded in each round so the check can tell a new copy from the earlier one; a new copy
        // overwrites it.
        WriteAll(bad, "previous copy");
        OpenWith(c.Bytes);
        EXPECT_EQ(ReadAll(bad), c.KeptAside ? c.Bytes : "previous copy");  // one copy, replaced
        EXPECT_EQ(FileBytes().substr(0, kBom.size()), kBom);               // the file is rewritten
        // Unbinding after each case lets the next OpenWith bind and read from scratch.
        FinalizeStorage();
    }
}

// The user made the file read-only: the store reads it, reports once and never replaces it.
TEST_F(SettingsTest, ReadOnlyFileIsReadAndLeftAlone) {
    const std::string file = dir + "/Tessaline.ini";
    const std::string bytes = "[main]\r\nk=v\r\n";
    WriteAll(file, bytes);
    // The folder is writable, so only the file's own mode stands between the store and a
    // replacement.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::others_all);  // the folder stays writable
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The checks run inside the lambda and are folded into one bool, because its result is all
    // that comes back from the unprivileged run.
    EXPECT_TRUE(RunUnprivileged([&] {
        int reports = 0;
        try {
            InitStorage("Tessaline");
        } catch (const ESettingsError&) {
            ++reports;
        }
        try {
            Storage().WriteString("k", "w");
            Storage().WriteStringList("files", {"a"});
            Storage().Flush();
            Storage().Reload();
        } catch (const ESettingsError&) {
            ++reports;
        }
        const bool readAndKept = Storage().ReadString("k", "") == "v" && ReadAll(file) == bytes;
        FinalizeStorage();
        // Exactly one report across InitStorage and the later writes, flush and reload, with the
        // file bytes unchanged both before and after finalising.
        return reports == 1 && readAndKept && ReadAll(file) == bytes;
    }));
    // The mode is still read-only afterwards, so the store did not change the permissions in order
    // to write.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// A FIFO (or any other file that is not regular) where the settings file should be counts
// as no file: it is never opened, the values are the defaults, and it is not replaced.
TEST_F(SettingsTest, FifoInPlaceOfTheFileIsNeitherOpenedNorReplaced) {
    // Made by hand so that the FIFO sits exactly where the store looks for its file.
    fs::create_directory(dir + "/Kestrava");
    const std::string file = dir + "/Kestrava/Tessaline.ini";
    WatchedFifo fifo(file);
    ASSERT_TRUE(fifo.Ready());
    // InitStorage raises, but the store stays usable: reads give defaults and writes are accepted
    // without an exception.
    EXPECT_THROW(InitStorage("Tessaline"), ESettingsError);
    EXPECT_EQ(Storage().ReadString("loadpath", "default"), "default");
    EXPECT_NO_THROW(Storage().WriteString("loadpath", "/tmp"));
    FinalizeStorage();
    EXPECT_TRUE(fs::is_fifo(file));
    // Opening a FIFO for reading blocks until a writer appears; Opened() being false shows that
    // the store did not try to open it.
    EXPECT_FALSE(fifo.Opened());
}

// A failed write is reported once: the same failure again is silent (each keystroke in a
// mapping name would bring a message box) and the value stays in memory. Another failure
// is reported, and so is the first one again after a write that succeeded.
TEST_F(SettingsTest, TheSameWriteFailureIsReportedOnce) {
    const std::string folder = dir + "/later";
    const std::string file = folder + "/Tessaline.ini";
    std::vector<std::string> reports;
    const auto write = [&](const char* value) {
        try {
            Storage().WriteString("k", value);
        } catch (const ESettingsError& e) {
            reports.push_back(e.what());
        }
    };
    // The folder is missing, so binding reports at once. Later writes that meet the same failure
    // stay silent while the value still changes in memory.
    EXPECT_THROW(Storage().AssignFile(file), ESettingsError);  // no such folder: the report at start
    write("1");
    write("2");
    EXPECT_NO_THROW(Storage().Flush());
    // Flush stays quiet because this failure was already reported, yet FlushNoThrow still returns
    // false while the file is unwritten.
    EXPECT_FALSE(Storage().FlushNoThrow());  // still not written
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(Storage().ReadString("k", ""), "2");

    fs::create_directory(folder);
    write("3");
    // Once the folder exists, the next write succeeds and writes the whole file.
    EXPECT_EQ(ReadAll(file), kBom + "[main]\nk=3\n\n");
    fs::remove(file);
    // A folder in the file's place is a different failure, reported once for writes 4 and 5
    // together.
    fs::create_directory(file);  // a folder in the file's place: another failure
    write("4");
    write("5");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "Cannot write settings file " + file + ": Is a directory");
    fs::remove(file);
    // This write succeeds and clears the remembered failure.
    write("6");
    fs::remove_all(folder);
    // The missing folder is reported again, even though it matches the first failure, because a
    // successful write came in between.
    write("7");
    write("8");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], "Cannot write settings file " + file + ": No such file or directory");
    EXPECT_FALSE(Storage().FlushNoThrow());
    EXPECT_EQ(Storage().ReadString("k", ""), "8");
}

// Contents that are no settings text are not replaced while their copy cannot be kept
// aside, however often that failure stays silent.
TEST_F(SettingsTest, UnreadContentsAreNotReplacedWhileTheirCopyCannotBeMade) {
    const std::string file = dir + "/Tessaline.ini";
    const std::string bytes("PK\x03\x04\0\0binary", 12);
    WriteAll(file, bytes);
    // The file itself can be written, but others may not write the folder, so the .bad copy cannot
    // be made beside it.
    fs::permissions(file, fs::perms::all);  // writable in place ...
    fs::permissions(dir, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);  // ... only
    EXPECT_TRUE(RunUnprivileged([&] {
        int reports = 0;
        // The empty string stands for the InitStorage call; then two writes follow. Only the first
        // failure is reported, and the file survives all three.
        for (const char* value : {"", "a", "b"}) {
            try {
                if (*value == '\0')
                    InitStorage("Tessaline");
                else
                    Storage().WriteString("k", value);
            } catch (const ESettingsError&) {
                ++reports;
            }
        }
        FinalizeStorage();
        return reports == 1 && ReadAll(file) == bytes;
    }));
    EXPECT_EQ(ReadAll(file), bytes);
}

TEST_F(SettingsTest, LineBreaksInValuesCannotInjectKeys) {
    InitStorage("Tessaline");
    // Each CR and LF becomes a space, so "x=1\r\n" leaves two spaces. After a reload, no injected
    // key or section exists.
    Storage().WriteString("loadpath", "/tmp/a\n[main]\nx=1\r\n[other]\ry=2");
    EXPECT_EQ(FileBytes(), kBom + "[main]\nloadpath=/tmp/a [main] x=1  [other] y=2\n\n");
    Storage().Reload();
    EXPECT_FALSE(Storage().ValueStored("x"));
    EXPECT_EQ(Storage().ReadString("loadpath", ""), "/tmp/a [main] x=1  [other] y=2");

    // List items get the same treatment, so "a\nb" reads back as "a b".
    Storage().WriteStringList("L", {"a\nb", "c"});
    std::vector<std::string> list;
    Storage().ReadStringList("L", list);
    EXPECT_EQ(list, (std::vector<std::string>{"a b", "c"}));
}

TEST_F(SettingsTest, DatesInShortDateFormat) {
    InitStorage("Tessaline");
    double d;
    ASSERT_TRUE(platform::TryEncodeDate(2024, 3, 5, d));
    // Dates are stored in the locale's short-date format without the time, so they read back at
    // midnight of the same day.
    Storage().WriteDate("when", d + 0.75);  // the time of day is not stored
    // The English format has no zero padding: 5 March 2024 is written as 3/5/2024.
    EXPECT_EQ(Storage().ReadString("when", ""), "3/5/2024");
    EXPECT_EQ(Storage().ReadDate("when", 0), d);

    platform::LocaleInfo de = platform::EnglishLocale();
    de.ShortDateFormat = "dd.MM.yyyy";
    de.DateSeparator = ".";
    platform::SetLocale(de);
    Storage().WriteDate("when", d);
    EXPECT_EQ(Storage().ReadString("when", ""), "05.03.2024");
    EXPECT_EQ(Storage().ReadDate("when", 0), d);

    struct Row {
        const char* text;
        int y, m, day;  // y = 0: the default comes back
    };
    const int year = platform::CurrentYear();
    const int base = year - 50;
    // Two-digit years use a window that starts fifty years back. Take the century of base and add
    // 24; if that falls below base, add a century. For example, in 2025 base is 1975, and 1924 is
    // below it, so "24" means 2024.
    const int y24 = base / 100 * 100 + 24 < base ? base / 100 * 100 + 124 : base / 100 * 100 + 24;
    // Rows are read in the locale's day-month order and accept either separator. With no year, the
    // current year is used. Impossible days, trailing text, empty text, words and month 13 give
    // the default.
    const Row rows[] = {
        {"5.3.2024", 2024, 3, 5}, {"5/3/2024", 2024, 3, 5}, {"5.3", year, 3, 5}, {"5.3.24", y24, 3, 5},
        {"31.2.2024", 0, 0, 0},   {"5.3.2024 x", 0, 0, 0},  {"", 0, 0, 0},       {"yes", 0, 0, 0},
        {"5.13.2024", 0, 0, 0},
    };
    for (const Row& r : rows) {
        Storage().WriteString("when", r.text);
        // -1 serves as both the expected value and the default, so a row with y = 0 expects the
        // default back.
        double expected = -1;
        if (r.y) {
            ASSERT_TRUE(platform::TryEncodeDate(r.y, r.m, r.day, expected));
        }
        EXPECT_EQ(Storage().ReadDate("when", -1), expected) << r.text;
    }

    // A year-first pattern changes the reading order, so ISO-style text is read as 5 March.
    de.ShortDateFormat = "yyyy-MM-dd";
    platform::SetLocale(de);
    Storage().WriteString("when", "2024-03-05");
    EXPECT_EQ(Storage().ReadDate("when", 0), d);
}

TEST_F(SettingsTest, DatesWithMonthNamesRoundTrip) {
    InitStorage("Tessaline");
    platform::LocaleInfo loc = platform::EnglishLocale();
    // With MMM the month is written as a name, and reading matches "nov" in any letter case.
    loc.ShortDateFormat = "dd-MMM-yyyy";
    platform::SetLocale(loc);
    double d;
    ASSERT_TRUE(platform::TryEncodeDate(2023, 11, 7, d));
    Storage().WriteDate("when", d);
    EXPECT_EQ(Storage().ReadDate("when", 0), d);
    Storage().WriteString("when", "07-nov-2023");
    EXPECT_EQ(Storage().ReadDate("when", 0), d);
}

TEST_F(SettingsTest, FloatsUseLocaleDecimalSeparator) {
    InitStorage("Tessaline");
    Storage().WriteFloat("ratio", 1.25);
    EXPECT_EQ(Storage().ReadString("ratio", ""), "1.25");
    EXPECT_EQ(Storage().ReadFloat("ratio", 0), 1.25);

    platform::LocaleInfo de = platform::EnglishLocale();
    de.DecimalSeparator = ",";
    de.ThousandSeparator = ".";
    platform::SetLocale(de);
    Storage().WriteFloat("ratio", -0.5);
    // Under a comma locale the decimal separator is written as a comma.
    EXPECT_EQ(Storage().ReadString("ratio", ""), "-0,5");
    EXPECT_EQ(Storage().ReadFloat("ratio", 0), -0.5);
    // A dot is no longer accepted, and neither are inf, nan, hex or empty text; each gives back
    // the default 7.
    for (const char* bad : {"", "abc", "1.5", "inf", "nan", "0x10"}) {
        Storage().WriteString("ratio", bad);
        EXPECT_EQ(Storage().ReadFloat("ratio", 7), 7) << bad;
    }
}

TEST_F(SettingsTest, FailedWritesReachCallerButNotFinalisation) {
    InitStorage("Tessaline");
    Storage().WriteString("a", "1");
    const std::string file = Storage().FileName();
    const std::string before = FileBytes();

    // Bound to a folder that has gone: writes raise, the no-throw paths report or swallow.
    const std::string gone = dir + "/gone";
    fs::create_directory(gone);
    // The file is bound while its folder exists, and the folder is removed before the next write.
    Storage().AssignFile(gone + "/Tessaline.ini");
    fs::remove_all(gone);
    EXPECT_THROW(Storage().WriteString("a", "2"), ESettingsError);
    EXPECT_FALSE(Storage().FlushNoThrow());
    // Finalising swallows the failed write instead of raising it.
    EXPECT_NO_THROW(FinalizeStorage());

    // A folder where the file should be: binding fails on the first write.
    const std::string blocked = dir + "/blocked.ini";
    fs::create_directory(blocked);
    // Binding to a folder fails. The earlier file keeps its bytes because no write after rebinding
    // went to it.
    EXPECT_THROW(Storage().AssignFile(blocked), ESettingsError);
    EXPECT_NO_THROW(FinalizeStorage());
    EXPECT_TRUE(fs::is_directory(blocked));
    EXPECT_EQ(ReadAll(file), before);
}

TEST_F(SettingsTest, FinalizeWritesFileAndStartsOver) {
    InitStorage("Tessaline");
    Storage().WriteString("k", "v");
    const std::string file = Storage().FileName();
    // Finalising writes the pending value and unbinds, so reads give defaults until InitStorage
    // binds again and reloads the file from disk.
    FinalizeStorage();
    EXPECT_EQ(ReadAll(file), kBom + "[main]\nk=v\n\n");
    EXPECT_EQ(Storage().ReadString("k", "unbound"), "unbound");
    InitStorage("Tessaline");
    EXPECT_EQ(Storage().ReadString("k", ""), "v");
}

}  // namespace
}  // namespace tessaline
