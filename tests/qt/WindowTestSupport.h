// The main window under test: every folder in a scratch folder, a fixed clock, English
// locale, scripted dialogs, and a fresh engine and settings store per case.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../ConversionTestSupport.h"
#include "app/Dialogs.h"
#include "app/core/IniDocument.h"
#include "app/core/settings_helper.h"
#include "app/core/u_browse_url.h"
#include "app/fm_form_main.h"
#include "engine/DateHelper.h"
#include "engine/Engine.h"
#include "platform/Clock.h"
#include "platform/DateValue.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Locale.h"

namespace tessaline::testing_support {

// A Qt file dialog's view of a filter text: each filter as the dialog lists it, with the
// patterns the dialog takes from it.
using TFilterView = std::vector<std::pair<std::string, std::string>>;
inline TFilterView QtFilterView(const std::string& filter) {
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList filters;
    for (const std::string& f : ToQtNameFilters(filter)) filters << QString::fromStdString(f);
    dialog.setNameFilters(filters);
    const auto* model = dialog.findChild<QFileSystemModel*>();
    TFilterView view;
    for (const QString& f : dialog.nameFilters()) {
        dialog.selectNameFilter(f);
        view.emplace_back(f.toStdString(), model ? model->nameFilters().join(' ').toStdString() : "");
    }
    return view;
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        fs::create_directories(folder_.Path() / "Support");
        fs::create_directories(folder_.Path() / "Downloads");
        fs::create_directories(folder_.Path() / "App" / "bin");
        fs::create_directories(folder_.Path() / "App" / "Resources");
        platform::SetAppSupportFolderOverride(folder_.File("Support"));
        platform::SetDownloadsFolderOverride(folder_.File("Downloads"));
        platform::SetExecutableFolderOverride(folder_.File("App/bin"));
        double now = 0;
        platform::TryEncodeDateTime(2024, 6, 15, 12, 0, 0, 0, now);
        StartFreshEngine();
        platform::SetFixedNow(now);
        DateHelperReset();  // the year comes from the fixed clock
        SetDialogs(&dialogs_);
        SetUrlLauncher([this](const std::vector<std::string>& argv) { launched_.push_back(argv); });
    }

    void TearDown() override {
        form_.reset();  // frees its transactions before the engine frees the accounts
        FinalizeStorage();
        TfmMain::ResetVersionForTests();
        StopEngine();
        SetUrlLauncher({});
        SetDialogs(nullptr);
        platform::SetAppSupportFolderOverride(std::nullopt);
        platform::SetDownloadsFolderOverride(std::nullopt);
        platform::SetExecutableFolderOverride(std::nullopt);
    }

    // The window as the program makes it (creation handler included), not yet shown.
    TfmMain& Open() {
        form_ = std::make_unique<TfmMain>();
        return *form_;
    }
    // Closes the window the way the user does (close request, then destruction) and
    // releases the settings store, so the settings file holds what closing wrote.
    void CloseAndRelease() {
        form_->close();
        form_.reset();
        FinalizeStorage();
    }

    std::string IniPath() const { return folder_.File("Support/Kestrava/Tessaline.ini"); }
    // A prepared settings file: the lines of section "main".
    void WriteSettings(const std::vector<std::string>& mainLines) {
        std::filesystem::create_directories(folder_.Path() / "Support" / "Kestrava");
        std::string text = "[main]\n";
        for (const std::string& line : mainLines) text += line + "\n";
        folder_.Write("Support/Kestrava/Tessaline.ini", text);
    }
    TIniDocument ReadSettings() const {
        std::string bytes;
        platform::ReadFileBytes(IniPath(), bytes);
        TIniDocument ini;
        ini.LoadFromBytes(bytes);
        return ini;
    }
    std::string Setting(const std::string& key) const {
        return ReadSettings().ReadString("main", key, "<absent>");
    }

    // Answers the next open dialog with `files` and runs Browse.
    void Browse(const std::vector<std::string>& files) {
        dialogs_.OpenReplies.push_back(files);
        form_->btBrowseClick();
    }

    // The text the grid shows in column `column` (by header) of row `row`.
    std::string Cell(int row, const std::string& column) const {
        const auto& names = form_->ColumnNames();
        for (size_t c = 0; c < names.size(); ++c)
            if (names[c] == column) return form_->grTransactionsGetValue(static_cast<int>(c), row);
        ADD_FAILURE() << "no column " << column;
        return {};
    }

    QLineEdit* MappingEdit(int row) const {
        return form_->findChild<QLineEdit*>(QString("edQIFAccountMapping%1").arg(row));
    }
    QComboBox* MappingCombo(int row) const {
        return form_->findChild<QComboBox*>(QString("cbAccountTypeMapping%1").arg(row));
    }

    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const auto& m : dialogs_.Messages) texts.push_back(m.Text);
        return texts;
    }

    TempFolder folder_;
    ScriptedDialogs dialogs_;
    std::vector<std::vector<std::string>> launched_;
    std::unique_ptr<TfmMain> form_;
};

// Every window test program runs on the offscreen platform, so it needs no display.
inline int RunWindowTests(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace tessaline::testing_support
