// Loading one statement file the way the window does: encodings, missing and unreadable
// files, and a reader that fails half way.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ConversionTestSupport.h"
#include "Unprivileged.h"
#include "WatchedFifo.h"
#include "app/core/Conversion.h"
#include "app/core/StatementLoader.h"
#include "app/core/StringConstantsFNC.h"
#include "platform/DateValue.h"
#include "platform/Files.h"

namespace tessaline {
namespace {

using testing_support::TestData;
using Lines = std::vector<std::string>;

// The lines a source sink receives, copied out.
Lines Collect(platform::LineCursor lines) {
    // Drains the cursor until Next reports no more lines and copies each view into an owned
    // string, so the collected lines can be compared after the cursor and its text are gone.
    Lines out;
    for (std::string_view line; lines.Next(line);) out.emplace_back(line);
    return out;
}

using ConversionLoading = testing_support::ConversionTest<>;

// Bytes is a std::string rather than a C string so the UTF-16 rows keep their zero bytes. Expected
// holds the lines as UTF-8, with no line ends.
struct EncodingCase {
    const char* Name;
    std::string Bytes;
    Lines Expected;
};

// Each row covers one step of the decision: a byte-order mark decides first, then bytes that are
// strict UTF-8 stay as they are, and anything else goes through the ANSI code page. In the last
// row, the lone 0xE9 is no valid UTF-8, so it is read as 1252 é. A bare CR also ends a line there.
TEST_F(ConversionLoading, ByteOrderMarkThenStrictUtf8ThenAnsiCodePage) {
    const EncodingCase cases[] = {
        {"Utf8WithoutMark", "D\xC3\xA9j\xC3\xA0\r\nvu", {"D\xC3\xA9j\xC3\xA0", "vu"}},
        {"Utf8Mark",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9\n",
         {"caf\xC3\xA9"}},
        {"Utf16LittleEndianMark",
         std::string("\xFF\xFE"
                     "a\0\xE9\0\n\0b\0",
                     10),
         {"a\xC3\xA9", "b"}},
        {"Utf16BigEndianWithoutMark", std::string("\0a\0\xE9\0\n\0b", 8), {"a\xC3\xA9", "b"}},
        {"Cp1252Fallback", "caf\xE9\rK\xF6ln", {"caf\xC3\xA9", "K\xC3\xB6ln"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Lines lines;
        // No code page is passed here, so the system's ANSI code page is what the Cp1252Fallback
        // row falls back to.
        EXPECT_EQ(ReadStatementLines(folder_.Write(c.Name, c.Bytes), lines), TReadOutcome::Ok);
        EXPECT_EQ(lines, c.Expected);
    }
}

// ASCII text as UTF-16 without a byte-order mark.
std::string AsciiToUtf16(std::string_view text, bool littleEndian) {
    std::string out;
    for (char c : text) {
        out += littleEndian ? c : '\0';
        out += littleEndian ? '\0' : c;
    }
    return out;
}

// On a read failure this records a non-fatal failure and returns the empty string, so the test
// still runs on to its other checks.
std::string ReadBytes(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(platform::ReadFileBytes(path, bytes));
    return bytes;
}

// The same fixture is loaded twice, once as shipped and once re-encoded. The source lines and each
// transaction's payee and amount must come out the same both times.
TEST_F(ConversionLoading, StatementsInUtf16WithoutMarkReadLikeTheirUtf8Original) {
    struct Case {
        const char* Name;
        const char* Fixture;
        bool LittleEndian;
    };
    const Case cases[] = {
        {"OfxLittleEndian", "conversion_bank_sgml.ofx", true},
        {"OfxBigEndian", "conversion_bank_sgml.ofx", false},
        {"QifLittleEndian", "conversion_two_accounts_alternating.qif", true},
        {"QifBigEndian", "conversion_two_accounts_alternating.qif", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TConversion original;
        Lines originalSource;
        // The second argument is the sink for the Source tab. It gets a cursor over the decoded
        // lines, which are copied out here.
        original.LoadFile(TestData(c.Fixture), [&](platform::LineCursor l) { originalSource = Collect(l); });
        // Without transactions from the original, the comparison below would pass with nothing
        // compared.
        ASSERT_GT(original.Transactions().Count(), 0u);
        // The fixture's extension is kept (for example "OfxLittleEndian.ofx"), because a file
        // whose extension no reader takes is shown but adds nothing.
        const std::string name = c.Name + std::filesystem::path(c.Fixture).extension().string();
        const std::string path =
            folder_.Write(name, AsciiToUtf16(ReadBytes(TestData(c.Fixture)), c.LittleEndian));

        TConversion conversion;
        Lines source;
        const TLoadResult load =
            conversion.LoadFile(path, [&](platform::LineCursor l) { source = Collect(l); });
        EXPECT_EQ(load.Status, TLoadStatus::Ok);
        EXPECT_EQ(source, originalSource);
        // ASSERT rather than EXPECT, so the loop below never indexes past the end of the shorter
        // list.
        ASSERT_EQ(conversion.Transactions().Count(), original.Transactions().Count());
        for (size_t i = 0; i < original.Transactions().Count(); ++i) {
            EXPECT_EQ(conversion.Transactions()[i]->Payee(), original.Transactions()[i]->Payee());
            EXPECT_EQ(conversion.Transactions()[i]->Amount(), original.Transactions()[i]->Amount());
        }
    }
}

// The fixture has no mark and is not UTF-8, so it decodes through the system ANSI code page. The
// fourth payee's 0xF6 comes out as UTF-8 ö, and the file's one account gives one mapping row.
TEST_F(ConversionLoading, Cp1252StatementLoadsThroughTheAnsiCodePage) {
    TConversion conversion;
    Lines source;
    const TLoadResult load = conversion.LoadFile(TestData("conversion_splits_cp1252.qif"),
                                                 [&](platform::LineCursor l) { source = Collect(l); });
    EXPECT_EQ(load.Status, TLoadStatus::Ok);
    EXPECT_TRUE(load.Message.empty());
    EXPECT_EQ(load.Count, 4);
    ASSERT_EQ(conversion.Transactions().Count(), 4u);
    EXPECT_EQ(conversion.Transactions()[3]->Payee(), "Stadtwerke K\xC3\xB6ln");
    ASSERT_FALSE(source.empty());
    EXPECT_EQ(source.front(), "!Type:Bank");
    ASSERT_EQ(conversion.Mapping().Rows().size(), 1u);
}

// The encoding box's choice is the code page for a file with no mark that is not UTF-8.
TEST_F(ConversionLoading, ChosenCodePageReadsAStatementThatIsNotUtf8) {
    struct Case {
        const char* Name;
        const char* File;
        const char* Item;
        std::string Payee;
    };
    const Case cases[] = {
        {"PolishIn1250", "loading_polish_cp1250.qif", "Polish", "Sklep Spożywczy Łódź"},
        {"HebrewIn1255", "loading_hebrew_cp1255.qif", "Hebrew", "סופר שקם"},
        // UTF8 names no code page: the system's ANSI code page (1252 here) as before.
        {"PolishAsUtf8Choice", "loading_polish_cp1250.qif", "UTF8", "Sklep Spo¿ywczy £ódŸ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TConversion conversion;
        // The fallback code page has to be set before LoadFile, since it is only used while a file
        // without a mark that is not UTF-8 is being decoded.
        conversion.SetFallbackCodePage(EncodingItemCodePage(c.Item));
        const TLoadResult load = conversion.LoadFile(TestData(c.File));
        EXPECT_EQ(load.Status, TLoadStatus::Ok);
        ASSERT_GE(conversion.Transactions().Count(), 1u);
        EXPECT_EQ(conversion.Transactions()[0]->Payee(), c.Payee);
        conversion.Clear();
    }
    // "UTF8" and "Unicode" both map to 0, which names no code page. The other items map to the
    // code page their language uses.
    const std::pair<const char*, int> items[] = {{"Western (ANSI)", 1252}, {"UTF8", 0},
                                                 {"Unicode", 0},           {"Polish", 1250},
                                                 {"Hebrew", 1255},         {"Japanese", 932}};
    for (const auto& [item, codePage] : items) EXPECT_EQ(EncodingItemCodePage(item), codePage) << item;
    // A UTF-8 file stays UTF-8 whatever the choice.
    Lines lines;
    // The third argument is the fallback code page. Strict UTF-8 is tried before it, so the Hebrew
    // page never touches these bytes.
    EXPECT_EQ(ReadStatementLines(folder_.Write("utf8.qif", "PŁódź\n"), lines, 1255), TReadOutcome::Ok);
    EXPECT_EQ(lines, Lines{"PŁódź"});
}

TEST_F(ConversionLoading, MissingFileAsksForARenameAndAddsNothing) {
    TConversion conversion;
    conversion.LoadFile(TestData("conversion_bank_sgml.ofx"));
    const size_t before = conversion.Transactions().Count();
    ASSERT_GT(before, 0u);

    bool sourceShown = false;
    // The list is seeded with a stale line, so an empty result proves the sink was called with no
    // lines rather than not called at all.
    Lines source{"previous text"};
    const TLoadResult load =
        conversion.LoadFile(folder_.File("st\xC3\xA4tement.ofx"), [&](platform::LineCursor l) {
            sourceShown = true;
            source = Collect(l);
        });
    EXPECT_EQ(load.Status, TLoadStatus::FileNotFound);
    EXPECT_EQ(load.Message, SRenameAccentedFile);
    EXPECT_TRUE(sourceShown);  // the Source tab becomes empty
    EXPECT_TRUE(source.empty());
    EXPECT_EQ(load.Added, 0u);
    // The transactions from the first file stay untouched.
    EXPECT_EQ(conversion.Transactions().Count(), before);
}

TEST_F(ConversionLoading, FileNoEncodingReadsIsSkippedWithAMessage) {
    // Not UTF-8, and 0xFF is no character of the Greek code page.
    const std::string path = folder_.Write("broken.qif", "!Type:Bank\nPCaf\xFF\n");
    TConversion conversion;
    conversion.LoadFile(TestData("conversion_two_accounts_alternating.qif"));
    const size_t before = conversion.Transactions().Count();
    // This is set only after the first file has loaded, so only the broken file is decoded with
    // the Greek code page.
    conversion.SetFallbackCodePage(1253);

    bool sourceShown = false;
    const TLoadResult load = conversion.LoadFile(path, [&](platform::LineCursor) { sourceShown = true; });
    EXPECT_EQ(load.Status, TLoadStatus::CouldNotLoad);
    EXPECT_EQ(load.Message, SCouldNotLoadFile + path);
    // Unlike the missing-file case, a file that cannot be decoded leaves the sink uncalled.
    EXPECT_FALSE(sourceShown);  // the Source tab keeps the previous file
    EXPECT_EQ(conversion.Transactions().Count(), before);
}

// Damaged UTF-16 (a surrogate without its pair, a last odd byte) reads as far as it is
// sound, without a message: the bad unit becomes U+FFFD.
TEST_F(ConversionLoading, DamagedUtf16ReadsAsFarAsItIsSound) {
    // A little-endian mark, then each ASCII byte widened to a unit. The placeholder 0x01 is
    // replaced by the bytes 00 DE, which is U+DE00, a low surrogate with no high one before it.
    std::string utf16 = "\xFF\xFE";
    for (char c :
         std::string_view("!Type:Bank\nD01/02/2024\nT-1.50\nPCaf\x01\n^\nD01/03/2024\nT2.00\nPKiosk\n^\n")) {
        utf16 += c == '\x01' ? '\x00' : c;  // the lone low surrogate U+DE00 in its place
        utf16 += c == '\x01' ? '\xDE' : '\0';
    }
    // With this byte the total length is odd; the dangling byte is dropped without an error.
    utf16 += 'x';  // a last odd byte
    TConversion conversion;
    const TLoadResult load = conversion.LoadFile(folder_.Write("damaged.qif", utf16));
    EXPECT_EQ(load.Status, TLoadStatus::Ok);
    EXPECT_TRUE(load.Message.empty());
    ASSERT_EQ(conversion.Transactions().Count(), 2u);
    // EF BF BD is U+FFFD in UTF-8, standing where the lone surrogate was. The next record still
    // parses, which shows that decoding carried on past it.
    EXPECT_EQ(conversion.Transactions()[0]->Payee(), "Caf\xEF\xBF\xBD");
    EXPECT_EQ(conversion.Transactions()[1]->Payee(), "Kiosk");
}

// A NUL byte inside a QIF field is read as a blank and never reaches the QIF file written.
TEST_F(ConversionLoading, NulInAQifFieldNeverReachesTheQifFile) {
    using namespace std::string_literals;
    TConversion conversion;
    // The "s" literal keeps the embedded NULs that a plain C string would cut off. Both the payee
    // and the memo contain one.
    conversion.LoadFile(folder_.Write("nul.qif", "!Type:Bank\nD01/02/2024\nT-1.50\nPAC\0ME\nMbread\0\n^\n"s));
    ASSERT_EQ(conversion.Transactions().Count(), 1u);
    const std::string out = folder_.File("out.QIF");
    // 4 is a position in the target list that AddQIFTargets builds, as the golden test looks
    // targets up.
    ASSERT_TRUE(conversion.SaveQIFFile(out, 4, "MM/DD/YYYY"));
    std::string bytes;
    ASSERT_TRUE(platform::ReadFileBytes(out, bytes));
    EXPECT_EQ(bytes.find('\0'), std::string::npos);
    // The NUL inside "AC\0ME" came out as a space.
    EXPECT_NE(bytes.find("PAC ME\n"), std::string::npos) << bytes;
}

// A folder, a FIFO or a device: the message for a missing file, and the FIFO is not even
// opened (it would hold the window until another process writes to it).
TEST_F(ConversionLoading, FolderFifoAndDeviceCountAsNoSuchFile) {
    // The FIFO takes the name a statement would have. WatchedFifo reports whether anyone opened
    // it, which is checked after every path has been tried.
    WatchedFifo fifo(folder_.File("statement.qif"));
    ASSERT_TRUE(fifo.Ready());
    for (const std::string& path :
         {folder_.Path().string(), folder_.File("statement.qif"), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        // The stale line shows that ReadStatementLines empties its output even when it fails.
        Lines lines{"stale"};
        EXPECT_EQ(ReadStatementLines(path, lines), TReadOutcome::NotFound);
        EXPECT_TRUE(lines.empty());
        TConversion conversion;
        const TLoadResult load = conversion.LoadFile(path);
        EXPECT_EQ(load.Status, TLoadStatus::FileNotFound);
        EXPECT_EQ(load.Message, SRenameAccentedFile);
    }
    EXPECT_FALSE(fifo.Opened());
}

TEST_F(ConversionLoading, FileWithoutReadPermissionLoadsNothingWithoutMessage) {
    const std::string path = folder_.Write("locked.qif", "!Type:Bank\nD01/02/2024\nT-1.00\n^\n");
    namespace fs = std::filesystem;
    // The folder is opened to group and others so the unprivileged process can reach the file. The
    // file itself is then given no permission bits.
    fs::permissions(folder_.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(path, fs::perms::none);
    // This runs as a plain user because root could read the file despite its mode. The lambda's
    // result is what RunUnprivileged's check sees.
    EXPECT_TRUE(RunUnprivileged([&] {
        TConversion conversion;
        const TLoadResult load = conversion.LoadFile(path);
        return load.Status == TLoadStatus::Unreadable && load.Message.empty() &&
               conversion.Transactions().Count() == 0;
    }));
}

// An exception thrown while the reader runs is turned into a ReaderError whose message holds the
// path and the exception text. The records finished before it stay loaded and get their mapping
// rows.
TEST_F(ConversionLoading, ReaderErrorIsReportedAndEarlierTransactionsAreMapped) {
    TConversion conversion;
    // Fail once the reader has finished two records.
    conversion.SetProgressHook([](int loadmode, int progress) {
        // The hook is called with load mode 1 while records are read. Throwing once progress
        // reaches 2 leaves exactly two records, one from each account, and those give the rows
        // "Everyday" and "Holiday Card".
        if (loadmode == 1 && progress >= 2) throw std::runtime_error("disk on fire");
    });
    const std::string path = TestData("conversion_two_accounts_alternating.qif");
    const TLoadResult load = conversion.LoadFile(path);
    EXPECT_EQ(load.Status, TLoadStatus::ReaderError);
    EXPECT_NE(load.Message.find(path), std::string::npos);
    EXPECT_NE(load.Message.find("disk on fire"), std::string::npos);
    EXPECT_EQ(load.Added, 2u);
    ASSERT_EQ(conversion.Transactions().Count(), 2u);
    ASSERT_EQ(conversion.Mapping().Rows().size(), 2u);
    EXPECT_EQ(conversion.Mapping().Rows()[0].EditText, "Everyday");
    EXPECT_EQ(conversion.Mapping().Rows()[1].EditText, "Holiday Card");
}

// Each ChangeDateFormat call moves the date order to the next of three, wrapping round as 1, 2, 0
// from the starting order, and empties both the transactions and the mapping.
TEST_F(ConversionLoading, ResetFromAReaderMovesToTheNextDateOrderAndClears) {
    TConversion conversion;
    conversion.LoadFile(TestData("conversion_bank_sgml.ofx"));
    ASSERT_GT(conversion.Mapping().Rows().size(), 0u);
    const int orders[] = {1, 2, 0};
    for (int expected : orders) {
        conversion.ChangeDateFormat();
        EXPECT_EQ(conversion.DateOrderIndex(), expected);
        EXPECT_EQ(conversion.Transactions().Count(), 0u);
        EXPECT_TRUE(conversion.Mapping().Rows().empty());
    }
    // The next file is read in the order the reset moved to.
    conversion.ChangeDateFormat();
    conversion.LoadFile(folder_.Write("dmy.qif", "!Type:Bank\nD05/03/2017\nT-1.00\n^\n"));
    ASSERT_EQ(conversion.Transactions().Count(), 1u);
    double march5 = 0;
    ASSERT_TRUE(platform::TryEncodeDate(2017, 3, 5, march5));
    // Dates are compared as whole numbers, so only the day part counts.
    EXPECT_EQ(static_cast<int>(conversion.Transactions()[0]->Date()), static_cast<int>(march5));
}

TEST_F(ConversionLoading, TickersComeFromTheRegistryAlsoForEarlierFiles) {
    // The first file's record names a security the registry does not know yet. The second
    // file only defines securities: it delivers no transaction, and completing the details
    // still reaches back to the first file.
    const std::string trades =
        folder_.Write("broker.qif",
                      "!Type:Invst\nD03/04/2024\nNBuy\nYGlobal Index Fund\nI12.5\nQ10\n"
                      "T125.00\n^\n");
    const std::string securities =
        folder_.Write("securities.qif", "!Type:Security\nNGlobal Index Fund\nSGIF\nTMutual Fund\n^\n");
    TConversion conversion;
    conversion.LoadFile(trades);
    ASSERT_EQ(conversion.Transactions().Count(), 1u);
    // The pointer is read again after the second load, so the test relies on the earlier entry
    // staying where it was while another file loads.
    TParsedTransaction* trade = conversion.Transactions()[0];
    EXPECT_EQ(trade->Ticker(), "");

    // The file defines a security and holds no transactions, yet loading it fills in the ticker of
    // the trade loaded before.
    const TLoadResult load = conversion.LoadFile(securities);
    EXPECT_EQ(load.Count, 0);
    ASSERT_EQ(conversion.Transactions().Count(), 1u);
    EXPECT_EQ(trade->Ticker(), "GIF");
    EXPECT_EQ(trade->SecurityID(), "1");
}

TEST_F(ConversionLoading, ExtensionNoReaderTakesShowsTheTextAndAddsNothing) {
    TConversion conversion;
    conversion.LoadFile(TestData("conversion_bank_sgml.ofx"));
    const size_t before = conversion.Transactions().Count();
    const size_t rowsBefore = conversion.Mapping().Rows().size();

    Lines source;
    // The text is valid QIF, but the .txt extension is one no reader takes.
    const std::string path = folder_.Write("notes.txt", "!Type:Bank\nD01/02/2024\nT-1.00\n^\n");
    const TLoadResult load = conversion.LoadFile(path, [&](platform::LineCursor l) { source = Collect(l); });
    EXPECT_EQ(load.Status, TLoadStatus::Ok);
    EXPECT_TRUE(load.Message.empty());
    EXPECT_EQ(load.Count, 0);
    EXPECT_EQ(load.Added, 0u);
    // The Source tab still receives the lines, although nothing is parsed and the earlier
    // transactions and rows are unchanged.
    EXPECT_EQ(source, (Lines{"!Type:Bank", "D01/02/2024", "T-1.00", "^"}));
    EXPECT_EQ(conversion.Transactions().Count(), before);
    EXPECT_EQ(conversion.Mapping().Rows().size(), rowsBefore);
}

// A statement cut short keeps what was read and brings a notice that names the file as the
// caller named it; a complete one, and a QIF file, bring none.
TEST_F(ConversionLoading, StatementCutShortBringsANoticeNamingTheFile) {
    TConversion conversion;
    // The fixture stops partway through its second transaction, so the first transaction is the
    // only one read.
    const std::string cut = TestData("ofx_cut_inside_second_transaction.ofx");
    const TLoadResult load = conversion.LoadFile(cut);
    EXPECT_EQ(load.Status, TLoadStatus::Ok);
    EXPECT_TRUE(load.Message.empty());
    EXPECT_EQ(load.Count, 1);
    // The notice repeats the path exactly as LoadFile was given it and states how many
    // transactions were read. Message stays empty because the load still counts as Ok.
    EXPECT_EQ(load.Notice,
              "The file " + cut + " ends before its statement is complete; 1 transactions were read.");
    EXPECT_EQ(conversion.Transactions().Count(), 1u);
    EXPECT_EQ(conversion.Mapping().Rows().size(), 1u);

    // Both files load into the conversion that already holds the cut one, and both of them return
    // an empty notice.
    for (const char* complete : {"conversion_bank_sgml.ofx", "conversion_two_accounts_alternating.qif"})
        EXPECT_EQ(conversion.LoadFile(TestData(complete)).Notice, "") << complete;
}

TEST_F(ConversionLoading, TwoFilesGatherInOneListInFileOrder) {
    TConversion conversion;
    conversion.LoadFile(TestData("conversion_bank_sgml.ofx"));
    conversion.LoadFile(TestData("conversion_card_xml.qfx"));
    // The six transactions keep file order: the first file's reference opens the list and the
    // second file's closes it. Each file adds one mapping row.
    ASSERT_EQ(conversion.Transactions().Count(), 6u);
    EXPECT_EQ(conversion.Transactions()[0]->Reference(), "2024010501");
    EXPECT_EQ(conversion.Transactions()[5]->Reference(), "CC-0003");
    EXPECT_EQ(conversion.Mapping().Rows().size(), 2u);
    // Clear empties both the transactions and the mapping.
    conversion.Clear();
    EXPECT_EQ(conversion.Transactions().Count(), 0u);
    EXPECT_TRUE(conversion.Mapping().Rows().empty());
}

}  // namespace
}  // namespace tessaline
