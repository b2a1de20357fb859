/*
 * Routes every message box and file dialog through IDialogs: QtDialogs shows real modal Qt
 * dialogs, and ScriptedDialogs records each request and answers from queues the test fills in.
 * Dialogs() returns the instance set by SetDialogs, or a function-local static QtDialogs when none
 * is set. A filter string of "caption|patterns" pairs becomes Qt name filters through
 * ToQtNameFilters. Prepare applies those filters, the title, the folder and the file name to both
 * the open and the save dialog. SetDialogs keeps only a raw pointer, so the caller must keep the
 * object alive while it is installed.
 */
#include "app/Dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>

namespace tessaline {

namespace {

// Passes the explicit length, so the whole UTF-8 byte string is converted, embedded zero bytes
// included.
QString Q(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string S(const QString& s) {
    return s.toUtf8().toStdString();
}

// Every separator ends a part, and empty parts are kept: "a||b" gives "a", "", "b", and an empty
// string gives one empty part. ToQtNameFilters relies on this to keep captions and pattern lists
// paired.
std::vector<std::string> SplitOn(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// Shared set-up of the open and save dialogs.
void Prepare(QFileDialog& dialog, const FileDialogRequest& request) {
    dialog.setWindowTitle(Q(request.Title));
    if (!request.InitialFolder.empty()) dialog.setDirectory(Q(request.InitialFolder));
    QStringList filters;
    for (const std::string& f : ToQtNameFilters(request.Filter)) filters << Q(f);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const int index = request.FilterIndex;
        // FilterIndex counts from 1. With three filters, index 2 selects filters[1], while 0, a
        // negative index or 4 selects filters[0].
        dialog.selectNameFilter(filters[index >= 1 && index <= filters.size() ? index - 1 : 0]);
    }
    if (!request.FileName.empty()) dialog.selectFile(Q(request.FileName));
}

// Null until SetDialogs is called; the object it points to is not owned here.
IDialogs* gInstalled = nullptr;

}  // namespace

std::vector<std::string> ToQtNameFilters(const std::string& filter) {
    std::vector<std::string> result;
    if (filter.empty()) return result;
    std::vector<std::string> parts = SplitOn(filter, '|');
    // Walks the parts two at a time as caption and patterns; a last caption with no pattern list
    // after it is dropped.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns;
        // Empty patterns from ";;" or a trailing ";" are skipped, and the rest are joined by
        // spaces: "*.ofx;*.ofc" becomes "*.ofx *.ofc".
        for (const std::string& p : SplitOn(parts[i + 1], ';')) {
            if (p.empty()) continue;
            if (!patterns.empty()) patterns += ' ';
            patterns += p;
        }
        const std::string listed = "(" + patterns + ")";
        std::string caption = parts[i];
        if (caption.ends_with(listed)) {  // "(*.QIF)": already in the form Qt reads
            result.push_back(caption);
            continue;
        }
        // "(All Files) *.*": the patterns the caption shows at its end go into the brackets.
        if (caption.ends_with(patterns) &&
            (caption.size() == patterns.size() || caption[caption.size() - patterns.size() - 1] == ' '))
            caption.resize(caption.size() - patterns.size());
        while (!caption.empty() && caption.back() == ' ') caption.pop_back();
        // Trace for "(All Files) *.*": patterns is "*.*" and listed is "(*.*)". The caption does
        // not end with listed but does end with "*.*" after a space, so it is cut and trimmed to
        // "(All Files)", giving "(All Files) (*.*)". A caption that was only its patterns gives
        // just "(*.*)".
        result.push_back(caption.empty() ? listed : caption + " " + listed);
    }
    return result;
}

// ---- Qt

std::unique_ptr<QMessageBox> QtDialogs::MakeMessageBox(const std::string& text, int flags) {
    // Only the mbYesNo bit is read; any other flag bits are ignored.
    const auto buttons = (flags & mbYesNo) ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
    // The title is always "Confirm" with the question icon, which is why MessageBox ignores its
    // caption argument.
    return std::make_unique<QMessageBox>(QMessageBox::Question, QStringLiteral("Confirm"), Q(text), buttons);
}

int QtDialogs::MessageBox(const std::string& text, int flags, const std::string& /*caption*/) {
    std::unique_ptr<QMessageBox> box = MakeMessageBox(text, flags);
    box->exec();
    switch (box->standardButton(box->clickedButton())) {
        case QMessageBox::Yes:
            return mrYes;
        case QMessageBox::No:
            return mrNo;
        case QMessageBox::Ok:
            return mrOk;
        default:  // closed without a button
            return (flags & mbYesNo) ? mrNo : mrOk;
    }
}

std::optional<std::vector<std::string>> QtDialogs::OpenFiles(const OpenFileRequest& request) {
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    Prepare(dialog, request);
    // A rejected dialog returns nullopt, and so does an accepted dialog with no selection.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    std::vector<std::string> files;
    for (const QString& f : dialog.selectedFiles()) files.push_back(S(f));
    if (files.empty()) return std::nullopt;
    return files;
}

std::optional<std::string> QtDialogs::SaveFile(const SaveFileRequest& request) {
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The Qt option is the inverse of the request flag.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.ConfirmOverwrite);
    Prepare(dialog, request);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    // Only the first selected file is returned.
    return S(files.front());
}

// ---- scripted

int ScriptedDialogs::MessageBox(const std::string& text, int flags, const std::string& caption) {
    // Each call is recorded before it is answered, so tests also see calls that ran past the end
    // of the reply queue.
    Messages.push_back(Message{text, flags, caption});
    // With the reply queue empty, a Yes/No box answers mrNo and any other box answers mrOk, the
    // same as closing the real box.
    if (MessageReplies.empty()) return (flags & mbYesNo) ? mrNo : mrOk;
    int reply = MessageReplies.front();
    MessageReplies.pop_front();
    return reply;
}

std::optional<std::vector<std::string>> ScriptedDialogs::OpenFiles(const OpenFileRequest& request) {
    OpenRequests.push_back(request);
    if (OpenReplies.empty()) return std::nullopt;
    // A queued nullopt means the dialog was cancelled; it is still popped, so the next call takes
    // the next reply.
    const bool cancelled = !OpenReplies.front().has_value();
    // The file list is moved out of the queue entry before that entry is popped.
    std::vector<std::string> files = cancelled ? std::vector<std::string>() : std::move(*OpenReplies.front());
    OpenReplies.pop_front();
    if (cancelled) return std::nullopt;
    return files;
}

std::optional<std::string> ScriptedDialogs::SaveFile(const SaveFileRequest& request) {
    SaveRequests.push_back(request);
    // An empty queue means cancelled; a queued nullopt is passed on unchanged and also means
    // cancelled.
    if (SaveReplies.empty()) return std::nullopt;
    auto reply = std::move(SaveReplies.front());
    SaveReplies.pop_front();
    return reply;
}

// ---- the installed instance

void SetDialogs(IDialogs* dialogs) {
    gInstalled = dialogs;
}

IDialogs& Dialogs() {
    // Constructed on the first call even when another instance is installed, and reused by every
    // later call.
    static QtDialogs qtDialogs;
    return gInstalled ? *gInstalled : qtDialogs;
}

}  // namespace tessaline
