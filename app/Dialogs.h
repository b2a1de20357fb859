// Every message box and file dialog of the program goes through one interface, so tests
// can answer with scripted replies and read what was shown.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMessageBox;

namespace tessaline {

// Modal result codes of the buttons.
constexpr int mrOk = 1;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
// The one message-box flag that counts: Yes and No instead of a single OK.
constexpr int mbYesNo = 4;

// Filters are pairs of a caption and a pattern list, all separated by "|", patterns by
// ";": "(OFX files)|*.ofx;*.ofc|(All Files) *.*|*.*". FilterIndex counts from 1 (0 or an
// index past the end picks the first pair).
struct FileDialogRequest {
    std::string Title;
    std::string InitialFolder;
    std::string FileName;
    std::string Filter;
    int FilterIndex = 0;
};

struct OpenFileRequest : FileDialogRequest {
    bool MultiSelect = true;
};

struct SaveFileRequest : FileDialogRequest {
    bool ConfirmOverwrite = true;
};

class IDialogs {
  public:
    virtual ~IDialogs() = default;
    // Modal; returns mrYes or mrNo when `flags` holds mbYesNo, else mrOk.
    virtual int MessageBox(const std::string& text, int flags, const std::string& caption) = 0;
    // The chosen files, or nullopt when cancelled.
    virtual std::optional<std::vector<std::string>> OpenFiles(const OpenFileRequest& request) = 0;
    virtual std::optional<std::string> SaveFile(const SaveFileRequest& request) = 0;
};

// The real dialogs (Qt). The message box always carries the question icon and the
// standard title "Confirm"; the caption argument is not shown.
class QtDialogs : public IDialogs {
  public:
    int MessageBox(const std::string& text, int flags, const std::string& caption) override;
    std::optional<std::vector<std::string>> OpenFiles(const OpenFileRequest& request) override;
    std::optional<std::string> SaveFile(const SaveFileRequest& request) override;

    // The box MessageBox shows, built but not shown.
    static std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& text, int flags);
};

// Tests: answers from queues and records every request. With an empty queue a message
// box answers mrNo (Yes/No) or mrOk, and a file dialog is cancelled.
class ScriptedDialogs : public IDialogs {
  public:
    struct Message {
        std::string Text;
        int Flags = 0;
        std::string Caption;
    };

    std::deque<int> MessageReplies;
    std::deque<std::optional<std::vector<std::string>>> OpenReplies;
    std::deque<std::optional<std::string>> SaveReplies;

    std::vector<Message> Messages;
    std::vector<OpenFileRequest> OpenRequests;
    std::vector<SaveFileRequest> SaveRequests;

    int MessageBox(const std::string& text, int flags, const std::string& caption) override;
    std::optional<std::vector<std::string>> OpenFiles(const OpenFileRequest& request) override;
    std::optional<std::string> SaveFile(const SaveFileRequest& request) override;
};

// Installs the dialogs every caller uses (nullptr restores the Qt ones); not owned.
void SetDialogs(IDialogs* dialogs);
IDialogs& Dialogs();

// "cap|pat;pat|cap|pat" as Qt name filters, "cap (pat pat)" each, every pattern shown once:
// a caption that already ends with its patterns ("(*.QIF)", "(All Files) *.*") does not get
// them a second time ("(*.QIF)", "(All Files) (*.*)").
std::vector<std::string> ToQtNameFilters(const std::string& filter);

}  // namespace tessaline
