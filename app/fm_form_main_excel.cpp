// The window's Excel command: saves the active sheet of a workbook laid out as an IIF file
// as TAB-separated ".IIF" text beside it.
#include <QApplication>
#include <QLineEdit>

#include "app/Dialogs.h"
#include "app/core/workbook/WorkbookToIIF.h"
#include "app/fm_form_main.h"
#include "app/utils_fm.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace tessaline {

namespace {

// The busy cursor while the workbook is read and written; off again for every question,
// every message and whichever way the command ends.
class BusyCursor {
  public:
    ~BusyCursor() { Off(); }
    void On() {
        if (!FOn) QApplication::setOverrideCursor(Qt::WaitCursor);
        FOn = true;
    }
    void Off() {
        if (FOn) QApplication::restoreOverrideCursor();
        FOn = false;
    }

  private:
    bool FOn = false;
};

}  // namespace

void TfmMain::miExcelToIIFClick() {
    const std::string typed = platform::Trim(edFileName->text().toStdString());
    if (!typed.empty()) {
        if (OpenDialog1.InitialDir.empty()) {
            const std::string dir = platform::ExtractFileDir(typed);
            OpenDialog1.InitialDir =
                !dir.empty() && platform::DirectoryExists(dir) ? dir : GetDownloadsFolder();
        }
        OpenDialog1.FileName = platform::ExtractFileName(typed);
    } else if (OpenDialog1.InitialDir.empty()) {
        OpenDialog1.InitialDir = GetDownloadsFolder();
    }

    if (!ExecuteOpenDialog()) return;
    const std::string target = workbook::IIFTargetName(OpenDialog1.FileName);
    BusyCursor busy;
    workbook::TIIFResult result = workbook::TIIFResult::Failed;
    try {
        busy.On();
        result = workbook::SaveWorkbookAsIIF(OpenDialog1.FileName, target, [&busy](const std::string& name) {
            busy.Off();
            const bool yes = MesBox("File " + name + " exists. Overwrite?", 4, "") == mrYes;
            busy.On();
            return yes;
        });
    } catch (...) {
        // whatever went wrong (memory included) ends in the one message below
        result = workbook::TIIFResult::Failed;
    }
    busy.Off();
    switch (result) {
        case workbook::TIIFResult::Created:
            MesBox(target + " is created.", 64, "");
            break;
        case workbook::TIIFResult::Declined:
            break;
        case workbook::TIIFResult::Failed:
            unsetCursor();
            MesBox(workbook::SCannotOpenExcelFile, 64, "");
            break;
    }
}

}  // namespace tessaline
