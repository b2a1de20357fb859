// One conversion without a window: the transactions read since the last clear, the account
// mapping rows, and the date order handed to the QIF reader. The window and convert_file
// both drive a conversion through this class.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/AccountMapping.h"
#include "app/core/TransactionList.h"
#include "platform/TextFile.h"

namespace tessaline {

enum class TLoadStatus {
    Ok,
    FileNotFound,  // message shown; nothing was read
    Unreadable,    // no message (the window shows an empty text); nothing was read
    CouldNotLoad,  // message shown; nothing changed, not even the source text
    ReaderError,   // a reader raised an error; what it delivered before stays
};

struct TLoadResult {
    TLoadStatus Status = TLoadStatus::Ok;
    int Count = 0;        // the reader's count of the records it read
    size_t Added = 0;     // transactions added to the list by this file
    std::string Message;  // for a message box; empty when there is nothing to tell
    // A notice once the file is read (it ends inside a statement); empty when there is none.
    std::string Notice;
};

// The notice for a file, named as the caller named it, that ends inside a statement after
// `count` transactions were read.
std::string StatementCutShortNotice(const std::string& path, int count);

// Receives the file's lines before the reader sees them; the lines last only for the call.
using TSourceLinesSink = std::function<void(platform::LineCursor lines)>;
// Sees every progress call of the reader (loadmode 0 start, 1 step, 2 end); a window can
// keep itself responsive here. Reading always goes on; an error raised here ends it.
using TProgressHook = std::function<void(int loadmode, int progress)>;

class TConversion {
  public:
    explicit TConversion(TSettingsReader reader = {}, TSettingsWriter writer = {});
    ~TConversion();
    TConversion(const TConversion&) = delete;
    TConversion& operator=(const TConversion&) = delete;

    // Reads one file and adds its transactions: reader chosen by extension, security details
    // completed for every transaction, accounts merged and mapped when the reader delivered
    // any (also when it then failed). `source` receives the lines read, unless nothing could
    // be loaded; without it, a file that needs no decoding is read through a few reused
    // buffers instead of whole (platform::TextStream).
    TLoadResult LoadFile(const std::string& path, const TSourceLinesSink& source = {});
    // LoadFile through reused buffers when the file needs no decoding (true, `result` set,
    // and `head`, if given, holding the file's first lines and the count of the others);
    // false, with nothing read, for any other file.
    bool LoadStreamed(const std::string& path, TLoadResult& result, platform::TextHead* head = nullptr);
    // The same for lines already read; `path` chooses the reader. The lines are only read.
    TLoadResult LoadLines(const std::vector<std::string>& lines, const std::string& path);
    TLoadResult LoadLines(platform::LineCursor lines, const std::string& path);

    // Forgets every transaction (freed; their accounts stay) and every mapping row.
    void Clear();
    // Reset from a reader: the next date order, then Clear().
    void ChangeDateFormat();
    // Security details from the registry for every transaction that names a security but
    // has no ticker.
    void PopulateMoreTransactionDetails();

    // The date order index handed to the QIF reader: 0 "m/d/y", 1 "d/m/y", 2 "y/m/d".
    int DateOrderIndex() const { return FDateOrderIndex; }
    void SetDateOrderIndex(int index) { FDateOrderIndex = index; }
    void SetProgressHook(TProgressHook hook) { FProgressHook = std::move(hook); }
    // The code page for a file with no byte-order mark that is not valid UTF-8; 0 (the
    // default) is the system's ANSI code page.
    int FallbackCodePage() const { return FFallbackCodePage; }
    void SetFallbackCodePage(int codePage) { FFallbackCodePage = codePage; }

    const TTransactionList& Transactions() const { return FTransactions; }
    TAccountMapping& Mapping() { return FMapping; }
    const TAccountMapping& Mapping() const { return FMapping; }

    // Assembles and writes the QIF file for the target at `targetIndex`; false on failure.
    bool SaveQIFFile(const std::string& path, int targetIndex, const std::string& chosenDateFormat) const;

  private:
    TTransactionList FTransactions;
    TAccountMapping FMapping;
    int FDateOrderIndex = 0;
    int FFallbackCodePage = 0;
    TProgressHook FProgressHook;
};

}  // namespace tessaline
